// The PDF export of a finished statement of advice by our own pagination
// (header on every page, contents page numbers recomputed, lossless pictures)
// against QTextDocument::print of the same text to a PDF writer, both to
// files. Leaves the sample in build/bench/soa-sample.pdf.
//
// soa_pdf: the what-if statement of advice for a demo couple, prepared,
// computed, assembled and exported by the main window's Generate Report, with
// the templates already decrypted once and the time spent waiting for the
// server taken out, against printing the same finished report. Leaves one PDF
// of each report kind in build/bench/soa-*.pdf.
#include "AppFixture.h"
#include "Bench.h"
#include "CalcServer.h"
#include "ClientRecords.h"
#include "FormMain.h"
#include "FormWizardSoA.h"
#include "PdfExport.h"
#include "RichDocument.h"
#include "TemplateSet.h"
#include "UiClientGrids.h"
#include "UiWizard.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

#include <cstdio>

namespace {

constexpr int TocProperty = QTextFormat::UserProperty + 4;

// About twenty pages: seven sections with headings, paragraphs, a table and a
// chart picture each, and a table of contents at the top.
void sampleReport(QTextDocument &body, QTextDocument &header)
{
    QTextCursor h(&header);
    h.insertText(QStringLiteral("Statement of Advice: Jane and John Citizen\t2026 Dec 16"));

    QImage chart(900, 500, QImage::Format_RGB32);
    chart.fill(Qt::white);
    {
        QPainter p(&chart);
        for (int i = 0; i < 30; ++i)
            p.fillRect(20 + i * 29, 480 - (i * 37) % 400, 22, (i * 37) % 400, QColor(40 + i * 6, 120, 200));
    }
    body.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart")), chart);

    QTextCursor c(&body);
    const QStringList sections = {QStringLiteral("Title page"),  QStringLiteral("Scope and objectives"),
                                  QStringLiteral("Your details"), QStringLiteral("Life expectancy"),
                                  QStringLiteral("Sustainable consumption"), QStringLiteral("What-if actions"),
                                  QStringLiteral("Risks, assumptions and method")};
    const double width = (210 - 2 * 12.7) / 25.4 * 96;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        QTextBlockFormat f;
        f.setProperty(TocProperty, true);
        f.setTabPositions({QTextOption::Tab(width - 4, QTextOption::RightTab)});
        if (i > 0)
            c.insertBlock(f);
        else
            c.setBlockFormat(f);
        c.insertText(sections[i] + QStringLiteral("\t0"));
    }
    const QString para = QStringLiteral(
        "This paragraph explains, in plain words, what the figures of this section mean for your retirement "
        "and how they were worked out from the details you gave us. ");
    for (const QString &section : sections) {
        QTextBlockFormat hf;
        hf.setHeadingLevel(1);
        hf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCharFormat big;
        big.setFontPointSize(18);
        big.setFontWeight(QFont::Bold);
        c.insertBlock(hf, big);
        c.insertText(section, big);
        QTextCharFormat normal;
        normal.setFontPointSize(11);
        for (int p = 0; p < 14; ++p) {
            c.insertBlock(QTextBlockFormat(), normal);
            c.insertText(para.repeated(1 + p % 3), normal);
        }
        QTextTable *table = c.insertTable(8, 4);
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 4; ++k)
                table->cellAt(r, k).firstCursorPosition().insertText(QStringLiteral("$ %1").arg((r + 1) * (k + 3) * 1000));
        c.movePosition(QTextCursor::End);
        c.insertBlock();
        QTextImageFormat image;
        image.setName(QStringLiteral("chart"));
        image.setWidth(600);
        image.setHeight(333);
        c.insertImage(image);
    }
}

} // namespace

