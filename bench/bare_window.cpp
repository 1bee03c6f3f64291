// The baseline of the start-up figure: a bare main window from the same tree.
#include "PeakRss.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("bare"));
    w.resize(1024, 768);
    w.show();
    // Report once the window is on screen and the first paint is done.
    QTimer::singleShot(0, &app, [] {
        std::printf("SHOWN %ld\n", PeakRssKb());
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    return app.exec();
}
