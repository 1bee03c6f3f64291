// The single-forecast reply: any text as memSingleForecast holds it.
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
    TSingleForecastData d;
    // Marker values: a refused reply must leave -7 and the two-element home series exactly as they
    // were.
    d.Yr1Dead = -7;
    d.arHome = {1, 2};
    log.SingleForecastTarget = &d;
    log.memSingleForecast.SetText(ReplyText(data, size));
    // When the reply is read, every per-year series has as many entries as arHome. When it is
    // refused, nothing was written and no audit text was made.
    if (ParsesOrRefuses([&] { log.ParseSingleForecast(); }))
        Check(d.arAge1.size() == d.arHome.size() && d.arStatus2.size() == d.arHome.size()
              && d.arAnnuityIncome.size() == d.arHome.size());
    else
        Check(d.Yr1Dead == -7 && d.arHome.size() == 2 && log.memSingleAudit.Text().isEmpty());
    return 0;
}
