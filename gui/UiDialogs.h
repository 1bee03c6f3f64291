#pragma once
// The windows' side of TUiHooks: message boxes (server text always as plain
// text), the busy notice and the main window's status bar.
#include "WindowHooks.h"

#include <functional>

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