TBenchRegistrar soaPdfExportFigure("soa_pdf_export", 95, [](TBenchContext &ctx) {
    QTextDocument body, header;
    sampleReport(body, header);
    const QString out = QCoreApplication::applicationDirPath();
    const QString ours = QDir(out).filePath(QStringLiteral("soa-sample.pdf"));
    const QString floorFile = QDir(out).filePath(QStringLiteral("soa-sample-print.pdf"));
    TPdfPageSetup setup;
    setup.TocEntryProperty = TocProperty;
    setup.Title = QStringLiteral("Statement of Advice");

    const double floor = BestSeconds(3, [&] {
        QPdfWriter writer(floorFile);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setCreator(QStringLiteral("Tallyra"));
        body.print(&writer);
    });
    QString error;
    const double mine = BestSeconds(3, [&] { error = ExportPdf(ours, body, &header, setup); });
    QFile::remove(floorFile);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "soa_pdf_export: %s\n", qPrintable(error));
        std::exit(1);
    }
    ctx.Report(QStringLiteral("soa_pdf_export"), mine / floor, QStringLiteral("ratio"), QStringLiteral("<= 3"));
    ctx.Info(QStringLiteral("soa_pdf_export_ms"), mine * 1000, QStringLiteral("ms"));
});

namespace {

// Adds up the time spent in server calls (between the busy notice's show and hide).
class TServerClock : public TUiHooks {
public:
    explicit TServerClock(TUiHooks &inner) : inner_(inner) {}
    void ShowMessage(const QString &text) override
    {
        std::fprintf(stderr, "soa_pdf: %s\n", qPrintable(text));
        inner_.ShowMessage(text);
    }
    int MessageDlg(const QString &text, TMsgDlgType type, int buttons) override { return inner_.MessageDlg(text, type, buttons); }
    void ShowBusy() override
    {
        clock_.start();
        inner_.ShowBusy();
    }
    void HideBusy() override
    {
        inner_.HideBusy();
        Waited += clock_.nsecsElapsed() / 1e9;
    }
    void SetStatusPanel(int index, const QString &text) override { inner_.SetStatusPanel(index, text); }
    void CurrentClientChanged() override { inner_.CurrentClientChanged(); }
    double Waited = 0;

private:
    TUiHooks &inner_;
    QElapsedTimer clock_;
};

QString demoClient(const QString &surname)
{
    for (const TClientSummary &e : std::as_const(arClientSummaries))
        if (e.Surname == surname)
            return e.ID;
    return {};
}

bool exportFinal(const QString &file)
{
    TRichDocument *doc = frmWizardSoA->frmRTF_Final->Editor()->Document();
    const QString error = ExportPdf(file, *doc->Body(), doc->HasHeader() ? doc->Header() : nullptr,
                                    TfrmWizardSoA::PdfPageSetup());
    if (!error.isEmpty())
        std::fprintf(stderr, "soa_pdf: %s\n", qPrintable(error));
    return error.isEmpty();
}

// The wizard's pages for one kind, as an adviser walks them.
bool walkWizard(const QString &clientID, TReports kind)
{
    TfrmWizardSoA *w = frmWizardSoA;
    w->show();
    w->wzdSoA->SetActivePage(w->pgClient);
    w->txtSearch->clear();
    int row = -1;
    for (int r = 0; r < w->strgrdClients->rowCount(); ++r)
        if (RowClientID(w->strgrdClients, r + 1) == clientID)
            row = r + 1;
    if (row < 0)
        return false;
    w->strgrdClientsClickCell(row);
    SetRadioGroupIndex(w->rdgrpReportType, kind);
    for (int i = 0; i < 12 && w->wzdSoA->ActivePage() != w->pgFinalSoA; ++i)
        w->wzdSoA->Button(TWizardButton::Next)->click();
    const bool built = !w->frmRTF_Final->Editor()->Body()->isEmpty();
    w->hide();
    return built;
}

TBenchRegistrar soaPdfFigure("soa_pdf", 96, [](TBenchContext &ctx) {
    Templates::SetFolder(QStringLiteral(TALLYRA_TEMPLATES_DIR));
    TAppFixture app;
    if (!app.StartAndSignIn() || !LoadClientList()) {
        std::fprintf(stderr, "soa_pdf: the stand-in did not start\n");
        return;
    }
    const QString out = QCoreApplication::applicationDirPath();

    // Every template once without the kept copies, then from them.
    const QStringList files = Templates::AllFiles();
    const QString password = Templates::Password();
    auto loadAll = [&] {
        for (const QString &f : files) {
            TRichDocument doc;
            Templates::LoadFile(doc, Templates::PathOf(f), password);
        }
    };
    Templates::ClearCache();
    QElapsedTimer cold;
    cold.start();
    loadAll();
    const double coldMs = cold.nsecsElapsed() / 1e6 / double(files.size());
    const double warm = BestSeconds(3, loadAll);

    const QString couple = demoClient(QStringLiteral("Patel")), single = demoClient(QStringLiteral("Smith"));
    if (couple.isEmpty() || single.isEmpty() || !dmAPI->LoadClientInfo(couple)) {
        std::fprintf(stderr, "soa_pdf: the demo clients did not load\n");
        return;
    }
    frmMain->resize(1280, 900);
    frmMain->show();
    frmMain->ConsumptionPA = 62000;
    if (dmAPI->SCUP.DesiredConsumption == 0)
        dmAPI->SCUP.DesiredConsumption = 62000;

    TUiHooks &fixtureUi = AppUi();
    TServerClock clock(fixtureUi);
    SetAppUi(&clock);
    const QString whatIf = QDir(out).filePath(QStringLiteral("soa-whatif.pdf"));
    bool built = true;
    // The best run of our own time: each run's server wait is taken out of
    // that run, not the last run's out of the fastest.
    double ours = 1e300, waited = 0;
    for (int run = 0; run < 4 && built; ++run) {
        clock.Waited = 0;
        QElapsedTimer t;
        t.start();
        frmMain->btnReportClick();
        built = !frmWizardSoA->frmRTF_Final->Editor()->Body()->isEmpty() && exportFinal(whatIf);
        const double own = std::max(0.0, t.nsecsElapsed() / 1e9 - clock.Waited);
        if (run > 0 && own < ours) { // the first run builds the windows
            ours = own;
            waited = clock.Waited;
        }
    }
    if (!built) {
        SetAppUi(&fixtureUi);
        std::fprintf(stderr, "soa_pdf: the what-if report was not built\n");
        return;
    }
    const QString floorFile = QDir(out).filePath(QStringLiteral("soa-whatif-print.pdf"));
    const QTextDocument *finished = frmWizardSoA->frmRTF_Final->Editor()->Body();
    const double floor = BestSeconds(3, [&] {
        QPdfWriter writer(floorFile);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setCreator(QStringLiteral("Tallyra"));
        finished->print(&writer);
    });
    QFile::remove(floorFile);
    ctx.Report(QStringLiteral("soa_pdf"), ours / floor, QStringLiteral("ratio"), QStringLiteral("<= 3"));
    ctx.Info(QStringLiteral("soa_pdf_ms"), ours * 1000, QStringLiteral("ms"));
    ctx.Info(QStringLiteral("soa_pdf_server_ms"), waited * 1000, QStringLiteral("ms"));
    ctx.Info(QStringLiteral("soa_pdf_print_ms"), floor * 1000, QStringLiteral("ms"));
    ctx.Info(QStringLiteral("soa_template_load"), warm * 1000 / double(files.size()), QStringLiteral("ms"));
    ctx.Info(QStringLiteral("soa_template_load_decrypting"), coldMs, QStringLiteral("ms"));
    // A kept copy spares the key derivation: loading from it is a fraction of decrypting.
    ctx.Report(QStringLiteral("soa_template_load_kept"), warm * 1000 / double(files.size()) / coldMs,
               QStringLiteral("ratio"), QStringLiteral("<= 0.33"));

    // The other two kinds through the wizard's pages.
    if (walkWizard(single, rLifeExp))
        exportFinal(QDir(out).filePath(QStringLiteral("soa-lifeexp.pdf")));
    else
        std::fprintf(stderr, "soa_pdf: the life-expectancy report was not built\n");
    if (walkWizard(couple, rSustainableConsumption))
        exportFinal(QDir(out).filePath(QStringLiteral("soa-suscons.pdf")));
    else
        std::fprintf(stderr, "soa_pdf: the sustainable-consumption report was not built\n");
    SetAppUi(&fixtureUi);
});

} // namespace
