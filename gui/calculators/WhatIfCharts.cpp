/*
 * Paints three chart widgets by hand on white paper: a horizontal progress chart with arrow
 * markers, a floating-bar waterfall with stair connectors, and a donut of shares. Each setter only
 * stores data and calls update(), and paintEvent redraws the whole widget from that stored state:
 * title first, then axes, shapes and texts. The progress and waterfall charts expose their
 * drawable pieces as an ordered TPart list through Parts and SetParts. Edits are kept in hashes
 * keyed by marker name or bar x, which ClearSeries leaves alone, so they also apply to data added
 * later.
 */
#include "WhatIfCharts.h"

#include "ChartScale.h"
#include "UiResultWidgets.h"
#include "UiWidgets.h"

#include <QPaintEvent>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// The amount axis of a painted chart: the round steps every chart of ours takes,
// from nothing to a little above its largest figure (a thousand with none).
TAxisScale amountScale(double largest, double headroom)
{
    // A largest value of zero or less, as with no data, gives a 0 to 1000 range; otherwise the top
    // is stretched by headroom, so 80,000 with 1.05 asks for a range up to 84,000 in five steps.
    return AxisScale(0, largest > 0 ? largest * headroom : 1000, 5);
}

QString thousands(double v) { return CurrencyText(v, 0); }

// The charts are pictures on paper: the same in every skin, as a copy shows them.
const QColor kPaper = Qt::white;
const QColor kBarGreen(0x00, 0x80, 0x00);

// A bar label as one line, the way the properties dialog lists it.
QString oneLine(const QString &label)
{
    // Replaces each CR LF pair with a space so a two-line label reads as one line; a lone LF is
    // left as it is.
    return QString(label).replace(QLatin1String("\r\n"), QLatin1String(" "));
}

QFont titleFont(const QFont &f)
{
    QFont bold = f;
    bold.setBold(true);
    return bold;
}

// The height of one line of a title.
int titleLine(const QFont &f) { return QFontMetrics(titleFont(f)).height() + 2; }

} // namespace

// Builds a seven-point outline: a shaft one third of width wide, running from height above the tip
// down to half height, then a head as wide as width that narrows to the tip. With width 14 and
// height 16, the shaft is about 4.7 wide over 8 pixels and the head is 14 wide at 8 above the tip.
// save and restore keep the caller's pen, brush and antialiasing.
void DrawInvertedArrow(QPainter &p, const QPointF &tip, double width, double height, const QColor &colour)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(130), 1));
    p.setBrush(colour);
    const double shaft = width / 3;
    QPolygonF arrow;
    arrow << QPointF(tip.x() - shaft / 2, tip.y() - height) << QPointF(tip.x() + shaft / 2, tip.y() - height)
          << QPointF(tip.x() + shaft / 2, tip.y() - height / 2) << QPointF(tip.x() + width / 2, tip.y() - height / 2)
          << tip << QPointF(tip.x() - width / 2, tip.y() - height / 2)
          << QPointF(tip.x() - shaft / 2, tip.y() - height / 2);
    p.drawPolygon(arrow);
    p.restore();
}

void TChartTexts::PaintTitle(QPainter &p, const QRect &r, const QString &title, int line)
{
    p.save();
    p.setFont(titleFont(p.font()));
    p.setPen(Qt::black);
    // Line n starts 4 pixels plus n title-line heights below r's top, so calls with rising line
    // numbers stack without overlapping.
    PaintText(p, QRect(r.left(), r.top() + 4 + line * titleLine(p.font()), r.width(), titleLine(p.font())),
              Qt::AlignHCenter | Qt::AlignTop, title);
    p.restore();
}

