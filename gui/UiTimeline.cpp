/*
 * A widget that paints a date range as a horizontal bar with year ticks and places labelled
 * markers above or below it, with captions in a column on the left. Its state is the range and the
 * marker list. Each setter calls changed, which repaints unless a BeginUpdate is open, and
 * EndUpdate repaints once when the outermost update closes. All painting happens in paintEvent,
 * which maps times to x positions through xOf and stacks overlapping marker boxes on further
 * levels. The texts go through PaintText after ForgetPaintedTexts, so the painted-texts record
 * covers only the latest paint.
 */
#include "UiTimeline.h"
#include "UiSkin.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// The width of the left caption column; the bar starts this far in.
constexpr int kSideWidth = 150;
// The paper and its inks: the same in every skin.
const QColor kPaper = Qt::white;
const QColor kInk(32, 32, 32);
const QColor kSideInk(64, 64, 64);
const QColor kBarInk(32, 48, 80);

// Black or white, whichever stands out more from `back`.
QColor inkOn(const QColor &back)
{
    const double l = Luminance(back);
    // Compares black's contrast, (l+0.05)/0.05, with white's, 1.05/(l+0.05). Example: a luminance
    // of 0.2 gives 5.0 against 4.2, so the ink is black.
    return (l + 0.05) / 0.05 >= 1.05 / (l + 0.05) ? Qt::black : Qt::white;
}

} // namespace

TTimeline::TTimeline(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, kPaper);
    setPalette(p);
}

void TTimeline::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored, so the count never goes below zero.
    if (m_updating > 0 && --m_updating == 0)
        update();
}

void TTimeline::changed()
{
    if (m_updating == 0)
        update();
}

void TTimeline::SetRange(const QDateTime &from, const QDateTime &to)
{
    m_from = from;
    m_to = to;
    changed();
}

void TTimeline::ClearMarkers()
{
    m_markers.clear();
    changed();
}

void TTimeline::AddMarker(const TTimelineMarker &m)
{
    m_markers.append(m);
    changed();
}

double TTimeline::xOf(const QDateTime &t, const QRectF &bar) const
{
    const double span = double(m_from.msecsTo(m_to));
    // An empty or reversed range puts every time at the bar's left edge and avoids dividing by
    // zero. Times outside the range map past the bar's ends.
    if (span <= 0)
        return bar.left();
    // Example: in a ten-year range on a 600-pixel bar, a time 2.5 years in maps to left + 150.
    return bar.left() + bar.width() * double(m_from.msecsTo(t)) / span;
}

