// A competing load for the benchmarks: busy processes, each spinning on a core, started and
// stopped by their PIDs; none outlives the benchmark.
#ifndef BENCH_BUSY_LOAD_H
#define BENCH_BUSY_LOAD_H

#include <sys/types.h>
#include <vector>

std::vector<pid_t> start_load(int count);
void stop_load(const std::vector<pid_t> &pids);

#endif
