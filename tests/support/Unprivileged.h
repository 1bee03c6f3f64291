#pragma once
// Root reads any file: a check of what happens when a file cannot be read runs
// in a child process as the unprivileged user "nobody". A check that needs a
// limit of the process (the size of the files it may write) runs in a child too.
#include <csignal>
#include <functional>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The exit code of `check` run in a child; -1 when it did not exit.
inline int ExitCodeInChild(const std::function<int()> &check)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0)
        ::_exit(check());
    int status = -1;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The exit code of `check` run in a child as nobody (as the caller when that is
// not root); 10 when the child could not become nobody, -1 when it did not exit.
inline int ExitCodeAsNobody(const std::function<int()> &check)
{
    return ExitCodeInChild([&] {
        if (::geteuid() == 0) {
            const gid_t nobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0
                || ::setresuid(nobody, nobody, nobody) != 0)
                return 10;
        }
        return check();
    });
}

// In a child: files may grow to `bytes` at the most; a write past that stops
// short, then fails, rather than ending the process. False when the limit could
// not be set.
inline bool LimitFileSizeTo(long long bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}