void TTimeline::paintEvent(QPaintEvent *)
{
    ForgetPaintedTexts();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all = rect().adjusted(6, 6, -6, -6);
    const QFontMetrics fm(font());
    QFont bold = font();
    bold.setBold(true);

    p.setFont(bold);
    p.setPen(kInk);
    const double titleHeight = QFontMetrics(bold).height() + 6;
    PaintText(p, QRectF(all.left(), all.top(), all.width(), titleHeight), Qt::AlignHCenter | Qt::AlignVCenter,
              QStringLiteral("Timeline of events"));

    // The bar holds a line of year labels over the ticks.
    const double barHeight = fm.height() + 8;
    const double top = all.top() + titleHeight + 6;
    const double midY = top + (all.bottom() - top) / 2;
    const QRectF bar(all.left() + kSideWidth, midY - barHeight / 2, all.width() - kSideWidth - 30, barHeight);

    // Side labels: financial events above the bar, life events below.
    p.setFont(font());
    p.setPen(kSideInk);
    PaintText(p, QRectF(all.left(), top, kSideWidth - 10, bar.top() - top), Qt::AlignLeft | Qt::AlignVCenter,
              QStringLiteral("Key financial events"));
    PaintText(p, QRectF(all.left(), bar.top(), kSideWidth - 10, bar.height()), Qt::AlignLeft | Qt::AlignVCenter,
              QStringLiteral("Timeline"));
    PaintText(p, QRectF(all.left(), bar.bottom(), kSideWidth - 10, all.bottom() - bar.bottom()),
              Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Key life events"));

    p.setPen(QColor(90, 120, 160));
    p.setBrush(QColor(220, 232, 245));
    p.drawRect(bar);
    // The empty bar is drawn even without a valid range; the ticks and markers need one.
    if (!m_from.isValid() || !m_to.isValid() || m_from >= m_to)
        return;

    // Year divisions, labelled as often as their texts fit.
    const int firstYear = m_from.date().year() + 1;
    const int lastYear = m_to.date().year();
    // Pixels per year, from the range's length in 365.25-day years. A range shorter than a year
    // counts as one year.
    const double perYear = bar.width() / std::max(1.0, double(m_from.msecsTo(m_to)) / (365.25 * 86400000.0));
    const int labelWidth = fm.horizontalAdvance(QStringLiteral("0000")) + 8;
    int step = 50;
    // Picks the smallest step whose spacing fits a four-digit label. Example: with perYear 12 and
    // labelWidth 40, steps 1 and 2 (12 and 24 pixels) are rejected and 5 (60 pixels) is taken. If
    // even 50 fails, the step stays 50.
    for (int s : {1, 2, 5, 10, 20, 50})
        if (s * perYear >= labelWidth) {
            step = s;
            break;
        }
    for (int year = firstYear; year <= lastYear; ++year) {
        const double x = xOf(QDateTime(QDate(year, 1, 1), QTime(0, 0)), bar);
        // Labels fall on years divisible by the step, such as 2025 and 2030 for a step of 5, not
        // on years counted from the first tick.
        const bool labelled = year % step == 0;
        p.setPen(QColor(90, 120, 160));
        p.drawLine(QPointF(x, bar.bottom()), QPointF(x, bar.bottom() - (labelled ? 6 : 3)));
        if (labelled) {
            p.setPen(kBarInk);
            PaintText(p, QRectF(x - labelWidth / 2.0, bar.top() + 1, labelWidth, fm.height()), Qt::AlignCenter,
                      QString::number(year));
        }
    }

    // Markers: each annotation on the first level where it clears the others.
    const double boxHeight = fm.height() + 4;
    const double levelHeight = boxHeight + 6;
    QVector<QVector<QRectF>> levelsAbove, levelsBelow;
    for (const TTimelineMarker &m : m_markers) {
        const double x = xOf(m.At, bar);
        const int w = fm.horizontalAdvance(m.Text) + 12;
        // The box is centred on the marker's x, but its left edge stays at least 20 pixels inside
        // the side column and its right edge no further than the widget's right margin.
        QRectF box(std::clamp(x - w / 2.0, all.left() + kSideWidth - 20.0, all.right() - w), 0, w, boxHeight);
        QVector<QVector<QRectF>> &levels = m.Below ? levelsBelow : levelsAbove;
        int level = 0;
        // Levels are tried from the bar outward. A box clears a level when no box already there
        // comes within 4 pixels of it horizontally; only x is tested, because boxes on one level
        // share a top. A new empty level is appended when all existing ones are taken, so the loop
        // always ends.
        for (;; ++level) {
            if (level == levels.size())
                levels.append(QVector<QRectF>());
            const bool clear = std::none_of(levels[level].cbegin(), levels[level].cend(), [&](const QRectF &r) {
                return r.adjusted(-4, 0, 4, 0).intersects(QRectF(box.left(), r.top(), box.width(), r.height()));
            });
            if (clear)
                break;
        }
        // Example: level 0 sits 14 pixels from the bar, and each further level adds the box height
        // plus 6.
        const double offset = 14 + level * levelHeight;
        box.moveTop(m.Below ? bar.bottom() + offset : bar.top() - offset - box.height());
        levels[level].append(box);

        p.setPen(QPen(QColor(80, 80, 80), 1));
        p.drawLine(QPointF(x, m.Below ? bar.bottom() : bar.top()), QPointF(x, m.Below ? box.top() : box.bottom()));
        p.setBrush(QColor(60, 60, 60));
        // The dot marks the time on the bar's centre line; the line above joins the bar's edge to
        // the box.
        p.drawEllipse(QPointF(x, bar.center().y()), 4, 4);
        p.setBrush(m.Annotation);
        p.drawRoundedRect(box, 4, 4);
        p.setPen(m.TextColour.isValid() ? m.TextColour : inkOn(m.Annotation));
        PaintText(p, box, Qt::AlignCenter, m.Text);
    }
}
