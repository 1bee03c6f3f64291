#pragma once
// Work of seconds that a file from elsewhere may ask for (a password's rounds
// of hashing), done on a thread of its own while the window goes on painting.
#include <QString>

#include <atomic>
#include <functional>

class QWidget;

// The notice that offers to cancel the work.
struct TWorkNotice {
    QString Title;
    QString Text;
    QString ObjectName;
};

// Runs `work` on another thread and returns once it has ended. Input is held
// back meanwhile, as during a server call, until after a moment the notice
// comes up and takes it alone; its Cancel sets the flag `work` is given, and
// `work` then ends early, saying so in what it leaves behind. An exception of
// `work` is thrown again here.
void RunAside(QWidget *parent, const TWorkNotice &notice, const std::function<void(const std::atomic_bool &cancel)> &work);
