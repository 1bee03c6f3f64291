// The program's own start-up, ended as soon as the main window is on screen
// with the log-in page docked: the measured side of the start-up figure.
#include "UiStartup.h"

#include <QCoreApplication>

#include <cstdio>
#include <fstream>
#include <string>

// Peak resident memory of this process, in kB.
long PeakRssKb()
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
    return RunProgram(argc, argv, [] {
        std::printf("SHOWN %ld\n", PeakRssKb());
        std::fflush(stdout);
        QCoreApplication::quit();
    });
}
