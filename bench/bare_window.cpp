// The baseline of the start-up figure: a bare main window from the same tree.
// With the argument "text" the window shows one label, which costs the font
// set-up that any window with text pays.
#include "PeakRss.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("bare"));
    if (argc > 1 && QByteArray(argv[1]) == "text")
        w.setCentralWidget(new QLabel(QStringLiteral("Tallyra")));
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
