#pragma once
// What the report's charts share: a linear or log2 scale from data to
// pixels, round tick values, and coordinates written short.
#include <string>
#include <vector>

namespace host_tool {

struct Scale {
    double low = 0;
    double high = 1;
    double from = 0; // pixels of low and high
    double to = 1;
    bool log2 = false; // a logarithmic scale: any base draws the same

    double at(double value) const;
};

// About count round values (1, 2 or 5 times a power of ten) from low to
// high, both included when they are round.
std::vector<double> roundTicks(double low, double high, int count);

// The smallest round tick at or above value: the top of an axis from 0.
double roundedUp(double value);

// The powers of ten from low to high, with 2 and 5 times each between them
// where the range spans two decades or fewer: a logarithmic axis's ticks.
std::vector<double> decadeTicks(double low, double high);

// The power of ten at or below a positive value, and at or above it.
double decadeBelow(double value);
double decadeAbove(double value);

// A pixel coordinate with one decimal.
std::string px(double value);

} // namespace host_tool
