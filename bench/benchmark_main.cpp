// Benchmarks of the trials and the computer's turns: the engine alone, no Qt.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
