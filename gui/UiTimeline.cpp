#include "UiTimeline.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSideWidth = 150;
constexpr int kBarHeight = 20;
constexpr int kLevelHeight = 26;

} // namespace

TTimeline::TTimeline(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void TTimeline::EndUpdate()
{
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
    if (span <= 0)
        return bar.left();
    return bar.left() + bar.width() * double(m_from.msecsTo(t)) / span;
}

void TTimeline::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all = rect().adjusted(6, 6, -6, -6);
    QFont bold = font();
    bold.setBold(true);

    p.setFont(bold);
    p.drawText(QRectF(all.left(), all.top(), all.width(), 22), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("Timeline of events"));

    const double top = all.top() + 28;
    const double midY = top + (all.bottom() - top) / 2;
    const QRectF bar(all.left() + kSideWidth, midY - kBarHeight / 2.0, all.width() - kSideWidth - 30, kBarHeight);

    // Side labels: financial events above the bar, life events below.
    p.setFont(font());
    p.setPen(QColor(64, 64, 64));
    p.drawText(QRectF(all.left(), top, kSideWidth - 10, bar.top() - top), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Key financial events"));
    p.drawText(QRectF(all.left(), bar.top(), kSideWidth - 10, bar.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Timeline"));
    p.drawText(QRectF(all.left(), bar.bottom(), kSideWidth - 10, all.bottom() - bar.bottom()),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Key life events"));

    p.setPen(QColor(90, 120, 160));
    p.setBrush(QColor(220, 232, 245));
    p.drawRect(bar);
    if (!m_from.isValid() || !m_to.isValid() || m_from >= m_to)
        return;

    // Year divisions, labelled as often as their texts fit.
    const int firstYear = m_from.date().year() + 1;
    const int lastYear = m_to.date().year();
    const double perYear = bar.width() / std::max(1.0, double(m_from.msecsTo(m_to)) / (365.25 * 86400000.0));
    const int labelWidth = fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 8;
    int step = 50;
    for (int s : {1, 2, 5, 10, 20, 50})
        if (s * perYear >= labelWidth) {
            step = s;
            break;
        }
    p.setFont(font());
    for (int year = firstYear; year <= lastYear; ++year) {
        const double x = xOf(QDateTime(QDate(year, 1, 1), QTime(0, 0)), bar);
        const bool labelled = year % step == 0;
        p.setPen(QColor(90, 120, 160));
        p.drawLine(QPointF(x, bar.bottom()), QPointF(x, bar.bottom() - (labelled ? bar.height() * 0.6 : 4)));
        if (labelled) {
            p.setPen(QColor(32, 48, 80));
            p.drawText(QRectF(x - labelWidth / 2.0, bar.top(), labelWidth, bar.height() * 0.55), Qt::AlignCenter,
                       QString::number(year));
        }
    }

    // Markers: each annotation on the first level where it clears the others.
    QVector<QVector<QRectF>> levelsAbove, levelsBelow;
    const QFontMetrics fm(font());
    for (const TTimelineMarker &m : m_markers) {
        const double x = xOf(m.At, bar);
        const int w = fm.horizontalAdvance(m.Text) + 12;
        QRectF box(std::clamp(x - w / 2.0, all.left() + kSideWidth - 20.0, all.right() - w), 0, w, kLevelHeight - 6);
        QVector<QVector<QRectF>> &levels = m.Below ? levelsBelow : levelsAbove;
        int level = 0;
        for (;; ++level) {
            if (level == levels.size())
                levels.append(QVector<QRectF>());
            const bool clear = std::none_of(levels[level].cbegin(), levels[level].cend(), [&](const QRectF &r) {
                return r.adjusted(-4, 0, 4, 0).intersects(QRectF(box.left(), r.top(), box.width(), r.height()));
            });
            if (clear)
                break;
        }
        const double offset = 14 + level * kLevelHeight;
        box.moveTop(m.Below ? bar.bottom() + offset : bar.top() - offset - box.height());
        levels[level].append(box);

        p.setPen(QPen(QColor(80, 80, 80), 1));
        p.drawLine(QPointF(x, m.Below ? bar.bottom() : bar.top()), QPointF(x, m.Below ? box.top() : box.bottom()));
        p.setBrush(QColor(60, 60, 60));
        p.drawEllipse(QPointF(x, bar.center().y()), 4, 4);
        p.setBrush(m.Annotation);
        p.drawRoundedRect(box, 4, 4);
        p.setPen(m.TextColour.isValid() ? m.TextColour : palette().color(QPalette::WindowText));
        p.drawText(box, Qt::AlignCenter, m.Text);
    }
}
