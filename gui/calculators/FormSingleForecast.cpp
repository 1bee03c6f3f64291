/*
 * Shows one forecast run as a timeline, summary fields, three grids (balance sheet, cashflows,
 * consumption) and three charts. The form is itself the TSingleForecastRun whose fields the row
 * helpers read. Each Update method empties its chart, fills one grid row and one chart point per
 * forecast year through addPoint, then calls labelYears, fitValueAxis and showWhatIsDrawn in that
 * order, because each step reads what the one before it left. State that outlives a redraw, such
 * as legend-hidden bar sets and their kept values, follower axes and fitted column widths, is
 * stored as Qt dynamic properties on the objects themselves. Switching clients clears both the run
 * and the widgets.
 */
#include "FormSingleForecast.h"

#include "AuditExport.h"
#include "FormMain.h"
#include "FormWizard.h"
#include "ForecastDisplay.h"
#include "ReplyLog.h"
#include "UiChartMenu.h"
#include "UiWidgets.h"
#include "UiDialogs.h"
#include "UiResultWidgets.h"

#include <QBarLegendMarker>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QStyle>
#include <QStackedBarSeries>
#include <QTextCursor>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <functional>

TfrmSingleForecast *frmSingleForecast = nullptr;

namespace {

// Lines of the details memo in sight with the panel closed and open.
constexpr int kInfoClosedLines = 1;
// The open height gives room for six lines; with the panel closed only the first line shows and
// the scroll bar is hidden.
constexpr int kInfoOpenLines = 6;

// Black is the skin's own text colour, so that the figures read on a dark grid too.
const QColor kBlack, kRed(255, 0, 0), kGreen(0, 128, 0);

// A scatter series that only marks the years of the stair line before it.
const char *kMarkerOnly = "markerOnly";
// Property on a stair line that holds its QScatterSeries companion; addPoint puts a mark at each
// year's centre on it.
const char *kMarkers = "markers";

// An x axis of its own that one series is drawn on, moved off the shown one.
const char *kFollower = "followsYears";

// A grid's column widths as its figures and headers need them, before the room to spare.
const char *kFitted = "fittedWidths";

// What the chart routines call a chart's series, in order: the bar sets of its
// bar series, then its line series.
struct TSeriesSlots {
    // Slots are numbered with the bar sets first (0 to bars-1) and the lines after them, as
    // addPoint expects.
    QList<QBarSet *> bars;
    QList<QXYSeries *> lines;
    int size() const { return int(bars.size() + lines.size()); }
};

// Two passes put every bar set before any line, whatever order the series were added in. Scatter
// series count as QXYSeries, so marker-only ones are skipped by their property.
TSeriesSlots seriesOf(QChart *chart)
{
    TSeriesSlots s;
    for (QAbstractSeries *a : chart->series())
        if (auto *b = qobject_cast<QAbstractBarSeries *>(a))
            s.bars += b->barSets();
    for (QAbstractSeries *a : chart->series())
        if (auto *l = qobject_cast<QXYSeries *>(a); l && !l->property(kMarkerOnly).toBool())
            s.lines += l;
    return s;
}

// A bar set hidden from its legend keeps its values aside and shows zeros, so
// the stack stays right.
const char *kHidden = "hiddenFromLegend";
const char *kKept = "keptValues";

// Runs after a refill: a set marked hidden has its new values moved into kKept and replaced with
// zeros. A set that is not hidden is left alone.
void keepHidden(QBarSet *set)
{
    if (!set->property(kHidden).toBool())
        return;
    QVariantList kept;
    for (int k = 0; k < set->count(); ++k) {
        kept << set->at(k);
        set->replace(k, 0);
    }
    set->setProperty(kKept, kept);
}

void hideBarSet(QBarSet *set, bool hidden)
{
    // A request for the state the set is already in does nothing.
    if (set->property(kHidden).toBool() == hidden)
        return;
    if (hidden) {
        set->setProperty(kHidden, true);
        keepHidden(set);
    } else {
        // Unhiding writes back as many kept values as both the list and the set hold, then drops
        // the list.
        const QVariantList kept = set->property(kKept).toList();
        for (int k = 0; k < kept.size() && k < set->count(); ++k)
            set->replace(k, kept.at(k).toDouble());
        set->setProperty(kHidden, false);
        set->setProperty(kKept, QVariant());
    }
}

// The hidden flag survives emptying, so a set that was hidden stays hidden after the next fill
// once keepHidden runs again. Scatter marker series are cleared too, as they are QXYSeries.
void emptySeries(QChart *chart)
{
    for (QAbstractSeries *a : chart->series()) {
        if (auto *b = qobject_cast<QAbstractBarSeries *>(a))
            for (QBarSet *set : b->barSets()) {
                set->remove(0, set->count());
                set->setProperty(kKept, QVariant());
            }
        if (auto *l = qobject_cast<QXYSeries *>(a))
            l->clear();
    }
}

// The year's value on slot `k`: a bar, or a step of a stair line.
void addPoint(const TSeriesSlots &s, int k, int year, double v)
{
    // A slot past the bars is a line at index k minus the bar count; a slot beyond all series is
    // ignored.
    if (k < s.bars.size()) {
        s.bars.at(k)->append(v);
    } else if (k < s.size()) {
        QXYSeries *line = s.lines.at(k - s.bars.size());
        // Year i sits over the bar at x = i-1, so its step runs from i-1.5 to i-0.5. For year 1
        // that is -0.5 to 0.5, with its mark at 0.
        line->append(year - 1.5, v);
        line->append(year - 0.5, v);
        if (auto *marks = line->property(kMarkers).value<QScatterSeries *>())
            marks->append(year - 1, v);
    }
}

// Labels on the bottom axis at the labelled years only (axis labels must be unique).
void labelYears(QChart *chart, int years, const std::function<QString(int)> &label)
{
    // The range ends half a bar past the last year, and it is at least 0.5 wide when there are no
    // years. For example, 30 years give -0.5 to 29.5.
    const double last = std::max(1, years) - 0.5;
    for (QAbstractAxis *a : chart->axes(Qt::Horizontal)) {
        if (a->property(kFollower).toBool())
            continue; // it follows the shown one
        if (auto *c = qobject_cast<QCategoryAxis *>(a)) {
            // Old labels are removed first so that a shorter forecast leaves no labels from the
            // previous one.
            for (const QString &old : c->categoriesLabels())
                c->remove(old);
            c->setStartValue(-0.5);
            for (int i = 1; i <= years; ++i) {
                const QString text = label(i);
                // An empty label means that year is not labelled. A repeat is skipped because
                // category labels must be unique. Year i goes at i-1, the centre of its bar.
                if (!text.isEmpty() && !c->categoriesLabels().contains(text))
                    c->append(text, i - 1);
            }
        }
        // Category axes are value axes too, so the shown axis is ranged here and its rangeChanged
        // moves any follower axis.
        if (auto *v = qobject_cast<QValueAxis *>(a))
            v->setRange(-0.5, last);
        if (auto *c = qobject_cast<QCategoryAxis *>(a))
            c->setRange(-0.5, last);
    }
}

// The value axis over what the chart holds: stacks summed, overlapping bars and lines as they are;
// in dollars at round steps worked out from these figures alone, whatever the axis showed before.
void fitValueAxis(QChart *chart, bool fromZero)
{
    // Both bounds start at zero, so the axis always includes zero.
    double lo = 0, hi = 0;
    for (QAbstractSeries *a : chart->series()) {
        if (auto *stack = qobject_cast<QStackedBarSeries *>(a)) {
            int n = 0;
            for (QBarSet *set : stack->barSets())
                n = std::max(n, int(set->count()));
            // A stacked column sums its positive and negative parts separately. For example, 100,
            // -30 and 50 give up 150 and down -30.
            for (int k = 0; k < n; ++k) {
                double up = 0, down = 0;
                for (QBarSet *set : stack->barSets())
                    (set->at(k) >= 0 ? up : down) += k < set->count() ? set->at(k) : 0;
                hi = std::max(hi, up);
                lo = std::min(lo, down);
            }
        } else if (auto *b = qobject_cast<QAbstractBarSeries *>(a)) {
            for (QBarSet *set : b->barSets())
                for (int k = 0; k < set->count(); ++k) {
                    hi = std::max(hi, set->at(k));
                    lo = std::min(lo, set->at(k));
                }
        } else if (auto *l = qobject_cast<QXYSeries *>(a)) {
            for (const QPointF &p : l->points()) {
                hi = std::max(hi, p.y());
                lo = std::min(lo, p.y());
            }
        }
    }
    // Charts drawn from zero ignore negative values.
    if (fromZero)
        lo = 0;
    // An empty chart leaves both bounds at 0, and this gives the tick routine a span of 1.
    if (hi <= lo)
        hi = lo + 1;
    for (QAbstractAxis *a : chart->axes(Qt::Vertical))
        if (auto *v = qobject_cast<QCategoryAxis *>(a))
            SetAxisTicks(v, lo, hi, TAxisAmounts::Dollars);
}

// The legend names only what the chart draws (a series hidden from its legend
// still counts), and a chart with nothing drawn shows no axes: nothing in it
// reads as a result of zero.
void showWhatIsDrawn(QChart *chart)
{
    bool any = false;
    for (QAbstractSeries *a : chart->series()) {
        if (auto *b = qobject_cast<QAbstractBarSeries *>(a)) {
            const QList<QLegendMarker *> markers = chart->legend()->markers(b);
            for (QBarSet *set : b->barSets()) {
                const QVariantList kept = set->property(kKept).toList();
                bool drawn = false;
                // A set counts as drawn if any shown or kept value is non-zero, so a set hidden
                // from its legend keeps its marker and can be clicked back on.
                for (int k = 0; k < set->count() && !drawn; ++k)
                    drawn = set->at(k) != 0 || kept.value(k).toDouble() != 0;
                for (QLegendMarker *m : markers)
                    if (static_cast<QBarLegendMarker *>(m)->barset() == set)
                        m->setVisible(drawn);
                any = any || drawn;
            }
        } else if (auto *l = qobject_cast<QXYSeries *>(a); l && !l->property(kMarkerOnly).toBool()) {
            // One stair step already adds two points, so a line with fewer draws nothing.
            const bool drawn = l->count() >= 2;
            for (QLegendMarker *m : chart->legend()->markers(l))
                m->setVisible(drawn);
            any = any || drawn;
        }
    }
    chart->legend()->setVisible(any);
    // Follower axes are left hidden whatever the chart holds.
    for (QAbstractAxis *a : chart->axes())
        if (!a->property(kFollower).toBool())
            a->setVisible(any);
}

QCategoryAxis *yearAxis(const QString &title)
{
    auto *x = new QCategoryAxis;
    x->setTitleText(title);
    // Labels stand on the values, turned upright, and the vertical grid lines are turned off.
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setLabelsAngle(-90);
    x->setGridLineVisible(false);
    return x;
}

QChart *newChart(const QString &name, const QString &title)
{
    auto *chart = new QChart;
    chart->setObjectName(name);
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

// The series is attached to every axis the chart has at that moment, so addAxes must come first.
void attach(QChart *chart, QAbstractSeries *series)
{
    chart->addSeries(series);
    for (QAbstractAxis *a : chart->axes())
        series->attachAxis(a);
}

void addAxes(QChart *chart, const QString &xTitle, const QString &yTitle)
{
    chart->addAxis(yearAxis(xTitle), Qt::AlignBottom);
    auto *amounts = new QCategoryAxis;
    amounts->setTitleText(yTitle);
    chart->addAxis(amounts, Qt::AlignLeft);
}

// The panel must already have a layout; the chart menu is attached to each view.
QChartView *dock(QWidget *panel, QChart *chart)
{
    auto *view = new QChartView(chart, panel);
    view->setObjectName(chart->objectName() + QStringLiteral("View"));
    view->setRenderHint(QPainter::Antialiasing);
    AttachChartMenu(view);
    panel->layout()->addWidget(view);
    return view;
}

void setAmount(TStringGrid *g, int col, int row, double v, const QColor &colour = QColor(), bool bold = false)
{
    // The colour test reads the formatted text, so a small value that prints as "0" is also left
    // uncoloured. Bold is only ever set here, never cleared.
    const QString text = AmountText(v, DisplayLocale());
    g->SetCell(col, row, text);
    g->SetCellAlignment(col, row, Qt::AlignRight);
    // A zero is no debt or outflow: it is not marked in colour.
    g->SetCellColour(col, row, text == QLatin1String("0") ? QColor() : colour);
    if (bold)
        g->SetCellBold(col, row, true);
}

void setNumber(TStringGrid *g, int col, int row, const QString &text)
{
    g->SetCell(col, row, text);
    g->SetCellAlignment(col, row, Qt::AlignRight);
}

// Row 0 headers, merges and centring of a grid with two header rows.
void layHeader(TStringGrid *g, int cols, const QList<std::pair<int, QString>> &row0,
               const QList<std::pair<int, QString>> &row1, const QList<int> &twoRowCols,
               const QList<std::pair<int, int>> &spans)
{
    // Three rows: two header rows and one data row. twoRowCols merge rows 0 and 1 into one cell;
    // each span merges row 0 from its first to its last column inclusive, so {4, 6} covers three
    // columns.
    g->SetColCount(cols);
    g->SetRowCount(3);
    for (const auto &[c, text] : row0)
        g->SetCell(c, 0, text);
    for (const auto &[c, text] : row1)
        g->SetCell(c, 1, text);
    for (int c : twoRowCols)
        g->MergeCells(c, 0, 1, 2);
    for (const auto &[from, to] : spans)
        g->MergeCells(from, 0, to - from + 1, 1);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < cols; ++c)
            g->SetCellAlignment(c, r, Qt::AlignHCenter);
}

// What a cell's text leaves of its column: the item's text margins and the grid line.
int cellPadding(const QWidget *g)
{
    // The padding is twice the focus-frame margin plus 1, and 2 more for the grid line.
    return 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1) + 2;
}

