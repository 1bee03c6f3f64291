// The single-forecast view against the stand-in: every tab drawn from a real
// reply, the real/nominal switch, a view that draws from its own run whatever
// becomes current later, charts handed in, and an empty forecast.
#include "AppFixture.h"
#include "AuditTable.h"
#include "AuditExport.h"
#include "AuditWorkbook.h"
#include "CalcServer.h"
#include "ClientRecords.h"
#include "CoreSession.h"
#include "ForecastDisplay.h"
#include "FormIO.h"
#include "FormMain.h"
#include "FormSingleForecast.h"
#include "FormWizard.h"
#include "UiWidgets.h"
#include "WorkbookFile.h"
#include "WorkbookReaders.h"

#include <QBarLegendMarker>
#include <QBarSet>
#include <QCategoryAxis>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QLegend>
#include <QChart>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextLayout>
#include <QValueAxis>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineSeries>
#include <QStackedBarSeries>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include <cmath>

namespace {

// This is a linear scan of the loaded client list for the first entry with both the surname and
// the couple flag; it returns an empty ID when none matches, which initTestCase rejects.
QString clientNamed(const QString &surname, bool couple)
{
    for (const TClientSummary &e : arClientSummaries)
        if (e.Surname == surname && e.bolCouple == couple)
            return e.ID;
    return QString();
}

TProjectionParams paramsFor(const QString &id)
{
    // SimDetails is reset to defaults first, so that changes an earlier test made to it (such as
    // an annual consumption of 1) do not reach the parameters built here.
    TdmAPI::SetDefaultSimDetails(dmAPI->SimDetails);
    TProjectionParams pp;
    dmAPI->UpdateTProjectionParams(id, dmAPI->ClientInfo, dmAPI->SimDetails, pp);
    return pp;
}

// The hand-over after a run, as the wizard does it.
void drawAll(TfrmSingleForecast *f)
{
    // Old rows and series are cleared first, so that a shorter run cannot leave rows or points
    // from a longer one behind.
    f->ClearFormData();
    f->UpdateTimeline();
    f->UpdateSummary();
    f->UpdateBalanceSheet();
    f->UpdateCashflows();
    // Consumption is the only updater given its chart as an argument; chartsHandedIn calls the
    // same routine with charts it builds itself.
    f->UpdateConsumption(f->chtConsumption);
}

// This returns one count for each bar set, then one for each line or scatter series, in the
// chart's series order. For example, a consumption chart with a stacked series of three sets and a
// line gives {N, N, N, 2N}.
QList<int> pointCounts(QChart *chart)
{
    QList<int> counts;
    for (QAbstractSeries *a : chart->series()) {
        if (auto *b = qobject_cast<QAbstractBarSeries *>(a))
            for (QBarSet *set : b->barSets())
                counts << int(set->count());
        if (auto *l = qobject_cast<QXYSeries *>(a))
            counts << int(l->count());
    }
    return counts;
}

// Header rows are included, so two columns compare equal only when their headers match as well.
QStringList column(TStringGrid *g, int col)
{
    QStringList out;
    for (int r = 0; r < g->RowCount(); ++r)
        out << g->Cell(col, r);
    return out;
}

// The bars Qt drew for each bar set of `chart`, found by the set's colour, left to right.
QList<QList<QRectF>> plottedBars(QChart *chart)
{
    // Sets are gathered across all bar series, in series order, so that index k here matches the
    // k-th set's colour below.
    QList<QBarSet *> sets;
    for (QAbstractSeries *a : chart->series())
        if (auto *b = qobject_cast<QAbstractBarSeries *>(a))
            sets += b->barSets();
    QList<QList<QRectF>> bars(sets.size());
    for (QGraphicsItem *item : chart->scene()->items()) {
        auto *bar = dynamic_cast<QGraphicsRectItem *>(item);
        // Legend swatches are drawn in the same colour as their set, so items under the legend are
        // skipped, as is anything outside the chart.
        if (!bar || chart->legend()->isAncestorOf(bar) || !chart->isAncestorOf(bar))
            continue;
        for (int k = 0; k < sets.size(); ++k)
            if (bar->brush().color() == sets.at(k)->color())
                bars[k] << bar->mapRectToScene(bar->rect());
    }
    for (QList<QRectF> &b : bars)
        std::sort(b.begin(), b.end(), [](const QRectF &x, const QRectF &y) { return x.left() < y.left(); });
    return bars;
}

// The last year with a bar of any height.
int lastYearWithABar(QChart *chart)
{
    // Years are counted from 1, so a non-zero value at index 29 makes the result 30; a chart with
    // no non-zero bar gives 0.
    int last = 0;
    for (QAbstractSeries *a : chart->series())
        if (auto *b = qobject_cast<QAbstractBarSeries *>(a))
            for (QBarSet *set : b->barSets())
                for (int k = 0; k < set->count(); ++k)
                    if (set->at(k) != 0)
                        last = std::max(last, k + 1);
    return last;
}

// Only the first visible horizontal axis is looked at; if it is not a value axis, the cast gives
// nullptr and no other axis is tried.
QValueAxis *shownYearAxis(QChart *chart)
{
    for (QAbstractAxis *a : chart->axes(Qt::Horizontal))
        if (a->isVisible())
            return qobject_cast<QValueAxis *>(a);
    return nullptr;
}

// Why a grid's text does not read whole in its cell, or empty: each line of
// each text within its cell's columns and rows, less the item's margins and the grid line.
QString cutCells(TStringGrid *g)
{
    // This horizontal margin is added on both sides of the text when the needed width is worked
    // out.
    const int margin = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
    QFont boldFont = g->font();
    boldFont.setBold(true);
    for (int r = 0; r < g->RowCount(); ++r)
        for (int c = 0; c < g->ColCount(); ++c) {
            const QString text = g->Cell(c, r);
            if (text.isEmpty())
                continue;
            // Starting at -1 takes off the one-pixel grid line. For example, a cell spanning
            // columns of 80 and 60 px has 139 px for its text.
            int width = -1, height = -1;
            // Spans are read with the row first; a cell without a span has span 1, so only its own
            // column and row count.
            for (int k = c; k < c + g->columnSpan(r, c); ++k)
                width += g->columnWidth(k);
            for (int k = r; k < r + g->rowSpan(r, c); ++k)
                height += g->rowHeight(k);
            // Bold cells are measured with a bold copy of the grid's font, since bold text needs
            // more width.
            const QFontMetrics fm(g->CellBold(c, r) ? boldFont : g->font());
            const QStringList lines = text.split(QLatin1Char('\n'));
            int need = 0;
            for (const QString &line : lines)
                need = std::max(need, fm.horizontalAdvance(line) + 2 * margin);
            // The first cell that does not fit is described; an empty result means every non-empty
            // cell reads whole.
            if (need > width || fm.height() * lines.size() > height)
                return QStringLiteral("\"%1\" (column %2, row %3) needs %4x%5 px and has %6x%7")
                    .arg(text).arg(c).arg(r).arg(need).arg(fm.height() * lines.size()).arg(width).arg(height);
        }
    return QString();
}

// The caller owns the returned chart. Its sets hold no values, so any points found after an update
// came from the routine under test.
QChart *barChart(int sets, bool withLine)
{
    auto *chart = new QChart;
    auto *stack = new QStackedBarSeries;
    for (int k = 0; k < sets; ++k)
        stack->append(new QBarSet(QString::number(k)));
    chart->addSeries(stack);
    if (withLine)
        chart->addSeries(new QLineSeries);
    return chart;
}

} // namespace