TWhatIfProgressChart::TWhatIfProgressChart(QWidget *parent)
    : QWidget(parent), m_barPart{QStringLiteral("Sustainable Consumption"), kBarGreen}
{
    setMinimumHeight(180);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TWhatIfProgressChart::ClearSeries()
{
    m_markers.clear();
    m_bars.clear();
    // Each mutator ends in update(), which Qt merges into one pending repaint, so adding many bars
    // in a row costs a single paint.
    update();
}

void TWhatIfProgressChart::AddMarker(const QString &name, double x, const QColor &colour)
{
    m_markers << TMarker{name, x, 1, colour};
    update();
}

void TWhatIfProgressChart::AddBar(int position, double length, const QString &label)
{
    m_bars << TBar{length, position, label};
    update();
}

void TWhatIfProgressChart::setTitle(const QString &t)
{
    m_title = t;
    update();
}

TPaintedChart::TPart TWhatIfProgressChart::markerPart(const TMarker &m) const
{
    // A part stored under the marker's name wins; otherwise a part is built from the marker's own
    // name and colour.
    return m_markerParts.value(m.name, TPart{m.name, m.colour});
}

QVector<TPaintedChart::TPart> TWhatIfProgressChart::Parts() const
{
    QVector<TPart> parts;
    for (const TMarker &m : m_markers)
        parts << markerPart(m);
    // The order is markers as added, then bars, step labels and legend; SetParts reads the list
    // back in exactly this order, so the two must change together.
    return parts << m_barPart << m_labelPart << m_legendPart;
}

void TWhatIfProgressChart::SetParts(const QVector<TPart> &parts)
{
    // A list of any other length, such as one taken before markers were added or removed, is
    // ignored whole rather than assigned to the wrong parts.
    if (parts.size() != m_markers.size() + 3)
        return;
    for (int i = 0; i < m_markers.size(); ++i)
        m_markerParts.insert(m_markers[i].name, parts[i]);
    m_barPart = parts[m_markers.size()];
    m_labelPart = parts[m_markers.size() + 1];
    m_legendPart = parts[m_markers.size() + 2];
    update();
}

void TWhatIfProgressChart::paintEvent(QPaintEvent *)
{
    ForgetPaintedTexts();
    QPainter p(this);
    p.fillRect(rect(), kPaper);
    PaintTitle(p, rect(), m_title);
    // Before a run, or for a client with none: no axis, no legend over nothing.
    if (m_bars.isEmpty() && m_markers.isEmpty())
        return;
    const QFontMetrics fm(font());
    const QString axisTitle = QStringLiteral("Sustainable consumption p.a.");
    // The label column is at least 160 pixels, and wider when the axis title plus 36 or any bar
    // label plus 12 needs more.
    int labelWidth = std::max(160, fm.horizontalAdvance(axisTitle) + 36);
    for (const TBar &b : m_bars)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(b.label) + 12);
    // The plot starts 44 pixels down, under the title, and leaves 30 pixels on the right and 48
    // below for tick amounts and the legend; it never shrinks below 50 by 40.
    const QRect plot(labelWidth, 44, std::max(50, width() - labelWidth - 30), std::max(40, height() - 44 - 48));
    double top = 0;
    for (const TBar &b : m_bars)
        top = std::max(top, b.length);
    for (const TMarker &m : m_markers)
        top = std::max(top, m.x);
    const TAxisScale scale = amountScale(top, 1.05);
    // Using the scale's top instead of the data's keeps the last tick at the plot's right edge:
    // with top 100,000, left 200 and width 600, the value 50,000 maps to x 500.
    top = scale.Max;
    auto xAt = [&](double v) { return plot.left() + v / top * plot.width(); };

    p.setPen(QColor(0xc0, 0xc0, 0xc0));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.setPen(Qt::black);
    for (const double v : scale.Ticks()) {
        const int x = int(xAt(v));
        p.drawLine(x, plot.bottom(), x, plot.bottom() + 3);
        PaintText(p, QRect(x - 50, plot.bottom() + 4, 100, fm.height()), Qt::AlignHCenter, thousands(v));
    }
    // What the axis counts, in the corner beside its first amount, under the steps' names.
    PaintText(p, QRect(0, plot.bottom() + 4, plot.left() - 30, fm.height()), Qt::AlignRight | Qt::AlignTop, axisTitle);
    // Ten rows, step 0 at the top.
    const double rowH = plot.height() / 10.0;
    const QColor barColour = m_barPart.colour;
    for (const TBar &b : m_bars) {
        const QRectF bar(plot.left(), plot.top() + b.position * rowH + rowH * 0.15, xAt(b.length) - plot.left(),
                         rowH * 0.7);
        if (m_barPart.visible) {
            QLinearGradient g(bar.topLeft(), bar.bottomLeft());
            // Both ends of the gradient get alpha 172; this exact green fades from a fixed light
            // green, and any other colour fades from its own lighter(180) shade.
            QColor light = barColour == kBarGreen ? QColor(0x90, 0xee, 0x90) : barColour.lighter(180), dark = barColour;
            light.setAlpha(172);
            dark.setAlpha(172);
            g.setColorAt(0, light);
            g.setColorAt(1, dark);
            p.fillRect(bar, g);
        }
        if (m_labelPart.visible) {
            p.setPen(m_labelPart.colour);
            // Labels sit right-aligned in the label column, 6 pixels short of the plot, whether or
            // not the bar itself is hidden.
            PaintText(p, QRectF(0, bar.top() - 2, labelWidth - 6, rowH), Qt::AlignRight | Qt::AlignVCenter, b.label);
        }
    }
    // The standards: arrows above the plot, a faint line down to the axis.
    for (const TMarker &m : m_markers) {
        // Markers are drawn after the bars so their dashed lines and arrows lie on top; a hidden
        // part skips both.
        const TPart part = markerPart(m);
        if (!part.visible)
            continue;
        const double x = xAt(m.x);
        p.setPen(QPen(part.colour, 1, Qt::DashLine));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        DrawInvertedArrow(p, QPointF(x, plot.top()), 14, 16, part.colour);
    }
    if (!m_legendPart.visible)
        return;
    // Legend at the bottom.
    int lx = plot.left();
    const int ly = height() - fm.height() - 4;
    // Each visible entry is a 10-pixel swatch, a 4-pixel gap, its name and then 10 more pixels, so
    // lx advances by the name's width plus 24; hidden parts take no room.
    auto legend = [&](const TPart &part) {
        if (!part.visible)
            return;
        p.fillRect(QRect(lx, ly + 3, 10, 10), part.colour);
        p.setPen(Qt::black);
        PaintText(p, QRect(lx + 14, ly, fm.horizontalAdvance(part.name) + 1, fm.height()), Qt::AlignLeft | Qt::AlignTop,
                  part.name);
        lx += 24 + fm.horizontalAdvance(part.name);
    };
    for (const TMarker &m : m_markers)
        legend(markerPart(m));
    // The bar entry appears only when there are bars; the step labels and the legend itself never
    // get an entry.
    if (!m_bars.isEmpty())
        legend(m_barPart);
}

