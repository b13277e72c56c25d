// The main of the unit and kernel tests: the floating-point environment of
// the module's own entry first, so that scalar double maths in the 32-bit
// builds rounds as the module's does.
#include "platform/platform.h"
#include "tests/support/test_output.h"

int main(int argc, char** argv)
{
    platform::useDoublePrecisionArithmetic();
    return runTests(argc, argv);
}
