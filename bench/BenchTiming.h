// Plain timing loops for the benchmarks: QueryPerformanceCounter around batches of calls.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

inline double Seconds() {
    static LARGE_INTEGER s_frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(s_frequency.QuadPart);
}

// Runs op in batches: the batch grows until it takes a tenth of a second, then five such
// batches are timed. Prints the best and the median time of one call, in nanoseconds.
template <class Op>
void Measure(const char* name, Op op) {
    op();  // warm the caches and the file system
    long long batch = 1;
    for (;;) {
        double start = Seconds();
        for (long long i = 0; i < batch; ++i) op();
        if (Seconds() - start >= 0.1 || batch >= (1LL << 30)) break;
        batch *= 2;
    }
    std::vector<double> perCall;
    for (int round = 0; round < 5; ++round) {
        double start = Seconds();
        for (long long i = 0; i < batch; ++i) op();
        perCall.push_back((Seconds() - start) * 1e9 / static_cast<double>(batch));
    }
    std::sort(perCall.begin(), perCall.end());
    std::printf("%-44s %14.0f ns/op (median %.0f, %lld calls a batch)\n", name, perCall.front(), perCall[2], batch);
    std::fflush(stdout);
}

// Stops the benchmark with a message when its set-up did not work.
inline void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "benchmark set-up failed: %s\n", what);
    std::exit(1);
}

}  // namespace bench
