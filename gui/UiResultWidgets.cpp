/*
 * Draws the results: a dial gauge, a number edit that reads typed text against its display format,
 * a hidden "no result" notice, and a chart of named series. Category axes get round-step tick
 * labels from SetAxisTicks, which also stores how the labels were written so AxisAmountsOf can
 * read it back later. The chart creates its QChartView only on its first show or Chart() call.
 * After that, every change rebuilds all series and axes from scratch. A redraw runs addSeries for
 * each series, then attachAxes, rangeAxes and fillLegend, passing one TDrawing record between
 * them.
 */
#include "UiResultWidgets.h"

#include "UiDialogs.h"
#include "UiWidgets.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarLegendMarker>
#include <QBarSeries>
#include <QBarSet>
#include <QBoxLayout>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QContextMenuEvent>
#include <QHash>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

QColor ToQColor(TColor colour)
{
    // TColor holds red in its lowest byte, green in the next and blue in the third, so 0x0000FF
    // gives pure red.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

namespace {
// The axis keeps how its ticks are written, for a later range of its own (the chart menu's).
const char *const kAxisAmountsProperty = "tallyraAxisAmounts";
} // namespace

void SetAxisTicks(QCategoryAxis *axis, double lo, double hi, TAxisAmounts amounts, bool widen)
{
    // Reversed bounds are accepted and swapped.
    if (hi < lo)
        std::swap(lo, hi);
    const TAxisScale scale = AxisScale(lo, hi);
    // With widen the range snaps out to the scale's round Min and Max; without it the range stays
    // lo..hi. When lo equals hi, one step is added: lo = hi = 5 gives 5 to 5 + Step.
    const double from = widen ? scale.Min : lo, to = widen ? scale.Max : hi > lo ? hi : lo + scale.Step;
    // This tolerance keeps ticks that sit on the ends of the range despite floating-point error.
    const double slack = scale.Step * 1e-9;
    // Old labels must go first, because append only adds to them. The loop walks the list
    // categoriesLabels returned by value, so removing labels does not disturb it.
    for (const QString &old : axis->categoriesLabels())
        axis->remove(old);
    // Labels sit on the tick values, not centred between them.
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setStartValue(from);
    const QLocale locale = DisplayLocale();
    for (double tick : scale.Ticks())
        if (tick >= from - slack && tick <= to + slack)
            axis->append(AxisTickText(tick, scale.Step, amounts, locale), tick);
    axis->setRange(from, to);
    // AxisAmountsOf reads this back, so a later range on the same axis is labelled the same way.
    axis->setProperty(kAxisAmountsProperty, int(amounts));
}

TAxisAmounts AxisAmountsOf(const QAbstractAxis *axis)
{
    const QVariant v = axis ? axis->property(kAxisAmountsProperty) : QVariant();
    // A null axis, or one never passed through SetAxisTicks, counts as Plain.
    return v.isValid() ? TAxisAmounts(v.toInt()) : TAxisAmounts::Plain;
}

// ---------------------------------------------------------------- no result

namespace {
// The object name by which ShowNoResult and NoResultShown find the notice.
const QString kNoResult = QStringLiteral("lblNoResult");
}

// The notice is created hidden, in bold with word wrap, at position `index` of the layout.
// ShowNoResult reveals it.
void AddNoResultNotice(QWidget *view, QBoxLayout *layout, int index, const QString &text)
{
    auto *notice = new QLabel(text, view);
    notice->setObjectName(kNoResult);
    notice->setWordWrap(true);
    QFont f = notice->font();
    f.setBold(true);
    notice->setFont(f);
    notice->hide();
    layout->insertWidget(index, notice);
}

void ShowNoResult(QWidget *view, bool none)
{
    // A view that never got a notice is left as it is.
    if (auto *notice = view->findChild<QLabel *>(kNoResult))
        notice->setVisible(none);
}

bool NoResultShown(const QWidget *view)
{
    const auto *notice = view->findChild<QLabel *>(kNoResult);
    // This uses isHidden rather than isVisible, so it is true as soon as the notice is shown, even
    // while the view itself is not yet on screen.
    return notice && !notice->isHidden();
}

// ---------------------------------------------------------------- gauge

TSuccessGauge::TSuccessGauge(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(150, 150);
}

void TSuccessGauge::setPosition(float position)
{
    // Positions outside 0 to 100 are clamped. Setting a position also ends the cleared state, so
    // the number is painted again.
    m_position = std::clamp(position, 0.0f, 100.0f);
    m_clear = false;
    update();
}

void TSuccessGauge::Clear()
{
    // A cleared gauge has a zero-length fill, no number, and its pen reset to the track colour.
    m_position = 0;
    m_clear = true;
    m_pen = palette().color(QPalette::Mid);
    update();
}

void TSuccessGauge::setPenColour(const QColor &colour)
{
    m_pen = colour;
    update();
}

void TSuccessGauge::setText(const QString &text)
{
    m_text = text;
    update();
}

void TSuccessGauge::paintEvent(QPaintEvent *)
{
    ForgetPaintedTexts();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Side is the smaller dimension less a 12-pixel margin. Thickness is a ninth of it, at least
    // 8: a 192-pixel widget gives side 180 and thick 20.
    const int side = std::min(width(), height()) - 12;
    const int thick = std::max(8, side / 9);
    QRectF dial((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    // The rectangle is inset by half the pen width so the thick stroke stays inside the centred
    // square.
    dial.adjust(thick / 2.0, thick / 2.0, -thick / 2.0, -thick / 2.0);
    // A 270-degree dial opening at the bottom, filled clockwise from its left end.
    const int start = 225 * 16, span = -270 * 16;
    // The full track is drawn first. Angles are in sixteenths of a degree, starting at 225
    // degrees; the negative span runs clockwise.
    p.setPen(QPen(palette().color(QPalette::Mid), thick, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(dial, start, span);
    p.setPen(QPen(m_pen, thick, Qt::SolidLine, Qt::FlatCap));
    // The fill is a share of the span: position 50 gives -2160, which is 135 degrees.
    p.drawArc(dial, start, int(std::lround(span * m_position / 100.0)));

    p.setPen(palette().color(QPalette::WindowText));
    QFont big = font();
    big.setPointSizeF(big.pointSizeF() * 2.0);
    big.setBold(true);
    p.setFont(big);
    // The number, with one decimal, is only shown when the gauge is not cleared.
    if (!m_clear)
        PaintText(p, dial, Qt::AlignCenter, DisplayLocale().toString(m_position, 'f', 1));
    p.setFont(font());
    // The caption box starts just past the middle of the dial and reaches half a pen width below
    // it.
    QRectF below = dial.adjusted(0, dial.height() * 0.55, 0, thick / 2.0);
    PaintText(p, below, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, m_text);
}

// ---------------------------------------------------------------- number edit

TNumberEdit::TNumberEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setText(Format(0));
    // textEdited fires only for the user's typing, not for setText, so setValue and formatting
    // never pass through typed.
    connect(this, &QLineEdit::textEdited, this, &TNumberEdit::typed);
    connect(this, &QLineEdit::editingFinished, this, &TNumberEdit::left);
    SelectAllOnClickFocus(this);
}

QString TNumberEdit::Problem() const
{
    // An empty result means the text is a number. A missing field name makes the message say
    // "Amount".
    if (!m_bad)
        return QString();
    return QStringLiteral("%1: \"%2\" is not a number.")
        .arg(m_fieldName.isEmpty() ? QStringLiteral("Amount") : m_fieldName, text());
}

// On leaving, a valid text becomes the kept value and is rewritten in the display format. A bad
// text stays as typed, is marked, and the adviser is told.
void TNumberEdit::left()
{
    if (!m_bad) {
        m_kept = m_value;
        setText(Format(m_value));
        return;
    }
    MarkRefused(this, Problem());
    TellAboutFieldSoon(this, [this] { return Problem(); });
}

// The format is split at its first and last '#' or '0'. "$#,##0.00" gives prefix "$", body
// "#,##0.00" with its dot at 5 so 8 - 5 - 1 = 2 decimals, grouping on, and no suffix.
void TNumberEdit::setDisplayFormat(const QString &format)
{
    m_format = format;
    const int first = int(format.indexOf(QRegularExpression(QStringLiteral("[#0]"))));
    const int last = int(format.lastIndexOf(QRegularExpression(QStringLiteral("[#0]"))));
    if (first < 0) {
        // A format with no digit placeholder is all prefix and shows whole numbers.
        m_prefix = format;
        m_suffix.clear();
        m_decimals = 0;
        m_groups = false;
    } else {
        m_prefix = format.left(first);
        m_suffix = format.mid(last + 1);
        const QString body = format.mid(first, last - first + 1);
        const int dot = int(body.indexOf(QLatin1Char('.')));
        m_decimals = dot < 0 ? 0 : int(body.size()) - dot - 1;
        m_groups = body.contains(QLatin1Char(','));
    }
    setText(Format(m_value));
}

QString TNumberEdit::Format(double value) const
{
    QLocale loc = DisplayLocale();
    // Group separators appear only when the format's body has a comma.
    loc.setNumberOptions(m_groups ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    return m_prefix + loc.toString(value, 'f', m_decimals) + m_suffix;
}

// Sets both the live and the kept value and clears any refusal mark. valueChanged is emitted even
// when the value is unchanged.
void TNumberEdit::setValue(double value)
{
    m_value = value;
    m_kept = value;
    if (m_bad) {
        m_bad = false;
        MarkRefused(this, QString());
    }
    setText(Format(value));
    Q_EMIT valueChanged(value);
}

QString TNumberEdit::Symbols() const
{
    // "$" is accepted only when the prefix has one, and "%" only when the suffix has one.
    QString symbols;
    if (m_prefix.contains(QLatin1Char('$')))
        symbols += QLatin1Char('$');
    if (m_suffix.contains(QLatin1Char('%')))
        symbols += QLatin1Char('%');
    return symbols;
}

void TNumberEdit::typed(const QString &text)
{
    // A word of the format ("yrs") may be typed with the number; its symbol is read with the number.
    QString t = text;
    const QString prefix = m_prefix.trimmed(), suffix = m_suffix.trimmed();
    // Only word prefixes and suffixes are stripped here. A bare "$" or "%" is left for
    // ReadTypedNumber through Symbols(). With suffix " yrs", typing "30 yrs" is read as "30".
    if (!prefix.isEmpty() && prefix != QLatin1String("$") && t.trimmed().startsWith(prefix))
        t = t.trimmed().mid(prefix.size());
    if (!suffix.isEmpty() && suffix != QLatin1String("%") && t.trimmed().endsWith(suffix))
        t = t.trimmed().chopped(suffix.size());
    double v = 0;
    // The verdict is remade on every keystroke, so m_bad describes the current text.
    m_bad = !ReadTypedNumber(t, v, Symbols());
    if (m_bad) {
        // The value the box held before this text, not a number read from the part of it typed first ("5" of "5%").
        if (m_value != m_kept) {
            m_value = m_kept;
            Q_EMIT valueChanged(m_value);
        }
        return;
    }
    // A valid text loses its mark at once, and the value follows each keystroke. m_kept changes
    // only when the edit is left or set.
    MarkRefused(this, QString());
    m_value = v;
    Q_EMIT valueChanged(m_value);
}

// ---------------------------------------------------------------- charts

namespace {
TChartMenuHook &menuHook()
{
    // One hook serves every chart. It stays empty until SetChartMenuHook is called.
    static TChartMenuHook hook;
    return hook;
}
} // namespace

void SetChartMenuHook(TChartMenuHook hook) { menuHook() = std::move(hook); }

TResultChart::TResultChart(QWidget *parent) : QWidget(parent)
{
    // The chart view is added to this layout later, by build.
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    setMinimumSize(200, 150);
}

// The returned index is what SetPoints takes. Before the view exists nothing is redrawn, because
// build draws everything once.
int TResultChart::AddSeries(const QString &name, TKind kind, const QColor &colour, bool inLegend)
{
    m_series.append({name, kind, colour, inLegend, {}});
    if (m_view)
        redraw();
    return int(m_series.size()) - 1;
}

void TResultChart::ClearSeries()
{
    // Series keep their names, kinds and colours; only their points go.
    for (TSeries &s : m_series)
        s.points.clear();
    if (m_view)
        redraw();
}

void TResultChart::SetPoints(int i, const QVector<QPointF> &points)
{
    // `i` must be an index AddSeries returned.
    m_series[i].points = points;
    if (m_view)
        redraw();
}

void TResultChart::setTitle(const QString &title)
{
    m_title = title;
    // A title change needs no rebuild, so it goes straight to the chart.
    if (m_view)
        m_view->chart()->setTitle(title);
}

void TResultChart::SetAxisTitles(const QString &x, const QString &y)
{
    m_xTitle = x;
    m_yTitle = y;
    if (m_view)
        redraw();
}

// Like SetYRange and HideLeftAxis, this waits for the next redraw.
void TResultChart::SetXLabelFormat(const QString &printfFormat) { m_xFormat = printfFormat; }

void TResultChart::SetYRange(double min, double max)
{
    m_fixedY = true;
    m_yMin = min;
    m_yMax = max;
}

void TResultChart::HideLeftAxis() { m_leftAxis = false; }

void TResultChart::SetAxisAmounts(TAxisAmounts x, TAxisAmounts y)
{
    m_xAmounts = x;
    m_yAmounts = y;
    if (m_view)
        redraw();
}

// A series counts as drawn when it would leave a mark: a line needs two points, a scatter one, a
// marker a positive y, an area two points with a non-zero y, bars any non-zero y.
bool TResultChart::draws(const TSeries &s)
{
    const auto anyNonZero = [&s] {
        return std::any_of(s.points.cbegin(), s.points.cend(), [](const QPointF &p) { return p.y() != 0; });
    };
    switch (s.kind) {
    case Line:
        return s.points.size() >= 2; // one point is no line
    case Scatter:
        return !s.points.isEmpty();
    case Marker:
        return std::any_of(s.points.cbegin(), s.points.cend(), [](const QPointF &p) { return p.y() > 0; });
    case Area:
    case StackedArea:
        return s.points.size() >= 2 && anyNonZero();
    case Bars:
    case Columns:
        return anyNonZero();
    }
    return false;
}

QChart *TResultChart::Chart()
{
    // Asking for the chart creates the view if it does not exist yet.
    if (!m_view)
        build();
    return m_view->chart();
}

void TResultChart::SetupBands(const QString &yTitle)
{
    // The seven series keep this order, which DrawBands relies on. Since stacked areas add up, the
    // values for series 2 to 6 are heights over the series before them.
    m_series.clear();
    AddSeries(QStringLiteral("Axis"), Line, Qt::black, false);
    AddSeries(QStringLiteral("Median"), Line, Qt::blue);
    AddSeries(QStringLiteral("Empty"), StackedArea, Qt::transparent, false); // only lifts the bands
    AddSeries(QStringLiteral("5th-25th percentile"), StackedArea, QColor(0xc6, 0xdb, 0xef));
    AddSeries(QStringLiteral("25th-50th percentile"), StackedArea, QColor(0x9e, 0xca, 0xe1));
    AddSeries(QStringLiteral("50th-75th percentile"), StackedArea, QColor(0x9e, 0xca, 0xe1));
    AddSeries(QStringLiteral("75th-95th percentile"), StackedArea, QColor(0xc6, 0xdb, 0xef));
    SetAxisTitles(QStringLiteral("Years from now"), yTitle);
    SetXLabelFormat(QStringLiteral("%d"));
    SetAxisAmounts(TAxisAmounts::Plain, TAxisAmounts::Thousands);
}

void TResultChart::DrawBands(const QVector<TBandValues> &years)
{
    // Year n is drawn at x = n + 1. Band value s goes to series s, copied only as far as the
    // series exist.
    QVector<QVector<QPointF>> pts(kBandSeries);
    for (int n = 0; n < years.size(); ++n)
        for (int s = 0; s < kBandSeries; ++s)
            pts[s].append(QPointF(n + 1, years[n][s]));
    for (int s = 0; s < kBandSeries && s < m_series.size(); ++s)
        m_series[s].points = pts[s];
    if (m_view)
        redraw();
}

void TResultChart::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The view is created lazily, on first show.
    if (!m_view)
        build();
}

void TResultChart::contextMenuEvent(QContextMenuEvent *e)
{
    // Without a hook the event goes on as usual.
    if (menuHook())
        menuHook()(this, e->globalPos());
    else
        QWidget::contextMenuEvent(e);
}

void TResultChart::build()
{
    m_view = new QChartView(this);
    m_view->setRenderHint(QPainter::Antialiasing);
    // NoContextMenu passes the right click to this widget's contextMenuEvent.
    m_view->setContextMenuPolicy(Qt::NoContextMenu); // the right click reaches us
    m_view->chart()->setTitle(m_title);
    m_view->chart()->legend()->setAlignment(Qt::AlignBottom);
    // The layout made in the constructor.
    layout()->addWidget(m_view);
    redraw();
}

// What one redraw gathers as it goes through the series, before it sets the axes.
struct TResultChart::TDrawing {
    QList<QAbstractSeries *> lines;   // drawn last, over the areas
    QList<QAbstractSeries *> markers; // on the hidden right axis
    double markerTop = 0;
    QVector<double> stack;          // the top of the stacked areas so far, by point
    QBarCategoryAxis *categories = nullptr;
    QBarSeries *bars = nullptr;
    // fillLegend uses this to find each drawn series' legend markers. A bar series is recorded
    // once, under its first bar index.
    QList<std::pair<int, QAbstractSeries *>> made; // each series drawn, by its index (bars once)
    QHash<QBarSet *, int> setIndex;
    // lo and hi grow through extend, and the first value sets both.
    double lo = 0, hi = 0; // the values drawn
    bool any = false;
    // addSeries fills these from every point before anything is drawn. columnSeries then widens
    // them further.
    double xMin = 0, xMax = 0; // the x of every point, drawn or not
    bool anyX = false;

    void extend(double v)
    {
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
    }
    void extendX(double v)
    {
        xMin = anyX ? std::min(xMin, v) : v;
        xMax = anyX ? std::max(xMax, v) : v;
        anyX = true;
    }

    QAbstractSeries *lineSeries(const TSeries &s)
    {
        auto *l = new QLineSeries;
        l->setPen(QPen(s.colour, 2));
        for (const QPointF &p : s.points)
            l->append(p), extend(p.y());
        return l;
    }
    QAbstractSeries *areaSeries(const TSeries &s)
    {
        auto *upper = new QLineSeries;
        auto *lower = new QLineSeries;
        // The stack grows to the longest series. Areas stack by point position, not by x.
        if (stack.size() < s.points.size())
            stack.resize(s.points.size());
        for (int k = 0; k < s.points.size(); ++k) {
            // Stacked example: with stack[k] = 3 and y = 2, the band runs from 3 to 5 and stack[k]
            // becomes 5. A plain Area starts from 0 and leaves the stack as it is.
            const double base = s.kind == StackedArea ? stack[k] : 0;
            lower->append(s.points[k].x(), base);
            upper->append(s.points[k].x(), base + s.points[k].y());
            extend(base + s.points[k].y());
            extend(base);
            if (s.kind == StackedArea)
                stack[k] = base + s.points[k].y();
        }
        auto *area = new QAreaSeries(upper, lower);
        area->setBrush(s.colour);
        // A fully transparent colour gets no outline, which keeps the lifting "Empty" band
        // invisible.
        area->setPen(s.colour.alpha() == 0 ? QPen(Qt::NoPen) : QPen(s.colour.darker(115), 1));
        return area;
    }
    // Each column a rectangle of the area's outline, so bars and lines share one value axis.
    QAbstractSeries *columnSeries(const TSeries &s)
    {
        auto *upper = new QLineSeries;
        auto *lower = new QLineSeries;
        for (const QPointF &p : s.points) {
            // Each column is 0.8 wide and centred on its x. The outline goes up from 0, across at
            // y, and back down, over a lower line kept at 0.
            upper->append(p.x() - 0.4, 0);
            upper->append(p.x() - 0.4, p.y());
            upper->append(p.x() + 0.4, p.y());
            upper->append(p.x() + 0.4, 0);
            for (double dx : {-0.4, -0.4, 0.4, 0.4})
                lower->append(p.x() + dx, 0);
            extend(p.y());
            extend(0);
            // The half-unit margin keeps the end columns inside the x range. It relies on
            // addSeries having already set xMin and xMax through extendX.
            xMin = std::min(xMin, p.x() - 0.5);
            xMax = std::max(xMax, p.x() + 0.5);
        }
        auto *area = new QAreaSeries(upper, lower);
        area->setBrush(s.colour);
        area->setPen(QPen(s.colour.darker(130), 1));
        return area;
    }
    QAbstractSeries *scatterSeries(const TSeries &s)
    {
        auto *sc = new QScatterSeries;
        sc->setMarkerSize(6);
        sc->setColor(s.colour);
        sc->setBorderColor(s.colour.darker(130));
        for (const QPointF &p : s.points)
            sc->append(p), extend(p.y());
        return sc;
    }
    QAbstractSeries *markerSeries(const TSeries &s)
    {
        auto *l = new QLineSeries;
        l->setPen(QPen(s.colour, 3));
        // Each point becomes a vertical segment from 0 to y. Markers do not widen lo or hi; only
        // markerTop grows, and it sizes the hidden right axis.
        for (const QPointF &p : s.points) {
            l->append(p.x(), 0);
            l->append(p.x(), p.y());
            markerTop = std::max(markerTop, p.y());
        }
        return l;
    }
};

void TResultChart::redraw()
{
    QChart *chart = m_view->chart();
    // Everything is rebuilt: the old series are removed, and the old axes are removed and deleted.
    chart->removeAllSeries();
    for (QAbstractAxis *a : chart->axes())
        chart->removeAxis(a), delete a;

    // Amounts are labelled at round steps of their own, as the grids write them.
    QValueAxis *x = m_xAmounts == TAxisAmounts::Plain ? new QValueAxis : new QCategoryAxis;
    // QCategoryAxis derives from QValueAxis, so one pointer holds either kind. rangeAxes tells
    // them apart with qobject_cast.
    x->setTitleText(m_xTitle);
    x->setLabelFormat(m_xFormat);
    QValueAxis *y = m_yAmounts == TAxisAmounts::Plain ? new QValueAxis : new QCategoryAxis;
    y->setTitleText(m_yTitle);
    // HideLeftAxis keeps the axis but hides it.
    y->setVisible(m_leftAxis);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    TDrawing d;
    // Series are handled in index order, so later areas and bars paint over earlier ones and
    // stacked bands stack in order.
    for (int index = 0; index < m_series.size(); ++index)
        addSeries(chart, index, d);
    // Lines and scatters, and then markers, are added last so they draw over every area.
    for (QAbstractSeries *l : d.lines)
        chart->addSeries(l);
    for (QAbstractSeries *m : d.markers)
        chart->addSeries(m);
    QAbstractAxis *bottom = attachAxes(chart, d, x, y);
    rangeAxes(d, x, y, bottom);
    fillLegend(chart, d);
}

void TResultChart::addSeries(QChart *chart, int index, TDrawing &d)
{
    // The x range takes every point, so even a series with no mark still spans the bottom axis.
    const TSeries &s = m_series.at(index);
    for (const QPointF &p : s.points)
        d.extendX(p.x());
    // What leaves no mark is not drawn at all, so the legend names only what is.
    if (!draws(s))
        return;
    QAbstractSeries *series = nullptr;
    switch (s.kind) {
    case Line: series = d.lineSeries(s); break;
    case Area:
    case StackedArea: series = d.areaSeries(s); break;
    case Columns: series = d.columnSeries(s); break;
    case Scatter: series = d.scatterSeries(s); break;
    case Marker: series = d.markerSeries(s); break;
    // Bars join the one shared bar series, and addBarSet records them.
    case Bars: addBarSet(chart, index, d); return; // a set of the one grouped bar series
    }
    series->setName(s.name);
    d.made.append({index, series});
    // Lines, scatters and markers go on later, over the areas.
    if (s.kind == Line || s.kind == Scatter)
        d.lines << series;
    else if (s.kind == Marker)
        d.markers << series;
    else
        chart->addSeries(series);
}

// Every bar series is one set of a single grouped bar series, labelled by the first one's x.
void TResultChart::addBarSet(QChart *chart, int index, TDrawing &d)
{
    // Bar values are placed by position; x only labels the categories, and only the first bar
    // series supplies the labels. The first set creates the shared series and adds it to the chart
    // at once. setIndex maps each set back to its series for the legend.
    const TSeries &s = m_series.at(index);
    auto *set = new QBarSet(s.name);
    d.setIndex.insert(set, index);
    set->setColor(s.colour);
    for (const QPointF &p : s.points)
        set->append(p.y()), d.extend(p.y());
    if (!d.bars) {
        d.bars = new QBarSeries;
        d.bars->setBarWidth(0.95);
        chart->addSeries(d.bars);
        d.made.append({index, d.bars});
        d.categories = barCategories(s);
    }
    d.bars->append(set);
}

// Every k-th bar labelled, k as small as lets each label be read whole.
QBarCategoryAxis *TResultChart::barCategories(const TSeries &s)
{
    const QLocale locale = DisplayLocale();
    const auto barLabel = [&](double at) {
        // A label is x divided by the bar label unit.
        return m_xAmounts == TAxisAmounts::Plain ? QString::number(at / m_barLabelUnit, 'f', 0)
                                                 : AxisTickText(at / m_barLabelUnit, 1, m_xAmounts, locale);
    };
    // Labels use 80% of the category axis's default font.
    QFont small = QBarCategoryAxis().labelsFont();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    const QFontMetrics fm(small);
    int widest = 0;
    for (const QPointF &p : s.points)
        widest = std::max(widest, fm.horizontalAdvance(barLabel(p.x())));
    const int n = std::max(1, int(s.points.size()));
    const int room = std::max(100, (m_view ? m_view->width() : width()) - 120);
    // The label step is the label count times the widest label plus 14 pixels, divided by the
    // room. For example, 40 labels 30 pixels wide with 600 pixels of room give ceil(40 × 44 / 600)
    // = 3, so every third bar is labelled.
    const int every = std::max(1, int(std::ceil(double(n) * (widest + 14) / room)));
    QStringList labels;
    for (int k = 0; k < s.points.size(); ++k) {
        // The category axis drops repeated and null labels: keep each one distinct,
        // and a blank one as a zero-width space.
        QString label = k % every == 0 ? barLabel(s.points[k].x()) : QString(QChar(0x200B));
        while (labels.contains(label))
            label += QChar(0x200B);
        labels << label;
    }
    // Once this is set above 0, every resize redraws to respace the labels.
    m_barLabelsEvery = every;
    auto *categories = new QBarCategoryAxis;
    categories->append(labels);
    categories->setTitleText(m_xTitle);
    categories->setLabelsFont(small);
    categories->setTruncateLabels(false); // spaced above so that whole labels do not meet
    return categories;
}

// Bars put their own labels at the bottom in place of `x`; markers measure on a
// hidden right axis. Every series is attached; the bottom axis is returned.
QAbstractAxis *TResultChart::attachAxes(QChart *chart, const TDrawing &d, QValueAxis *x, QValueAxis *y)
{
    if (d.categories) {
        // The bar categories replace x, and x is deleted, so rangeAxes must not touch x when
        // categories exist.
        chart->removeAxis(x);
        delete x;
        chart->addAxis(d.categories, Qt::AlignBottom);
    }
    // The bottom axis is whichever horizontal axis remains: the categories or x.
    QAbstractAxis *bottom = chart->axes(Qt::Horizontal).value(0);
    QValueAxis *right = nullptr;
    if (!d.markers.isEmpty()) {
        right = new QValueAxis;
        // The hidden right axis runs from 0 to the tallest marker, or 0 to 1 when none is above 0.
        right->setRange(0, d.markerTop > 0 ? d.markerTop : 1);
        right->setVisible(false);
        chart->addAxis(right, Qt::AlignRight);
    }
    for (QAbstractSeries *s : chart->series()) {
        s->attachAxis(bottom);
        // The cast gives the conditional a single type. Markers measure on the right axis and
        // everything else on y.
        s->attachAxis(d.markers.contains(s) ? static_cast<QAbstractAxis *>(right) : y);
    }
    return bottom;
}

// The axes' ranges and ticks from what was drawn (`x` is gone where bars took its place).
void TResultChart::rangeAxes(const TDrawing &d, QValueAxis *x, QValueAxis *y, QAbstractAxis *bottom) const
{
    // A single x gets a one-unit range: all points at x = 5 give 5 to 6.
    if (!d.categories && d.anyX) {
        if (auto *ticks = qobject_cast<QCategoryAxis *>(x))
            SetAxisTicks(ticks, d.xMin, d.xMax > d.xMin ? d.xMax : d.xMin + 1, m_xAmounts, false);
        else
            x->setRange(d.xMin, d.xMax > d.xMin ? d.xMax : d.xMin + 1);
    }
    auto *yTicks = qobject_cast<QCategoryAxis *>(y);
    // A fixed range wins over the drawn values.
    if (m_fixedY) {
        if (yTicks)
            SetAxisTicks(yTicks, m_yMin, m_yMax, m_yAmounts, false);
        else
            y->setRange(m_yMin, m_yMax);
    } else if (d.any) {
        // The range always includes 0. Values 2 to 10 give 0 to 10, and a single value of -3 gives
        // -3 to -2.
        const double from = std::min(0.0, d.lo), to = d.hi > d.lo ? d.hi : d.lo + 1;
        if (yTicks) {
            SetAxisTicks(yTicks, from, to, m_yAmounts, true);
        } else {
            y->setRange(from, to);
            y->applyNiceNumbers(); // a new axis each time: the same figures give the same ticks
        }
    }
    // Plain y labels are whole numbers.
    if (!yTicks)
        y->setLabelFormat(QStringLiteral("%.0f"));
    // Nothing to show: no axis, rather than ticks that read 0, 0, 1, 1, or a
    // frame that reads as a result of nothing.
    const bool drawn = std::any_of(m_series.cbegin(), m_series.cend(), [](const TSeries &s) { return draws(s); });
    // The y axis is hidden when there is nothing to range it or no series would leave a mark. The
    // bottom axis is hidden the same way.
    if ((!d.any && !m_fixedY) || !drawn)
        y->setVisible(false);
    if (!d.anyX || !drawn)
        bottom->setVisible(false);
}

void TResultChart::fillLegend(QChart *chart, const TDrawing &d)
{
    // Series kept out of the legend (the axis line).
    for (const auto &[index, series] : d.made)
        for (QLegendMarker *m : chart->legend()->markers(series)) {
            // Bar legend markers belong to sets, so setIndex maps them back to their series. A set
            // it cannot find has its marker hidden.
            int k = index;
            if (auto *bm = qobject_cast<QBarLegendMarker *>(m))
                k = d.setIndex.value(bm->barset(), -1);
            if (k < 0 || !m_series.at(k).inLegend)
                m->setVisible(false);
        }
    // The legend shows whenever more than one series is defined, counting those not drawn.
    // fitLegend then places it.
    chart->legend()->setVisible(m_series.size() > 1);
    fitLegend();
}

// The legend goes beside the plot when its names do not fit in one row below it.
void TResultChart::fitLegend()
{
    // Each drawn legend entry is estimated as its name's width plus the font height for the marker
    // plus 24 pixels. If the total passes the view width less 40, the legend moves to the right.
    if (!m_view)
        return;
    QLegend *legend = m_view->chart()->legend();
    const QFontMetrics fm(legend->font());
    int row = 0;
    for (int i = 0; i < m_series.size(); ++i)
        if (m_series[i].inLegend && draws(m_series[i]))
            row += fm.horizontalAdvance(m_series[i].name) + fm.height() + 24;
    const Qt::Alignment a = row > m_view->width() - 40 ? Qt::AlignRight : Qt::AlignBottom;
    if (legend->alignment() != a)
        legend->setAlignment(a);
}

void TResultChart::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    fitLegend();
    // Only charts whose bars have been labelled are redrawn on resize.
    if (m_view && m_barLabelsEvery > 0)
        redraw(); // bar labels spaced for the new width
}

// The unit takes effect at the next redraw that labels bars.
void TResultChart::SetBarLabelUnit(double unit) { m_barLabelUnit = unit; }