// `text` broken at its words into lines no wider than `width` where a word allows.
QStringList wordLines(const QFontMetrics &fm, const QString &text, int width)
{
    // Words are laid greedily. A word wider than the limit gets a line of its own that may exceed
    // it, and empty text gives no lines.
    QStringList lines;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!lines.isEmpty() && fm.horizontalAdvance(lines.last() + QLatin1Char(' ') + word) <= width)
            lines.last() += QLatin1Char(' ') + word;
        else
            lines << word;
    }
    return lines;
}

int widest(const QFontMetrics &fm, const QStringList &lines)
{
    int w = 0;
    for (const QString &line : lines)
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// The narrowest width in which `text` takes `lines` lines or fewer.
int wrappedWidth(const QFontMetrics &fm, const QString &text, int lines)
{
    // The widest-line check rejects any width that a single long word overruns, even when the line
    // count fits.
    const auto fits = [&](int w) {
        const QStringList l = wordLines(fm, text, w);
        return l.size() <= lines && widest(fm, l) <= w;
    };
    // This is a binary search between 1 and the text on one line, a width that always fits. It
    // returns the least width that fits; empty text gives 0.
    int lo = 1, hi = fm.horizontalAdvance(text);
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (fits(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return hi;
}

// The room of a cell at (c, r): the widths of the columns it spans.
int spanWidth(const TStringGrid *g, int c, int r, const QList<int> &width)
{
    // The sum stops at the end of the width list.
    int have = 0;
    for (int k = c; k < c + g->columnSpan(r, c) && k < width.size(); ++k)
        have += width[k];
    return have;
}

// Lines broken by an earlier layout are joined back so that each measure starts from the whole
// text.
QString headerText(const TStringGrid *g, int c, int r) { return g->Cell(c, r).replace(QLatin1Char('\n'), QLatin1Char(' ')); }

// Each column as wide as its widest figure or its headers, these broken into
// the lines their rows give them; no narrower than `least`, nor than `minimum`
// says for a column of its own.
QList<int> fittedWidths(const TStringGrid *g, int least, const QMap<int, int> &minimum)
{
    // Body cells are measured in bold where the cell is bold, since bold figures are wider.
    const int pad = cellPadding(g);
    QFont boldFont = g->font();
    boldFont.setBold(true);
    const QFontMetrics fm(g->font()), bold(boldFont);
    const int headers = g->FixedRows();
    QList<int> width(g->ColCount(), least);
    for (int c = 0; c < g->ColCount(); ++c) {
        width[c] = std::max(width[c], minimum.value(c, 0));
        for (int r = headers; r < g->RowCount(); ++r)
            width[c] = std::max(width[c], (g->CellBold(c, r) ? bold : fm).horizontalAdvance(g->Cell(c, r)) + pad);
    }
    // Headers of one column first, then those over several get what they still lack.
    for (const bool spanning : {false, true})
        for (int r = 0; r < headers; ++r)
            for (int c = 0; c < g->ColCount(); ++c) {
                const QString text = headerText(g, c, r);
                const int cols = g->columnSpan(r, c);
                if (text.isEmpty() || (cols > 1) != spanning)
                    continue;
                int height = 0;
                for (int k = r; k < r + g->rowSpan(r, c); ++k)
                    height += g->rowHeight(k);
                // The line count comes from the rows the header covers. With a 16-pixel line, row
                // 1 (38 px) gives 2 lines, and rows 0 and 1 together (22 + 38 px) give 3.
                const int lines = std::max(1, (height - 2) / fm.lineSpacing());
                const int need = wrappedWidth(fm, text, lines) + pad;
                int have = spanWidth(g, c, r, width);
                for (int k = c; have < need && k < c + cols; ++k) {
                    // What the header still lacks is shared over its remaining columns, rounding
                    // up, so the last columns add nothing once it fits. For example, a need of 60
                    // across three columns adds 20 to each.
                    const int more = (need - have + (c + cols - k) - 1) / (c + cols - k);
                    width[k] += more;
                    have += more;
                }
            }
    return width;
}

// The columns at their fitted widths, the room the view has beyond them shared
// among the columns from `first` on; the headers' lines broken where the
// widths leave them (the grid draws a text as its lines say).
void layColumns(TStringGrid *g, QList<int> width, int first)
{
    // Room left in the viewport goes to the columns from `first` on: an even share, plus one pixel
    // each for the first remainder columns. For example, 10 spare over 3 columns gives 4, 3 and 3.
    // With no room to spare the fitted widths stay as they are.
    int total = 0;
    for (int w : width)
        total += w;
    const int spare = g->viewport()->width() - total, share = int(width.size()) - first;
    for (int c = first; spare > 0 && c < width.size(); ++c)
        width[c] += spare / share + (c - first < spare % share ? 1 : 0);
    // Only widths that changed are set, so a resize to the same width does not relayout the grid.
    for (int c = 0; c < width.size(); ++c)
        if (g->columnWidth(c) != width[c])
            g->SetColWidth(c, width[c]);
    const QFontMetrics fm(g->font());
    const int pad = cellPadding(g);
    // Each header is broken again for its final span width less the padding, as newline-separated
    // lines.
    for (int r = 0; r < g->FixedRows(); ++r)
        for (int c = 0; c < g->ColCount(); ++c)
            if (const QString text = headerText(g, c, r); !text.isEmpty())
                g->SetCell(c, r, wordLines(fm, text, spanWidth(g, c, r, width) - pad).join(QLatin1Char('\n')));
}

// The figure is shown with one decimal in the display locale.
QString percentText(double v) { return DisplayLocale().toString(v, 'f', 1) + QLatin1Char('%'); }

} // namespace

TfrmSingleForecast::TfrmSingleForecast(QWidget *parent) : QWidget(parent), Ui::TfrmSingleForecast()
{
    setObjectName(QStringLiteral("TfrmSingleForecast"));
    // The form registers as the run target at once, before its widgets exist; ClearForecast resets
    // the run whenever the main window switches clients.
    IO().SingleForecastRunTarget = this;
    if (frmMain)
        connect(frmMain, &TfrmMain::ClientSwitched, this, &TfrmSingleForecast::ClearForecast);
}

void TfrmSingleForecast::BuildContent()
{
    // Both radio buttons call the same redraw, which reads Real() at the time of the click.
    setupUi(this);
    connect(rbReal, &QRadioButton::clicked, this, &TfrmSingleForecast::rbRealClick);
    connect(rbNominal, &QRadioButton::clicked, this, &TfrmSingleForecast::rbRealClick);
    connect(btnViewDetails, &QPushButton::clicked, this, &TfrmSingleForecast::btnViewDetailsClick);
    connect(btnCalculate, &QPushButton::clicked, this, &TfrmSingleForecast::btnCalculateClick);
    connect(btnAudit, &QPushButton::clicked, this, &TfrmSingleForecast::btnAuditClick);
    QAction *browse = txtFilename->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browse->setObjectName(QStringLiteral("actBrowseFilename"));
    browse->setToolTip(QStringLiteral("Select Excel File"));
    connect(browse, &QAction::triggered, this, &TfrmSingleForecast::txtFilenameBrowse);
    txtFilename->setEnabled(true);
    btnAudit->setEnabled(true);
    txtFilename->setText(ReadAuditFileName());
    FormCreate();
    LayGridHeaders();
    // The grid title sits above the net wealth grid in its data tab.
    lblNetWealthGrid = new QLabel(BalanceSheetGridTitle(true), tabNetWealthData);
    lblNetWealthGrid->setObjectName(QStringLiteral("lblNetWealthGrid"));
    layNetWealthData->insertWidget(0, lblNetWealthGrid);
    chtNetWealth = newChart(QStringLiteral("chtNetWealth"), NetWealthChartTitle(true));
    auto *stack = new QStackedBarSeries;
    // The six sets keep this order, because the balance sheet updates fill slots 0 to 5 in the
    // same order.
    const QStringList names = {"Home", "Investment properties", "Non Superannuation products", "Superannuation",
                               "Cash less short term debt", "Household assets"};
    const QColor colours[] = {{70, 130, 180}, {32, 178, 170}, {255, 165, 0}, {60, 179, 113}, {147, 112, 219},
                              {205, 133, 63}};
    for (int k = 0; k < names.size(); ++k) {
        auto *set = new QBarSet(names.at(k));
        set->setColor(colours[k]);
        set->setBorderColor(colours[k].darker(120));
        stack->append(set);
    }
    stack->setBarWidth(0.8);
    addAxes(chtNetWealth, QStringLiteral("Time (years) "), QStringLiteral("Net wealth ($)"));
    attach(chtNetWealth, stack);
    // Markers exist only after the series is attached. A click toggles the set's hiding, strikes
    // its label through and fades it to 40% opacity.
    for (QLegendMarker *m : chtNetWealth->legend()->markers(stack)) {
        connect(m, &QLegendMarker::clicked, this, [m] {
            auto *bm = static_cast<QBarLegendMarker *>(m);
            const bool hide = !bm->barset()->property(kHidden).toBool();
            hideBarSet(bm->barset(), hide);
            QFont f = m->font();
            f.setStrikeOut(hide);
            m->setFont(f);
            QColor c = m->labelBrush().color();
            c.setAlphaF(hide ? 0.4 : 1.0);
            m->setLabelBrush(c);
        });
    }
    m_netWealthView = dock(pnlNetWealthChart, chtNetWealth);

    chtCashflow = newChart(QStringLiteral("chtCashflow"), QStringLiteral("Net Cashflows over time"));
    addAxes(chtCashflow, QStringLiteral("Time (years) "), QStringLiteral("Cash flow ($)"));
    const QList<std::pair<QString, QColor>> flows = {{"Inflows", QColor(0, 128, 0, 110)},
                                                      {"Outgo (excluding consumption)", QColor(255, 0, 0, 110)},
                                                      {"Net cashflow", QColor(30, 60, 160, 170)}};
    // Qt sets the bar series of one chart side by side, each in its share of the
    // year and moved off it by that share. The flows overlap instead: each
    // series is drawn as wide as all the shares together, over an x axis of its
    // own that follows the shown one, moved by the same share.
    QAbstractAxis *years = chtCashflow->axes(Qt::Horizontal).value(0);
    QAbstractAxis *amounts = chtCashflow->axes(Qt::Vertical).value(0);
    // Three flows give shifts of -1/3, 0 and +1/3. The middle series stays on the shown axis, and
    // each series is 2.4 wide, which Qt cuts to a 0.8 share.
    const int count = int(flows.size());
    for (int k = 0; k < count; ++k) {
        const auto &[name, colour] = flows.at(k);
        auto *series = new QBarSeries;
        auto *set = new QBarSet(name);
        set->setColor(colour);
        set->setBorderColor(Qt::transparent);
        series->append(set);
        series->setBarWidth(0.8 * count);
        chtCashflow->addSeries(series);
        series->attachAxis(amounts);
        const double shift = (k + 0.5) / count - 0.5;
        if (qFuzzyIsNull(shift)) {
            series->attachAxis(years);
            continue;
        }
        auto *own = new QValueAxis;
        own->setVisible(false);
        own->setProperty(kFollower, true);
        chtCashflow->addAxis(own, Qt::AlignBottom);
        series->attachAxis(own);
        // The follower keeps the shown axis's range moved by the shift, which lines the bars up
        // over their year.
        auto follow = [own, shift](qreal lo, qreal hi) { own->setRange(lo + shift, hi + shift); };
        connect(static_cast<QValueAxis *>(years), &QValueAxis::rangeChanged, own, follow);
        // The shown axis already has a range, and the connection only catches later changes.
        follow(static_cast<QValueAxis *>(years)->min(), static_cast<QValueAxis *>(years)->max());
    }
    m_cashflowView = dock(pnlCashflowChart, chtCashflow);

    chtConsumption = newChart(QStringLiteral("chtConsumption"), QStringLiteral("Consumption over time (in today's dollars)"));
    addAxes(chtConsumption, QStringLiteral("Years"), QStringLiteral("Spending ($ a year)"));
    auto *spending = new QStackedBarSeries;
    const QList<std::pair<QString, QColor>> parts = {{"Essential Spending", QColor(70, 130, 180)},
                                                      {"Discretionary Spending", QColor(144, 238, 144)},
                                                      {"Bequest Goal", QColor(218, 165, 32)}};
    for (const auto &[name, colour] : parts) {
        auto *set = new QBarSet(name);
        set->setColor(colour);
        set->setBorderColor(colour.darker(120));
        spending->append(set);
    }
    spending->setBarWidth(0.8);
    attach(chtConsumption, spending);
    // The afforded line is slot 3 of the consumption chart, after its three bar sets.
    auto *afforded = new QLineSeries;
    afforded->setName(QStringLiteral("Simulated Consumption Afforded"));
    afforded->setPen(QPen(kRed, 2));
    attach(chtConsumption, afforded);
    auto *points = new QScatterSeries;
    // Being marker-only keeps the scatter series out of the slots and of the legend check; its own
    // legend marker is also hidden.
    points->setProperty(kMarkerOnly, true);
    points->setColor(QColor(255, 255, 0));
    points->setBorderColor(kRed);
    points->setMarkerSize(8);
    afforded->setProperty(kMarkers, QVariant::fromValue(points));
    attach(chtConsumption, points);
    chtConsumption->legend()->markers(points).first()->setVisible(false);
    m_consumptionView = dock(pnlConsumptionChart, chtConsumption);
    // Empty charts start with no legend and no axes.
    for (QChart *c : {chtNetWealth, chtCashflow, chtConsumption})
        showWhatIsDrawn(c);
    AddNoResultNotice(this, layMain, 1, QStringLiteral("No forecast for this client: run the calculation to see one."));
    ShowNoResult(this, true); // until a forecast is drawn
}

TfrmSingleForecast::~TfrmSingleForecast()
{
    // The target is cleared only if it still points at this form.
    if (IO().SingleForecastRunTarget == this)
        IO().SingleForecastRunTarget = nullptr;
}

void TfrmSingleForecast::FormCreate()
{
    // A slim margin: the memo's height holds its lines and nothing of the next.
    memDetails->document()->setDocumentMargin(2);
    // The details panel starts closed.
    ShowDetails(false);
}

void TfrmSingleForecast::ShowDetails(bool open)
{
    m_detailsOpen = open;
    const int lines = open ? kInfoOpenLines : kInfoClosedLines;
    // The first line stands below the document's margin; the lines after it fill the rest.
    const int height = 2 * memDetails->frameWidth() + int(std::ceil(memDetails->document()->documentMargin()))
        + lines * QFontMetrics(memDetails->font()).lineSpacing();
    memDetails->setFixedHeight(height);
    memDetails->setVerticalScrollBarPolicy(open ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The panel is fixed to the height its layout now asks for, so the memo's change reaches it.
    pnlInfo->layout()->invalidate();
    pnlInfo->setFixedHeight(pnlInfo->layout()->totalSizeHint().height());
}

void TfrmSingleForecast::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    // Line spacing changes with the font or the style, so the height is worked out again; before
    // the build there is no memo.
    if (ContentBuilt() && (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange))
        ShowDetails(m_detailsOpen);
}

void TfrmSingleForecast::LayGridHeaders()
{
    // The net wealth grid has 4 fixed columns and 2 fixed header rows, 20 columns in all.
    strgrdNetWealth->SetFixed(4, 2);
    layHeader(strgrdNetWealth, 20,
              {{0, "Year"}, {1, "Client Age"}, {2, "Partner Age"}, {3, "Status (Year End)"}, {4, "Home"},
               {7, "Investment Property"}, {10, "Non-Super Products"}, {13, "Superannuation"}, {16, "Cash in bank"},
               {17, "Credit Card Debt"}, {18, "Household Assets"}, {19, "Net Wealth"}},
              {{4, "Asset Value"}, {5, "Mortgage"}, {6, "Net Value"}, {7, "Asset Value"}, {8, "Debt"},
               {9, "Net Value"}, {10, "Asset Value"}, {11, "Margin Acc"}, {12, "Net Value"}, {13, "Client"},
               {14, "Partner"}, {15, "Overall"}},
              {0, 1, 2, 3, 16, 17, 18, 19}, {{4, 6}, {7, 9}, {10, 12}, {13, 15}});
    // The colours follow the value columns: asset black, debt red, net green. Twelve entries cover
    // columns 4 to 15.
    const QColor subColours[] = {kBlack, kRed, kGreen, kBlack, kRed, kGreen, kBlack, kRed, kGreen, kBlack, kBlack, kGreen};
    for (int c = 4; c <= 15; ++c)
        strgrdNetWealth->SetCellColour(c, 1, subColours[c - 4]);
    // The 150 for the status column is also the minimum that FitGridColumns passes for column 3.
    strgrdNetWealth->SetColWidth(3, 150);

    strgrdCashflows->SetFixed(0, 2);
    layHeader(strgrdCashflows, 13,
              {{0, "Year"}, {1, "Income received"}, {6, "Total Receipts"}, {7, "Outflows (other than consumption)"},
               {11, "Total outflows"}, {12, "Net cashflows"}},
              {{1, "Employment"}, {2, "Age Pension"}, {3, "Interest"}, {4, "Rent (net)"}, {5, "Annuity Receipts"},
               {7, "Interest"}, {8, "Tax"}, {9, "Super contbns"}, {10, "Extra Savings"}},
              {0, 6, 11, 12}, {{1, 5}, {7, 10}});

    strgrdConsumption->SetFixed(0, 1);
    // The minimum width is 50 for the year column, 150 for each of the five others, plus 24.
    strgrdConsumption->setMinimumWidth(50 + 5 * 150 + 24);
    strgrdConsumption->SetColCount(6);
    strgrdConsumption->SetRowCount(2);
    const QStringList consumption = {"Year", "Essential Spending", "Discretionary Spending", "Bequest Goal",
                                     "Consumption Goal", "Simulated Consumption"};
    for (int c = 0; c < consumption.size(); ++c) {
        strgrdConsumption->SetCell(c, 0, consumption.at(c));
        strgrdConsumption->SetCellAlignment(c, 0, Qt::AlignHCenter);
        // Each column is at least its base width (50 for Year, 150 for the rest) or its header's
        // width plus 16.
        strgrdConsumption->SetColWidth(
            c, std::max(c == 0 ? 50 : 150, strgrdConsumption->fontMetrics().horizontalAdvance(consumption.at(c)) + 16));
    }
    // The sub-headers take two lines, the headers over both rows three.
    const int line = strgrdNetWealth->fontMetrics().lineSpacing();
    for (TStringGrid *g : {strgrdNetWealth, strgrdCashflows}) {
        // The sub-header row holds two lines; with the merged rows that leaves three lines for the
        // headers over both.
        g->SetRowHeight(0, std::max(22, line + 6));
        g->SetRowHeight(1, 2 * line + 6);
        // A viewport resize is caught in eventFilter so that spare room is spread again.
        g->viewport()->installEventFilter(this);
    }
    FitGridColumns(strgrdNetWealth);
    FitGridColumns(strgrdCashflows);
}

void TfrmSingleForecast::FitGridColumns(TStringGrid *g)
{
    // A column of small figures still has the room of a five-digit one.
    const int least = g->fontMetrics().horizontalAdvance(QStringLiteral("00,000")) + cellPadding(g);
    // Widths are kept on the grid, so a resize can spread the room again without measuring every
    // cell.
    g->setProperty(kFitted, QVariant::fromValue(fittedWidths(g, least, g == strgrdNetWealth ? QMap<int, int>{{3, 150}}
                                                                                              : QMap<int, int>{})));
    SpreadGridColumns(g);
}

void TfrmSingleForecast::SpreadGridColumns(TStringGrid *g)
{
    const QList<int> fitted = g->property(kFitted).value<QList<int>>();
    // Widths fitted for another column count are ignored.
    if (fitted.size() == g->ColCount())
        layColumns(g, fitted, std::max(1, g->FixedCols())); // the amounts get the room to spare
}

bool TfrmSingleForecast::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Resize)
        for (TStringGrid *g : {strgrdNetWealth, strgrdCashflows})
            if (watched == g->viewport())
                SpreadGridColumns(g);
    return QWidget::eventFilter(watched, e);
}

