#pragma once
// The windows' side of TUiHooks: message boxes (server text always as plain
// text), the busy notice and the main window's status bar.
#include "WindowHooks.h"

#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

class TWidgetUiHooks : public TUiHooks {
public:
    void ShowMessage(const QString &text) override;
    int MessageDlg(const QString &text, TMsgDlgType type, int buttons) override;
    void ShowBusy() override;
    void HideBusy() override;
    void SetStatusPanel(int index, const QString &text) override;
    void CurrentClientChanged() override;

    // Answers message boxes without showing them (window tests): gets the text,
    // type and buttons, returns the button pressed. Empty shows real boxes.
    using TResponder = std::function<int(const QString &, TMsgDlgType, int)>;
    void SetResponder(TResponder responder) { m_responder = std::move(responder); }

private:
    TResponder m_responder;
};

// Tells the adviser what is wrong with what a field holds (a warning box).
void TellAboutField(QWidget *field, const QString &message);
// The same once the event that left the field is over: the button the adviser
// released lands first (a save that says the same, or a cancel that puts the
// field right, leaves nothing more to say). `problem` is asked then; "" says nothing.
void TellAboutFieldSoon(QWidget *field, std::function<QString()> problem);

// Every file dialog of the program is shown through here, so that window tests
// can answer it in advance instead of driving a real dialog, whose folder
// reader puts the dialog's own proposal back at a time of its choosing.
// Returns the file chosen, or an empty text when cancelled.
QString ExecFileDialog(QFileDialog &dlg);
// A save or open dialog of the program's kind (never the desktop's own).
QString AskSaveFileName(QWidget *parent, const QString &title, const QString &filter, const QString &directory = QString());
QString AskOpenFileName(QWidget *parent, const QString &title, const QString &filter, const QString &directory = QString());

// Answers file dialogs without showing them (window tests): gets the dialog as
// the program set it up, returns the file to choose ("" cancels). Empty shows real dialogs.
using TFileDialogResponder = std::function<QString(QFileDialog &)>;
void SetFileDialogResponder(TFileDialogResponder responder);
