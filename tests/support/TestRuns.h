#pragma once
// What every test keeps to, so that it passes on a busy machine and leaves
// nothing behind.
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

// Servers and tools a test starts end with the test, also when the test
// crashes or is killed by its time limit.
inline void EndWithParent(QProcess &process)
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) // the test ended before the child got here
            ::_exit(1);
    });
}

// The longest a test waits for anything: a bound that a busy two-core machine holds.
constexpr int kLongestWaitMs = 60000;