void TfrmSingleForecast::showEvent(QShowEvent *e)
{
    // The content is built before the base show, so the first show already has its widgets.
    EnsureContentOnShow(this);
    QWidget::showEvent(e);
}


QString TfrmSingleForecast::StatusCodeToText(bool couple, const QString &status1, const QString &status2)
{
    // The lookup itself lives in the free function.
    return ::StatusCodeToText(couple, status1, status2);
}

QString TfrmSingleForecast::ChartYearLabel(int year) const { return ::ChartYearLabel(*this, year); }

void TfrmSingleForecast::ClearFormData()
{
    EnsureContent();
    tmln1->BeginUpdate();
    tmln1->ClearMarkers();
    tmln1->EndUpdate();
    for (TStringGrid *g : {strgrdNetWealth, strgrdCashflows, strgrdConsumption}) {
        // Each grid keeps its header rows and one empty data row.
        g->SetRowCount(3);
        g->ClearRow(2);
    }
    for (QChart *c : {chtConsumption, chtCashflow, chtNetWealth}) {
        emptySeries(c);
        showWhatIsDrawn(c);
    }
    // This only runs ahead of a redraw, so the no-result notice is taken down.
    ShowNoResult(this, false); // the forecast's figures follow
}

void TfrmSingleForecast::ClearForecast()
{
    // The run's fields are reset through the base-class part, even on a form that was never drawn.
    static_cast<TSingleForecastRun &>(*this) = TSingleForecastRun();
    if (!ContentBuilt())
        return; // never drawn: nothing shown to clear
    ClearFormData();
    // The empty grids keep only their header rows.
    strgrdNetWealth->SetRowCount(2);
    strgrdCashflows->SetRowCount(2);
    strgrdConsumption->SetRowCount(1);
    memDetails->clear();
    for (QLineEdit *e : {txtRuin, txtYrsShortfall, txtPropnShortfall, txtWxNRA_Super, txtWxNRA_Home, txtWxNRA_InvProp,
                         txtWxNRA_Shares, txtWxNRA_Cash, txtWxNRA_Other, txtBequestTotal, txtBequestSuper,
                         txtBequestHome, txtVol, txtProbLoss, txtSizeLoss})
        e->clear();
    lblWxNRA_Total->clear();
    lblWxNRA_When->clear();
    ShowNoResult(this, true);
    tmln1->BeginUpdate();
    // A null range leaves the timeline with no span.
    tmln1->SetRange(QDateTime(), QDateTime());
    tmln1->EndUpdate();
}

