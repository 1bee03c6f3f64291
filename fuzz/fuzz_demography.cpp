// The life-expectancy and demographic-simulation replies. The first byte
// chooses the parser ("0" life expectancy, "1" percentiles, "2" histogram,
// "3" simulations, modulo 4); the rest is the reply text.
#include "FuzzReply.h"
#include "ReplyLog.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    InstallSilentUi();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const char *const kinds[] = {nullptr, "Percentiles", "Histogram", "Simulations"};
    const char *kind = kinds[data[0] % 4];
    const QString text = ReplyText(data + 1, size - 1);
    TReplyLog log;
    // A reply that is not whole is refused and changes nothing.
    if (!kind) {
        TLifeExpResults le;
        le.e0x = -7;
        log.CalcLifeExpTarget = &le;
        log.memCalcLifeExp.SetText(text);
        if (!ParsesOrRefuses([&] { log.ParseCalcLifeExpResponse(); }))
            Check(le.e0x == -7);
        return 0;
    }
    TAuditData audit;
    audit.DS.arSims.resize(3);
    audit.LE.e0x = -7;
    log.AuditTarget = &audit;
    log.memDemogSims.SetText(text);
    if (ParsesOrRefuses([&] { log.ParseDemographicSims(QString::fromLatin1(kind)); }))
        Check(audit.DS.arSims.size() == (kind[0] == 'S' ? 2000 : 0));
    else
        Check(audit.DS.arSims.size() == 3 && audit.LE.e0x == -7);
    return 0;
}
