#pragma once
// Peak resident memory of this process, in kB (the start-up figure prints it).
#include <fstream>
#include <string>

inline long PeakRssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}