void TfrmSingleForecast::ForgetSession()
{
    ClearForecast();
    // A fresh start also shows real values again.
    if (ContentBuilt())
        rbReal->setChecked(true);
}

void TfrmSingleForecast::UpdateTimeline()
{
    EnsureContent();
    const int span = TimelineSpan(*this);
    const QDateTime now = QDateTime::currentDateTime();
    // Years become milliseconds on a 365.25-day year. For example, 2.5 years is 78,894,000,000 ms
    // after now.
    const auto at = [&now](double years) { return now.addMSecs(qint64(std::llround(years * 365.25 * 86400000.0))); };
    tmln1->BeginUpdate();
    tmln1->SetRange(now, at(span));
    tmln1->ClearMarkers();
    for (const TTimelineEvent &e : TimelineEvents(*this)) {
        TTimelineMarker m;
        m.At = at(e.Year);
        m.Text = e.Text;
        m.Annotation = QColor::fromRgb(e.Colour);
        // A negative TextColour means the marker keeps its default text colour.
        if (e.TextColour >= 0)
            m.TextColour = QColor::fromRgb(QRgb(e.TextColour));
        m.Below = e.Below;
        m.Fixed = true;
        tmln1->AddMarker(m);
    }
    tmln1->EndUpdate();
}

void TfrmSingleForecast::UpdateSummary()
{
    EnsureContent();
    // The summary figures come from the run's own fields and its couple flag.
    const TForecastSummary s = ForecastSummary(*this, Entry.bolCouple);
    const QLocale l = DisplayLocale();
    txtRuin->setText(bolRuin ? QStringLiteral("yes") : QStringLiteral("no"));
    txtYrsShortfall->setText(QString::number(NoYrsRuin) + QStringLiteral(" yrs"));
    txtPropnShortfall->setText(percentText(s.PropnShortfall));
    const auto wealth = [&l](float v) { return AmountText(v, l) + QLatin1Char(' '); };
    txtWxNRA_Super->setText(wealth(s.Super));
    txtWxNRA_Home->setText(wealth(s.Home));
    txtWxNRA_InvProp->setText(wealth(s.InvProp));
    txtWxNRA_Shares->setText(wealth(s.Shares));
    txtWxNRA_Cash->setText(wealth(s.Cash));
    txtWxNRA_Other->setText(wealth(s.Other));
    lblWxNRA_Total->setText(QStringLiteral("$ ") + AmountText(s.WealthTotal, l));
    lblWxNRA_When->setText(RetirementWealthMoment(*this));
    txtBequestTotal->setText(percentText(s.BequestTotalPerc));
    txtBequestSuper->setText(percentText(s.BequestSuperPerc));
    txtBequestHome->setText(percentText(s.BequestHomePerc));
    txtVol->setText(percentText(MarketVol));
    txtProbLoss->setText(percentText(ProbCapitalLoss));
    txtSizeLoss->setText(percentText(AvgSizeOfMarketLoss));
}

