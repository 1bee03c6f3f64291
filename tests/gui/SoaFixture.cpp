/*
 * Helpers that drive the statement-of-advice wizard and read back the PDF it writes. createPdf
 * clicks Finish while a 20 ms timer closes each modal the click opens. It records the PDF viewer's
 * file or the titles of other dialogs, and takes the save dialog's settings from what the file
 * answers saw. prepare picks a client, sets the consumption and report type, and steps to the
 * title page. generatedReportText goes through the main window's Report button, and
 * savedReportText saves through createPdf. Both return the PDF's text flattened to one line.
 */
#include "SoaFixture.h"

#include "CalcServer.h"
#include "ClientRecords.h"
#include "FormMain.h"
#include "FormPDF.h"
#include "FormRTF.h"
#include "RichDocument.h"
#include "TestFiles.h"
#include "UiResultWidgets.h"
#include "UiWidgets.h"
#include "UiWizard.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

namespace fixture {

TfrmWizardSoA *W() { return frmWizardSoA; }

QStringList pdfPages(const QString &pdf)
{
    // With -layout, pdftotext keeps the columns in place, and it ends each page with a form feed.
    QStringList pages = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    // The last form feed leaves an empty piece: "a\fb\f" splits into "a", "b" and "", and dropping
    // the empty one leaves 2 pages.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

TPdfRun createPdf(TFileAnswers &files, const QString &path)
{
    TPdfRun r;
    const int dialogsBefore = int(files.seen.size());
    files.Next(path);
    // The modals opened by Finish run their own event loops, so the timer still fires inside them.
    // Closing them is what lets click() return. The timer lives only until this function returns.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal == frmPDF) {
            r.ViewerShown = true;
            r.ViewerFile = frmPDF->FileName();
            frmPDF->reject();
        } else if (auto *d = qobject_cast<QDialog *>(modal)) {
            r.OtherModals << d->windowTitle();
            d->reject();
        }
    });
    timer.start(20);
    W()->wzdSoA->Button(TWizardButton::Finish)->click();
    // A save dialog was shown only if the list of seen dialogs grew during the click.
    if (files.seen.size() > dialogsBefore) {
        const TFileDialogSeen &dlg = files.seen.last();
        r.DialogSeen = true;
        r.Title = dlg.Title;
        r.Filter = dlg.Filters.join(QLatin1Char(';'));
        r.Suffix = dlg.DefaultSuffix;
        r.Proposed = dlg.Proposed;
        r.Folder = dlg.Directory;
    } else {
        files.queue.clear(); // not asked: the answer must not go to a later dialog
    }
    return r;
}

QString today() { return ReportDateText(QDate::currentDate(), DisplayLocale()); }

int rowOf(const QString &name)
{
    QTableWidget *grid = W()->strgrdClients;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0) && grid->item(r, 0)->text() == name)
            return r + 1;
    return -1;
}

bool nextUntil(QWidget *page)
{
    // At most 20 clicks, so a page that never comes gives false instead of an endless loop.
    for (int i = 0; i < 20 && W()->wzdSoA->ActivePage() != page; ++i)
        W()->wzdSoA->Button(TWizardButton::Next)->click();
    return W()->wzdSoA->ActivePage() == page;
}

} // namespace fixture

void TSoaTest::openOnClientPage()
{
    W()->show();
    W()->wzdSoA->SetActivePage(W()->pgClient);
    W()->txtSearch->clear();
}

void TSoaTest::pick(const QString &name)
{
    QVERIFY(rowOf(name) > 0);
    W()->strgrdClientsClickCell(rowOf(name));
    QCOMPARE(dmAPI->ClientName, name);
}

void TSoaTest::prepare(const QString &name, TReports kind)
{
    openOnClientPage();
    pick(name);
    dmAPI->SCUP.DesiredConsumption = 62000;
    SetRadioGroupIndex(W()->rdgrpReportType, kind);
    W()->bolUpdateRTFControl = false;
    W()->wzdSoA->Button(TWizardButton::Next)->click();
    // From the client page, Next must land on the title page.
    QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgTitlePage);
}

QString TSoaTest::sectionText(int i) { return W()->arFrmRTF.at(i)->Editor()->Body()->toPlainText(); }

bool TSoaTest::chartsHoldFigures()
{
    // One point in any series of these charts is enough.
    for (TResultChart *c : {W()->chtE0X, W()->chtE0Y, W()->chtE0XY, W()->chtRuin, W()->chtSuperOverTime})
        for (int i = 0; i < c->SeriesCount(); ++i)
            if (!c->Points(i).isEmpty())
                return true;
    // The $ binds only to the SusCons branch. lblPe0Total and lbl_e0X match as prefixes, while
    // lblSusCons50 matches only exactly.
    for (QLabel *l : W()->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^lbl(_?e0|_?Pe0|SusCons(90|50)$)"))))
        if (!l->text().isEmpty())
            return true;
    return false;
}

QString TSoaTest::generatedReportText()
{
    const QString client = dmAPI->ClientName;
    W()->hide();
    // The main window gets the wizard's consumption before Report is clicked.
    frmMain->ConsumptionPA = dmAPI->SCUP.DesiredConsumption;
    frmMain->btnHome->click();
    frmMain->btnReport->click();
    return savedReportText(client);
}

QString TSoaTest::savedReportText(const QString &client)
{
    // QCOMPARE returns from its function on failure, which needs a void function. The lambda gives
    // it one inside this QString method.
    [&] { QCOMPARE(app->TakeMessages(), QStringList()); }();
    openOnClientPage();
    pick(client);
    // The folder and the PDF are removed when this returns, after the text has been read.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    const TPdfRun r = createPdf(app->files, pdf);
    // If the viewer did not open this very file, the result is empty.
    if (r.ViewerFile != pdf)
        return QString();
    W()->hide();
    // Ligatures as letters: "eﬀect" reads "effect".
    return pdfPages(pdf).join(QLatin1Char(' ')).normalized(QString::NormalizationForm_KC).simplified();
}

void TSoaTest::initTestCase()
{
    Templates::SetFolder(QStringLiteral(TALLYRA_TEMPLATES_DIR));
    app = std::make_unique<TAppFixture>();
    QVERIFY(app->StartAndLogIn());
}

void TSoaTest::cleanupTestCase() { app.reset(); }

void TSoaTest::cleanup()
{
    W()->hide();
    app->TakeMessages();
}
