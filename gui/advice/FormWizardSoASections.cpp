// The life-expectancy and sustainable-consumption sections of a statement of advice.
#include "FormWizardSoA.h"

#include "CalcServer.h"
#include "ChartPicture.h"
#include "ClientRecords.h"
#include "Errors.h"
#include "FormCalcLifeExp.h"
#include "ForecastDisplay.h"
#include "FormRTF.h"
#include "FormSingleForecast.h"
#include "ReplyLog.h"
#include "RichEditor.h"
#include "RichTextOps.h"
#include "SoASections.h"
#include "UiResultWidgets.h"
#include "UiWidgets.h"
#include "WindowHooks.h"

#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QLabel>
#include <QStackedBarSeries>

#include <algorithm>
#include <cmath>

namespace {

// A colour with the given share of transparency.
QColor see(const QColor &c, double transparency)
{
    QColor out = c;
    // The copy keeps the colour's RGB and sets alpha to one minus the share: see(Qt::red, 0.66)
    // gives red at alpha 0.34, and a share of 0 leaves it opaque.
    out.setAlphaF(1.0 - transparency);
    return out;
}

QLabel *newLabel(QWidget *parent, const char *name, const QString &text = QString())
{
    // The parent widget owns the label; the object name lets the label be found by name like the
    // designer-built widgets.
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

TResultChart *newCurveOfDeath(QWidget *parent, const char *name, const QString &title)
{
    // The series order is fixed: 0 is the dying curve, 1 the life-expectancy marker, 2 the
    // longevity-risk area; CalcAndChartLifeExpectancy fills them by those indexes.
    auto *c = new TResultChart(parent);
    c->setObjectName(QLatin1String(name));
    c->setTitle(title);
    c->AddSeries(QStringLiteral("probability of dying"), TResultChart::Line, Qt::black);
    c->AddSeries(QStringLiteral("Life Expectancy"), TResultChart::Marker, Qt::black);
    c->AddSeries(QStringLiteral("Longevity Risk"), TResultChart::Area, see(Qt::red, 0.66));
    c->SetAxisTitles(QStringLiteral("Years from now"), QStringLiteral("Probability of dying (%)"));
    c->SetXLabelFormat(QStringLiteral("%d"));
    return c;
}

// A stacked-bar chart by year, as the single-forecast view's chart routines draw on.
QChart *newYearBars(QWidget *parent, const char *name, const QString &title, const QString &xTitle,
                    const QString &yTitle, const QList<std::pair<QString, QColor>> &sets, double barWidth)
{
    // Built without a parent: the QChartView made below takes the chart, and callers get the chart
    // back and reach its view again through viewOf.
    auto *chart = new QChart;
    chart->setObjectName(QLatin1String(name));
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto *x = new QCategoryAxis;
    x->setTitleText(xTitle);
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setLabelsAngle(-90);
    x->setGridLineVisible(false);
    chart->addAxis(x, Qt::AlignBottom);
    auto *y = new QCategoryAxis; // amounts in dollars, labelled by the forecast's chart routines
    y->setTitleText(yTitle);
    chart->addAxis(y, Qt::AlignLeft);
    auto *stack = new QStackedBarSeries;
    for (const auto &[setName, colour] : sets) {
        auto *set = new QBarSet(setName);
        set->setColor(colour);
        // Opaque colours get a border 20% darker so neighbouring bars stay apart; translucent ones
        // use their own colour as border, so the edge is as faint as the fill.
        set->setBorderColor(colour.alpha() == 255 ? colour.darker(120) : colour);
        stack->append(set);
    }
    // The spending chart leaves gaps between years (0.8 of a slot); the net-wealth chart's bars
    // touch (1.0).
    stack->setBarWidth(barWidth);
    chart->addSeries(stack);
    // The stack is attached to both category axes, the years below and the amounts on the left.
    for (QAbstractAxis *a : chart->axes())
        stack->attachAxis(a);
    // The view is parented to the page, and its scene holds the chart, so deleting the view
    // removes both.
    auto *view = new QChartView(chart, parent);
    view->setObjectName(QLatin1String(name) + QStringLiteral("View"));
    view->setRenderHint(QPainter::Antialiasing);
    return chart;
}

// A year's number gives way to a named year (a retirement, a death) close
// enough to be drawn over it.
void spaceYearLabels(QChart *chart)
{
    // Only category axes are touched; other horizontal axes are skipped.
    for (QAbstractAxis *a : chart->axes(Qt::Horizontal)) {
        auto *axis = qobject_cast<QCategoryAxis *>(a);
        if (!axis)
            continue;
        // The loops walk this copy of the labels, so removing labels from the axis does not
        // disturb them.
        const QStringList labels = axis->categoriesLabels();
        QList<double> named;
        // A label that does not read as a whole number (toInt() gives 0) is a named year; its end
        // value marks where it is drawn.
        for (const QString &l : labels)
            if (!l.toInt())
                named << axis->endValue(l);
        // A numeric year closer than 2 to any named year goes: with "Retirement" ending at 10, the
        // label "11" (distance 1) is removed and "12" (distance 2) stays.
        for (const QString &l : labels)
            if (l.toInt() && std::any_of(named.cbegin(), named.cend(), [&](double at) { return std::abs(at - axis->endValue(l)) < 2; }))
                axis->remove(l);
    }
}

QWidget *viewOf(QChart *chart)
{
    // The chart's view is the first view of its scene; nullptr when the chart has no scene yet or
    // no view shows it.
    const QList<QGraphicsView *> views = chart->scene() ? chart->scene()->views() : QList<QGraphicsView *>();
    return views.isEmpty() ? nullptr : views.first();
}

// The report's spending and balance-sheet pictures on new charts, in place of
// any drawn before: a report starts from the charts' defaults, never from the
// axes or settings another client's report left.
void newForecastCharts(QWidget *page, QChart *&consumption, QChart *&netWealth)
{
    // The page must already carry a QGridLayout: ensureSectionCharts sets one on tsSusConsCharts
    // before the first call.
    auto *grid = static_cast<QGridLayout *>(page->layout());
    for (QChart *old : {consumption, netWealth})
        if (old)
            delete viewOf(old); // the view owns its chart
    // Both charts start from their defaults; the first call finds both pointers null and deletes
    // nothing.
    consumption = newYearBars(page, "chtConsumption", QStringLiteral("Consumption over time (in today's dollars)"),
                              QStringLiteral("Years"), QStringLiteral("Spending ($ a year)"),
                              {{QStringLiteral("Essential Spending"), see(Qt::black, 0.69)},
                               {QStringLiteral("Discretionary Spending"), see(QColor(0, 128, 64), 0.69)},
                               {QStringLiteral("Bequest Goal"), see(Qt::red, 0.69)}},
                              0.8);
    // Household assets are part of net wealth: the picture adds up to the
    // figure of the forecast window and of the workbook.
    netWealth = newYearBars(page, "chtNetWealth", NetWealthChartTitle(true), QStringLiteral("Time (years) "),
                            QStringLiteral("Net wealth ($)"),
                            {{QStringLiteral("Home"), see(QColor(192, 192, 192), 0.29)},
                             {QStringLiteral("Investment properties"), see(QColor(128, 0, 128), 0.23)},
                             {QStringLiteral("Non Superannuation products"), Qt::blue},
                             {QStringLiteral("Superannuation"), Qt::red},
                             {QStringLiteral("Cash less short term debt"), QColor(0, 128, 0)},
                             {QStringLiteral("Household assets"), QColor(205, 133, 63)}},
                            1.0);
    // Row 3 of the grid, under the shortfall-risk and wealth-over-time charts placed in row 2.
    grid->addWidget(viewOf(consumption), 3, 0);
    grid->addWidget(viewOf(netWealth), 3, 1);
}

// The one message of a failed step; the step then reports failure.
bool fail(const QString &message)
{
    // The busy indicator is hidden before the message shows; the return is always false, so a step
    // can end with "return fail(...)".
    AppUi().HideBusy();
    AppUi().ShowMessage(message);
    return false;
}

// A request that threw: its error text follows the fixed prefix in the one message.
bool requestFailed(const std::exception &e) { return fail(QStringLiteral("Error processing request. Error:") + ErrorText(e)); }

const QString kNoLifeExpectancy =
    QStringLiteral("The client's life expectancy could not be calculated, so the report cannot be completed. "
                   "Please try again.");
const QString kNoSusCons =
    QStringLiteral("The client's sustainable consumption could not be calculated, so the report cannot be completed. "
                   "Please try again.");

} // namespace

// Built once: chtE0X stands for the whole set, since all labels and charts are made together in
// this call.
void TfrmWizardSoA::ensureSectionCharts()
{
    EnsureContent();
    if (chtE0X)
        return;
    // Three columns (client, partner, joint) of rows: life-expectancy label, its probability
    // label, then the curve chart.
    auto *le = new QGridLayout(tsLifeExpCharts);
    lbl_e0x1 = newLabel(tsLifeExpCharts, "lbl_e0x1");
    lbl_Pe0x1 = newLabel(tsLifeExpCharts, "lbl_Pe0x1");
    lbl_e0x2 = newLabel(tsLifeExpCharts, "lbl_e0x2");
    lbl_Pe0x2 = newLabel(tsLifeExpCharts, "lbl_Pe0x2");
    lble0xy = newLabel(tsLifeExpCharts, "lble0xy");
    lblPe0xy = newLabel(tsLifeExpCharts, "lblPe0xy");
    chtE0X = newCurveOfDeath(tsLifeExpCharts, "chtE0X", QStringLiteral("Client's Life Expectancy"));
    chtE0Y = newCurveOfDeath(tsLifeExpCharts, "chtE0Y", QStringLiteral("Partner - Life expectancy"));
    chtE0XY = newCurveOfDeath(tsLifeExpCharts, "chtE0XY", QStringLiteral("Couple's  Life Expectancy - Joint Life Last Survivor"));
    const QList<std::tuple<QLabel *, QLabel *, TResultChart *>> columns = {
        {lbl_e0x1, lbl_Pe0x1, chtE0X}, {lbl_e0x2, lbl_Pe0x2, chtE0Y}, {lble0xy, lblPe0xy, chtE0XY}};
    for (int c = 0; c < columns.size(); ++c) {
        const auto &[e, p, chart] = columns.at(c);
        le->addWidget(e, 0, c);
        le->addWidget(p, 1, c);
        le->addWidget(chart, 2, c);
    }

    // Rows 0 and 1 hold the 90% and 50% captions beside their amounts; row 2 the two result
    // charts; row 3 the forecast charts.
    auto *sc = new QGridLayout(tsSusConsCharts);
    lblSusCons90 = newLabel(tsSusConsCharts, "lblSusCons90");
    lblSusCons50 = newLabel(tsSusConsCharts, "lblSusCons50");
    sc->addWidget(newLabel(tsSusConsCharts, "lblSusCons90Caption", QStringLiteral("Amount that can be consumed with 90% success")), 0, 0);
    sc->addWidget(lblSusCons90, 0, 1);
    sc->addWidget(newLabel(tsSusConsCharts, "lblSusCons50Caption", QStringLiteral("Amount that can be consumed with 50% success")), 1, 0);
    sc->addWidget(lblSusCons50, 1, 1);

    // Series 0 to 4 here are the indexes UpdateSusConsInReport fills with SetPoints, in the same
    // order.
    chtRuin = new TResultChart(tsSusConsCharts);
    chtRuin->setObjectName(QStringLiteral("chtRuin"));
    chtRuin->setTitle(QStringLiteral("Consumption vs Shortfall Risk"));
    chtRuin->AddSeries(QStringLiteral("Frugal"), TResultChart::Area, see(QColor(255, 128, 0), 0.29));
    chtRuin->AddSeries(QStringLiteral("Sustainable"), TResultChart::Area, see(QColor(0, 128, 0), 0.49));
    chtRuin->AddSeries(QStringLiteral("Aggressive"), TResultChart::Area, see(Qt::red, 0.44));
    chtRuin->AddSeries(QStringLiteral("Recommended Consumption p.a."), TResultChart::Marker, Qt::black);
    chtRuin->AddSeries(QStringLiteral("10%"), TResultChart::Line, Qt::black, false);
    chtRuin->SetAxisTitles(QStringLiteral("Consumption p.a."), QStringLiteral("   Shortfall Risk (%)"));
    chtRuin->SetAxisAmounts(TAxisAmounts::Dollars, TAxisAmounts::Plain);

    chtSuperOverTime = new TResultChart(tsSusConsCharts);
    chtSuperOverTime->setObjectName(QStringLiteral("chtSuperOverTime"));
    chtSuperOverTime->setTitle(QStringLiteral("Wealth over time ($'000s in today's dollars)"));
    chtSuperOverTime->AddSeries(QStringLiteral("Axis"), TResultChart::Line, Qt::black, false);
    chtSuperOverTime->AddSeries(QStringLiteral("Median"), TResultChart::Line, Qt::blue);
    // The transparent "Empty" area comes first in the stack, so the coloured percentile bands
    // stack above an invisible base.
    chtSuperOverTime->AddSeries(QStringLiteral("Empty"), TResultChart::StackedArea, Qt::transparent, false);
    chtSuperOverTime->AddSeries(QStringLiteral("5th-25th percentile"), TResultChart::StackedArea, see(QColor(255, 128, 128), 0.44));
    chtSuperOverTime->AddSeries(QStringLiteral("25th-50th percentile"), TResultChart::StackedArea, see(Qt::yellow, 0.44));
    chtSuperOverTime->AddSeries(QStringLiteral("50th-75th percentile"), TResultChart::StackedArea, see(QColor(128, 255, 0), 0.44));
    chtSuperOverTime->AddSeries(QStringLiteral("75th-95th percentile"), TResultChart::StackedArea, see(QColor(0, 128, 0), 0.44));
    chtSuperOverTime->SetAxisTitles(QStringLiteral("Years from now"), QStringLiteral("Wealth ($'000s)"));
    chtSuperOverTime->SetXLabelFormat(QStringLiteral("%d"));
    chtSuperOverTime->SetAxisAmounts(TAxisAmounts::Plain, TAxisAmounts::Thousands);
    sc->addWidget(chtRuin, 2, 0);
    sc->addWidget(chtSuperOverTime, 2, 1);
    newForecastCharts(tsSusConsCharts, chtConsumption, chtNetWealth);
}

void TfrmWizardSoA::clearLifeExpectancy()
{
    ensureSectionCharts();
    // With no client recorded, UpdateLifeExpectancyInReport refuses the section until a
    // calculation succeeds again.
    m_lifeExpOf.clear();
    for (QLabel *l : {lbl_e0x1, lbl_Pe0x1, lbl_e0x2, lbl_Pe0x2, lble0xy, lblPe0xy})
        l->clear();
    for (TResultChart *c : {chtE0X, chtE0Y, chtE0XY})
        c->ClearSeries();
}

void TfrmWizardSoA::clearSusCons()
{
    ensureSectionCharts();
    m_susConsOf.clear();
    // The results go with the charts, so a failed recalculation leaves no earlier figures to
    // insert.
    arSusCons = TArray0To10OfTSusCons();
    BestEstimate = TSingleForecastRun();
    lblSusCons90->clear();
    lblSusCons50->clear();
    chtRuin->ClearSeries();
    chtSuperOverTime->ClearSeries();
    // The two forecast charts are rebuilt rather than emptied, so chtConsumption and chtNetWealth
    // point to new charts after every clear.
    newForecastCharts(tsSusConsCharts, chtConsumption, chtNetWealth);
}

bool TfrmWizardSoA::CalcAndChartLifeExpectancy()
{
    // Cleared first: on any failure below, the labels and charts stay empty, as the header
    // promises.
    clearLifeExpectancy();
    // Sustainable-consumption figures held for another client are dropped with it.
    if (m_susConsOf != dmAPI->CurrentClientID())
        clearSusCons(); // another client's figures go with the client
    m_lifeExpReported = false;
    const QString id = dmAPI->CurrentClientID();
    const int k = dmAPI->ClientIndx;
    // No current client, an index outside the loaded summaries, or no calculator window: one
    // message, and the reported flag keeps UpdateLifeExpectancyInReport from showing a second.
    if (id.isEmpty() || k < 0 || k >= arClientSummaries.size() || !frmCalcLifeExp) {
        m_lifeExpReported = true;
        return fail(kNoLifeExpectancy);
    }
    const TClientSummary entry = arClientSummaries.at(k);
    if (!frmCalcLifeExp->CalcLifeExpectancy(entry.Details)) {
        m_lifeExpReported = true;
        return fail(kNoLifeExpectancy);
    }
    // The calculator's fields are its own; the section works from a copy.
    const TLifeExpResults r = *frmCalcLifeExp;
    const QLocale locale = DisplayLocale();
    // The "x1" labels carry the client's figures, the "x2" labels the partner's y figures, the
    // "xy" labels the joint ones.
    lbl_e0x1->setText(YearsText(r.e0x, locale));
    lbl_Pe0x1->setText(YearsText(r.Pe0x, locale));
    lbl_e0x2->setText(YearsText(r.e0y, locale));
    lbl_Pe0x2->setText(YearsText(r.Pe0y, locale));
    lble0xy->setText(YearsText(r.e0xy, locale));
    lblPe0xy->setText(YearsText(r.Pe0xy, locale));

    auto draw = [](TResultChart *chart, const TCurveOfDeath &c) {
        chart->SetPoints(0, c.Dying);
        chart->SetPoints(1, c.LifeExpectancy);
        chart->SetPoints(2, c.LongevityRisk);
    };
    // For a single client only the client's curve is drawn; the partner and joint charts stay as
    // cleared above.
    draw(chtE0X, CurveOfDeath(r.ar_tPxQx, r.e0x, r.Pe0x));
    if (entry.bolCouple) {
        draw(chtE0Y, CurveOfDeath(r.ar_tPyQy, r.e0y, r.Pe0y));
        draw(chtE0XY, CurveOfDeath(r.ar_tPxyQxy, r.e0xy, r.Pe0xy));
    }
    // Set only after every figure and curve is in, so a held client ID means a complete
    // calculation.
    m_lifeExpOf = id;
    return true;
}

bool TfrmWizardSoA::UpdateLifeExpectancyInReport()
{
    ensureSectionCharts();
    // Figures missing or for another client: when CalcAndChartLifeExpectancy failed it already set
    // the flag and spoke, so this returns false silently; otherwise it speaks once.
    if (m_lifeExpOf.isEmpty() || m_lifeExpOf != dmAPI->CurrentClientID()) {
        // A failed calculation has said so already.
        if (m_lifeExpReported)
            return false;
        m_lifeExpReported = true;
        return fail(kNoLifeExpectancy);
    }
    TfrmRTF *section = arFrmRTF.at(3);
    // Each placeholder takes its label's text, so the section shows exactly what the chart tab
    // shows.
    const QList<std::pair<const char *, QLabel *>> fields = {{"<<eox1>>", lbl_e0x1}, {"<<peox1>>", lbl_Pe0x1},
                                                             {"<<eox2>>", lbl_e0x2}, {"<<peox2>>", lbl_Pe0x2},
                                                             {"<<eoxy>>", lble0xy},  {"<<peoxy>>", lblPe0xy}};
    for (const auto &[placeholder, label] : fields)
        section->FindAndReplaceAll(QLatin1String(placeholder), label->text());
    InsertChartPicture(section, QStringLiteral("<<image1>>"), chtE0X);
    // The partner and joint pictures go in only for a couple; a single client's template is left
    // with these two placeholders untouched here.
    if (dmAPI->bolCouple) {
        InsertChartPicture(section, QStringLiteral("<<image2>>"), chtE0Y);
        InsertChartPicture(section, QStringLiteral("<<image3>>"), chtE0XY);
    }
    return true;
}

bool TfrmWizardSoA::CalcAndChartSusCons()
{
    // Both figures start empty; life-expectancy figures survive only when they belong to the
    // current client.
    clearSusCons();
    if (m_lifeExpOf != dmAPI->CurrentClientID())
        clearLifeExpectancy();
    m_susConsReported = false;
    const QString id = dmAPI->CurrentClientID();
    if (id.isEmpty()) {
        m_susConsReported = true;
        return fail(kNoSusCons);
    }
    // PP is rebuilt from default simulation details and the client's data; RunBestEstimateForecast
    // rebuilds it the same way before its own run.
    TdmAPI::SetDefaultSimDetails(dmAPI->SimDetails);
    dmAPI->UpdateTProjectionParams(dmAPI->ClientID, dmAPI->ClientInfo, dmAPI->SimDetails, PP);
    // Results land in a local first: arSusCons and m_susConsOf change only when the calculator
    // succeeds.
    TArray0To10OfTSusCons rows;
    try {
        // A reply that does not parse has been reported once already.
        if (!dmAPI->RunSusConsCalculator(PP, IO().memSusCons, rows)) {
            m_susConsReported = true;
            return false;
        }
    } catch (const std::exception &e) {
        // A thrown request is reported here once, and the flag stops UpdateSusConsInReport
        // repeating it.
        m_susConsReported = true;
        return requestFailed(e);
    }
    arSusCons = rows;
    m_susConsOf = id;
    return true;
}

bool TfrmWizardSoA::UpdateSusConsInReport()
{
    ensureSectionCharts();
    const int k = dmAPI->ClientIndx;
    // Figures missing, for another client, or an index outside the summaries: silent when a
    // failure was already reported, else one message.
    if (m_susConsOf.isEmpty() || m_susConsOf != dmAPI->CurrentClientID() || k < 0 || k >= arClientSummaries.size()) {
        if (m_susConsReported)
            return false;
        m_susConsReported = true;
        return fail(kNoSusCons);
    }
    const TClientSummary entry = arClientSummaries.at(k);
    const TClient &client = entry.Details;
    const QLocale locale = DisplayLocale();
    // A90 and A50 are the amounts consumable with 90% and 50% success; A90 drives the forecast and
    // the recommended figure.
    const TSusConsSection s = SusConsSection(arSusCons);
    const TSusConsPieces pieces = SusConsPieces(client, entry.bolCouple);

    // Everything that can fail comes first, so that a failure leaves the sections as they were.
    TRichFragment bequestPiece, discPiece, couplePiece;
    try {
        // Only the optional pieces the client's data asks for are loaded; a load error clears the
        // figures, so the next attempt must recalculate.
        if (pieces.Bequest)
            bequestPiece = GetEncryptedDocumentAsString(QStringLiteral("SusConsBequestSpend.dhs"));
        if (pieces.DiscSpend)
            discPiece = GetEncryptedDocumentAsString(QStringLiteral("SusConsDiscSpend.dhs"));
        if (pieces.Couple)
            couplePiece = GetEncryptedDocumentAsString(QStringLiteral("SusConsCoupleSpend.dhs"));
    } catch (const std::exception &e) {
        clearSusCons();
        return fail(QStringLiteral("Error loading encrypted templates ") + ErrorText(e));
    }
    try {
        // The report's best-estimate forecast runs at the 90% amount; if it throws, the figures
        // are cleared before the message.
        RunBestEstimateForecast(s.A90);
    } catch (const std::exception &e) {
        clearSusCons();
        return requestFailed(e);
    }
    // From here dmAPI's simulation details keep the 90% amount as the annual consumption.
    dmAPI->SimDetails.AnnualConsumption = s.A90;

    // Indexes match the series order set in ensureSectionCharts: frugal, sustainable, aggressive
    // areas, the recommended marker, the 10% line.
    chtRuin->SetPoints(0, s.Areas.Frugal);
    chtRuin->SetPoints(1, s.Areas.Sustainable);
    chtRuin->SetPoints(2, s.Areas.Aggressive);
    chtRuin->SetPoints(3, s.Recommended);
    chtRuin->SetPoints(4, s.TenPercent);
    lblSusCons90->setText(DollarText(s.A90, locale));
    lblSusCons50->setText(DollarText(s.A50, locale));
    chtSuperOverTime->DrawBands(s.Super);

    const TRetirementTexts rx = RetirementTexts(dmAPI->SavedClientInfo.NRA1, client.NRA, dmAPI->x);
    const TFieldValues fields = SusConsFields(s, rx, locale);
    // Sections 4 and 5 both get the figures; FillSusCons then keeps section 5 as the starting copy
    // for the what-if page.
    for (int i : {4, 5})
        RichText::FillFields(arFrmRTF.at(i)->Editor()->Body(), fields);

    TfrmRTF *section = arFrmRTF.at(4);
    InsertChartPicture(section, QStringLiteral("<<ImageSusCons>>"), chtRuin);
    InsertChartPicture(section, QStringLiteral("<<ImageSuperBalance>>"), chtSuperOverTime);

    // Each optional piece is pasted in place of its placeholder, or the placeholder is removed;
    // the bequest piece's own fields are filled only after it is pasted.
    if (bequestPiece) {
        section->FindAndPasteRTF(QStringLiteral("<<BequestSpend>>"), bequestPiece);
        // A single client's partner line goes.
        RichText::FillFields(section->Editor()->Body(), BequestFields(client, dmAPI->bolCouple, locale));
    } else {
        section->FindAndReplaceAll(QStringLiteral("<<BequestSpend>>"), QString());
    }
    if (discPiece)
        section->FindAndPasteRTF(QStringLiteral("<<DiscSpend>>"), discPiece);
    else
        section->FindAndReplaceAll(QStringLiteral("<<DiscSpend>>"), QString());
    if (couplePiece)
        section->FindAndPasteRTF(QStringLiteral("<<CoupleSpend>>"), couplePiece);
    else
        section->FindAndReplaceAll(QStringLiteral("<<CoupleSpend>>"), QString());

    // The spending and balance-sheet pictures of the report's own forecast.
    if (frmSingleForecast)
        frmSingleForecast->UpdateConsumption(chtConsumption, BestEstimate);
    // Spaced after drawing, since the year labels come from the forecast's chart routine.
    spaceYearLabels(chtConsumption);
    // These two charts are pictured through their views, unlike the result charts above, which are
    // widgets themselves.
    InsertChartPicture(section, QStringLiteral("<<ChartSpending>>"), viewOf(chtConsumption));
    // The balance sheet is drawn whether or not the single-forecast window exists; only the
    // spending chart depends on it.
    TfrmSingleForecast::UpdateBalanceSheetChart(chtNetWealth, true, BestEstimate);
    spaceYearLabels(chtNetWealth);
    InsertChartPicture(section, QStringLiteral("<<ImageBalanceSheet>>"), viewOf(chtNetWealth));
    return true;
}