void TfrmSingleForecast::UpdateBalanceSheet()
{
    EnsureContent();
    const int n = ForecastYears(*this);
    emptySeries(chtNetWealth);
    // Net wealth is stored for each year at index i-1, and the array is sized to the forecast.
    arNetWealth.resize(n);
    const bool real = Real();
    chtNetWealth->setTitle(NetWealthChartTitle(real));
    lblNetWealthGrid->setText(BalanceSheetGridTitle(real));
    TStringGrid *g = strgrdNetWealth;
    // Data rows run from 2 to n+1, below the two header rows.
    g->SetRowCount(n + 2);
    const TSeriesSlots s = seriesOf(chtNetWealth);
    // The axis shows at least one year, even when every value is zero.
    int lastBar = 1;
    for (int i = 1; i <= n; ++i) {
        const int row = i + 1;
        const TBalanceSheetRow b = BalanceSheetRow(*this, i, real);
        setNumber(g, 0, row, QString::number(i));
        // The age and status arrays are read at i-1, and value() gives a default past their ends.
        setNumber(g, 1, row, QString::number(arAge1.value(i - 1)));
        setNumber(g, 2, row, bolCouple ? QString::number(arAge2.value(i - 1)) : QStringLiteral("N.A."));
        setNumber(g, 3, row, StatusCodeToText(bolCouple, arStatus1.value(i - 1).left(1).toUpper(),
                                              arStatus2.value(i - 1).left(1).toUpper()));
        const float values[] = {b.Home, b.Mortgage, b.HomeNet, b.InvProp, b.InvPropDebt, b.InvPropNet,
                                b.NonSuper, b.Margin, b.NonSuperNet, b.Super1, b.Super2, b.SuperTotal,
                                b.Cash, b.CC, b.NonFin};
        const QColor colours[] = {kBlack, kRed, kGreen, kBlack, kRed, kGreen, kBlack, kRed,
                                  kGreen, kBlack, kBlack, kGreen, kGreen, kRed, kGreen};
        // The fifteen values fill columns 4 to 18; column 19 holds the net wealth in bold.
        for (int c = 0; c < 15; ++c)
            setAmount(g, c + 4, row, values[c], colours[c]);
        arNetWealth[i - 1] = b.NetWealth;
        setAmount(g, 19, row, b.NetWealth, kBlack, true);
        // The chart uses one net cash figure where the grid shows cash and card debt in separate
        // columns.
        const float chart[] = {b.HomeNet, b.InvPropNet, b.NonSuperNet, b.SuperTotal, b.CashNet, b.NonFin};
        for (int k = 0; k < 6; ++k) {
            addPoint(s, k, i, chart[k]);
            if (chart[k] != 0)
                lastBar = i;
        }
    }
    // Values just refilled into a legend-hidden set are moved aside again, so the stack stays
    // right.
    for (QBarSet *set : s.bars)
        keepHidden(set);
    FitGridColumns(g);
    // The axis ends with the last bar, not with the empty years after both deaths.
    labelYears(chtNetWealth, lastBar, [this](int i) { return ChartYearLabel(i); });
    fitValueAxis(chtNetWealth, false);
    showWhatIsDrawn(chtNetWealth);
}

