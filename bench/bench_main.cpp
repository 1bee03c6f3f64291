/*
 * Runs the registered benchmark figures. Each TBenchRegistrar, built during static initialisation,
 * appends its name, order and function to a shared registry. main sorts the registry by order,
 * keeping registration order among equal orders, and runs the figures named on the command line,
 * or every figure when none is named, inside BenchRun's application object. Report and Info print
 * the figure lines, and BestSeconds supplies the timings.
 */
#include "Bench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {
struct Entry {
    const char *name;
    int order;
    TBenchFn fn;
};
std::vector<Entry> &registry()
{
    // A function-local static, so it exists before the first registrar in any file adds to it,
    // whatever the order of static initialisation.
    static std::vector<Entry> r;
    return r;
}
} // namespace

TBenchRegistrar::TBenchRegistrar(const char *name, int order, TBenchFn fn)
{
    registry().push_back({name, order, std::move(fn)});
}

void TBenchContext::Report(const QString &name, double value, const QString &unit, const QString &target)
{
    // %.4g keeps four significant digits, so 1.23456 prints as 1.235.
    if (target.isEmpty())
        std::printf("%s %.4g %s\n", qPrintable(name), value, qPrintable(unit));
    else
        std::printf("%s %.4g %s (target %s)\n", qPrintable(name), value, qPrintable(unit), qPrintable(target));
    std::fflush(stdout);
}

void TBenchContext::Info(const QString &name, double value, const QString &unit) { Report(name, value, unit); }

double BestSeconds(int repeats, const std::function<void()> &fn)
{
    // The warm-up run is not timed; with zero repeats the result is 1e300.
    fn();
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

int main(int argc, char **argv)
{
    // Figures that drive windows need a GUI application; the rest do not mind one.
    extern int BenchRun(int argc, char **argv, const std::function<int()> &body);
    return BenchRun(argc, argv, [&] {
        QStringList only;
        for (int i = 1; i < argc; ++i)
            only << QString::fromLocal8Bit(argv[i]);
        auto &r = registry();
        std::stable_sort(r.begin(), r.end(), [](const Entry &a, const Entry &b) { return a.order < b.order; });
        TBenchContext ctx;
        for (const Entry &e : r)
            if (only.isEmpty() || only.contains(QString::fromLatin1(e.name)))
                e.fn(ctx);
        return 0;
    });
}
