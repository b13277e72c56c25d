#pragma once
// The one set of number formats of every table, file and picture.
#include <optional>
#include <string>

namespace host_tool {

// A fixed number of decimals: fixed(1.23456, 3) is "1.235".
std::string fixed(double value, int decimals);

// The same, or "-" where there is no value (a table's empty cell).
std::string fixedOrDash(const std::optional<double>& value, int decimals);

// Up to ten significant digits and no trailing zeros ("%.10g"): for files
// that programs read, where a figure must not lose a digit of its own.
std::string exactNumber(double value);

// The same, or "" where there is no value (a CSV file's empty field).
std::string exactOrEmpty(const std::optional<double>& value);

// A module figure as a table shows it: whole as the module writes them, one
// decimal otherwise (the median of an even count may end in .5); "-" for
// none.
std::string figureText(const std::optional<double>& value);

// A p-value as the tables show it: three decimals, "<0.001" below that.
std::string pValueText(double p);

} // namespace host_tool
