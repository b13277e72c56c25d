/*
 * Formats numbers as text through snprintf, with a dash or an empty string standing in for a
 * missing value.
 */
#include "host_tool/base/number_format.h"

#include <cstdio>

namespace host_tool {

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string fixedOrDash(const std::optional<double>& value, int decimals)
{
    return value ? fixed(*value, decimals) : "-";
}

std::string exactNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string exactOrEmpty(const std::optional<double>& value)
{
    return value ? exactNumber(*value) : "";
}

std::string figureText(const std::optional<double>& value)
{
    if (!value) {
        return "-";
    }
    // 12.0 survives the trip through an integer and shows as "12"; 12.5 does not and shows as
    // "12.5".
    const bool whole = *value == static_cast<double>(static_cast<long long>(*value));
    return fixed(*value, whole ? 0 : 1);
}

std::string pValueText(double p)
{
    // 0.0004 would round to "0.000", so it shows as "<0.001"; 0.0123 shows as "0.012".
    return p < 0.001 ? "<0.001" : fixed(p, 3);
}

} // namespace host_tool
