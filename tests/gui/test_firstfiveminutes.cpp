// The README's "First five minutes", walked as it is written, with the demo
// adviser against the stand-in: the log-in page, a new client through the
// editor, the five calculations, a statement of advice saved as PDF, the
// audit workbook, and "Generate Report" as the short way to the same PDF.
// The walk presses only captions that the README quotes, and every caption
// the README quotes must have been on screen on the way, so that neither can
// change without the other. Each result window, the PDFs and the workbook are
// read back for the new client's figures.
#include "AppFixture.h"
#include "AuditExport.h"
#include "AuditWorkbook.h"
#include "CalcServer.h"
#include "ClientRecords.h"
#include "FormCalcLifeExp.h"
#include "FormClientDetails.h"
#include "FormEfficacy.h"
#include "FormMain.h"
#include "FormPDF.h"
#include "FormSelectClient.h"
#include "FormSetConsumption.h"
#include "FormSingleForecast.h"
#include "FormSusConsumption.h"
#include "FormWelcome.h"
#include "FormWizard.h"
#include "FormWizardSoA.h"
#include "FormWzdWhatIf.h"
#include "TemplateSet.h"
#include "TestFiles.h"
#include "TestSteps.h"
#include "UiResultWidgets.h"
#include "UiWidgets.h"
#include "WhatIfCharts.h"
#include "WorkbookReaders.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>
#include <QTextDocumentFragment>

namespace {

// The name the main window shows once the typed first name and surname are saved; rowOf and
// clickClient find the client's row in any client list by this exact text in column 0.
const QString kClient = QStringLiteral("Mr Alex Walker");

// The README's section: what it quotes ("...") and names as code (`...`).
struct TReadmeSection {
    // text is the whole section collapsed to single spaces; quoted holds the contents of each
    // "..." pair and named the contents of each `...` pair, in the order they appear.
    QString text;
    QStringList quoted, named;
};

// Returns an empty section when the README cannot be opened or has no such heading; initTestCase
// then fails on the empty quoted list instead of every press failing later.
TReadmeSection readReadme()
{
    TReadmeSection r;
    QFile f(QStringLiteral(TALLYRA_SOURCE_DIR "/README.md"));
    if (!f.open(QIODevice::ReadOnly))
        return r;
    const QString all = QString::fromUtf8(f.readAll());
    // The heading is searched with a newline on each side, so only a line that is exactly the
    // heading counts, not the same words inside running text.
    const qsizetype from = all.indexOf(QLatin1String("\n## First five minutes\n"));
    if (from < 0)
        return r;
    // Searching from from + 1 steps past the section's own leading newline, so the first "\n## "
    // found is the next heading; when there is none (to < 0) the section runs to the end of the
    // file.
    const qsizetype to = all.indexOf(QLatin1String("\n## "), from + 1);
    // A caption may be broken over two lines of the file.
    r.text = all.mid(from, to < 0 ? -1 : to - from).simplified();
    // Each pair of double quotes gives one caption, e.g. press "Log in", then "Next >" gives two
    // entries; press, selectTab and fill refuse any caption that is not in this list.
    for (const auto &m : QRegularExpression(QStringLiteral("\"([^\"]+)\"")).globalMatch(r.text))
        r.quoted << m.captured(1);
    // Code spans are kept apart from captions: everyCaptionTheReadmeQuotesWasOnScreen checks the
    // ones shaped like control names against widget object names.
    for (const auto &m : QRegularExpression(QStringLiteral("`([^`]+)`")).globalMatch(r.text))
        r.named << m.captured(1);
    return r;
}

// A caption as the adviser reads it: no mnemonic marks, no markup, one line.
QString readable(QString text)
{
    // Labels may hold HTML; their plain text is taken first so that markup never reaches a
    // comparison.
    if (Qt::mightBeRichText(text))
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    // In a Qt caption "&&" is a literal ampersand and a single "&" marks the mnemonic; parking
    // "&&" on \x01 lets every single "&" be dropped and the literal one restored, e.g. "Save &&
    // &Return" becomes "Save & Return".
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    // simplified joins a caption broken over lines into one line, matching how readReadme
    // simplified the README's text.
    return text.simplified();
}

// Only buttons, labels and group boxes give a caption; every other widget gives an empty string,
// which look skips and press never matches.
QString textOf(const QWidget *w)
{
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return readable(b->text());
    if (auto *l = qobject_cast<const QLabel *>(w))
        return readable(l->text());
    if (auto *g = qobject_cast<const QGroupBox *>(w))
        return readable(g->title());
    return QString();
}

// A PDF's text as poppler reads it: ligatures as letters, one line.
QString pdfText(const QString &pdf)
{
    // NFKC normalisation turns ligature glyphs back into separate letters and simplified turns
    // page and line breaks into single spaces, so phrases can be searched whatever the PDF's
    // layout.
    return RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).normalized(QString::NormalizationForm_KC).simplified();
}

