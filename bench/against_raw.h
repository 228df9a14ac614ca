#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

// A utility timed against a hand-written loop on raw SQLite in the same run: wall time and this
// thread's processor time of each side, reported per iteration with their ratios.
namespace veranth::bench {

inline double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

class AgainstRaw {
public:
    // Runs the engine's side and returns its wall time, for State::SetIterationTime.
    template <class F>
    double timeEngine(F&& f) {
        const Side side = time(std::forward<F>(f));
        engineSeconds_ += side.wall;
        engineCpu_ += side.cpu;
        return side.wall;
    }
    template <class F>
    void timeRaw(F&& f) {
        const Side side = time(std::forward<F>(f));
        rawSeconds_ += side.wall;
        rawCpu_ += side.cpu;
    }
    void report(benchmark::State& state) const {
        const double n = static_cast<double>(state.iterations());
        state.counters["engine_s"] = engineSeconds_ / n;
        state.counters["raw_s"] = rawSeconds_ / n;
        state.counters["ratio"] = rawSeconds_ > 0 ? engineSeconds_ / rawSeconds_ : 0;
        state.counters["engine_cpu_s"] = engineCpu_ / n;
        state.counters["raw_cpu_s"] = rawCpu_ / n;
        state.counters["cpu_ratio"] = rawCpu_ > 0 ? engineCpu_ / rawCpu_ : 0;
    }

private:
    struct Side {
        double wall, cpu;
    };
    template <class F>
    static Side time(F&& f) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        f();
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), threadCpuSeconds() - cpuStart};
    }

    double engineSeconds_ = 0, rawSeconds_ = 0, engineCpu_ = 0, rawCpu_ = 0;
};

}  // namespace veranth::bench
