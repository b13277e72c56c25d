#include "common/bench_state.h"

BenchState benchState;
