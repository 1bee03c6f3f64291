// The line routines every text parser stands on, the log-in profile, the comma
// list splitter and the stored-text decoders. The input's first line is the key
// (and passphrase); the whole input is the memo.
#include "FuzzReply.h"
#include "ReplyLog.h"
#include "ProtocolText.h"
#include "Utilities.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    InstallSilentUi();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = ReplyText(data, size);
    TReplyMemo mem;
    mem.SetText(text);
    const QString key = mem.Line(0);
    const int n = mem.Count();
    for (int from : {-3, 0, 1, n / 2, n, n + 5}) {
        const int at = TReplyLog::FindLineNumber(mem, key, from);
        Check(at == -1 || (at >= qMax(0, from) && at < n));
    }
    Check(TReplyLog::CountLines(25, mem) <= n);
    TReplyLog::GetStrValue(mem, key);
    for (int i = 0; i < qMin(n, 64); ++i)
        TReplyLog::StringOfCommaSepValsToArray(mem.Line(i));
    Check(SplitCommaList(text).size() <= 1001);

    // Adding a line keeps the text and its lines in step.
    mem.Add(key);
    TReplyMemo again;
    again.SetText(mem.Text());
    Check(again.Lines() == mem.Lines());

    TReplyLog log;
    log.memLogIn.SetText(text);
    log.ParseProfile();

    MIME64Decode(text);
    DecryptText(text, key.left(32));
    return 0;
}
