// A session with a loaded program and the null kernel installed for the time of one
// benchmark (the default kernel comes back afterwards), and the statistic every case reports.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "null_kernel.h"
#include "orldapi/session/debug_api.h"

namespace orl::bench {

class BenchSession {
public:
    BenchSession() : kernel(std::make_shared<NullKernel>()) {
        setDebugKernel(kernel);
        session = DEBUGAPI().New();
        session->handle = 1;
    }
    ~BenchSession() { setDebugKernel(nullptr); }
    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;

    std::shared_ptr<NullKernel> kernel;
    std::shared_ptr<DebugAPI> session;
};

// The fastest repetition: other work on the machine only ever adds time, so the minimum is
// the steadiest measure of the library's own cost. Every case reports it as "min".
inline double fastest(const std::vector<double>& times) {
    return times.empty() ? 0 : *std::min_element(times.begin(), times.end());
}

inline void reportFastest(benchmark::internal::Benchmark* b) {
    b->ComputeStatistics("min", fastest);
}

}  // namespace orl::bench
