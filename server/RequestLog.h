#pragma once
// An append-only file of whole lines, for this user alone: the request log, and
// the mailbox. A line that cannot be written whole (a full disk) is cut back
// off, so the file never holds a torn line, and the next line is tried afresh:
// the file resumes once there is room again.
#include <mutex>
#include <string>

// Takes the group's and others' permissions off a regular file that `fd` holds
// open (one an older run, or another umask, left readable); false, with
// `error` set, when they stay. Devices and pipes are left as they are.
bool MakeOwnerOnly(int fd, const std::string &path, std::string *error);

class TRequestLog {
public:
    TRequestLog() = default;
    ~TRequestLog();
    TRequestLog(const TRequestLog &) = delete;
    TRequestLog &operator=(const TRequestLog &) = delete;

    // `what` names the file in messages.
    bool Open(const std::string &path, std::string *error, const std::string &what = "the request log");
    bool IsOpen() const { return m_fd >= 0; }
    // Appends `line` and a line break; false when it could not be written whole.
    bool Append(const std::string &line);
    long Dropped() const { return m_dropped; }

private:
    std::mutex m_mutex;
    std::string m_path, m_what;
    int m_fd = -1;
    long m_dropped = 0; // lines lost since the last one written
};
