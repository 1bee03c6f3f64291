// The what-if section of a statement of advice against the stand-in: for a
// couple and a single client, filled whole through the pages, a failed step,
// each figure written one way, a saved value with decimals that is no action,
// another client on its own saved actions, and the goal's one chance on the
// what-if page, in the report and in the efficacy view.
#include "CalcServer.h"
#include "ClientRecords.h"
#include "FormEfficacy.h"
#include "FormMain.h"
#include "FormRTF.h"
#include "FormSusConsumption.h"
#include "FormWzdWhatIf.h"
#include "FrameTile.h"
#include "ReplyFigures.h"
#include "SoaFixture.h"
#include "TemplateSet.h"
#include "TestShots.h"
#include "UiWidgets.h"
#include "WhatIf.h"
#include "WhatIfCharts.h"
#include "WhatIfSection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTest>

#include <array>
#include <cmath>

Q_DECLARE_METATYPE(TSusConsClientUpdateParams)

namespace {

// The headings of the what-if pieces, by action.
const QStringList kPieceHeadings = {"Your retirement age",  "Your savings",       "The age pension",
                                    "Working after retirement", "Your investment strategy", "Your super fund",
                                    "Releasing home equity", "Discretionary spending", "Your bequest"};

QStringList linesOf(TfrmRTF *section) { return section->Editor()->Body()->toPlainText().split(QLatin1Char('\n')); }

QStringList placeholdersIn(const QString &text)
{
    QStringList found;
    const QRegularExpression re(QStringLiteral("<<[^<>]*>>"));
    for (auto it = re.globalMatch(text); it.hasNext();)
        found << it.next().captured(0);
    found.removeDuplicates();
    return found;
}

// Every text that the first group of `pattern` matches, in order.
QStringList captures(const QString &text, const QString &pattern)
{
    QStringList found;
    for (auto it = QRegularExpression(pattern).globalMatch(text); it.hasNext();)
        found << it.next().captured(1);
    return found;
}

// An amount as a report writes it ("$48,500", "($1,200)") as a number.
double amountOf(QString text)
{
    const bool negative = text.startsWith(QLatin1Char('(')) || text.startsWith(QLatin1Char('-'));
    text.remove(QRegularExpression(QStringLiteral("[^0-9.]")));
    return negative ? -text.toDouble() : text.toDouble();
}

// The planned actions of a test, as the what-if wizard saves them ("" for none).
TSusConsClientUpdateParams plan(const QHash<QString, QString> &values)
{
    TSusConsClientUpdateParams p;
    p.sNRA1 = values.value("NRA1");
    p.sNRA2 = values.value("NRA2");
    p.sAgePension = values.value("AgePension");
    p.sHomeEqRelease = values.value("HomeEqRelease");
    p.sDiscSpendPerc = values.value("DiscSpendPerc");
    p.sBequestPerc = values.value("BequestPerc");
    p.DesiredConsumption = 62000;
    return p;
}

} // namespace