// Returns the first row whose column-0 item exactly equals the name, skipping rows with no item
// there, or -1 when none does.
int rowOf(const QTableWidget *grid, const QString &name)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0) && grid->item(r, 0)->text() == name)
            return r;
    return -1;
}

// The whole-dollar amount in a text such as "$46,600" or "$ 46,600".
double dollars(const QString &text)
{
    // Everything but digits, the point and the minus sign is removed, so "$46,600" and "$ 46,600"
    // both give 46600; a text with no digits gives 0.
    QString digits = text;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9.\\-]")));
    return digits.toDouble();
}

} // namespace

class TestFirstFiveMinutes : public QObject {
    Q_OBJECT

private:
    // Created in initTestCase and reset in cleanupTestCase before the audit ini name is cleared,
    // so the application is torn down while that file name still holds.
    std::unique_ptr<TAppFixture> app;
    TReadmeSection readme;
    // Filled by look and by the app's message hook; the last slot checks every quoted caption of
    // the README against it.
    QSet<QString> seen; // every caption on screen so far, and every message
    QTemporaryDir dir;
    // Set by addAClientInTheEditor; later slots compare requests, stored parameters and the picked
    // client with it.
    QString clientID;
    // Set by aStatementOfAdviceSavedAsPdf; generateReportIsTheShortWayToTheSamePdf requires the
    // PDF it saves to read exactly the same.
    QString advice; // the statement of advice's text, as the wizard saved it
    // Set by cleanup after any failed slot; init then skips each later slot, since every step of
    // the walk starts from the state the previous one left behind.
    bool broken = false;

    // Notes every caption on screen now.
    void look()
    {
        // Hidden widgets are skipped, so only what the adviser could see counts; windows give
        // their title, tab bars each visible tab's text, and other widgets their caption.
        for (QWidget *w : QApplication::allWidgets()) {
            if (!w->isVisible())
                continue;
            if (w->isWindow())
                seen << readable(w->windowTitle());
            if (auto *bar = qobject_cast<QTabBar *>(w)) {
                for (int i = 0; i < bar->count(); ++i)
                    if (bar->isTabVisible(i))
                        seen << readable(bar->tabText(i));
            } else if (const QString t = textOf(w); !t.isEmpty()) {
                seen << t;
            }
        }
    }

    // Helpers share one convention: an empty string means success and any other string is the
    // reason STEP reports; here the reason is a caption the README does not quote.
    QString notInReadme(const QString &caption) const
    {
        return readme.quoted.contains(caption) ? QString()
                                               : QStringLiteral("the README's walk does not name \"%1\"").arg(caption);
    }

    // Presses the one visible button or link of `scope` captioned `caption`, as the README says to.
    QString press(QWidget *scope, const QString &caption)
    {
        // Looking before the click records the page as it is, since the click may replace it with
        // another.
        look();
        if (const QString why = notInReadme(caption); !why.isEmpty())
            return why;
        QList<QWidget *> found;
        // The scope itself is prepended so that a scope which is itself a button can be pressed.
        QList<QWidget *> candidates = scope->findChildren<QWidget *>();
        candidates.prepend(scope);
        for (QWidget *w : candidates)
            if (w->isVisible() && (qobject_cast<QAbstractButton *>(w) || qobject_cast<TLinkLabel *>(w))
                && textOf(w) == caption)
                found << w;
        // Exactly one match is required: none or several both fail, so an ambiguous caption cannot
        // press the wrong control unnoticed.
        if (found.size() != 1)
            return QStringLiteral("%1 \"%2\" on %3").arg(found.isEmpty() ? "nothing shows" : "more than one shows", caption,
                                                       scope->objectName());
        // A disabled control is reported rather than clicked, because a click on it would do
        // nothing and the next step would fail somewhere less telling.
        if (!found.first()->isEnabled())
            return QStringLiteral("\"%1\" is grey").arg(caption);
        QTest::mouseClick(found.first(), Qt::LeftButton);
        return QString();
    }

