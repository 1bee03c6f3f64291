// The JSON reply reader against Qt's: the same texts are objects, and every
// member reads the same.
#include "FuzzReply.h"
#include "ReplyRead.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    InstallSilentUi();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = ReplyText(data, size);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Qt counts the text as read only when it parses without error and its top level is an object;
    // an array or a bare value counts as refused.
    const bool qtReads = error.error == QJsonParseError::NoError && doc.isObject();
    const bool read = ParsesOrRefuses([&] {
        const TJsonReply reply(text, QStringLiteral("fuzz"));
        const QJsonObject qt = doc.object();
        // Runs only when our reader accepts the text. When Qt refused it, doc.object() is empty,
        // so any key we read fails this check.
        Check(reply.Object().keys() == qt.keys());
        for (auto it = qt.begin(); it != qt.end(); ++it) {
            Check(reply.Text(it.key()) == TJsonReply::ToText(it.value()));
            const double ours = reply.Number(it.key()), theirs = TJsonReply::ToNumber(it.value());
            // NaN never equals itself, so two NaN results count as a match through the x != x
            // test.
            Check(ours == theirs || (ours != ours && theirs != theirs));
            Check(reply.Bool(it.key()) == TJsonReply::ToBool(it.value()));
        }
    });
    // Our reader must accept exactly the texts Qt reads as objects, and refuse every other text.
    Check(read == qtReads);
    return 0;
}
