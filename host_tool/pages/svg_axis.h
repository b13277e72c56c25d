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
    bool log2 = false;

    double at(double value) const;
};

// About count round values (1, 2 or 5 times a power of ten) from low to
// high, both included when they are round.
std::vector<double> roundTicks(double low, double high, int count);

// The smallest round tick at or above value: the top of an axis from 0.
double roundedUp(double value);

// A pixel coordinate with one decimal.
std::string px(double value);

} // namespace host_tool
