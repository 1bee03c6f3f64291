// The sustainable-consumption reply: any text in a step memo.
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
    TReplyMemo mem;
    mem.SetText(ReplyText(data, size));
    TArray0To10OfTSusCons ar;
    // Entry 10 carries marker values and entry 0 starts empty; a reply that fills nothing must
    // leave both as set here.
    ar[10].ConsAmt = -7;
    ar[10].arWxTotal = {TSingleArray(5, 1)};
    bool filled = false;
    // filled stays false both when ParseSusCons returns false and when it throws EParseError, so
    // both outcomes face the same check.
    ParsesOrRefuses([&] { filled = log.ParseSusCons(mem, ar); });
    if (!filled)
        Check(ar[10].ConsAmt == -7 && ar[10].arWxTotal.size() == 1 && ar[0].arWxTotal.isEmpty());
    return 0;
}
