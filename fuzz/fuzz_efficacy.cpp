// The efficacy reply: any text as memEfficacy holds it.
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
    TEfficacyData e;
    // A marker value: after a refused reply the check below expects it unchanged, which shows the
    // target was not written.
    e.LongestTimeHorizon = -7;
    log.EfficacyTarget = &e;
    log.memEfficacy.SetText(ReplyText(data, size));
    if (ParsesOrRefuses([&] { log.ParseEfficacy(); })) {
        // A reply that was read must leave five series of each kind, each as long as the horizon;
        // a negative horizon counts as zero length.
        Check(e.arWealthOverTime.size() == 5 && e.arSuperOverTime.size() == 5);
        for (int p = 0; p < 5; ++p)
            Check(e.arWealthOverTime[p].size() == qMax(0, e.LongestTimeHorizon)
                  && e.arSuperOverTime[p].size() == qMax(0, e.LongestTimeHorizon));
    } else {
        Check(e.LongestTimeHorizon == -7 && e.arWealthOverTime.isEmpty());
    }
    return 0;
}