    // The tab is clicked through its tab bar at the centre of its rectangle, as the mouse would;
    // look runs after the click so the new tab's captions are recorded.
    QString selectTab(QWidget *scope, const QString &caption)
    {
        if (const QString why = notInReadme(caption); !why.isEmpty())
            return why;
        for (QTabBar *bar : scope->findChildren<QTabBar *>())
            for (int i = 0; bar->isVisible() && i < bar->count(); ++i)
                if (bar->isTabVisible(i) && readable(bar->tabText(i)) == caption) {
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                    look();
                    return QString();
                }
        return QStringLiteral("no tab \"%1\" on %2").arg(caption, scope->objectName());
    }

    // Types `text` over what the field holds, with key events, and leaves it
    // with Tab; `label` is the caption beside it that the README names.
    QString fill(QWidget *scope, const QString &label, QWidget *field, const QString &text)
    {
        look();
        if (!label.isEmpty()) {
            if (const QString why = notInReadme(label); !why.isEmpty())
                return why;
            // The label only has to be visible somewhere in scope; the field typed into is the one
            // passed in, not one found from the label.
            const QList<QLabel *> labels = scope->findChildren<QLabel *>();
            if (std::none_of(labels.cbegin(), labels.cend(),
                             [&](const QLabel *l) { return l->isVisible() && readable(l->text()) == label; }))
                return QStringLiteral("no \"%1\" on %2").arg(label, scope->objectName());
        }
        // The same check covers a null field, so callers may pass a member that is not there in
        // this layout.
        if (!field || !field->isVisible() || !field->isEnabled())
            return QStringLiteral("the field beside \"%1\" cannot be typed in").arg(label);
        QWidget *target = field;
        // A spin box's keyboard focus sits on its inner line edit, so the click, the wait for
        // focus and the keys all go there.
        if (auto *s = qobject_cast<QAbstractSpinBox *>(field))
            target = s->findChild<QLineEdit *>();
        // Activating the window first lets the focus wait succeed when another window was the
        // active one.
        field->window()->activateWindow();
        // Clicking 5 pixels in from the left edge at half height lands inside the text area
        // whatever the field's width.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, target->height() / 2));
        if (!QTest::qWaitFor([&] { return target->hasFocus(); }, kLongestWaitMs))
            return QStringLiteral("the field beside \"%1\" did not take the keyboard").arg(label);
        // Ctrl+A selects what the field holds so the typed text replaces it rather than joining
        // it; Tab then leaves the field as the adviser would.
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(target, text);
        QTest::keyClick(target, Qt::Key_Tab);
        return QString();
    }

