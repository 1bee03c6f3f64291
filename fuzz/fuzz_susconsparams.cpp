// The saved-parameters reply: any text as memSusConsParams holds it.
#include "FuzzReply.h"
#include "ReplyLog.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    InstallSilentUi();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TReplyLog log;
    log.memSusConsParams.SetText(ReplyText(data, size));
    TSusConsClientUpdateParams scup;
    // A marker value: when the reply is refused, the check below requires the parameters to keep
    // it.
    scup.sNRA1 = QStringLiteral("66");
    if (!ParsesOrRefuses([&] { log.ParseSusConsParameters(scup); }))
        Check(scup.sNRA1 == QStringLiteral("66"));
    return 0;
}
