/*
 * Supplies the console hooks used until others are installed: messages go to standard error and
 * dialogs answer themselves.
 */
#include "WindowHooks.h"

#include <cstdio>

void TUiHooks::ShowMessage(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

int TUiHooks::MessageDlg(const QString &text, TMsgDlgType, int buttons)
{
    ShowMessage(text);
    // Without a person to ask, the cautious answer.
    if (buttons & mbNo)
        return mbNo;
    if (buttons & mbCancel)
        return mbCancel;
    return mbOK;
}

namespace {
TUiHooks g_console;
TUiHooks *g_current = &g_console;
}

TUiHooks &AppUi() { return *g_current; }

void SetAppUi(TUiHooks *hooks) { g_current = hooks ? hooks : &g_console; }
