// start-up of the program and the overhead of a server request.
#include "Bench.h"

#include "CalcServer.h"
#include "StandinProcess.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>

#include <algorithm>
#include <vector>

namespace {

// Result of one timed launch: seconds from start until the first line of output (or the read
// time-out), and the peak resident size in kilobytes the child printed after "SHOWN ", or 0 when
// it printed none.
struct TStart {
    double seconds = 0;
    long rssKb = 0;
};

// Process start until the program prints that its window is shown.
TStart timeStart(const QString &program, const QStringList &args = {})
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    p.waitForStarted();
    QByteArray out;
    // Reads until a newline arrives or 10 s pass with nothing to read. A child that never prints
    // ends the loop only after that wait, and the wait is then counted in the seconds.
    while (!out.contains('\n') && p.waitForReadyRead(10000))
        out += p.readAllStandardOutput();
    TStart s;
    // Taken before waitForFinished, so the child's shut-down is not part of the time.
    s.seconds = t.nsecsElapsed() / 1e9;
    const int at = out.indexOf("SHOWN ");
    // "SHOWN " is six characters and the rest of the output is parsed as the number, e.g. "SHOWN
    // 48212\n" gives 48212; text that is not a number gives 0.
    s.rssKb = at >= 0 ? out.mid(at + 6).trimmed().toLong() : 0;
    p.waitForFinished(10000);
    return s;
}

// Sorts a copy and returns the element at size / 2. With the nine samples passed here that is
// v[4], the fifth smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

TBenchRegistrar startup("startup", 10, [](TBenchContext &c) {
    std::vector<double> app, bare, text, linked;
    long rss = 0, bareRss = 0;
    const QString probe = QStringLiteral(TALLYRA_PROBE_PATH), baseline = QStringLiteral(TALLYRA_BARE_PATH);
    const QString baselineLinked = QStringLiteral(TALLYRA_BARE_LINKED_PATH);
    timeStart(probe); // warm the file cache
    // Both first launches are thrown away, so none of the nine timed rounds pays for a cold first
    // read of either program.
    timeStart(baseline);
    // The four launches alternate within each round, so a slow spell of the machine falls on all
    // four series rather than on one.
    for (int i = 0; i < 9; ++i) {
        const TStart a = timeStart(probe);
        const TStart b = timeStart(baseline);
        text.push_back(timeStart(baseline, {QStringLiteral("text")}).seconds);
        linked.push_back(timeStart(baselineLinked, {QStringLiteral("text")}).seconds);
        app.push_back(a.seconds);
        bare.push_back(b.seconds);
        // Memory keeps the largest of the nine rounds, while the times use the median.
        rss = std::max(rss, a.rssKb);
        bareRss = std::max(bareRss, b.rssKb);
    }
    // Against the bare window with one label: any window that shows text pays its font set-up.
    c.Report(QStringLiteral("startup"), median(app) / median(text), QStringLiteral("ratio"), QStringLiteral("<= 1.5"));
    c.Info(QStringLiteral("startup_vs_bare_window"), median(app) / median(bare), QStringLiteral("ratio"));
    c.Info(QStringLiteral("startup_ms"), median(app) * 1000, QStringLiteral("ms"));
    c.Info(QStringLiteral("startup_bare_ms"), median(bare) * 1000, QStringLiteral("ms"));
    c.Info(QStringLiteral("startup_text_ms"), median(text) * 1000, QStringLiteral("ms"));
    // The same window with text, loading every library the program loads: the
    // share of the start-up that is library loading rather than our windows.
    c.Info(QStringLiteral("startup_text_with_libraries_ms"), median(linked) * 1000, QStringLiteral("ms"));
    c.Info(QStringLiteral("startup_vs_text_with_libraries"), median(app) / median(linked), QStringLiteral("ratio"));
    // Kilobytes divided by 1024, e.g. 51200 kB gives 50.0 MB.
    c.Info(QStringLiteral("startup_peak_rss"), rss / 1024.0, QStringLiteral("MB"));
    c.Info(QStringLiteral("startup_bare_peak_rss"), bareRss / 1024.0, QStringLiteral("MB"));
});

TBenchRegistrar requestOverhead("request_overhead", 20, [](TBenchContext &c) {
    TStandinProcess standin;
    if (!standin.start())
        return;
    TdmAPI api;
    api.client1.BaseURL = standin.baseUrl();
    api.client1.Authenticator = {standin.options().basicUser, standin.options().basicPassword};
    const int n = 300;
    const double framed = BestSeconds(3, [&] {
        for (int i = 0; i < n; ++i) {
            // Clearing first keeps exactly one version parameter per request instead of adding
            // another on every pass.
            api.reqHandshake.ClearParams();
            api.reqHandshake.AddParameter(QStringLiteral("version"), QStringLiteral("0.4 ALPHA"));
            api.ExecuteWithNotice(api.reqHandshake);
        }
    });
    // The same fields posted plainly, without the request frame.
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest req(QUrl(standin.baseUrl() + QStringLiteral("info/handshake")));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // Basic authorisation built by hand: "user:password" in UTF-8, then base64.
    req.setRawHeader("Authorization",
                     "Basic " + (standin.options().basicUser + ':' + standin.options().basicPassword).toUtf8().toBase64());
    const double plain = BestSeconds(3, [&] {
        for (int i = 0; i < n; ++i) {
            // "%20" is the percent-encoded space of "0.4 ALPHA", matching the framed request's
            // field.
            QNetworkReply *r = nam.post(req, QByteArray("version=0.4%20ALPHA"));
            // The local event loop waits for the reply, so each post is one full round trip before
            // the next starts.
            QEventLoop loop;
            QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            r->readAll();
            r->deleteLater();
        }
    });
    c.Report(QStringLiteral("request_overhead"), framed / plain, QStringLiteral("ratio"), QStringLiteral("<= 1.5"));
    // Per-request microseconds of the framed path, e.g. 0.6 s for 300 requests gives 2000 us.
    c.Info(QStringLiteral("request_handshake_us"), framed / n * 1e6, QStringLiteral("us"));
});

} // namespace