void TfrmSingleForecast::UpdateBalanceSheetChart(QChart *chart, bool bolReal)
{
    // This draws an outside chart from this form's own run.
    UpdateBalanceSheetChart(chart, bolReal, *this);
}

void TfrmSingleForecast::UpdateBalanceSheetChart(QChart *chart, bool bolReal, const TSingleForecastRun &run)
{
    emptySeries(chart);
    const TSeriesSlots s = seriesOf(chart);
    const int n = ForecastYears(run);
    int lastBar = 1;
    for (int i = 1; i <= n; ++i) {
        const TBalanceSheetRow b = BalanceSheetRow(run, i, bolReal);
        const float values[] = {b.HomeNet, b.InvPropNet, b.NonSuperNet, b.SuperTotal, b.CashNet, b.NonFin};
        // A chart with six slots draws the household assets too; any other chart draws only the
        // first five.
        const int drawn = s.size() == 6 ? 6 : 5;
        for (int k = 0; k < drawn; ++k) {
            addPoint(s, k, i, values[k]);
            if (values[k] != 0)
                lastBar = i;
        }
    }
    // Year labels come from the run being drawn, not from the form.
    labelYears(chart, lastBar, [&run](int i) { return ::ChartYearLabel(run, i); });
    fitValueAxis(chart, false);
    showWhatIsDrawn(chart);
}

