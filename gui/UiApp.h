#pragma once
// The application object and the one place where an error that no handler
// caught is shown: in a message box, and the program goes on.
#include <QApplication>

#include <exception>
#include <functional>

class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Shows the error's message as the default handler does (an error box).
void ShowException(const std::exception &e);
// Runs `fn`; an error it raises is shown by ShowException.
void Guarded(const std::function<void()> &fn);

// Ends the program: the event loop stops and the process leaves main. The
// call is recorded, so that a test (which runs no main loop) can see it.
void TerminateApplication();
bool TerminateApplicationCalled();

// Connects a signal to a handler of `obj`; errors of the handler are shown.
template <typename Sender, typename Signal, typename Obj>
QMetaObject::Connection OnSignal(Sender *sender, Signal signal, Obj *obj, void (Obj::*handler)())
{
    return QObject::connect(sender, signal, obj, [obj, handler] { Guarded([&] { (obj->*handler)(); }); });
}
