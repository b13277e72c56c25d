#pragma once

#include <cstdint>

// Whether every lane of a RAM check sum is zero, each widened to double and
// compared in order: a NaN never is, -0.0 is.
template <typename Element>
bool sumIsZero(const Element* lanes, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (!(static_cast<double>(lanes[i]) == 0.0)) {
            return false;
        }
    }
    return true;
}
