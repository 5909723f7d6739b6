// Plain timing loops for the benchmarks: QueryPerformanceCounter around batches of calls.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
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

namespace bench {

// Milliseconds of one run of op: one run to warm up, then the median of `repeats`.
template <class Op>
double MedianMs(Op op, int repeats) {
    op();
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        double start = Seconds();
        op();
        ms.push_back((Seconds() - start) * 1e3);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// Fewer repeats for the large sizes, whose single runs take long enough to be steady.
inline int RepeatsFor(long long size) { return size >= 100000 ? 3 : size >= 10000 ? 5 : 9; }

// "200,000"
inline std::string Thousands(long long n) {
    std::string digits = std::to_string(n);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
    return digits;
}

// One row of the comparison table that scripts/bench prints: the work, its size, our
// median, the baseline's, their ratio and whether the ratio meets its goal (goal 0: a
// figure without one).
inline void PrintRow(const std::string& work, const std::string& size, double ms, const std::string& baseline,
                     double baselineMs, double goal) {
    double ratio = baselineMs > 0 ? ms / baselineMs : 0;
    char verdict[64] = "";
    if (goal > 0 && ratio <= goal) std::snprintf(verdict, sizeof verdict, "<= %.1fx: met", goal);
    else if (goal > 0) std::snprintf(verdict, sizeof verdict, "<= %.1fx: %.0f%% over", goal, (ratio / goal - 1) * 100);
    std::printf("| %s | %s | %.1f ms | %s | %.1f ms | %.2fx | %s |\n", work.c_str(), size.c_str(), ms, baseline.c_str(),
                baselineMs, ratio, goal > 0 ? verdict : "-");
    std::fflush(stdout);
}

}  // namespace bench
