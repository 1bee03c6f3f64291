// The program's own start-up, ended as soon as the main window is on screen
// with the log-in page docked: the measured side of the start-up figure.
#include "PeakRss.h"
#include "UiStartup.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    return RunProgram(argc, argv, [] {
        std::printf("SHOWN %ld\n", PeakRssKb());
        std::fflush(stdout);
        QCoreApplication::quit();
    });
}
