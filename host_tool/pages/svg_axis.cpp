#include "host_tool/pages/svg_axis.h"

#include "host_tool/base/number_format.h"

#include <cmath>

namespace host_tool {

double Scale::at(double value) const
{
    const double a = log2 ? std::log2(low) : low;
    const double b = log2 ? std::log2(high) : high;
    const double v = log2 ? std::log2(value) : value;
    return b == a ? (from + to) / 2 : from + (v - a) / (b - a) * (to - from);
}

namespace {

double roundStep(double range, int count)
{
    const double raw = range / std::max(1, count);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= raw) {
            return factor * power;
        }
    }
    return 10 * power;
}

} // namespace

std::vector<double> roundTicks(double low, double high, int count)
{
    std::vector<double> ticks;
    if (!(high > low) || !std::isfinite(low) || !std::isfinite(high)) {
        ticks.push_back(low);
        return ticks;
    }
    const double step = roundStep(high - low, count);
    for (double tick = std::ceil(low / step) * step; tick <= high + step * 1e-9; tick += step) {
        // Multiples of the step, so that 0.3 does not print as 0.30000000000000004.
        ticks.push_back(std::round(tick / step) * step);
    }
    return ticks;
}

double roundedUp(double value)
{
    if (!(value > 0) || !std::isfinite(value)) {
        return 1;
    }
    const double step = roundStep(value, 5);
    return std::ceil(value / step - 1e-9) * step;
}

std::vector<double> decadeTicks(double low, double high)
{
    std::vector<double> ticks;
    const bool fine = high <= low * 100 * (1 + 1e-9);
    for (double decade = decadeBelow(low); decade <= high * (1 + 1e-9); decade *= 10) {
        for (double factor : {1.0, 2.0, 5.0}) {
            const double tick = decade * factor;
            if ((factor == 1.0 || fine) && tick >= low * (1 - 1e-9) && tick <= high * (1 + 1e-9)) {
                ticks.push_back(tick);
            }
        }
    }
    return ticks;
}

double decadeBelow(double value)
{
    return std::pow(10.0, std::floor(std::log10(value) + 1e-9));
}

double decadeAbove(double value)
{
    return std::pow(10.0, std::ceil(std::log10(value) - 1e-9));
}

std::string px(double value)
{
    return fixed(value, 1);
}

} // namespace host_tool