TWaterfallChart::TWaterfallChart(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(220);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TWaterfallChart::ClearSeries()
{
    m_w = TWaterfall();
    // Clears the data only; m_barParts and the other edited parts remain.
    m_has = false;
    update();
}

void TWaterfallChart::SetWaterfall(const TWaterfall &w)
{
    m_w = w;
    m_has = true;
    update();
}

void TWaterfallChart::setTitle(const QString &t)
{
    m_title = t;
    update();
}

TPaintedChart::TPart TWaterfallChart::barPart(const TWaterfallBar &b) const
{
    // Keyed by x, so an edit sticks to its slot; the default name is the label as one line.
    return m_barParts.value(b.x, TPart{oneLine(b.label), ToQColor(b.colour)});
}

QVector<TPaintedChart::TPart> TWaterfallChart::Parts() const
{
    // Every step, also one a waterfall leaves out for want of change.
    QVector<TPart> parts;
    // One entry per step, built with k plus 1 and the step's own label and colour even when the
    // current waterfall leaves that step out. Then come the final bar, the connectors and the
    // values: kWhatIfSteps plus 3 entries, the length SetParts demands.
    for (int k = 0; k < kWhatIfSteps; ++k)
        parts << barPart(TWaterfallBar{k + 1, 0, 0, WaterfallBarLabel(k), WaterfallBarColour(k)});
    return parts << barPart(TWaterfallBar{11, 0, 0, QStringLiteral("final result"), 0x000000}) << m_stairsPart
                 << m_valuePart;
}

void TWaterfallChart::SetParts(const QVector<TPart> &parts)
{
    if (parts.size() != kWhatIfSteps + 3)
        return;
    for (int i = 0; i <= kWhatIfSteps; ++i)
        m_barParts.insert(i + 1, parts[i]);
    m_stairsPart = parts[kWhatIfSteps + 1];
    m_valuePart = parts[kWhatIfSteps + 2];
    update();
}

void TWaterfallChart::paintEvent(QPaintEvent *)
{
    ForgetPaintedTexts();
    QPainter p(this);
    p.fillRect(rect(), kPaper);
    PaintTitle(p, rect(), m_title);
    // Nothing to show: no axis that reads as a result of nothing.
    if (!m_has)
        return;
    const QFontMetrics fm(font());
    const int labelLines = 3;
    // Below the title, a line for what the value axis counts.
    const int plotTop = 44 + fm.height();
    // Leaves 70 pixels on the left for the amounts and 20 on the right, and below the plot room
    // for three label lines plus 14.
    const QRect plot(70, plotTop, std::max(60, width() - 90),
                     std::max(60, height() - plotTop - labelLines * fm.height() - 14));
    // The axis top comes from the values in m_w.r, not from the bars' ends.
    double top = 0;
    if (m_has)
        for (float v : m_w.r)
            top = std::max(top, double(v));
    const TAxisScale scale = amountScale(top, 1.1);
    top = scale.Max;
    auto yAt = [&](double v) { return plot.bottom() - v / top * plot.height(); };
    // The width is split into eleven equal slots and bar x is centred in slot x: with a 660-pixel
    // plot each slot is 60 wide, x 1 centres 30 pixels in and x 11 centres at 630.
    const double slot = plot.width() / 11.0;
    auto xAt = [&](double x) { return plot.left() + (x - 0.5) * slot; };

    p.setPen(Qt::black);
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    for (const double v : scale.Ticks()) {
        const int y = int(yAt(v));
        p.drawLine(plot.left() - 3, y, plot.left(), y);
        PaintText(p, QRect(0, y - fm.height() / 2, plot.left() - 6, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                  thousands(v));
    }
    PaintText(p, QRect(4, plot.top() - fm.height() - fm.height() / 2 - 2, width() - 8, fm.height()),
              Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Sustainable consumption p.a."));

    p.setRenderHint(QPainter::Antialiasing);
    // The 3D offset is 12% of a slot, capped at 8 pixels.
    const double depth = std::min(8.0, slot * 0.12);
    // A font that fits `widest` into `room`: the widget's own, or smaller.
    const QFont base = p.font();
    // Scales the point size by room over widest, never below 5 points: a 9-point font with widest
    // 80 and room 57 becomes about 6.4 points.
    auto fitted = [&](int widest, double room) {
        QFont f = base;
        if (widest > room)
            f.setPointSizeF(std::max(5.0, base.pointSizeF() * room / widest));
        return f;
    };
    // Measured across every bar and the final one, so all values share one font size that lets the
    // widest fit 95% of a slot.
    int widestValue = fm.horizontalAdvance(thousands(m_w.final.to));
    for (const TWaterfallBar &b : m_w.bars)
        widestValue = std::max(widestValue, fm.horizontalAdvance(thousands(b.to)));
    p.setFont(fitted(widestValue, slot * 0.95));
    auto bar = [&](const TWaterfallBar &b) {
        const TPart part = barPart(b);
        if (!part.visible)
            return;
        const double lo = std::min(b.from, b.to), hi = std::max(b.from, b.to);
        // lo and hi make falling and rising bars draw the same way, and the height is at least 1
        // pixel so a step with no change still shows.
        const QRectF front(xAt(b.x) - slot * 0.35, yAt(hi), slot * 0.7, std::max(1.0, yAt(lo) - yAt(hi)));
        const QColor c = part.colour;
        // A little depth: the top and the side in darker shades.
        p.setPen(Qt::NoPen);
        p.setBrush(c.darker(115));
        p.drawPolygon(QPolygonF({front.topLeft(), front.topLeft() + QPointF(depth, -depth),
                                 front.topRight() + QPointF(depth, -depth), front.topRight()}));
        p.setBrush(c.darker(140));
        p.drawPolygon(QPolygonF({front.topRight(), front.topRight() + QPointF(depth, -depth),
                                 front.bottomRight() + QPointF(depth, -depth), front.bottomRight()}));
        p.setBrush(c);
        p.setPen(QPen(c.darker(160), 0.8));
        p.drawRect(front);
        if (!m_valuePart.visible)
            return;
        // The value stands at the step's result: over a bar that rises, under one that falls.
        const double at = b.to < b.from ? front.bottom() + 2 : front.top() - depth - fm.height() - 2;
        p.setPen(m_valuePart.colour);
        PaintText(p, QRectF(front.left() - slot * 0.2, at, slot * 1.1, fm.height()), Qt::AlignHCenter, thousands(b.to));
    };
    for (const TWaterfallBar &b : m_w.bars)
        bar(b);
    bar(m_w.final);
    // Stairs: along the level of one bar, then up or down to the next.
    p.setPen(QPen(m_stairsPart.colour, 1.2));
    // Each pair of consecutive stair points gives a horizontal run from bar a's right edge at a's
    // level to bar b's left edge, then a vertical run to b's level. Null points and pairs whose x
    // does not increase are skipped, and because the visibility test sits in the loop condition,
    // hidden connectors draw nothing.
    for (int i = 0; m_stairsPart.visible && i + 1 < m_w.stairs.size(); ++i) {
        const auto &a = m_w.stairs[i];
        const auto &b = m_w.stairs[i + 1];
        if (a.null || b.null || b.x <= a.x)
            continue;
        const QPointF pa(xAt(a.x) + slot * 0.35, yAt(a.y)), corner(xAt(b.x) - slot * 0.35, yAt(a.y));
        p.drawLine(pa, corner);
        p.drawLine(corner, QPointF(corner.x(), yAt(b.y)));
    }
    // The bars' multi-line labels under the axis, in a smaller font where the
    // longest word would run into the next bar's. A label renamed in the
    // properties dialog wraps where it must.
    p.setRenderHint(QPainter::Antialiasing, false);
    // A part name that differs from the one-line label counts as renamed. Renamed text is measured
    // word by word, since it may wrap anywhere; an original label is measured by its own line
    // breaks, with CR LF turned into LF.
    auto renamed = [this](const TWaterfallBar &b) { return barPart(b).name != oneLine(b.label); };
    auto text = [&](const TWaterfallBar &b) {
        return renamed(b) ? barPart(b).name : QString(b.label).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    };
    int widest = 0;
    for (const TWaterfallBar &b : m_w.bars + QVector<TWaterfallBar>{m_w.final})
        for (const QString &piece : text(b).split(renamed(b) ? QRegularExpression(QStringLiteral("\\s+"))
                                                             : QRegularExpression(QStringLiteral("\n"))))
            widest = std::max(widest, fm.horizontalAdvance(piece));
    // One font serves all labels, sized so the widest piece fits the slot less 2 pixels.
    p.setFont(fitted(widest, slot - 2));
    p.setPen(Qt::black);
    auto label = [&](const TWaterfallBar &b) {
        // Each label gets one slot's width and three lines plus 4 pixels of height, and wraps
        // within it; a hidden bar also hides its label.
        if (barPart(b).visible)
            PaintText(p, QRectF(xAt(b.x) - slot / 2, plot.bottom() + 4, slot, labelLines * fm.height() + 4),
                      Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text(b));
    };
    for (const TWaterfallBar &b : m_w.bars)
        label(b);
    label(m_w.final);
}

TDonutChart::TDonutChart(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void TDonutChart::ClearTitle()
{
    m_title.clear();
    update();
}

void TDonutChart::AddTitleLine(const QString &line)
{
    m_title << line;
    update();
}

void TDonutChart::ClearSlices()
{
    m_slices.clear();
    update();
}

void TDonutChart::AddSlice(double value, const QColor &colour, bool label)
{
    m_slices << TSlice{value, colour, label};
    update();
}

void TDonutChart::paintEvent(QPaintEvent *)
{
    ForgetPaintedTexts();
    QPainter p(this);
    p.fillRect(rect(), kPaper);
    const QFontMetrics fm(font());
    // Each title line takes one title-line height, plus 8 pixels below the block; with no lines
    // the title takes no room.
    const int titleHeight = m_title.isEmpty() ? 0 : int(m_title.size()) * titleLine(font()) + 8;
    for (int i = 0; i < m_title.size(); ++i)
        PaintTitle(p, rect(), m_title.at(i), i);
    // The ring is the largest square that fits the width and the height under the title, less 24
    // but at least 20 pixels, centred in that space.
    const int side = std::max(20, std::min(width(), height() - titleHeight) - 24);
    const QRectF ring(QPointF((width() - side) / 2.0, titleHeight + (height() - titleHeight - side) / 2.0),
                      QSizeF(side, side));
    // Negative values count as zero in both the total and the spans; if nothing is positive, only
    // the title is painted.
    double total = 0;
    for (const TSlice &s : m_slices)
        total += std::max(0.0, s.value);
    if (total <= 0)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kPaper, 1));
    // Clockwise from twelve o'clock; Qt counts sixteenths of a degree anticlockwise.
    double start = 90;
    for (const TSlice &s : m_slices) {
        // Spans are negative so slices run clockwise, and drawPie takes them in sixteenths of a
        // degree. Example: values 3 and 1 give a total of 4; the first slice spans -270 from 90
        // and the second -90 from -180.
        const double span = -360.0 * std::max(0.0, s.value) / total;
        p.setBrush(s.colour);
        p.drawPie(ring, int(std::lround(start * 16)), int(std::lround(span * 16)));
        if (s.label) {
            // The share sits at the slice's middle angle, 0.42 of side from the centre, between
            // the hole's edge at 0.25 and the rim at 0.5; 3 of 4 reads 75%. The pen then returns
            // to paper so the next slice keeps its white outline.
            const double mid = (start + span / 2) * M_PI / 180;
            const QPointF at = ring.center() + QPointF(std::cos(mid), -std::sin(mid)) * (side * 0.42);
            p.setPen(Qt::black);
            PaintText(p, QRectF(at.x() - 30, at.y() - fm.height() / 2.0, 60, fm.height()), Qt::AlignCenter,
                      QString::number(std::lround(100 * s.value / total)) + QLatin1Char('%'));
            p.setPen(QPen(kPaper, 1));
        }
        start += span;
    }
    // The hole.
    const double hole = side * 0.5;
    p.setBrush(kPaper);
    p.drawEllipse(ring.center(), hole / 2, hole / 2);
}