void TfrmSingleForecast::UpdateCashflows()
{
    EnsureContent();
    emptySeries(chtCashflow);
    const int n = ForecastYears(*this);
    TStringGrid *g = strgrdCashflows;
    // Rows follow the same layout as the balance sheet: data from row 2 on.
    g->SetRowCount(n + 2);
    const bool real = Real();
    const TSeriesSlots s = seriesOf(chtCashflow);
    int lastBar = 1;
    for (int i = 1; i <= n; ++i) {
        const int row = i + 1;
        const TCashflowRow c = CashflowRow(*this, i, real);
        setNumber(g, 0, row, QString::number(i));
        const float income[] = {c.EmpInc, c.AgePens, c.Interest, c.Rent, c.Annuity};
        for (int k = 0; k < 5; ++k)
            setAmount(g, k + 1, row, income[k]);
        setAmount(g, 6, row, c.Receipts, kGreen);
        const float out[] = {c.IntPaid, c.Tax, c.SuperConts, c.ExtraSavings};
        for (int k = 0; k < 4; ++k)
            setAmount(g, k + 7, row, out[k], kRed);
        setAmount(g, 11, row, c.Outflows, kGreen);
        setAmount(g, 12, row, c.Net, c.Net < 0 ? kRed : kBlack, true);
        addPoint(s, 0, i, c.Receipts);
        // Outflows are drawn negative, so their bars hang below zero against the inflows.
        addPoint(s, 1, i, -c.Outflows);
        addPoint(s, 2, i, c.Net);
        if (c.Receipts != 0 || c.Outflows != 0)
            lastBar = i;
    }
    FitGridColumns(g);
    // No flows after both deaths: the axis ends with the last bar.
    labelYears(chtCashflow, lastBar, [](int i) { return i % 5 == 0 ? QString::number(i) : QString(); });
    fitValueAxis(chtCashflow, false);
    showWhatIsDrawn(chtCashflow);
}

