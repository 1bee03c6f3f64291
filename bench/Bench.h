#pragma once
// The benchmark registry. Each bench_*.cpp registers its figures; tallyra-bench
// runs them and prints one line per figure:
//   NAME value unit (target OP value)
#include <QString>

#include <functional>

class TBenchContext {
public:
    // A figure with its target, e.g. Report("whirlpool0", 1.1, "ratio", "<= 1.25").
    void Report(const QString &name, double value, const QString &unit, const QString &target = QString());
    // A figure printed for information only.
    void Info(const QString &name, double value, const QString &unit);
};

using TBenchFn = std::function<void(TBenchContext &)>;

struct TBenchRegistrar {
    TBenchRegistrar(const char *name, int order, TBenchFn fn);
};

// Seconds of the fastest of `repeats` runs of fn (after one warm-up run).
double BestSeconds(int repeats, const std::function<void()> &fn);