    // Clicks (or double-clicks) the client's row, as the adviser picks it.
    QString clickClient(QTableWidget *grid, bool twice = false)
    {
        // The grid must be visible and hold the client's row; scrolling to the row first puts its
        // rectangle inside the viewport, where the click lands.
        const int row = rowOf(grid, kClient);
        if (row < 0 || !grid->isVisible())
            return QStringLiteral("%1 is not in the list on %2").arg(kClient, grid->window()->objectName());
        grid->scrollToItem(grid->item(row, 0));
        const QPoint at = grid->visualItemRect(grid->item(row, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        if (twice) // the second press of a double click
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        return QString();
    }

    // n is the message count taken before an action; mid(n) leaves only the messages raised since.
    QStringList messagesSince(int n) const { return app->messages.mid(n); }

private Q_SLOTS:
    void initTestCase()
    {
        // The README is read before the application starts, so a missing section fails the whole
        // walk at once.
        readme = readReadme();
        QVERIFY2(!readme.quoted.isEmpty(), "the README has no \"First five minutes\" section");
        Templates::SetFolder(QStringLiteral(TALLYRA_TEMPLATES_DIR));
        // The audit ini goes into the temporary directory; cleanupTestCase sets the name back to
        // empty after the app is gone.
        SetAuditIniFileName(dir.filePath(QStringLiteral("TallyraRetirementCalculator.ini")));
        app = std::make_unique<TAppFixture>();
        // Every message the application shows is recorded as a caption, so README text that
        // appears only in a message still counts as seen.
        app->onMessage = [this](const QString &text) { seen << readable(text); };
        QVERIFY(app->StartStandin());
    }
    void cleanupTestCase()
    {
        app.reset();
        SetAuditIniFileName(QString());
    }
    void init()
    {
        if (broken)
            QSKIP("an earlier step of the walk failed");
    }
    // Once broken is true it stays true, so one failure skips everything after it.
    void cleanup() { broken = broken || QTest::currentTestFailed(); }

    void logInOnTheLogInPage()
    {
        QVERIFY(frmWelcome->isVisible());
        STEP(selectTab(frmWelcome, QStringLiteral("Log In")));
        // No label is passed for the log-in fields, so no README caption is checked for them; the
        // demo credentials come from the server's options.
        STEP(fill(frmWelcome, QString(), frmWelcome->txtEMAIL, app->Standin().options().demoEmail));
        STEP(fill(frmWelcome, QString(), frmWelcome->txtPassword, app->Standin().options().demoPassword));
        QVERIFY(frmWelcome->chkSaveUsername->isChecked());
        STEP(press(frmWelcome, QStringLiteral("Log in")));
        QTRY_VERIFY2_WITH_TIMEOUT(frmMain->pnlSimpleMenu->isVisible(), "the home page after the log-in", kLongestWaitMs);
        QVERIFY(frmMain->pnlSimpleNav->isVisible());
        // A finished log-in has loaded the client summaries and put text in status panel 1.
        QVERIFY(!arClientSummaries.isEmpty());
        QVERIFY(!frmMain->Panel(1)->text().isEmpty());
        QCOMPARE(app->TakeMessages(), QStringList());
    }

    void addAClientInTheEditor()
    {
        // Before any client is picked the four calculation buttons are disabled.
        for (QPushButton *b : {frmMain->btnBestEstimate, frmMain->btnEfficacy, frmMain->btnSusCons, frmMain->btnWhatIf})
            QVERIFY(!b->isEnabled()); // no client yet
        STEP(press(frmMain, QStringLiteral("Client Database")));
        TfrmClients *c = frmClients;
        QVERIFY(c->isVisible());
        STEP(press(c, QStringLiteral("Create new client record")));
        STEP(selectTab(c, QStringLiteral("Personal")));
        STEP(fill(c, QStringLiteral("First name"), c->txtName1, QStringLiteral("Alex")));
        STEP(fill(c, QStringLiteral("Surname"), c->txtSurname1, QStringLiteral("Walker")));
        STEP(fill(c, QStringLiteral("Date of birth"), c->txtDOB1, QStringLiteral("15/06/1970")));
        STEP(selectTab(c, QStringLiteral("Wealth")));
        STEP(fill(c, QStringLiteral("Client's super"), c->txtSuper, QStringLiteral("250000")));
        STEP(selectTab(c, QStringLiteral("Salary and savings p.a.")));
        STEP(fill(c, QStringLiteral("Annual salary"), c->txtSalary, QStringLiteral("90000")));
        // The message count is taken just before the press so that only the creation message is
        // compared.
        const int before = int(app->messages.size());
        STEP(press(c, QStringLiteral("Update Database")));
        QCOMPARE(messagesSince(before), QStringList{QStringLiteral("The client record was created")});

        // The README must name the start-modelling button by its object name as a code span, tying
        // that text to the widget.
        QVERIFY(readme.named.contains(c->btnStartModelling->objectName()));
        STEP(press(c, QStringLiteral("Run analysis for Selected Client")));
        QVERIFY(frmMain->pnlSimpleMenu->isVisible());
        QCOMPARE(frmMain->lblClientName->text(), kClient);
        QCOMPARE(frmMain->Panel(7)->text(), kClient);
        clientID = dmAPI->ClientID;
        QVERIFY(!clientID.isEmpty());
        // What the server keeps is what was typed.
        const TClient &saved = arClientSummaries.at(dmAPI->ClientIndx).Details;
        QCOMPARE(saved.tblClientID, clientID);
        QCOMPARE(saved.Name, QStringLiteral("Alex"));
        QCOMPARE(saved.Surname, QStringLiteral("Walker"));
        QCOMPARE(saved.DOB, QDate(1970, 6, 15));
        QCOMPARE(saved.Super1, 250000.0f);
        QCOMPARE(saved.Salary1, 90000.0f);
        app->TakeMessages();
    }

    void aConsumptionLevelLightsTheHomeButtons()
    {
        // With a client but no consumption level, only the sustainable-consumption and what-if
        // buttons are enabled.
        QVERIFY(frmMain->btnSusCons->isEnabled() && frmMain->btnWhatIf->isEnabled());
        for (QPushButton *b : {frmMain->btnBestEstimate, frmMain->btnEfficacy, frmMain->btnReport})
            QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
        QString offered;
        // The answer runs when the dialog shows modally: it notes the offered amount, records the
        // dialog's captions and presses its save button, which closes it.
        const TModalAnswer dialog(frmSetConsumption, [&](QWidget *) {
            offered = frmSetConsumption->txtConsumption->text();
            look();
            STEP(press(frmSetConsumption, QStringLiteral("Save and Return")));
        }, QStringLiteral("The consumption dialog"));
        STEP(press(frmMain, QStringLiteral("Set your client's consumption level in retirement")));
        QVERIFY2(dialog.Answered(), qPrintable(dialog.Failure()));
        // The dialog offers 50,000 a year; saving it unchanged sets the main window's level,
        // enables the three buttons and stores the same amount with the client's parameters.
        QCOMPARE(offered, CurrencyText(50000, 0));
        QCOMPARE(frmMain->ConsumptionPA, 50000.0f);
        for (QPushButton *b : {frmMain->btnBestEstimate, frmMain->btnEfficacy, frmMain->btnReport})
            QVERIFY2(b->isEnabled(), qPrintable(b->text()));
        TSusConsClientUpdateParams kept;
        QVERIFY(dmAPI->GetSusConParameters(clientID, kept));
        QCOMPARE(kept.DesiredConsumption, 50000.0f);
        app->TakeMessages();
    }

    void fourCalculationsFromTheHomePage()
    {
        const QLocale l = DisplayLocale();
        // The request log is cleared so the counts below see only this slot's requests.
        app->Standin().clearLog();

        STEP(press(frmMain, QStringLiteral("Best Estimate Forecast")));
        TfrmSingleForecast *f = frmSingleForecast;
        QVERIFY(f->isVisible());
        QVERIFY(f->memDetails->toPlainText().contains(kClient));
        const QList<TLoggedRequest> forecast = app->Standin().requests(QStringLiteral("projection/singleforecast"));
        // One forecast request is expected, carrying the client's ID and the 50,000 consumption as
        // the text "50000".
        QCOMPARE(forecast.size(), 1);
        QCOMPARE(forecast.first().value(QStringLiteral("ClientID")), clientID);
        QCOMPARE(forecast.first().value(QStringLiteral("AnnualConsumption")), QStringLiteral("50000"));
        // The first year's net wealth is the super balance typed in.
        QCOMPARE(f->strgrdNetWealth->Cell(0, 2), QStringLiteral("1"));
        QVERIFY2(qAbs(l.toDouble(f->strgrdNetWealth->Cell(19, 2)) - 250000) <= 1, qPrintable(f->strgrdNetWealth->Cell(19, 2)));

        STEP(press(frmMain, QStringLiteral("Home")));
        STEP(press(frmMain, QStringLiteral("Impact of spending the specified amount")));
        TfrmEfficacy *e = frmEfficacy;
        QVERIFY(e->isVisible());
        QVERIFY(e->memDetails->toPlainText().contains(kClient));
        // The success gauge and the shortfall text must add up to 100; the 0.11 tolerance allows
        // for each being rounded for display.
        const double success = e->gaugeSuccess->Position(), shortfall = l.toDouble(e->txtProbRuin->text().remove('%'));
        QVERIFY2(success > 0 && success < 100, qPrintable(QString::number(success)));
        QVERIFY2(qAbs(success + shortfall - 100) < 0.11, qPrintable(e->txtProbRuin->text()));

        STEP(press(frmMain, QStringLiteral("Home")));
        STEP(press(frmMain, QStringLiteral("Sustainable Consumption in retirement")));
        TfrmSusCons *s = frmSusCons;
        QVERIFY(s->isVisible());
        QVERIFY(s->memDetails->toPlainText().contains(kClient));
        // The shortfall probability starts at 10, and the sustainable amount must fall between
        // 15,000 and 200,000 a year.
        QCOMPARE(s->spnShortfallProb->value(), 10.0);
        const double sustainable = dollars(s->txtSusCons->text());
        QVERIFY2(sustainable > 15000 && sustainable < 200000, qPrintable(s->txtSusCons->text()));
        look();

        STEP(press(frmMain, QStringLiteral("Home")));
        STEP(press(frmMain, QStringLiteral("What if analysis")));
        TfrmWzdWhatIf *w = frmWzdWhatIf;
        QVERIFY(w->isVisible());
        QCOMPARE(w->frmTileNRA->lblHeading->text(), QStringLiteral("Retirement Age"));
        // The tile's Update opens the retirement-age panel; the panel's own Update applies the
        // typed 70 to the tile.
        STEP(press(w->frmTileNRA, QStringLiteral("Update")));
        QVERIFY(w->pnlNRA->isVisible());
        STEP(fill(w->pnlNRA, QString(), w->txtNRA1, QStringLiteral("70")));
        STEP(press(w->pnlNRA, QStringLiteral("Update")));
        QVERIFY2(w->frmTileNRA->lblNewClientValue->text().contains(QLatin1String("70")),
                 qPrintable(w->frmTileNRA->lblNewClientValue->text()));
        const int before = int(app->messages.size());
        STEP(press(w, QStringLiteral("Run Analysis")));
        QTRY_VERIFY2_WITH_TIMEOUT(w->chtWhatIf->isVisible(), "the attribution page", kLongestWaitMs);
        // A single message is expected from the run, so the message count is taken just before it.
        QCOMPARE(messagesSince(before).size(), 1); // the run is complete
        // Retiring later is the one action: it alone adds to what can be spent.
        const double base = dollars(w->strgrdSummary->item(1, 2)->text());
        const double later = dollars(w->strgrdSummary->item(2, 1)->text());
        QVERIFY2(qAbs(base - sustainable) <= 100, qPrintable(w->strgrdSummary->item(1, 2)->text()));
        QVERIFY2(later > 0, qPrintable(w->strgrdSummary->item(2, 1)->text()));
        for (int r = 3; r <= 10; ++r)
            QCOMPARE(dollars(w->strgrdSummary->item(r, 1)->text()), 0.0);
        QCOMPARE(dollars(w->strgrdSummary->item(11, 2)->text()), base + later);
        // Saving the revised goal stores the new retirement age, while the desired consumption
        // stays at 50,000.
        STEP(press(w, QStringLiteral("Save revised Consumption Goal")));
        TSusConsClientUpdateParams kept;
        QVERIFY(dmAPI->GetSusConParameters(clientID, kept));
        QCOMPARE(kept.sNRA1, QStringLiteral("70"));
        QCOMPARE(kept.DesiredConsumption, 50000.0f);
        app->TakeMessages();
    }

    void lifeExpectancyInAdvancedMode()
    {
        // Advanced mode swaps the simple home menu for the navigation bar, whose presses below are
        // scoped to that bar.
        STEP(press(frmMain, QStringLiteral("Advanced Mode")));
        QVERIFY(frmMain->pnlNav->isVisible());
        QVERIFY(!frmMain->pnlSimpleMenu->isVisible());
        STEP(press(frmMain->pnlNav, QStringLiteral("Calculators")));
        STEP(press(frmMain->pnlNav, QStringLiteral("Life Expectancy")));
        TfrmCalcLifeExp *le = frmCalcLifeExp;
        QVERIFY(le->isVisible());
        // Until a client is picked the age holds 65; afterwards it must be within 0.06 of the
        // client's stored age.
        QCOMPARE(le->spnAge1->value(), 65.0); // not the client's yet
        // The answer double-clicks the client's row in the picker, which must close the picker and
        // make that client current.
        const TModalAnswer picker(frmSelectClient, [&](QWidget *) {
            look();
            STEP(clickClient(frmSelectClient->strgrdClients, true));
        }, QStringLiteral("The client picker"));
        STEP(press(le, QStringLiteral("Select Client")));
        QVERIFY2(picker.Answered(), qPrintable(picker.Failure()));
        QVERIFY(!frmSelectClient->isVisible());
        const float age = arClientSummaries.at(dmAPI->ClientIndx).fAge1;
        QCOMPARE(dmAPI->ClientID, clientID);
        QVERIFY2(qAbs(le->spnAge1->value() - age) < 0.06, qPrintable(le->spnAge1->text()));
        // The first space-separated word of the life-expectancy label is read in the display
        // locale and must lie between 10 and 50 years.
        const double years = DisplayLocale().toDouble(le->lble0xy->text().section(QLatin1Char(' '), 0, 0));
        QVERIFY2(years > 10 && years < 50, qPrintable(le->lble0xy->text()));
        QCOMPARE(app->TakeMessages(), QStringList());

        // The bar's other calculations stand where the README says they do.
        const auto shown = [](const QString &caption) {
            for (QToolButton *b : frmMain->pnlNav->findChildren<QToolButton *>())
                if (b->isVisible() && readable(b->text()) == caption)
                    return true;
            return false;
        };
        for (const QString &item : {QStringLiteral("Single Forecast"), QStringLiteral("Strategy Efficacy"),
                                    QStringLiteral("Sustainable Consumption")})
            QVERIFY2(shown(item), qPrintable(item + QStringLiteral(" is not under Calculators")));
        STEP(press(frmMain->pnlNav, QStringLiteral("What if analysis")));
        look();
        QVERIFY2(shown(QStringLiteral("Impact of different actions")), "Impact of different actions is not under What if analysis");
    }

    void aStatementOfAdviceSavedAsPdf()
    {
        const QString pdf = dir.filePath(QStringLiteral("advice.pdf"));
        TfrmWizardSoA *soa = frmWizardSoA;
        bool viewed = false;
        QString viewerFile;
        const TModalAnswer wizard(soa, [&](QWidget *) {
            STEP(clickClient(soa->strgrdClients));
            QVERIFY(soa->rbReportType2->isChecked());
            // Next is pressed at most 12 times until the final page shows, so a wizard that never
            // reaches it fails the comparison below rather than looping.
            for (int i = 0; i < 12 && soa->wzdSoA->ActivePage() != soa->pgFinalSoA; ++i)
                STEP(press(soa, QStringLiteral("Next >")));
            QCOMPARE(soa->wzdSoA->ActivePage(), soa->pgFinalSoA);
            const TModalAnswer viewer(frmPDF, [&](QWidget *) {
                viewed = true;
                viewerFile = frmPDF->FileName();
                look();
                frmPDF->close(); // its window's close button
            }, QStringLiteral("The PDF viewer"));
            // The path is queued for the next file dialog, which the app fixture answers with it
            // and records its title, directory and proposed name.
            app->files.Next(pdf);
            STEP(press(soa, QStringLiteral("Create PDF")));
            QVERIFY2(viewer.Answered(), qPrintable(viewer.Failure()));
            soa->close();
        }, QStringLiteral("The statement-of-advice wizard"));
        STEP(press(frmMain->pnlNav, QStringLiteral("Reports")));
        STEP(press(frmMain->pnlNav, QStringLiteral("Statement of Advice")));
        QVERIFY2(wizard.Answered(), qPrintable(wizard.Failure()));
        QVERIFY(!soa->isVisible());
        QCOMPARE(app->files.Last().Title, QStringLiteral("Select where you wish to save the pdf file"));
        // The save dialog must open in a reports folder and propose a file named after the client.
        QVERIFY2(app->files.Last().Directory.endsWith(QLatin1String("/reports")), qPrintable(app->files.Last().Directory));
        QVERIFY(app->files.Last().Proposed.endsWith(kClient + QLatin1String(".pdf")));
        QVERIFY(viewed);
        QCOMPARE(viewerFile, pdf);
        QCOMPARE(app->TakeMessages(), QStringList());

        // The PDF's text is kept in advice for the last comparison.
        const QString text = advice = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Prepared for ") + kClient), qPrintable(text.left(400)));
        QVERIFY(text.contains(QStringLiteral("You told us you would like to spend %1 each year").arg(CurrencyText(50000, 0))));
        QVERIFY(text.contains(QStringLiteral("Your retirement age")));
        // The amounts the what-if wizard showed, without and with retiring at 70.
        const QString without = QStringLiteral("Without changes you can sustainably spend %1 a year")
                                    .arg(frmWzdWhatIf->strgrdSummary->item(1, 2)->text());
        const QString with = QStringLiteral("With all these actions you could sustainably spend %1 a year")
                                 .arg(frmWzdWhatIf->strgrdSummary->item(11, 2)->text());
        QVERIFY2(text.contains(without), qPrintable(without));
        QVERIFY2(text.contains(with), qPrintable(with));
    }

    void theAuditWorkbook()
    {
        const QString book = dir.filePath(QStringLiteral("audit.xlsx"));
        const TModalAnswer wizard(frmWizard, [&](QWidget *) {
            look();
            STEP(clickClient(frmWizard->strgrdClients));
            STEP(press(frmWizard, QStringLiteral("Run Calculation")));
        }, QStringLiteral("The calculation wizard"));
        STEP(press(frmMain->pnlNav, QStringLiteral("Calculators")));
        STEP(press(frmMain->pnlNav, QStringLiteral("Single Forecast")));
        QVERIFY2(wizard.Answered(), qPrintable(wizard.Failure()));
        TfrmSingleForecast *f = frmSingleForecast;
        // The wait lasts until the forecast is shown and the wizard has closed, both within
        // kLongestWaitMs.
        QTRY_VERIFY2_WITH_TIMEOUT(f->isVisible() && !frmWizard->isVisible(), "the forecast after the wizard", kLongestWaitMs);
        QVERIFY(f->memDetails->toPlainText().contains(kClient));
        QVERIFY2(f->txtFilename->text().endsWith(QLatin1String("/Audit/AuditSingleForecast.xls")),
                 qPrintable(f->txtFilename->text()));
        // The default audit file name is replaced by typing the temporary workbook's path, as the
        // adviser would.
        STEP(fill(f, QString(), f->txtFilename, book));
        const int before = int(app->messages.size());
        STEP(press(f, QStringLiteral("Send Results to Excel")));
        QCOMPARE(messagesSince(before), QStringList{QStringLiteral("Your file has been updated")});

        // The workbook is read back as JSON; an "error" key means it could not be read.
        const QJsonObject d = OpenpyxlDump(book, false);
        QVERIFY2(!d.contains(QStringLiteral("error")), qPrintable(d[QStringLiteral("error")].toString()));
        QStringList sheets;
        for (const QJsonValue &s : d[QStringLiteral("sheets")].toArray())
            sheets << s.toString();
        // Exactly four sheets are expected, in this order.
        QCOMPARE(sheets, (QStringList{audit::ClientData, audit::Results, audit::BalanceSheet, audit::ForecastSettings}));
        // A missing sheet or cell yields an undefined value, whose string is empty and number 0,
        // so the comparisons fail instead of crashing.
        auto cell = [&](const QString &sheet, const char *ref) -> QJsonValue {
            const QJsonObject cells = d[QStringLiteral("sheet")].toObject()[sheet].toObject()[QStringLiteral("cells")].toObject();
            return cells[QLatin1String(ref)].toObject()[QStringLiteral("value")];
        };
        QCOMPARE(cell(audit::ClientData, "C6").toString(), QStringLiteral("Male"));
        QCOMPARE(cell(audit::ClientData, "C8").toString(), QStringLiteral("1970-06-15"));
        QCOMPARE(cell(audit::ClientData, "C20").toDouble(), 250000.0);
        // Cell B2 of the results sheet must hold the first line of the forecast's details.
        QCOMPARE(cell(audit::Results, "B2").toString(), f->memDetails->toPlainText().section(QLatin1Char('\n'), 0, 0));
        QCOMPARE(cell(audit::ForecastSettings, "C17").toDouble(), 50000.0);

        STEP(press(frmMain->pnlNav, QStringLiteral("Prolfile")));
        STEP(press(frmMain->pnlNav, QStringLiteral("Switch to Basic Mode")));
        QVERIFY(frmMain->pnlSimpleMenu->isVisible());
        QCOMPARE(frmMain->lblClientName->text(), kClient);
    }

    // The home page's short way: the same what-if report, saved from the docked report's File tab.
    void generateReportIsTheShortWayToTheSamePdf()
    {
        const QString pdf = dir.filePath(QStringLiteral("generated.pdf"));
        app->TakeMessages();
        STEP(press(frmMain, QStringLiteral("Generate Report")));
        // The docked report is the statement-of-advice wizard's final frame, shown inside the main
        // window's main panel.
        QWidget *report = frmWizardSoA->frmRTF_Final;
        QTRY_VERIFY2_WITH_TIMEOUT(report->isVisible() && report->parentWidget() == frmMain->pnlMain,
                                  "the report in the main window", kLongestWaitMs);
        STEP(selectTab(report, QStringLiteral("File")));
        bool viewed = false;
        const TModalAnswer viewer(frmPDF, [&](QWidget *) {
            viewed = frmPDF->FileName() == pdf;
            frmPDF->close();
        }, QStringLiteral("The PDF viewer"));
        app->files.Next(pdf);
        STEP(press(report, QStringLiteral("Save as PDF")));
        QVERIFY2(viewer.Answered(), qPrintable(viewer.Failure()));
        QVERIFY(viewed);
        QCOMPARE(app->files.Last().Title, QStringLiteral("Select where you wish to save the pdf file"));
        QCOMPARE(app->TakeMessages(), QStringList());
        // The short way must give exactly the text the wizard's PDF gave, compared after the same
        // normalisation.
        QCOMPARE(pdfText(pdf), advice);
        STEP(press(frmMain, QStringLiteral("Home")));
    }

    // What the README quotes was on screen on the way; what it names as a control is one.
    void everyCaptionTheReadmeQuotesWasOnScreen()
    {
        // One last look records whatever is on screen now, before the quoted captions are checked
        // against seen.
        look();
        QStringList missing;
        for (const QString &q : readme.quoted)
            if (!seen.contains(q))
                missing << q;
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not seen on the walk: \"") + missing.join("\", \"") + '"'));
        // A code span counts as a control name when it is 2 to 4 lower-case letters followed by an
        // upper-case one, e.g. "btnStartModelling"; each such name must be the object name of some
        // widget.
        const QRegularExpression control(QStringLiteral("^[a-z]{2,4}[A-Z]\\w*$"));
        const QWidgetList all = QApplication::allWidgets();
        for (const QString &n : readme.named)
            if (control.match(n).hasMatch())
                QVERIFY2(std::any_of(all.cbegin(), all.cend(), [&](const QWidget *w) { return w->objectName() == n; }),
                         qPrintable(QStringLiteral("no control %1").arg(n)));
    }
};

QTEST_MAIN(TestFirstFiveMinutes)
#include "test_firstfiveminutes.moc"
