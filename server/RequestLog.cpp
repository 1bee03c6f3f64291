/*
 * Keeps a file of whole lines that only its owner can read. Open creates or reopens the file in
 * append mode and strips group and other permissions from it. Append writes under a mutex, so
 * several threads can share the file. When a line is only partly written, Append cuts it back off,
 * and it counts the lost lines until a write succeeds again.
 */
#include "RequestLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool MakeOwnerOnly(int fd, const std::string &path, std::string *error)
{
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    // Only the owner's bits survive, so 0644 becomes 0600 and setuid bits go too. A file that is
    // already private skips fchmod. A failed fstat or a failed fchmod returns false.
    if (!known || (S_ISREG(st.st_mode) && (st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 0700) != 0)) {
        if (error)
            *error = "cannot make " + path + " private: " + std::strerror(errno);
        return false;
    }
    return true;
}

TRequestLog::~TRequestLog()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TRequestLog::Open(const std::string &path, std::string *error, const std::string &what)
{
    // The 0600 mode applies only when the file is created. A file that already exists keeps its
    // old mode until MakeOwnerOnly changes it.
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        if (error)
            *error = "cannot open " + what + " " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!MakeOwnerOnly(m_fd, path, error)) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    m_path = path;
    m_what = what;
    return true;
}

bool TRequestLog::Append(const std::string &line)
{
    std::lock_guard lock(m_mutex);
    if (m_fd < 0)
        return false;
    const std::string text = line + '\n';
    struct stat st {};
    // This is the length to truncate back to if the line goes out only in part.
    const bool sized = ::fstat(m_fd, &st) == 0;
    size_t written = 0;
    // A write may take fewer bytes than it was given, so the loop resumes where the last write
    // stopped. EINTR retries the write. A zero or failed write ends the loop.
    while (written < text.size()) {
        const ssize_t n = ::write(m_fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += size_t(n);
    }
    if (written == text.size()) {
        if (m_dropped > 0) {
            std::fprintf(stderr, "tallyra-standin: %s %s resumed (%ld lines were lost)\n", m_what.c_str(),
                         m_path.c_str(), m_dropped);
            m_dropped = 0;
        }
        return true;
    }
    const int why = errno;
    // Cut the torn part off again, so that the next line starts a line of its own.
    if (written > 0 && sized && ::ftruncate(m_fd, st.st_size) != 0)
        std::fprintf(stderr, "tallyra-standin: %s %s holds a torn line\n", m_what.c_str(), m_path.c_str());
    // Only the first loss in a run is reported. Later losses are only counted, and the next whole
    // write reports the total and resets it.
    if (m_dropped++ == 0)
        std::fprintf(stderr, "tallyra-standin: cannot write %s %s: %s\n", m_what.c_str(), m_path.c_str(),
                     std::strerror(why));
    return false;
}