class TestSoaWhatIf : public TSoaTest {
    Q_OBJECT

private:
    // The client picked on the client page, the current client; what is saved
    // for it is saved again once the guard returned goes.
    [[nodiscard]] auto pickKeepingItsActions(const QString &client)
    {
        openOnClientPage();
        pick(client);
        return qScopeGuard([id = dmAPI->ClientID, kept = dmAPI->SCUP] { dmAPI->SaveSusConParameters(id, kept); });
    }
    // These actions saved for the current client and read back with its record.
    static bool saveActions(const TSusConsClientUpdateParams &actions)
    {
        return dmAPI->SaveSusConParameters(dmAPI->ClientID, actions).Saved && dmAPI->LoadClientInfo(dmAPI->ClientID);
    }
    // Makes the client current with these actions saved for it and prepares a what-if report.
    void prepareWhatIf(const QString &name, const TSusConsClientUpdateParams &actions)
    {
        openOnClientPage();
        pick(name);
        QVERIFY(saveActions(actions));
        QVERIFY(W()->PrepareTemplates(rWhatIf));
        app->TakeMessages();
        app->Standin().clearLog();
    }

private Q_SLOTS:
    // The what-if section: a piece for each action that moved the result and
    // none for the others, every field filled, both pictures in; a second run
    // on the filled section changes nothing and does not fail.
    void whatIfSectionForEachHousehold_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("couple");
        QTest::addColumn<TSusConsClientUpdateParams>("actions");
        QTest::addColumn<QList<int>>("moved"); // actions that must move the result
        // Her own retirement age never saved ("-999"), his later. An action that must
        // move the result is one far beyond the few hundred dollars by which the
        // server's figures differ between one client's simulations and another's:
        // the whole bequest, not half of it, which at times moves it by less.
        QTest::newRow("couple") << "Mrs Priya Patel" << true
                                << plan({{"NRA1", "-999"}, {"NRA2", "70"}, {"BequestPerc", "-100"}})
                                << QList<int>{ttNRA, ttBequest};
        QTest::newRow("single") << "Mr John Smith" << false
                                << plan({{"NRA1", "70"}, {"HomeEqRelease", "40"}, {"DiscSpendPerc", "-30"}})
                                << QList<int>{ttNRA, ttHomeEqRelease};
    }
    void whatIfSectionForEachHousehold()
    {
        QFETCH(QString, client);
        QFETCH(bool, couple);
        QFETCH(TSusConsClientUpdateParams, actions);
        QFETCH(QList<int>, moved);
        prepareWhatIf(client, actions);
        QVERIFY(W()->RunWhatIfAnalysis());
        QCOMPARE(app->TakeMessages(), QStringList());

        TfrmRTF *section = W()->arFrmRTF.at(5);
        const QString text = section->Editor()->Body()->toPlainText();
        // Only the sustainable-consumption step's own figure is left to fill.
        QStringList left = placeholdersIn(text);
        left.removeAll(QStringLiteral("<<suscons_nochange>>"));
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
        QVERIFY(!text.contains(QStringLiteral("-999")));
        QVERIFY(!text.contains(QStringLiteral("version 0.1"), Qt::CaseInsensitive));
        QCOMPARE(text.contains(QStringLiteral("Partner")), couple);

        const auto results = frmWzdWhatIf->Results();
        const QStringList lines = linesOf(section);
        for (int lever = 0; lever < 9; ++lever) {
            const bool impact = WhatIfLeverImpact(results, lever) != 0;
            if (moved.contains(lever))
                QVERIFY2(impact, qPrintable(kPieceHeadings[lever]));
            QVERIFY2(lines.contains(kPieceHeadings[lever]) == impact, qPrintable(kPieceHeadings[lever]));
        }
        // An action without effect leaves no blank paragraphs behind.
        bool blank = false;
        for (QTextBlock b = section->Editor()->Body()->begin(); b.isValid(); b = b.next()) {
            if (QTextCursor(b).currentTable())
                continue;
            QVERIFY2(!(blank && b.text().trimmed().isEmpty()), qPrintable(b.previous().text()));
            blank = b.text().trimmed().isEmpty();
        }
        // Two pictures: the waterfall and the donut of the chance of success.
        QCOMPARE(text.count(QChar(0xFFFC)), 2);
        QVERIFY(W()->chtWhatIf->HasData());
        // The goal's chances: the server's run of it with every action.
        const float R = float(ReplyNumber(IO().memEfficacy.Text(), QStringLiteral("ProbRuin")) * 100);
        QCOMPARE(W()->chtSucessProb->TitleLines(), QStringList{SuccessChartTitle(R, DisplayLocale())});
        QCOMPARE(W()->chtSucessProb->Slices().size(), 2);
        QCOMPARE(W()->chtSucessProb->Slices()[0].colour, QColor(0, 255, 0));
        QCOMPARE(W()->chtSucessProb->Slices()[1].colour, QColor(128, 128, 128));
        QVERIFY(text.contains(SuccessChartTitle(R, DisplayLocale())));

        // Again on the filled section: nothing to paste at, nothing fails.
        QVERIFY(W()->RunWhatIfAnalysis());
        QCOMPARE(app->TakeMessages(), QStringList());
        QCOMPARE(section->Editor()->Body()->toPlainText(), text);
        QCOMPARE(W()->chtSucessProb->Slices().size(), 2);
    }

    // Through the pages, after the consumption section: nothing left to fill.
    void theWhatIfPageFillsItsSectionWhole()
    {
        // The whole bequest, so that its piece is sure to be in (see whatIfSectionForEachHousehold).
        prepareWhatIf(QStringLiteral("Mrs Priya Patel"), plan({{"NRA2", "70"}, {"BequestPerc", "-100"}}));
        W()->wzdSoA->SetActivePage(W()->pgReportType);
        SetRadioGroupIndex(W()->rdgrpReportType, rWhatIf);
        for (int i = 0; i < 12 && W()->wzdSoA->ActivePage() != W()->pgWhatIf; ++i)
            W()->wzdSoA->Button(TWizardButton::Next)->click();
        QCOMPARE(W()->wzdSoA->ActivePage(), W()->pgWhatIf);
        QCOMPARE(app->TakeMessages(), QStringList());
        const QString text = W()->arFrmRTF.at(5)->Editor()->Body()->toPlainText();
        QVERIFY2(placeholdersIn(text).isEmpty(), qPrintable(placeholdersIn(text).join(' ')));
        QCOMPARE(text.count(QChar(0xFFFC)), 2);
        QVERIFY(linesOf(W()->arFrmRTF.at(5)).contains(kPieceHeadings[ttBequest]));
    }

    // A step that fails, or a piece that cannot be read, stops with one message
    // and leaves the section as prepared.
    void aFailedWhatIfStepLeavesTheSectionAsPrepared_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("the server refuses a step") << "server";
        QTest::newRow("the server's reply is not a result") << "reply";
        QTest::newRow("a piece is missing") << "piece";
    }
    void aFailedWhatIfStepLeavesTheSectionAsPrepared()
    {
        QFETCH(QString, failure);
        prepareWhatIf(QStringLiteral("Mr John Smith"), plan({{"NRA1", "70"}}));
        TfrmRTF *section = W()->arFrmRTF.at(5);
        const QString prepared = section->Editor()->Body()->toPlainText();
        QTemporaryDir empty;
        const auto shipped = shippedTemplatesAtScopeEnd();
        if (failure == "piece")
            Templates::SetFolder(empty.path());
        else
            QVERIFY(app->Standin().setFailure(QStringLiteral("projection/suscon"),
                                              failure == "server" ? QStringLiteral("500") : QStringLiteral("text:{}")));
        const bool ok = W()->RunWhatIfAnalysis();
        QVERIFY(app->Standin().setFailure(QStringLiteral("projection/suscon"), QString()));
        QVERIFY(!ok);
        QCOMPARE(app->TakeMessages().size(), 1);
        QCOMPARE(section->Editor()->Body()->toPlainText(), prepared);
    }

    // The what-if section of a generated report, read back from its PDF: each
    // amount written one way, the effects adding up from the amount without
    // changes to the amount with them, all at a 10 % shortfall whatever the
    // what-if wizard's confidence shows, and the goal's two chances adding up
    // to 100 as the efficacy view shows them for the same client and amount.
    void theWhatIfSectionWritesEachFigureOneWay_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<TSusConsClientUpdateParams>("actions");
        TSusConsClientUpdateParams none = plan({});
        none.DesiredConsumption = 50000;
        QTest::newRow("no action changed") << "Mr John Smith" << none;
        QTest::newRow("two actions") << "Mrs Priya Patel" << plan({{"NRA2", "70"}, {"BequestPerc", "-50"}});
    }
    void theWhatIfSectionWritesEachFigureOneWay()
    {
        QFETCH(QString, client);
        QFETCH(TSusConsClientUpdateParams, actions);
        const auto restore = pickKeepingItsActions(client);
        QVERIFY(saveActions(actions));
        WithContent(frmWzdWhatIf)->trkConfidence->setValue(75);
        const QString text = generatedReportText();
        QVERIFY(!text.isEmpty());

        // Worked out from the replies: each step's amount at a 10 % shortfall, in whole hundreds.
        std::array<double, kWhatIfSteps> r{};
        const auto memos = WhatIfStepMemos(IO());
        for (int k = 0; k < kWhatIfSteps; ++k)
            r[size_t(k)] = CutToHundreds(ReplyAmountAtShortfall(memos[size_t(k)]->Text(), 10));
        QList<double> effects;
        for (int k = 1; k < kWhatIfSteps; ++k)
            if (r[size_t(k)] != r[size_t(k - 1)])
                effects << r[size_t(k)] - r[size_t(k - 1)];
        QCOMPARE(effects.isEmpty(), actions.sNRA2.isEmpty());

        const QString money = QStringLiteral("(\\(?\\$[\\d,]+\\)?)");
        const QStringList before = captures(text, QStringLiteral("spend about ") + money + QStringLiteral(" a year"))
                                   + captures(text, QStringLiteral("Without changes you can sustainably spend ") + money);
        const QStringList after = captures(text, QStringLiteral("With all these actions you could sustainably spend ") + money);
        const QStringList written = captures(text, QStringLiteral("Effect on what you can spend each year: ") + money);
        QCOMPARE(before.size(), 2);
        QCOMPARE(after.size(), 1);
        QCOMPARE(before.at(0), before.at(1)); // one amount, one way
        for (const QString &a : before + after + written)
            QVERIFY2(a.contains(QRegularExpression(QStringLiteral("^\\(?\\$\\d{1,3}(,\\d{3})*\\)?$"))), qPrintable(a));
        QCOMPARE(amountOf(before.at(0)), r[0]);
        QCOMPARE(amountOf(after.at(0)), r[9]);
        QCOMPARE(written.size(), effects.size());
        double sum = amountOf(before.at(0));
        for (int i = 0; i < written.size(); ++i) {
            QCOMPARE(amountOf(written.at(i)), effects.at(i));
            sum += amountOf(written.at(i));
        }
        QCOMPARE(sum, amountOf(after.at(0)));
        if (effects.isEmpty())
            QCOMPARE(after.at(0), before.at(0));

        // The goal's chances, from the server's run of the goal with every action.
        const QRegularExpressionMatch chances = QRegularExpression(
            QStringLiteral("the chance that your money lasts is ([\\d.]+)%, and the chance of running short is ([\\d.]+)%")).match(text);
        QVERIFY2(chances.hasMatch(), qPrintable(text.right(600)));
        const double success = chances.captured(1).toDouble(), shortfall = chances.captured(2).toDouble();
        QCOMPARE(std::lround(success * 10) + std::lround(shortfall * 10), 1000L);
        const double probRuin = ReplyNumber(IO().memEfficacy.Text(), QStringLiteral("ProbRuin"));
        QCOMPARE(chances.captured(2), DisplayLocale().toString(probRuin * 100, 'f', 1));

        if (effects.isEmpty()) {
            // Nothing changed: the efficacy view of the same client and goal shows the same two chances.
            frmMain->ConsumptionPA = actions.DesiredConsumption;
            frmMain->btnHome->click();
            frmMain->btnEfficacy->click();
            QCOMPARE(app->TakeMessages(), QStringList());
            QCOMPARE(frmEfficacy->txtProbRuin->text(), chances.captured(2) + QLatin1Char('%'));
            QCOMPARE(DisplayLocale().toString(frmEfficacy->gaugeSuccess->Position(), 'f', 1), chances.captured(1));
            // The sustainable-consumption view gives the amount to the dollar; the section says it cuts it.
            frmMain->btnHome->click();
            frmMain->btnSusCons->click();
            QCOMPARE(app->TakeMessages(), QStringList());
            QCOMPARE(frmSusCons->spnShortfallProb->value(), 10.0);
            QCOMPARE(CutToHundreds(frmSusCons->txtSusCons->Value()), amountOf(before.at(0)));
            QVERIFY(text.contains(QStringLiteral("cut down to whole hundreds of dollars")));
        }
    }

    // A saved value with decimals that the adviser leaves alone is never an
    // action: not on the first visit, not after a run has saved it, not once
    // the saved parameters are read again, and not in the report.
    void aSavedValueWithDecimalsStaysNoAction()
    {
        openOnClientPage();
        pick(QStringLiteral("Mr John Smith"));
        const QString id = dmAPI->ClientID;
        const TClientSummary entry = arClientSummaries.at(dmAPI->ClientIndx);
        const TSusConsClientUpdateParams keptParams = dmAPI->SCUP;
        TClient record = entry.Details;
        record.SuperGrowthNow = 72.5f;
        record.PostRxWork1 = 12345.67f;
        record.PostRxWorkYrs1 = 2;
        const auto restore = qScopeGuard([&] {
            UpdateClient(entry.Details, entry.AdviserToken);
            ReadClient(id, entry.AdviserID, entry.AdviserToken);
            dmAPI->SaveSusConParameters(id, keptParams);
            dmAPI->LoadClientInfo(id);
            app->TakeMessages();
        });
        QVERIFY(UpdateClient(record, entry.AdviserToken));
        QVERIFY(ReadClient(id, entry.AdviserID, entry.AdviserToken) >= 0);
        TSusConsClientUpdateParams nothingChosen;
        nothingChosen.DesiredConsumption = 52000;
        QVERIFY(dmAPI->SaveSusConParameters(id, nothingChosen).Saved);
        QVERIFY(dmAPI->LoadClientInfo(id));
        app->TakeMessages();

        TfrmWzdWhatIf *w = frmWzdWhatIf;
        auto visit = [&] {
            W()->hide();
            frmMain->ConsumptionPA = dmAPI->SCUP.DesiredConsumption;
            frmMain->btnHome->click();
            frmMain->btnWhatIf->click();
            for (TfrmTile *t : {w->frmTileInvestStrategy, w->frmTileWorkAfter})
                QCOMPARE(t->btnUpdate->text(), QStringLiteral("Update"));
        };
        visit();
        app->Standin().clearLog();
        w->btnCalculate->click(); // runs, and saves what is chosen
        app->TakeMessages();
        QCOMPARE(app->Standin().requests(QStringLiteral("projection/suscon")).size(), 1);
        QCOMPARE(app->Standin().requests(QStringLiteral("projection/updatesusconsparams")).size(), 1);

        // The next visit reads the saved parameters from the server again.
        QVERIFY(dmAPI->LoadClientInfo(id));
        visit();
        app->Standin().clearLog();
        w->wiz1->Button(TWizardButton::Finish)->click(); // "Generate Report": saves, then the report
        QCOMPARE(app->TakeMessages().size(), 1);          // the server's reply to the save
        // The report's consumption section and its base case: no step of an action.
        QCOMPARE(app->Standin().requests(QStringLiteral("projection/suscon")).size(), 2);
        const QString text = savedReportText(QStringLiteral("Mr John Smith"));
        QVERIFY(text.contains(QStringLiteral("Actions you can take")));
        // No action's piece at all.
        QVERIFY(!text.contains(QStringLiteral("Effect on what you can spend each year")));
        QVERIFY(!text.contains(kPieceHeadings[ttInvStrat]) && !text.contains(kPieceHeadings[ttWorkAfter]));
    }

    // What the what-if wizard chose for one client never runs for the next.
    void anotherClientRunsOnItsOwnSavedActions()
    {
        prepareWhatIf(QStringLiteral("Mrs Priya Patel"), plan({{"NRA2", "70"}, {"BequestPerc", "-50"}, {"AgePension", "N"}}));
        QVERIFY(W()->RunWhatIfAnalysis());
        QVERIFY(app->Standin().requests(QStringLiteral("projection/suscon")).size() > 1);

        prepareWhatIf(QStringLiteral("Mr John Smith"), plan({}));
        QVERIFY(W()->RunWhatIfAnalysis());
        QCOMPARE(app->TakeMessages(), QStringList());
        // Nothing saved for him: the base case alone is sent, for him.
        const QList<TLoggedRequest> sent = app->Standin().requests(QStringLiteral("projection/suscon"));
        QCOMPARE(sent.size(), 1);
        const QString smith = dmAPI->ClientID;
        QVERIFY(std::any_of(sent[0].fields.cbegin(), sent[0].fields.cend(), [&](const QPair<QString, QString> &f) {
            return f.first == QLatin1String("ClientID") && f.second == smith;
        }));
        const QStringList lines = linesOf(W()->arFrmRTF.at(5));
        for (const QString &heading : kPieceHeadings)
            QVERIFY2(!lines.contains(heading), qPrintable(heading));
        QCOMPARE(frmWzdWhatIf->nNRA1, arClientSummaries.at(dmAPI->ClientIndx).Details.NRA);
    }

    // One run has one chance: after Run Analysis the what-if page's gauge for
    // the goal and the report made from the same actions and goal read one
    // figure, the server's run of the goal with every action (worked out here
    // from its reply), also where the goal lies below every amount the last
    // step tested; read back from the window and from the PDF side by side.
    // With no action changed the efficacy view ("Impact of spending the
    // specified amount") of the same client and goal asks the server the same
    // and shows the same chance.
    void thePageAndTheReportGiveTheGoalOneChance_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<TSusConsClientUpdateParams>("actions");
        QTest::addColumn<bool>("belowTested"); // the goal set below every amount the last step tested
        QTest::addColumn<bool>("efficacyView"); // nothing changed: the efficacy view asks the same
        TSusConsClientUpdateParams none = plan({});
        none.DesiredConsumption = 50000;
        QTest::newRow("no action, a goal of 50,000") << "Mr John Smith" << none << false << true;
        TSusConsClientUpdateParams later = plan({{"NRA1", "70"}});
        later.DesiredConsumption = 50000;
        QTest::newRow("retiring at 70, a goal of 50,000") << "Mr John Smith" << later << false << false;
        QTest::newRow("retiring at 70, a goal below the amounts tested") << "Mr John Smith" << later << true << false;
        TSusConsClientUpdateParams all =
            plan({{"NRA1", "70"}, {"AgePension", "W"}, {"HomeEqRelease", "30"}, {"DiscSpendPerc", "-20"},
                  {"BequestPerc", "-100"}});
        all.sSavings1 = QStringLiteral("500");
        all.sPostRxWork1 = QStringLiteral("20000");
        all.sPostRxWorkYrs1 = QStringLiteral("5");
        all.sGrowthNow = QStringLiteral("80");
        all.sGrowthNRA = QStringLiteral("60");
        all.sGrowth85 = QStringLiteral("40");
        all.sSuper1 = QStringLiteral("S");
        all.DesiredConsumption = 48000;
        QTest::newRow("every action, a goal of 48,000") << "Mr John Smith" << all << false << false;
        TSusConsClientUpdateParams couple = plan({{"NRA2", "70"}, {"BequestPerc", "-50"}});
        couple.DesiredConsumption = 70000;
        QTest::newRow("a couple, two actions, a goal of 70,000") << "Mrs Priya Patel" << couple << false << false;
        TSusConsClientUpdateParams coupleNone = plan({});
        coupleNone.DesiredConsumption = 70000;
        QTest::newRow("a couple, no action, a goal of 70,000") << "Mrs Priya Patel" << coupleNone << false << true;
    }
    void thePageAndTheReportGiveTheGoalOneChance()
    {
        QFETCH(QString, client);
        QFETCH(TSusConsClientUpdateParams, actions);
        QFETCH(bool, belowTested);
        QFETCH(bool, efficacyView);
        const auto restore = pickKeepingItsActions(client);
        QVERIFY(saveActions(actions));

        // The what-if page as the adviser uses it: the saved actions, Run Analysis, the goal's gauge.
        TfrmWzdWhatIf *w = frmWzdWhatIf;
        W()->hide();
        frmMain->ConsumptionPA = actions.DesiredConsumption;
        frmMain->btnHome->click();
        frmMain->btnWhatIf->click();
        app->Standin().clearLog();
        w->btnCalculate->click();
        app->TakeMessages(); // the analysis is complete
        QCOMPARE(w->wiz1->ActivePage(), w->pgAttributions);
        QCOMPARE(w->txtConsumption->Value(), double(actions.DesiredConsumption));
        if (belowTested) {
            // Below the lowest amount the last step's reply tested, a line drawn between
            // the tested amounts knows nothing (it says no shortfall); the goal's own run does.
            const QJsonObject reply = QJsonDocument::fromJson(IO().memSusConsBequest.Text().toUtf8()).object();
            const double lowest = reply.value(QStringLiteral("SC_Results_0")).toString().section(QLatin1Char(','), 0, 0).toDouble();
            QVERIFY(lowest > 6000);
            actions.DesiredConsumption = float(std::floor(lowest / 100) * 100 - 100);
            w->txtConsumption->setValue(actions.DesiredConsumption);
        }
        // The run asks for its goal once; a new goal once more (none when it happens to be the same).
        const QList<TLoggedRequest> asked = app->Standin().requests(QStringLiteral("projection/efficacy"));
        QVERIFY(asked.size() == 1 || (belowTested && asked.size() == 2));
        QCOMPARE(asked.last().value(QStringLiteral("AnnualConsumption")), QString::number(actions.DesiredConsumption));
        if (!actions.sNRA1.isEmpty())
            QCOMPARE(asked.last().value(QStringLiteral("NRA")), actions.sNRA1);
        // Worked out from the server's reply: the shortfall with one decimal, success the rest of 100.
        const double shortfall =
            std::round(ReplyNumber(IO().memEfficacy.Text(), QStringLiteral("ProbRuin")) * 1000) / 10;
        const QLocale l = DisplayLocale();
        const QString page = l.toString(double(w->gaugeSuccess->Position()), 'f', 1);
        QCOMPARE(page, l.toString(100 - shortfall, 'f', 1));
        if (belowTested)
            QVERIFY2(shortfall > 0, qPrintable(page));
        SaveShot(frmMain, QStringLiteral("whatif-goal-chance-") + QString::number(int(actions.DesiredConsumption)));

        // Generate Report: the same actions and goal, read back from the PDF.
        w->wiz1->Button(TWizardButton::Finish)->click();
        QCOMPARE(app->TakeMessages().size(), 1); // the server's reply to the save
        const QString text = savedReportText(client);
        QVERIFY(!text.isEmpty());
        const QRegularExpressionMatch chances = QRegularExpression(
            QStringLiteral("the chance that your money lasts is ([\\d.]+)%, and the chance of running short is ([\\d.]+)%"))
                                                    .match(text);
        QVERIFY2(chances.hasMatch(), qPrintable(text.right(600)));
        QCOMPARE(chances.captured(1), page);
        QCOMPARE(chances.captured(2), l.toString(shortfall, 'f', 1));
        if (!efficacyView)
            return;

        // The efficacy view of the same client and goal: the request the page's run sent, the chance it showed.
        W()->hide();
        frmMain->ConsumptionPA = actions.DesiredConsumption;
        frmMain->btnHome->click();
        app->Standin().clearLog();
        frmMain->btnEfficacy->click();
        QCOMPARE(app->TakeMessages(), QStringList());
        const QList<TLoggedRequest> viewAsked = app->Standin().requests(QStringLiteral("projection/efficacy"));
        QCOMPARE(viewAsked.size(), 1);
        QCOMPARE(viewAsked[0].fields, asked.last().fields);
        const double viewShortfall =
            std::round(ReplyNumber(IO().memEfficacy.Text(), QStringLiteral("ProbRuin")) * 1000) / 10;
        QCOMPARE(viewShortfall, shortfall);
        QCOMPARE(frmEfficacy->txtProbRuin->text(), l.toString(shortfall, 'f', 1) + QLatin1Char('%'));
        QCOMPARE(l.toString(double(frmEfficacy->gaugeSuccess->Position()), 'f', 1), page);
        SaveShot(frmMain, QStringLiteral("efficacy-goal-chance-") + QString::number(int(actions.DesiredConsumption)));
    }
};

QTEST_MAIN(TestSoaWhatIf)
#include "test_soawhatif.moc"
