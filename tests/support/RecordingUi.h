#pragma once
// A TUiHooks for tests: records every message and the busy notice's state, and
// answers questions from a queue (No when the queue is empty).
#include "WindowHooks.h"

#include <QList>
#include <QStringList>

class TRecordingUi : public TUiHooks {
public:
    TRecordingUi() { SetAppUi(this); }
    ~TRecordingUi() override { SetAppUi(nullptr); }

    void ShowMessage(const QString &text) override { messages << text; }
    int MessageDlg(const QString &text, TMsgDlgType, int buttons) override
    {
        messages << text;
        if (!answers.isEmpty())
            return answers.takeFirst();
        return (buttons & mbNo) ? mbNo : mbOK;
    }
    void ShowBusy() override
    {
        busyVisible = true;
        ++busyShown;
    }
    void HideBusy() override { busyVisible = false; }
    void SetStatusPanel(int index, const QString &text) override
    {
        while (panels.size() <= index)
            panels << QString();
        panels[index] = text;
    }
    QString panel(int i) const { return i < panels.size() ? panels[i] : QString(); }

    QStringList messages;
    QList<int> answers;
    QStringList panels;
    bool busyVisible = false;
    int busyShown = 0;
};
