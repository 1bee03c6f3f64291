// The reply parsers on the largest reply of each kind, against the least any
// parser of them must do: QJsonDocument::fromJson of the same bytes and every
// number its texts hold read with std::from_chars (for the text reply, its
// lines split and every field read so). The old figure, against fromJson (a
// line split) alone, is printed as parse_replies_vs_fromjson. The replies are the stand-in's
// sample replies (a 100-year single forecast with its audit table, an efficacy
// run, a sustainable-consumption run, 2,000 demographic simulations).
#include "Bench.h"
#include "Errors.h"
#include "Models.h"
#include "ReplyLog.h"
#include "WindowHooks.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QVarLengthArray>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Each timed run stores a result here, so its work cannot be dropped as unused.
volatile int g_sink;

// Any message from a parser means a sample reply was turned down, so it is printed and the run
// stops with status 1.
class TQuietUi : public TUiHooks {
public:
    void ShowMessage(const QString &text) override
    {
        std::fprintf(stderr, "parse_replies: unexpected message: %s\n", qPrintable(text));
        std::exit(1);
    }
};

// One kind of reply: its sample file, whether it is JSON (which picks the floor and the bare
// figure), and the parser call under test.
struct TKind {
    const char *name;
    const char *file;
    bool json;
    std::function<void(TReplyLog &, const QString &)> parse;
};

// Every comma field of `text` read as a number; returns how many read.
int readNumbers(QStringView text)
{
    // Holds one field narrowed to chars; fields of up to 64 characters need no heap.
    QVarLengthArray<char, 64> field;
    int n = 0;
    const qsizetype size = text.size();
    qsizetype pos = 0;
    // pos <= size lets the last field be tried, an empty one after a trailing comma included.
    while (pos <= size) {
        qsizetype end = pos;
        // A field ends at a comma, LF or CR, so a CRLF gives an empty field between CR and LF,
        // which is not counted.
        while (end < size && text[end] != u',' && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        field.resize(end - pos);
        for (qsizetype i = pos; i < end; ++i)
            field[i - pos] = char(text[i].unicode());
        double v = 0;
        // Counts the fields that from_chars accepts: "1,2.5,x" gives 2.
        if (std::from_chars(field.data(), field.data() + field.size(), v).ec == std::errc())
            ++n;
        pos = end + 1;
    }
    return n;
}

int floorOfJson(const QByteArray &bytes)
{
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    int n = 0;
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it.value().isString())
            n += readNumbers(it.value().toString());
    // Adds one per top-level member, so a reply with no number still yields work the sink depends
    // on.
    return n + int(o.size());
}

int floorOfLines(const QString &text)
{
    int n = 0;
    for (const QString &line : text.split(QStringLiteral("\r\n")))
        n += readNumbers(line);
    return n;
}

void parseFailed(const char *kind)
{
    std::fprintf(stderr, "parse_replies: the sample %s reply does not parse\n", kind);
    std::exit(1);
}

TBenchRegistrar parseRepliesFigure("parse_replies", 60, [](TBenchContext &c) {
    QTemporaryDir dir;
    if (!dir.isValid() || DumpSampleReplies(dir.path().toStdString()) != 0) {
        std::fprintf(stderr, "parse_replies: cannot write the sample replies\n");
        std::exit(1);
    }
    // The previous UI hook is put back after the loop, so later figures get theirs again.
    TUiHooks *const previousUi = &AppUi();
    TQuietUi ui;
    SetAppUi(&ui);
    TSingleForecastData forecast;
    TEfficacyData efficacy;
    TArray0To10OfTSusCons susCons;
    TAuditData audit;
    // Each call points the log at its target and gives it the reply text before parsing; a result
    // size goes to the sink.
    const TKind kinds[] = {
        {"single_forecast", "singleforecast.json", true,
         [&](TReplyLog &log, const QString &text) {
             log.SingleForecastTarget = &forecast;
             log.memSingleForecast.SetText(text);
             log.ParseSingleForecast();
             g_sink = int(forecast.arHome.size());
         }},
        {"efficacy", "efficacy.json", true,
         [&](TReplyLog &log, const QString &text) {
             log.EfficacyTarget = &efficacy;
             log.memEfficacy.SetText(text);
             log.ParseEfficacy();
             g_sink = int(efficacy.arSFR.size());
         }},
        {"suscons", "suscon.json", true,
         [&](TReplyLog &log, const QString &text) {
             log.memSusCons.SetText(text);
             if (!log.ParseSusCons(log.memSusCons, susCons))
                 parseFailed("sustainable consumption");
         }},
        {"demographic_sims", "demographicsims_simulations.txt", false,
         [&](TReplyLog &log, const QString &text) {
             log.AuditTarget = &audit;
             log.memDemogSims.SetText(text);
             try {
                 // This parser raises EParseError instead of returning false, so the failure is
                 // caught here.
                 log.ParseDemographicSims(QStringLiteral("Simulations"));
             } catch (const EParseError &) {
                 parseFailed("demographic simulations");
             }
         }},
    };

    double oursTotal = 0, bareTotal = 0, floorTotal = 0;
    for (const TKind &k : kinds) {
        QFile f(dir.filePath(QString::fromLatin1(k.file)));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "parse_replies: no sample %s\n", k.file);
            std::exit(1);
        }
        const QByteArray bytes = f.readAll();
        const QString text = QString::fromUtf8(bytes);
        // One log per kind, reused by the warm-up and all twenty timed runs.
        TReplyLog log;
        const double ours = BestSeconds(20, [&] { k.parse(log, text); });
        // The bare cost: fromJson alone, or for the text reply only its line split; it feeds
        // parse_replies_vs_fromjson.
        const double bare = k.json ? BestSeconds(20, [&] { g_sink = int(QJsonDocument::fromJson(bytes).object().size()); })
                                   : BestSeconds(20, [&] { g_sink = int(text.split(QStringLiteral("\r\n")).size()); });
        const double floor = k.json ? BestSeconds(20, [&] { g_sink = floorOfJson(bytes); })
                                    : BestSeconds(20, [&] { g_sink = floorOfLines(text); });
        // Each kind's parser time over its floor, with a target of at most 1.5.
        c.Report(QStringLiteral("parse_replies_") + QLatin1String(k.name), ours / floor, QStringLiteral("ratio"),
                 QStringLiteral("<= 1.5"));
        oursTotal += ours;
        bareTotal += bare;
        floorTotal += floor;
    }
    SetAppUi(previousUi);
    // Summed times make the largest replies weigh most: parsers of 12 ms and 3 ms against floors
    // of 10 ms and 2 ms give 15/12 = 1.25.
    c.Report("parse_replies", oursTotal / floorTotal, "ratio", "<= 1.2");
    c.Info("parse_replies_vs_fromjson", oursTotal / bareTotal, "ratio");
});

} // namespace
