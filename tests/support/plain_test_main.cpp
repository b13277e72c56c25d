// The main of the test programs that need no set-up of their own.
#include "tests/support/test_output.h"

int main(int argc, char** argv)
{
    return runTests(argc, argv);
}
