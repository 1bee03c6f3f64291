#pragma once
// What the core needs of the user interface: message boxes, the busy notice and
// the status bar. The window library installs the real ones; tests and the
// command-line tools install their own.
#include <QString>

enum class TMsgDlgType { mtInformation, mtWarning, mtError, mtConfirmation };

enum TMsgDlgButton : int {
    mbOK = 1,
    mbYes = 2,
    mbNo = 4,
    mbCancel = 8,
};

class TUiHooks {
public:
    virtual ~TUiHooks() = default;
    // An information box with an OK button. Text is always shown as plain text.
    virtual void ShowMessage(const QString &text);
    // A dialog of the given type and buttons; returns the button chosen.
    virtual int MessageDlg(const QString &text, TMsgDlgType type, int buttons);
    // The busy notice of server calls, painted before the call blocks.
    virtual void ShowBusy() {}
    virtual void HideBusy() {}
    // Panel `index` of the main window's status bar.
    virtual void SetStatusPanel(int index, const QString &text)
    {
        (void)index;
        (void)text;
    }
    // A client was made current (loaded), or the current client was cleared.
    // The windows update the home menu and drop results shown for another client.
    virtual void CurrentClientChanged() {}
};

TUiHooks &AppUi();
// Installs `hooks` (not owned); nullptr restores the console default.
void SetAppUi(TUiHooks *hooks);