// The slots share one fixture, one form and the run last drawn on it. Several slots use that run
// as an earlier slot left it, so moving a slot can change what it sees.
class TestSingleForecast : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TAppFixture> app;
    QString couple, single;
    // This points at the application's single-forecast form, set in initTestCase and never deleted
    // here.
    TfrmSingleForecast *f = nullptr;

    // The page is docked before drawing because its charts are created only when the view is first
    // shown.
    void runFor(const QString &id)
    {
        QVERIFY(dmAPI->LoadClientInfo(id));
        dmAPI->RunSingleForecast(paramsFor(id));
        frmMain->DockPage(frmSingleForecast);
        drawAll(f);
    }

private Q_SLOTS:
    void initTestCase()
    {
        app = std::make_unique<TAppFixture>();
        QVERIFY(app->StartStandin());
        // The API client must point at the Standin before the sign-in below, or the request would
        // go elsewhere.
        dmAPI->client1.BaseURL = app->Standin().baseUrl();
        QVERIFY(SignInThroughApi(*dmAPI, *frmIO, app->Standin().options().demoEmail,
                                 app->Standin().options().demoPassword));
        QVERIFY(LoadClientList());
        // The clients are picked by surname and couple flag, so the tests do not depend on IDs or
        // list order.
        couple = clientNamed(QStringLiteral("Patel"), true);
        single = clientNamed(QStringLiteral("Smith"), false);
        QVERIFY(!couple.isEmpty() && !single.isEmpty());
        f = frmSingleForecast;
        // The window is shown at a fixed size, so charts and grids get real geometry for the
        // layout tests.
        frmMain->resize(1400, 900);
        frmMain->show();
    }
    void cleanupTestCase() { app.reset(); }

    void itOpensOnTheBalanceSheetChartsInRealDollars()
    {
        // This has to be the first slot that docks the page: the net-wealth chart exists only
        // after the view is first shown.
        QVERIFY(!f->chtNetWealth); // nothing heavy before the view is first shown
        frmMain->DockPage(f);
        QVERIFY(f->chtNetWealth);
        QCOMPARE(f->pgctrlResults->tabText(f->pgctrlResults->currentIndex()), QStringLiteral("Balance Sheet over time"));
        QCOMPARE(f->pgctrlBalanceSheet->tabText(f->pgctrlBalanceSheet->currentIndex()), QStringLiteral("Charts"));
        QVERIFY(f->rbReal->isChecked());
        QVERIFY(!f->pnlAdvanced->isVisibleTo(f));
        QVERIFY(f->btnAudit->isEnabled()); // the export is offered with pnlAdvanced
        QCOMPARE(f->strgrdNetWealth->Cell(13, 0), QStringLiteral("Superannuation"));
        QCOMPARE(f->strgrdNetWealth->Cell(5, 1), QStringLiteral("Mortgage"));
        QCOMPARE(f->strgrdNetWealth->CellColour(5, 1), QColor(255, 0, 0));
        // Spans are read with the row first: the header in row 0 at column 13 spans three columns,
        // and the one at column 19 spans two rows.
        QCOMPARE(f->strgrdNetWealth->columnSpan(0, 13), 3);
        QCOMPARE(f->strgrdNetWealth->rowSpan(0, 19), 2);
        QCOMPARE(f->strgrdCashflows->Cell(7, 0), QStringLiteral("Outflows (other than consumption)"));
        QCOMPARE(f->strgrdCashflows->columnSpan(0, 7), 4);
    }

    void everyTabIsDrawnFromTheReply()
    {
        runFor(couple);
        QVERIFY(f->isVisible());
        const int n = ForecastYears(*f);
        QVERIFY(n > 20);
        // The balance-sheet and cash-flow grids have two header rows and the consumption grid one,
        // so row 2 holds year 1. This is why year 1's net wealth is read at row 2 below.
        QCOMPARE(f->strgrdNetWealth->RowCount(), n + 2);
        QCOMPARE(f->strgrdCashflows->RowCount(), n + 2);
        QCOMPARE(f->strgrdConsumption->RowCount(), n + 1);
        QCOMPARE(pointCounts(f->chtNetWealth), QList<int>(6, n));
        QCOMPARE(pointCounts(f->chtCashflow), QList<int>(3, n));
        // Each of the first three consumption series holds one point a year, the fourth holds two
        // points a year to draw steps, and the fifth holds the year marks.
        QCOMPARE(pointCounts(f->chtConsumption), QList<int>({n, n, n, 2 * n, n})); // the stair and its year marks
        const QLocale l = DisplayLocale();
        QCOMPARE(f->strgrdNetWealth->Cell(19, 2), AmountText(f->arNetWealth.at(0), l));
        QVERIFY(f->strgrdNetWealth->CellBold(19, 2));
        QCOMPARE(f->strgrdNetWealth->Cell(2, 2), QString::number(f->arAge2.at(0)));
        QCOMPARE(f->strgrdNetWealth->Cell(3, 2), QStringLiteral("Both Employed"));
        QCOMPARE(f->strgrdNetWealth->CellAlignment(4, 2) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QStringList markers;
        for (const TTimelineMarker &m : f->tmln1->Markers())
            markers << m.Text;
        QVERIFY(markers.contains(QStringLiteral("Client retires")));
        QVERIFY(markers.contains(QStringLiteral("Partner retires")));
        QCOMPARE(f->txtRuin->text(), f->bolRuin ? QStringLiteral("yes") : QStringLiteral("no"));
        QCOMPARE(f->lblWxNRA_Total->text(),
                 QStringLiteral("$ ") + AmountText(ForecastSummary(*f, true).WealthTotal, l));
        // Consumption: nothing up to retirement, the goal in hundreds after it.
        const int after = f->YrRetired + 1;
        QCOMPARE(f->strgrdConsumption->Cell(4, f->YrRetired), QStringLiteral("0"));
        // The consumption grid has one header row, so row after is year after. The value shown is
        // that year's desired consumption divided by its price index, rounded with
        // RoundToHundredEven.
        QCOMPARE(f->strgrdConsumption->Cell(4, after),
                 AmountText(RoundToHundredEven(f->arConsDesire.at(after - 1) / f->arCPI_Indx.at(after - 1)), l));
    }

    // With several years short the timeline's marker stands at the first of them.
    void theShortfallMarkerIsAtTheFirstShortYear()
    {
        QVERIFY(dmAPI->LoadClientInfo(single));
        TProjectionParams pp = paramsFor(single);
        pp.AnnualConsumption = 150000; // more than his means last for
        dmAPI->RunSingleForecast(pp);
        frmMain->DockPage(frmSingleForecast);
        drawAll(f);
        // The short years, from the reply's year table: less spent than desired once retired.
        const QJsonObject reply = QJsonDocument::fromJson(f->Reply.toUtf8()).object();
        const int retired = reply.value(QStringLiteral("YrRetired")).toInt();
        const QStringList lines = reply.value(QStringLiteral("Audit")).toString().split(QStringLiteral("/r/n"));
        const QStringList head = lines.first().split(QLatin1Char(','));
        const qsizetype year = head.indexOf(QStringLiteral("Year")), achieved = head.indexOf(QStringLiteral("ConsAchieved")),
                        desired = head.indexOf(QStringLiteral("ConsDesired"));
        QVERIFY(year >= 0 && achieved >= 0 && desired >= 0);
        QList<int> shortYears;
        for (const QString &line : lines.mid(1)) {
            const QStringList v = line.split(QLatin1Char(','));
            // A year counts as short only after retirement, and only when achieved consumption is
            // more than $1 below desired, so rounding differences are not counted.
            if (v.value(year).toInt() > retired && v.value(achieved).toDouble() < v.value(desired).toDouble() - 1)
                shortYears << v.value(year).toInt();
        }
        // At least two short years are needed, so that "the first of them" actually picks one out.
        QVERIFY(shortYears.size() > 1);
        int markers = 0;
        for (const TTimelineMarker &m : f->tmln1->Markers())
            if (m.Text == QLatin1String("Shortfall")) {
                ++markers;
                // The marker's date is turned into years since the timeline starts, at 365.25 days
                // a year. For example, 3,652 days gives 9.999, which rounds to year 10.
                const double years = f->tmln1->RangeFrom().msecsTo(m.At) / (365.25 * 86400000.0);
                QCOMPARE(int(std::lround(years)), shortYears.first());
            }
        // However many years are short, only one shortfall marker is drawn.
        QCOMPARE(markers, 1);
    }

    void theSwitchRedrawsGridsButNotTheTimelineOrSummary()
    {
        const QLocale l = DisplayLocale();
        // This column holds the net wealth that was compared with arNetWealth above; its
        // real-dollar values are kept to show that switching back restores them exactly.
        const QStringList realWealth = column(f->strgrdNetWealth, 19);
        const QDateTime from = f->tmln1->RangeFrom();
        // This marker text stays in place only if the switch does not redraw the summary; the same
        // goes for the timeline's start.
        f->txtRuin->setText(QStringLiteral("untouched"));
        f->rbNominal->click();
        // Row 3 is year 2, so the nominal cell must be the unadjusted value at index 1.
        QCOMPARE(f->strgrdNetWealth->Cell(4, 3), AmountText(f->arHome.at(1), l));
        QVERIFY(column(f->strgrdNetWealth, 19) != realWealth);
        QCOMPARE(f->strgrdCashflows->Cell(1, 3), AmountText(f->arEmpInc.at(1), l));
        QCOMPARE(f->txtRuin->text(), QStringLiteral("untouched"));
        QCOMPARE(f->tmln1->RangeFrom(), from);
        f->rbReal->click();
        QCOMPARE(column(f->strgrdNetWealth, 19), realWealth);
        // The summary is redrawn to remove the marker text before later slots read it.
        f->UpdateSummary();
    }

    // A legend entry hides its series and shows it again, also across a redraw.
    void theLegendHidesAndShowsASeries()
    {
        // The first legend marker and its bar set are used; hiding the set sets its values to zero
        // instead of removing it, so the set keeps N values.
        QLegendMarker *home = f->chtNetWealth->legend()->markers().at(0);
        auto *set = static_cast<QBarLegendMarker *>(home)->barset();
        const int n = ForecastYears(*f);
        const auto values = [set] {
            QList<qreal> v;
            for (int k = 0; k < set->count(); ++k)
                v << set->at(k);
            return v;
        };
        const QList<qreal> shown = values();
        QVERIFY(shown.size() == n && shown.at(0) != 0);
        Q_EMIT home->clicked();
        QCOMPARE(values(), QList<qreal>(n, 0));
        f->rbNominal->click();
        f->rbReal->click();
        // Hiding survives a redraw: after switching to nominal and back, the set is still all
        // zeros.
        QCOMPARE(values(), QList<qreal>(n, 0));
        Q_EMIT home->clicked();
        QCOMPARE(values(), shown);
    }

    // What becomes current later (settings, the record, the list) does not reach the shown forecast.
    void theSwitchDrawsFromTheRunNotFromWhatIsCurrentNow()
    {
        const QStringList consumption = column(f->strgrdConsumption, 1);
        const QStringList partner = column(f->strgrdNetWealth, 2);
        // Every current source a redraw might read is changed here: the settings, the couple flag,
        // the client's summary entry, and the order of the list.
        dmAPI->SimDetails.AnnualConsumption = 1;
        dmAPI->bolCouple = false;
        const int k = FindClientIndexByID(couple);
        arClientSummaries[k].bolCouple = false;
        arClientSummaries[k].Details.QxBenFixed1 = 999999;
        std::reverse(arClientSummaries.begin(), arClientSummaries.end()); // as a reload may reorder it
        f->rbNominal->click();
        f->rbReal->click();
        QCOMPARE(column(f->strgrdConsumption, 1), consumption);
        QCOMPARE(column(f->strgrdNetWealth, 2), partner);
        // Reloading the list undoes the changes to the summaries; SimDetails is reset by paramsFor
        // the next time it is called.
        QVERIFY(LoadClientList()); // a fresh list again
    }

    // The statement of advice runs a forecast of its own: this view keeps its own.
    void aForecastIntoItsOwnRunLeavesTheViewAlone()
    {
        const QString shownID = f->Params.ClientID;
        const QStringList wealth = column(f->strgrdNetWealth, 19);
        // A separate run object, filled by the same request, is used. Its home values are
        // overwritten with 1 so that its data cannot be mistaken for the form's.
        TSingleForecastRun other;
        dmAPI->RunSingleForecast(paramsFor(couple), other);
        other.arHome.fill(1);
        QChart *chart = barChart(6, false);
        // The static overload draws from the run it is given; the form's own Params and grids must
        // be unchanged afterwards.
        TfrmSingleForecast::UpdateBalanceSheetChart(chart, true, other);
        QCOMPARE(pointCounts(chart), QList<int>(6, ForecastYears(other)));
        // barChart gives ownership to the caller, so the chart is freed here.
        delete chart;
        QCOMPARE(f->Params.ClientID, shownID);
        QCOMPARE(column(f->strgrdNetWealth, 19), wealth);
    }

    // A chart handed in gets the values its series can take.
    // The stand-in's audit table through the Results filler into the Balance
    // Sheet's formulas, recalculated by ssconvert: each year's wealth by asset
    // class is the table's start-of-year balances, found by their names in its
    // heading line, over the price index at the end of the year before.
    void theAuditWorkbookRecomputesTheForecastsBalanceSheet()
    {
        runFor(couple);
        const TSingleForecastRun &run = *f;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("chain.xlsx"));
        auto wb = TXlsxWorkbook::New(4);
        // The client details text is split at CRLF into the lines the builder takes.
        BuildAuditWorkbook(*wb, false, run, run.ClientDetails.split(QStringLiteral("\r\n")));
        wb->SelectSheet(audit::BalanceSheet);
        wb->SetText(1, 1, QStringLiteral("#")); // keeps ssconvert's CSV starting at A1
        SaveWorkbookFile(*wb, path);
        const auto sheets = RecalculatedSheets(path);
        // The recalculated sheets are keyed by position; the balance sheet is read at index 2,
        // here and in the other workbook tests.
        QVERIFY(sheets.count(2));
        const QList<QStringList> &bs = sheets.at(2);

        const TAuditTable table(run.Audit);
        // The exact column count makes a change to the audit table's heading line fail here,
        // before any value is compared.
        QCOMPARE(table.Columns(), 93);
        auto field = [&](int year, const char *name) { return table.Field(year, name); };
        auto text = [&](int year, const char *name) { return table.Text(year, name); };
        const int years = table.Years();
        QVERIFY(years >= 20);
        for (int y = 1; y <= years; ++y) {
            const QStringList row = bs.value(5 + y); // sheet row y + 6
            const double d = table.IndexBefore(y);
            // There are seven net values, one per kind and in the sheet's column order from N;
            // each debt is taken off the asset it belongs to.
            const double expected[] = {
                field(y, "HomeStart") - field(y, "MortgageStart"),   field(y, "InvPropStart") - field(y, "InvPropDebtStart"),
                field(y, "SharesStart") - field(y, "MarginStart"),   field(y, "CashStart") - field(y, "CardStart"),
                field(y, "PersonalAssetsStart"), field(y, "SuperStart1"), field(y, "SuperStart2")};
            double sum = 0;
            for (int k = 0; k < 7; ++k) {
                const double want = expected[k] / d, got = row.value(13 + k).toDouble();
                // The tolerance is one cent plus one part in a million. For example, $500,000 may
                // differ by $0.51. 'N' + k names the column for index 13 + k.
                QVERIFY2(qAbs(got - want) <= 0.01 + 1e-6 * qAbs(want),
                         qPrintable(QStringLiteral("year %1 column %2: %3, not %4").arg(y).arg(QChar('N' + k)).arg(got).arg(want)));
                sum += want;
            }
            // The row total in index 20 is checked against the sum of the seven expected values,
            // with a slightly wider margin because seven roundings add up.
            QVERIFY2(qAbs(row.value(20).toDouble() - sum) <= 0.1 + 1e-6 * qAbs(sum), qPrintable(QString::number(y)));
            QCOMPARE(row.value(5).toDouble(), double(y));
            QCOMPARE(row.value(6).toDouble(), field(y, "Age1"));
            QCOMPARE(row.value(8), text(y, "Status1"));
            QCOMPARE(row.value(9), text(y, "Status2"));
            QVERIFY2(QStringList({"Active", "Retires", "Retired", "Dead"}).contains(row.value(8)), qPrintable(row.value(8)));
            QCOMPARE(row.value(1), QStringLiteral("client age %1").arg(qRound(field(y, "Age1"))));
            // The two retirement flags are 1 only in the year whose status reads "Retires", and 0
            // in every other year.
            QCOMPARE(row.value(2).toInt(), row.value(8) == QLatin1String("Retires") ? 1 : 0);
            QCOMPARE(row.value(3).toInt(), row.value(9) == QLatin1String("Retires") ? 1 : 0);
        }
    }

    // What an adviser compares: the balance-sheet grid, its chart and the
    // exported workbook's Balance Sheet, recalculated by Gnumeric, give one net
    // wealth for each labelled year, in real and in nominal dollars: the
    // reply's balances at the start of the year less every debt, a credit card
    // too. Year 1 is the household's balance sheet today.
    void oneNetWealthInTheGridItsChartAndTheWorkbook()
    {
        QVERIFY(dmAPI->LoadClientInfo(couple));
        const int k = FindClientIndexByID(couple);
        // The unchanged record and the adviser token are kept so that the scope guard can put the
        // client back even if a check fails.
        const TClient saved = arClientSummaries.at(k).Details;
        const QString token = arClientSummaries.at(k).AdviserToken;
        TClient card = saved;
        // A credit card balance is added so that the check covers a debt the other tests leave at
        // zero.
        card.CreditCard = 8000;
        card.CreditCardRepay = 4;
        QVERIFY(UpdateClient(card, token));
        app->TakeMessages();
        QTemporaryDir dir;
        // The audit export's ini file name is pointed into the temporary folder; the guard below
        // clears it again.
        SetAuditIniFileName(dir.filePath(QStringLiteral("TallyraRetirementCalculator.ini")));
        const auto restore = qScopeGuard([&] {
            UpdateClient(saved, token);
            app->TakeMessages();
            SetAuditIniFileName(QString());
        });
        runFor(couple);
        const TAuditTable table(f->Audit);
        const int n = ForecastYears(*f);
        QCOMPARE(table.Years(), n);
        // The card must reach the run's first year, and prices must rise by mid-run, so that real
        // and nominal totals actually differ.
        QVERIFY(table.Field(1, "CardStart") > 0 && table.Field(n / 2, "PriceIndex") > 1);
        // This is today's net wealth from the record itself: all assets less all four debts. Year
        // 1 of the grid must match it within $1 in both dollar kinds.
        const double today = double(card.Cash) + card.Home + card.InvProperties + card.Shares + card.NonFinAssets
            + card.Super1 + card.Super2 - card.CreditCard - card.Mortgage - card.InvPropDebt - card.MarginAcc;

        const QString exported = dir.filePath(QStringLiteral("audit.xlsx"));
        f->txtFilename->setText(exported);
        f->btnAudit->click();
        QCOMPARE(app->TakeMessages(), QStringList{QStringLiteral("Your file has been updated")});
        // The sheet's switch set as the adviser would; A1 marked so that the CSV starts there.
        std::map<bool, QList<QStringList>> book;
        // The export is opened twice, with the sheet's dollar switch set to each wording, and each
        // copy is recalculated separately.
        for (const bool real : {true, false}) {
            auto wb = OpenWorkbookFile(exported);
            wb->SelectSheet(audit::BalanceSheet);
            wb->SetText(1, 1, QStringLiteral("#"));
            wb->SetText(2, 9, real ? QStringLiteral("Real Dollars (CPI)") : QStringLiteral("Nominal Dollars"));
            const QString path = dir.filePath(real ? QStringLiteral("real.xlsx") : QStringLiteral("nominal.xlsx"));
            SaveWorkbookFile(*wb, path);
            const auto sheets = RecalculatedSheets(path);
            QVERIFY(sheets.count(2));
            book[real] = sheets.at(2);
        }

        const QLocale l = DisplayLocale();
        for (const bool real : {true, false}) {
            (real ? f->rbReal : f->rbNominal)->click();
            const QString dollars = real ? QStringLiteral("(in today's dollars)") : QStringLiteral("(in nominal dollars)");
            QCOMPARE(f->chtNetWealth->title(), QStringLiteral("Net wealth at the start of each year ") + dollars);
            QVERIFY2(f->lblNetWealthGrid->text().startsWith(QStringLiteral("Balances at the start of each year ") + dollars),
                     qPrintable(f->lblNetWealthGrid->text()));
            // The chart's first series must be the six-set stack; its sets summed for a year give
            // the chart's net wealth.
            const auto *stack = qobject_cast<QStackedBarSeries *>(f->chtNetWealth->series().value(0));
            QVERIFY(stack && stack->barSets().size() == 6);
            for (int y = 1; y <= n; ++y) {
                const double expected = table.StartNetWealth(y, real);
                bool ok = false;
                // Grid row y + 1 holds year y, because of the two header rows; the locale-aware
                // parse reads the grouped figures.
                const double grid = l.toDouble(f->strgrdNetWealth->Cell(19, y + 1), &ok);
                double chart = 0;
                for (const QBarSet *set : stack->barSets())
                    chart += set->at(y - 1);
                const QStringList row = book[real].value(5 + y); // sheet row y + 6
                const double workbook = row.value(20).toDouble();
                const QString at = QStringLiteral("%1 year %2: grid %3, chart %4, workbook %5, reply %6")
                                       .arg(real ? "real" : "nominal").arg(y).arg(grid, 0, 'f', 2).arg(chart, 0, 'f', 2)
                                       .arg(workbook, 0, 'f', 2).arg(expected, 0, 'f', 2);
                QVERIFY2(ok && f->strgrdNetWealth->Cell(0, y + 1) == QString::number(y) && row.value(5).toInt() == y,
                         qPrintable(at));
                // Whole dollars as each shows them.
                QVERIFY2(qAbs(grid - std::round(expected)) <= 1 && qAbs(grid - std::round(workbook)) <= 1
                             && qAbs(chart - grid) <= 1,
                         qPrintable(at));
            }
            QVERIFY2(qAbs(l.toDouble(f->strgrdNetWealth->Cell(19, 2)) - today) <= 1, qPrintable(f->strgrdNetWealth->Cell(19, 2)));
        }
        // The view is left in real dollars, as the following slots expect.
        f->rbReal->click();
    }

    // The Summary's wealth at retirement names its moment, the start of the
    // first year in retirement, and shows what the exported workbook's Balance
    // Sheet (recalculated by Gnumeric) holds for that year: each kind and the
    // total, worked out too from the reply's start-of-year balances over the
    // price index at the end of the year before.
    void theSummarysWealthAtRetirementIsTheWorkbooksForTheMomentItNames_data()
    {
        QTest::addColumn<bool>("couple");
        QTest::newRow("a single client") << false;
        QTest::newRow("a couple") << true;
    }
    void theSummarysWealthAtRetirementIsTheWorkbooksForTheMomentItNames()
    {
        QFETCH(bool, couple);
        QTemporaryDir dir;
        SetAuditIniFileName(dir.filePath(QStringLiteral("TallyraRetirementCalculator.ini")));
        const auto restore = qScopeGuard([] { SetAuditIniFileName(QString()); });
        runFor(couple ? this->couple : single);
        const TAuditTable table(f->Audit);
        // year is the first year in retirement; the retiring year must exist, and so must the year
        // after it, within the table.
        const int retires = f->YrRetired, year = retires + 1;
        QVERIFY(retires >= 1 && year <= table.Years());
        QCOMPARE(table.Text(retires, "Status1"), QStringLiteral("Retires"));
        QCOMPARE(f->lblWxNRA_When->text(), QStringLiteral("At the start of year %1 in the balance sheet: the end of "
                                                          "year %2, in which the client retires.").arg(year).arg(retires));

        const QString exported = dir.filePath(QStringLiteral("audit.xlsx"));
        f->txtFilename->setText(exported);
        f->btnAudit->click();
        QCOMPARE(app->TakeMessages(), QStringList{QStringLiteral("Your file has been updated")});
        auto wb = OpenWorkbookFile(exported);
        wb->SelectSheet(audit::BalanceSheet);
        wb->SetText(1, 1, QStringLiteral("#")); // keeps ssconvert's CSV starting at A1
        const QString marked = dir.filePath(QStringLiteral("marked.xlsx"));
        SaveWorkbookFile(*wb, marked);
        const auto sheets = RecalculatedSheets(marked);
        QVERIFY(sheets.count(2));
        const QStringList row = sheets.at(2).value(5 + year); // sheet row year + 6
        QCOMPARE(row.value(5).toInt(), year);
        // In the retiring year's row, index 2 holds the workbook's client-retires flag.
        QCOMPARE(sheets.at(2).value(5 + retires).value(2).toInt(), 1); // the workbook's "Client Retires" mark

        const QLocale l = DisplayLocale();
        // The fields are padded, so the text is trimmed before the locale parse.
        auto shown = [&l](const QLineEdit *e) { return l.toDouble(e->text().trimmed()); };
        const double d = table.IndexBefore(year);
        // This is a year's start balance, less an optional debt, divided by the price index at the
        // end of the year before.
        auto reply = [&](const char *a, const char *b = nullptr) {
            return (table.Field(year, a) - (b ? table.Field(year, b) : 0)) / d;
        };
        const struct {
            const char *what;
            double summary, workbook, byHand;
        } kinds[] = {
            {"super", shown(f->txtWxNRA_Super), row.value(18).toDouble() + row.value(19).toDouble(),
             (table.Field(year, "SuperStart1") + table.Field(year, "SuperStart2")) / d},
            {"home", shown(f->txtWxNRA_Home), row.value(13).toDouble(), reply("HomeStart", "MortgageStart")},
            {"property", shown(f->txtWxNRA_InvProp), row.value(14).toDouble(), reply("InvPropStart", "InvPropDebtStart")},
            {"shares", shown(f->txtWxNRA_Shares), row.value(15).toDouble(), reply("SharesStart", "MarginStart")},
            {"cash", shown(f->txtWxNRA_Cash), row.value(16).toDouble(), reply("CashStart", "CardStart")},
            {"other", shown(f->txtWxNRA_Other), row.value(17).toDouble(), reply("PersonalAssetsStart")},
            {"total", l.toDouble(f->lblWxNRA_Total->text().mid(2)), row.value(20).toDouble(), table.StartNetWealth(year, true)},
        };
        for (const auto &k : kinds) {
            const QString at = QStringLiteral("%1: summary %2, workbook %3, reply %4")
                                   .arg(k.what).arg(k.summary, 0, 'f', 2).arg(k.workbook, 0, 'f', 2).arg(k.byHand, 0, 'f', 2);
            // Whole dollars as the summary shows them.
            QVERIFY2(qAbs(k.summary - std::round(k.workbook)) <= 1 && qAbs(k.summary - std::round(k.byHand)) <= 1,
                     qPrintable(at));
        }
        // Super must be positive, so that the comparison above is not just zeros matching zeros.
        QVERIFY(shown(f->txtWxNRA_Super) > 0);
        // For a person to look at, when TALLYRA_SHOTS names a folder.
        if (const QString shots = qEnvironmentVariable("TALLYRA_SHOTS"); !shots.isEmpty()) {
            // For the picture, the last results tab is shown and the event loop is given 100 ms to
            // paint before the grab.
            f->pgctrlResults->setCurrentIndex(f->pgctrlResults->count() - 1);
            QTest::qWait(100);
            f->grab().save(shots + QStringLiteral("/forecast-summary-%1.png").arg(couple ? "couple" : "single"));
        }
    }

    // The cash-flow chart: inflows above the axis, the outgo other than
    // consumption below it and the net flow, each the reply's flows of the year
    // over that year's price index.
    void theCashflowChartDrawsOutgoBelowZero()
    {
        runFor(couple);
        QVERIFY(f->rbReal->isChecked());
        const TAuditTable table(f->Audit);
        const int n = ForecastYears(*f);
        QList<const QBarSet *> bars;
        // Each of the three series contributes its first bar set, in the order inflows, outgo,
        // net.
        for (QAbstractSeries *a : f->chtCashflow->series())
            bars << qobject_cast<QAbstractBarSeries *>(a)->barSets().value(0);
        QCOMPARE(bars.size(), 3);
        double index = 1;
        int below = 0, outgoing = 0;
        for (int y = 1; y <= n; ++y) {
            // The price index compounds each year's inflation from 1. For example, 2.5% and then
            // 3% give 1.025 and then 1.05575, and that year's flows are divided by the result.
            index *= 1 + table.Field(y, "Inflation");
            auto sum = [&](std::initializer_list<const char *> names) {
                double v = 0;
                for (const char *name : names)
                    v += table.Field(y, name);
                return v / index;
            };
            const double in = sum({"EmpIncome1", "EmpIncome2", "AgePension", "CashInterest", "Rent"});
            const double out = sum({"MortgageInterest", "InvPropInterest", "MarginInterest", "CardInterest", "Tax",
                                    "Savings1", "Savings2"});
            const QString at = QStringLiteral("year %1: %2 / %3 / %4, not %5 / %6")
                                   .arg(y).arg(bars[0]->at(y - 1)).arg(bars[1]->at(y - 1)).arg(bars[2]->at(y - 1))
                                   .arg(in).arg(-out);
            // Inflows and net must match within $1, and outgo is drawn as a negative bar.
            QVERIFY2(qAbs(bars[0]->at(y - 1) - in) <= 1 && qAbs(bars[1]->at(y - 1) + out) <= 1
                         && qAbs(bars[2]->at(y - 1) - (in - out)) <= 1,
                     qPrintable(at));
            below += bars[1]->at(y - 1) < 0;
            outgoing += out >= 1;
        }
        QVERIFY(outgoing > 0);
        // The outgo bar must be below zero in exactly the years whose outgo is at least $1.
        QCOMPARE(below, outgoing);
    }

    // The growth allocations set in the wizard reach the workbook's Client
    // Data as the forecast was run with them: now, at retirement, from 85.
    void theWorkbookHoldsTheGrowthTheForecastRanWith()
    {
        frmWizard->CalcType = ctSingleForecast;
        frmWizard->show();
        frmWizard->btnFirstClick();
        QTableWidget *clients = frmWizard->strgrdClients;
        int row = -1;
        for (int r = 0; r < clients->rowCount(); ++r)
            if (clients->item(r, 0) && clients->item(r, 0)->text() == QLatin1String("Mrs Priya Patel"))
                row = r + 1;
        QVERIFY(row > 0);
        frmWizard->strgrdClientsClickCell(row);
        frmWizard->trkGrowthNow->setValue(80);
        frmWizard->trkGrowthNRA->setValue(45);
        frmWizard->trkGrowth85->setValue(20);
        // The log is cleared so that the request counted below can only be the one sent by this
        // run.
        app->Standin().clearLog();
        frmWizard->wzd1->CustomButton(1)->click();
        QVERIFY(!frmWizard->isVisible());
        // Exactly one forecast request must have been sent; its growth fields are what the run
        // used.
        const QList<TLoggedRequest> sent = app->Standin().requests(QStringLiteral("projection/singleforecast"));
        QCOMPARE(sent.size(), 1);

        QTemporaryDir dir;
        SetAuditIniFileName(dir.filePath(QStringLiteral("TallyraRetirementCalculator.ini")));
        const auto restore = qScopeGuard([] { SetAuditIniFileName(QString()); });
        const QString path = dir.filePath(QStringLiteral("growth.xlsx"));
        f->txtFilename->setText(path);
        f->btnAudit->click();
        QCOMPARE(app->TakeMessages(), QStringList{QStringLiteral("Your file has been updated")});
        // The export is read back with openpyxl, and the three cells of the Client Data sheet are
        // compared with the request's shares.
        const QJsonObject d = OpenpyxlDump(path, false);
        const QJsonObject cells = d[QStringLiteral("sheet")].toObject()[audit::ClientData].toObject()[QStringLiteral("cells")].toObject();
        auto cell = [&](const char *ref) { return cells[QLatin1String(ref)].toObject()[QStringLiteral("value")].toDouble(); };
        const QStringList fields = {QStringLiteral("SuperGrowthNow"), QStringLiteral("SuperGrowthNRA"), QStringLiteral("SuperGrowth85")};
        const char *refs[] = {"C30", "E30", "F30"};
        QList<double> shares;
        for (const QString &field : fields)
            shares << sent[0].value(field).toDouble() / 100;
        // The three shares are all different, so a value written to the wrong cell would fail.
        QCOMPARE(shares, QList<double>({0.8, 0.45, 0.2})); // three different shares: none can stand for another
        for (int i = 0; i < 3; ++i)
            QCOMPARE(cell(refs[i]), shares[i]);
    }

    void chartsHandedIn_data()
    {
        QTest::addColumn<int>("sets");
        QTest::addColumn<bool>("line");
        QTest::addColumn<bool>("consumption");
        QTest::addColumn<QList<int>>("expected"); // in units of N
        QTest::newRow("consumption, three series") << 3 << false << true << QList<int>{1, 1, 1};
        QTest::newRow("consumption, four series") << 3 << true << true << QList<int>{1, 1, 1, 2};
        QTest::newRow("balance sheet, five series") << 5 << false << false << QList<int>{1, 1, 1, 1, 1};
        QTest::newRow("balance sheet, six series") << 6 << false << false << QList<int>{1, 1, 1, 1, 1, 1};
    }
    void chartsHandedIn()
    {
        QFETCH(int, sets);
        QFETCH(bool, line);
        QFETCH(bool, consumption);
        QFETCH(QList<int>, expected);
        const int n = ForecastYears(*f);
        std::unique_ptr<QChart> chart(barChart(sets, line));
        if (consumption)
            f->UpdateConsumption(chart.get());
        else
            f->UpdateBalanceSheetChart(chart.get(), true);
        // The expected counts are given in years, so they are multiplied by this run's year count
        // before comparing.
        for (int &e : expected)
            e *= n;
        QCOMPARE(pointCounts(chart.get()), expected);
    }

    void aSingleClientShowsNoPartner()
    {
        runFor(single);
        // For a single client, the partner's age column shows "N.A." instead of a number.
        QCOMPARE(f->strgrdNetWealth->Cell(2, 2), QStringLiteral("N.A."));
        QVERIFY(QStringList({"Employed", "Retired"}).contains(f->strgrdNetWealth->Cell(3, 2)));
        for (const TTimelineMarker &m : f->tmln1->Markers())
            QVERIFY(m.Text != QLatin1String("Partner retires") && m.Text != QLatin1String("Partner dies"));
    }

    // Results shown for the previous client go when another one is made current.
    void pickingAnotherClientClearsTheView()
    {
        // This uses the single client's run left by the previous slot; loading a client clears it,
        // even though the couple loaded was not the one shown.
        QVERIFY(f->HasResult());
        QVERIFY(dmAPI->LoadClientInfo(couple));
        QVERIFY(!f->HasResult());
        // Only the header rows are left, and the timeline and summary are emptied as well.
        QCOMPARE(f->strgrdNetWealth->RowCount(), 2);
        QCOMPARE(f->strgrdConsumption->RowCount(), 1);
        QVERIFY(f->tmln1->Markers().isEmpty());
        QVERIFY(f->txtRuin->text().isEmpty());
        // The switch then draws nothing (no figures of either client).
        f->rbNominal->click();
        QCOMPARE(f->strgrdNetWealth->RowCount(), 2);
        // After the clear, the switch redraws the six sets with no points, so no figures from the
        // old run come back.
        QCOMPARE(pointCounts(f->chtNetWealth), QList<int>(6, 0));
        f->rbReal->click();
    }

    void anEmptyForecastLeavesOnlyTheHeaders()
    {
        // Only the form's run part is assigned a default-constructed run, which leaves its widgets
        // alone; drawAll then has zero years to draw.
        static_cast<TSingleForecastRun &>(*f) = TSingleForecastRun();
        drawAll(f);
        QCOMPARE(f->strgrdNetWealth->RowCount(), 2);
        QCOMPARE(f->strgrdCashflows->RowCount(), 2);
        QCOMPARE(f->strgrdConsumption->RowCount(), 1);
        QCOMPARE(pointCounts(f->chtNetWealth), QList<int>(6, 0));
        QCOMPARE(pointCounts(f->chtCashflow), QList<int>(3, 0));
        // Every series is kept, just empty, so the charts' structure matches a full run.
        QCOMPARE(pointCounts(f->chtConsumption), QList<int>(5, 0));
    }

    // Closed, the details panel shows the memo's first line and nothing of the
    // next; open, several lines, each whole.
    void theDetailsPanelOpensAndCloses()
    {
        runFor(couple);
        // This fills the memo, which must hold more than six lines for "several" lines to be
        // tested.
        frmWizard->SendClientInfoToResultForm();
        QPlainTextEdit *memo = f->memDetails;
        QVERIFY(memo->document()->blockCount() > 6);
        // The laid-out lines are walked and each is located by the cursor rectangle at its start.
        // Lines outside the viewport are skipped, and any line only partly inside is recorded in
        // why.
        const auto linesInSight = [memo](QString *why) {
            const QRect sight = memo->viewport()->rect();
            int whole = 0;
            for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
                for (int k = 0; k < b.layout()->lineCount(); ++k) {
                    QTextCursor at(b);
                    at.setPosition(b.position() + b.layout()->lineAt(k).textStart());
                    const QRect line = memo->cursorRect(at);
                    if (!line.intersects(sight))
                        continue;
                    if (!sight.contains(line))
                        *why = QStringLiteral("\"%1\" is cut: lines %2..%3 px, the memo shows 0..%4 px")
                                   .arg(b.text()).arg(line.top()).arg(line.bottom()).arg(sight.bottom());
                    ++whole;
                }
            return whole;
        };
        QString why;
        QCOMPARE(f->btnViewDetails->text(), QStringLiteral("View Calculation Details"));
        // The panel opens and closes with a delay, so each state is polled until it settles or
        // kLongestWaitMs runs out.
        QTRY_VERIFY2_WITH_TIMEOUT(linesInSight(&why) == 1 && why.isEmpty(),
                                  qPrintable(QStringLiteral("one whole line, closed: ") + why), kLongestWaitMs);
        const int closed = f->pnlInfo->height();
        f->btnViewDetails->click();
        QCOMPARE(f->btnViewDetails->text(), QStringLiteral("Hide Calculation Details"));
        why.clear();
        QTRY_VERIFY2_WITH_TIMEOUT(linesInSight(&why) > 1 && why.isEmpty(),
                                  qPrintable(QStringLiteral("whole lines, open: ") + why), kLongestWaitMs);
        QVERIFY(f->pnlInfo->height() > closed);
        f->btnViewDetails->click();
        QCOMPARE(f->btnViewDetails->text(), QStringLiteral("View Calculation Details"));
        why.clear();
        // Closing again must give back exactly the earlier height, not just one visible line.
        QTRY_VERIFY2_WITH_TIMEOUT(linesInSight(&why) == 1 && why.isEmpty() && f->pnlInfo->height() == closed,
                                  qPrintable(QStringLiteral("one whole line, closed again: ") + why), kLongestWaitMs);
    }

    // The three flows of a year stand on the year, one over the other, each
    // four fifths of a year wide; the outgo below the axis.
    void theCashflowBarsOfAYearOverlap()
    {
        runFor(couple);
        // Both tabs are made current so that the chart is laid out and its bars get scene
        // geometry.
        f->pgctrlResults->setCurrentWidget(f->tabCashflows);
        f->pgctrlCashflows->setCurrentWidget(f->tabCashflowChart);
        // Qt makes bars for the years in sight: up to the last with a flow.
        const int n = lastYearWithABar(f->chtCashflow);
        QVERIFY(n > 10);
        QList<QList<QRectF>> bars;
        // Polling continues until all three sets have at least n bars and the second inflow bar is
        // wider than 2 px, meaning real widths have been assigned.
        QTRY_VERIFY2_WITH_TIMEOUT((bars = plottedBars(f->chtCashflow)).size() == 3 && bars.at(0).size() >= n
                                      && bars.at(1).size() >= n && bars.at(2).size() >= n && bars.at(0).at(1).width() > 2,
                                  "the cash-flow chart drawn", kLongestWaitMs);
        // The pixel width of a year is the distance between the centres of the first two inflow
        // bars; it must be over 5 px to be measured.
        const double year = bars.at(0).at(1).center().x() - bars.at(0).at(0).center().x();
        QVERIFY(year > 5);
        QChart *chart = f->chtCashflow;
        // This is the scene y of the value 0, mapped through the outgo series, since the outgo
        // bars hang from it.
        const double zero = chart->mapToScene(chart->mapToPosition(QPointF(0, 0), chart->series().at(1))).y();
        for (int k = 0; k < n; ++k) {
            const QRectF in = bars.at(0).at(k), out = bars.at(1).at(k), net = bars.at(2).at(k);
            const QString at = QStringLiteral("year %1: inflows %2..%3, outgo %4..%5, net %6..%7 px, a year %8 px")
                                   .arg(k + 1).arg(in.left()).arg(in.right()).arg(out.left()).arg(out.right())
                                   .arg(net.left()).arg(net.right()).arg(year);
            // The three bars of a year share their left and right edges within 1 px, so they
            // overlap instead of standing side by side.
            QVERIFY2(qAbs(in.left() - out.left()) <= 1 && qAbs(in.left() - net.left()) <= 1
                         && qAbs(in.right() - out.right()) <= 1 && qAbs(in.right() - net.right()) <= 1,
                     qPrintable(at));
            QVERIFY2(qAbs(in.width() - 0.8 * year) <= 1.5, qPrintable(at));
            if (k + 1 < n)
                QVERIFY2(qAbs(bars.at(0).at(k + 1).center().x() - in.center().x() - year) <= 1, qPrintable(at));
            if (out.height() > 0)
                QVERIFY2(out.top() >= zero - 1, qPrintable(at));
        }
    }

    // A debt or an outflow shows in red; a zero is none and keeps the grid's own colour.
    void onlyDebtsAndOutflowsAreRed_data()
    {
        QTest::addColumn<bool>("balanceSheet");
        QTest::addColumn<QList<int>>("columns");
        QTest::newRow("balance sheet") << true << QList<int>{5, 8, 11, 17};
        QTest::newRow("cash flows") << false << QList<int>{7, 8, 9, 10};
    }
    void onlyDebtsAndOutflowsAreRed()
    {
        QFETCH(bool, balanceSheet);
        QFETCH(QList<int>, columns);
        runFor(couple);
        TStringGrid *g = balanceSheet ? f->strgrdNetWealth : f->strgrdCashflows;
        int zeros = 0, red = 0;
        for (int c : columns)
            for (int r = 2; r < g->RowCount(); ++r) {
                const bool zero = g->Cell(c, r) == QLatin1String("0");
                QVERIFY2(g->CellColour(c, r) == (zero ? QColor() : QColor(255, 0, 0)),
                         qPrintable(QStringLiteral("column %1 row %2: %3").arg(c).arg(r).arg(g->Cell(c, r))));
                (zero ? zeros : red) += 1;
            }
        // Both kinds must appear, so that neither half of the rule passes without being tested.
        QVERIFY(zeros > 0 && red > 0);
    }

    // Each chart's year axis ends half a year after its last bar, not with the
    // empty years after both deaths: the window's charts and the report's
    // picture of net wealth drawn by this view's routine.
    void theYearAxisEndsWithTheLastBar_data()
    {
        QTest::addColumn<QString>("chart");
        QTest::newRow("cash flows") << QStringLiteral("cashflow");
        QTest::newRow("balance sheet") << QStringLiteral("netwealth");
        QTest::newRow("the report's net wealth") << QStringLiteral("report");
    }
    void theYearAxisEndsWithTheLastBar()
    {
        QFETCH(QString, chart);
        runFor(couple);
        std::unique_ptr<QChart> own;
        QChart *c = chart == QLatin1String("cashflow") ? f->chtCashflow : f->chtNetWealth;
        if (chart == QLatin1String("report")) {
            // The report's chart is built here with a category axis along the bottom and a value
            // axis on the left, both attached to the stack, and is filled by the static routine
            // from the form's run.
            own.reset(barChart(6, false));
            own->addAxis(new QCategoryAxis, Qt::AlignBottom);
            own->addAxis(new QValueAxis, Qt::AlignLeft);
            for (QAbstractAxis *a : own->axes())
                own->series().at(0)->attachAxis(a);
            TfrmSingleForecast::UpdateBalanceSheetChart(own.get(), true, *f);
            c = own.get();
        }
        const int last = lastYearWithABar(c);
        // The last bar must come before the final year, so that there are empty years the axis has
        // to leave out.
        QVERIFY2(last > 10 && last < ForecastYears(*f), qPrintable(QString::number(last))); // empty years after it
        const QValueAxis *x = shownYearAxis(c);
        QVERIFY(x);
        // Year i stands at i - 1.
        QVERIFY2(x->max() >= last - 1 + 0.4 && x->max() <= last - 1 + 1,
                 qPrintable(QStringLiteral("axis to %1, last bar at %2").arg(x->max()).arg(last - 1)));
    }

    // The balance-sheet and cash-flow grids: every figure and header reads
    // whole in its cell at the window's size, and with room to spare nothing
    // needs scrolling sideways.
    void theGridsReadWhole_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("real");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("1200x820 real") << QSize(1200, 820) << true << true;
        QTest::newRow("1200x820 nominal") << QSize(1200, 820) << false << true;
        QTest::newRow("1600x900 real") << QSize(1600, 900) << true << false;
    }
    void theGridsReadWhole()
    {
        QFETCH(QSize, window);
        QFETCH(bool, real);
        QFETCH(bool, scrolls);
        const QSize before = frmMain->size();
        // The guard restores the window size and real dollars whatever the result, since later
        // slots measure at the original size.
        const auto restore = qScopeGuard([&] {
            frmMain->resize(before);
            f->rbReal->click();
        });
        runFor(couple);
        (real ? f->rbReal : f->rbNominal)->click();
        frmMain->resize(window);
        const QList<std::tuple<QWidget *, QWidget *, TStringGrid *>> grids = {
            {f->tabBalanceSheet, f->tabNetWealthData, f->strgrdNetWealth},
            {f->tabCashflows, f->tabCashflowData, f->strgrdCashflows}};
        for (const auto &[tab, page, g] : grids) {
            f->pgctrlResults->setCurrentWidget(tab);
            // A QTabWidget holds its pages inside an internal stacked widget, so the page's
            // grandparent is the inner tab control.
            qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget())->setCurrentWidget(page);
            QTRY_VERIFY2_WITH_TIMEOUT(g->isVisible() && frmMain->width() == window.width()
                                          && g->window()->width() == window.width(),
                                      "the grid shown at the window's size", kLongestWaitMs);
            // The window having its new size does not mean the grid has been laid out; polling
            // waits until its viewport is wider than half the window.
            QTRY_VERIFY2_WITH_TIMEOUT(g->viewport()->width() > window.width() / 2, "the grid laid out", kLongestWaitMs);
            const QString cut = cutCells(g);
            QVERIFY2(cut.isEmpty(), qPrintable(g->objectName() + QStringLiteral(": ") + cut));
            // Only the wider window must fit every column without scrolling; at 1200 px, scrolling
            // sideways is allowed.
            if (!scrolls) {
                int columns = 0;
                for (int c = 0; c < g->ColCount(); ++c)
                    columns += g->columnWidth(c);
                QTRY_VERIFY2_WITH_TIMEOUT(g->horizontalScrollBar()->maximum() == 0,
                                          qPrintable(QStringLiteral("%1: no scrolling sideways, columns %2 px in %3 px")
                                                         .arg(g->objectName()).arg(columns).arg(g->viewport()->width())),
                                          kLongestWaitMs);
            }
        }
    }

    // Nominal dollars are one adviser's choice: after another sign-in the view
    // is empty and in real dollars, as a fresh start shows it.
    void theNextAdviserFindsRealDollars()
    {
        app->LogIn();
        // The guard signs the usual demo user back in at the end, whatever the result.
        const auto demoAgain = qScopeGuard([this] { app->LogIn(); });
        runFor(single);
        f->rbNominal->click();
        QVERIFY(f->HasResult());
        app->LogIn(QStringLiteral("other@tallyra.example"));
        QCOMPARE(UserProfile.email, QStringLiteral("other@tallyra.example"));
        app->TakeMessages();
        // Signing in as another adviser clears the result and resets the switch to real dollars.
        QVERIFY(!f->HasResult());
        QVERIFY(f->rbReal->isChecked());
        QVERIFY(!f->rbNominal->isChecked());
    }
};

QTEST_MAIN(TestSingleForecast)
#include "test_singleforecast.moc"
