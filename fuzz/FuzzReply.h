#pragma once
// What every fuzzer shares: messages go nowhere, the input is a reply text, and
// an EParseError is an expected outcome. Any other exception leaves the fuzzer
// and is reported as a crash, like a fault the sanitizers find.
#include "Errors.h"
#include "WindowHooks.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

class TSilentUi : public TUiHooks {
public:
    void ShowMessage(const QString &) override {}
    int MessageDlg(const QString &, TMsgDlgType, int buttons) override { return (buttons & mbNo) ? mbNo : mbOK; }
};

inline void InstallSilentUi()
{
    static TSilentUi ui;
    SetAppUi(&ui);
}

inline QString ReplyText(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Runs `parse`; true when it read the reply, false when it raised EParseError.
template <typename F>
bool ParsesOrRefuses(F parse)
{
    try {
        parse();
        return true;
    } catch (const EParseError &) {
        return false;
    }
}

// A broken promise of a parser (results changed by a reply it refused).
inline void Check(bool holds)
{
    if (!holds)
        std::abort();
}
