// The baseline of the start-up figure: a bare main window from the same tree.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <string>

static long peakRssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("bare"));
    w.resize(1024, 768);
    w.show();
    // Report once the window is on screen and the first paint is done.
    QTimer::singleShot(0, &app, [] {
        std::printf("SHOWN %ld\n", peakRssKb());
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    return app.exec();
}
