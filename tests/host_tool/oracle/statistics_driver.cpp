// Hands tarne_host's statistics to an outside checker: reads one sample pair
// a line, "ALPHA | X... | Y...", and writes "METHOD U P PRESENT LOW HIGH",
// the Mann-Whitney test of X against Y and the Hodges-Lehmann interval of the
// shift Y - X at confidence 1 - ALPHA, in full precision.
#include "host_tool/stats/statistics.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<double> numbersOf(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<double> numbers;
    double number = 0;
    while (stream >> number) {
        numbers.push_back(number);
    }
    return numbers;
}

const char* methodName(host_tool::RankMethod method)
{
    return method == host_tool::RankMethod::Exact ? "exact" : "normal";
}

} // namespace

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::string::size_type first = line.find('|');
        const std::string::size_type second = line.find('|', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            std::fprintf(stderr, "statistics_driver: expected ALPHA | X... | Y..., got: %s\n", line.c_str());
            return 2;
        }
        const double alpha = std::stod(line.substr(0, first));
        const std::vector<double> x = numbersOf(line.substr(first + 1, second - first - 1));
        const std::vector<double> y = numbersOf(line.substr(second + 1));
        const host_tool::RankTest test = host_tool::mannWhitneyU(x, y);
        const std::optional<host_tool::ShiftInterval> interval = host_tool::hodgesLehmannInterval(x, y, alpha);
        // No interval: 0 0 after its flag.
        std::printf("%s %.17g %.17g %d %.17g %.17g\n", methodName(test.method), test.u, test.pValue,
                    interval ? 1 : 0, interval ? interval->low : 0.0, interval ? interval->high : 0.0);
    }
    return 0;
}