void TfrmSingleForecast::UpdateConsumption(QChart *chart)
{
    EnsureContent();
    const int n = ForecastYears(*this);
    TStringGrid *g = strgrdConsumption;
    // The consumption grid has one header row, so year i is row i.
    g->SetRowCount(n + 1);
    const bool real = Real();
    for (int i = 1; i <= n; ++i) {
        // The goal comes from the run's own parameters.
        const TConsumptionRow r = ConsumptionRow(*this, i, real, Params.AnnualConsumption);
        setNumber(g, 0, i, QString::number(i));
        setAmount(g, 1, i, r.Essential);
        setAmount(g, 2, i, r.Discretionary);
        setAmount(g, 3, i, r.Bequest);
        setAmount(g, 4, i, r.Goal);
        setAmount(g, 5, i, r.Simulated, QColor(), true);
    }
    UpdateConsumption(chart, *this);
}

void TfrmSingleForecast::UpdateConsumption(QChart *chart, const TSingleForecastRun &run) const
{
    emptySeries(chart);
    const TSeriesSlots s = seriesOf(chart);
    const int n = ForecastYears(run);
    // Real or nominal follows this form's radio buttons, even when another run is drawn.
    const bool real = Real();
    for (int i = 1; i <= n; ++i) {
        const TConsumptionRow r = ConsumptionRow(run, i, real, run.Params.AnnualConsumption);
        addPoint(s, 0, i, r.Essential);
        addPoint(s, 1, i, r.Discretionary);
        addPoint(s, 2, i, r.Bequest);
        // The afforded line is drawn only on a chart that has a fourth slot.
        if (s.size() >= 4)
            addPoint(s, 3, i, r.Simulated);
    }
    labelYears(chart, n, [&run](int i) { return ::ChartYearLabel(run, i); });
    // Consumption is drawn from zero.
    fitValueAxis(chart, true);
    showWhatIsDrawn(chart);
}

void TfrmSingleForecast::rbRealClick()
{
    EnsureContent();
    UpdateBalanceSheet();
    UpdateCashflows();
    UpdateConsumption(chtConsumption);
}

void TfrmSingleForecast::btnViewDetailsClick()
{
    EnsureContent();
    // The caption is chosen from the state before the toggle, so it names the next action.
    btnViewDetails->setText(m_detailsOpen ? QStringLiteral("View Calculation Details")
                                          : QStringLiteral("Hide Calculation Details"));
    ShowDetails(!m_detailsOpen);
    QTextCursor c = memDetails->textCursor();
    // The cursor goes to the start so the first line is what the closed panel shows.
    c.setPosition(0);
    memDetails->setTextCursor(c);
}

void TfrmSingleForecast::btnCalculateClick()
{
    // The calculation runs through the wizard, shown modally when it exists.
    if (frmWizard)
        frmWizard->exec();
}

void TfrmSingleForecast::btnAuditClick()
{
    EnsureContent();
    const QString details = memDetails->toPlainText();
    // An empty memo gives no lines at all rather than one empty line.
    ExportAuditWorkbook(txtFilename->text(), *this, details.isEmpty() ? QStringList() : details.split(QLatin1Char('\n')));
}

void TfrmSingleForecast::txtFilenameBrowse()
{
    // A save dialog: the file may not exist yet. The export asks its own
    // question before it updates an existing one.
    QFileDialog dlg(this, QStringLiteral("Select Excel File"));
    dlg.setObjectName(QStringLiteral("dlgSelectExcelFile"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setDefaultSuffix(QStringLiteral("xlsm"));
    dlg.setNameFilters({QStringLiteral("Excel Files (*.xls *.XLS)"), QStringLiteral("Excel 2012  files (*.xlsx *.XLSX)"),
                        QStringLiteral("Excel Macro Files (*.xlsm *.XLSM)"), QStringLiteral("All Files (*.*)")});
    const QFileInfo current(txtFilename->text());
    // The dialog opens in the current file's folder when that folder exists, with its name filled
    // in.
    if (current.absoluteDir().exists())
        dlg.setDirectory(current.absolutePath());
    dlg.selectFile(current.fileName());
    const QString name = ExecFileDialog(dlg);
    // An empty name means the dialog was cancelled, and the field is left as it was.
    if (!name.isEmpty())
        txtFilename->setText(name);
}
