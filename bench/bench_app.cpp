// The application object of the benchmark run.
#include <QApplication>

#include <functional>

int BenchRun(int argc, char **argv, const std::function<int()> &body)
{
    QApplication app(argc, argv);
    return body();
}
