/*
 * A splash widget that stays hidden until a start-up runs past TimeOutMs, then shows and paints a
 * title, a progress bar and lines of text. ShowWhenSlow starts the wait timer, and each later
 * SetProgress, AddLine or Refresh checks it through showIfDue, so the screen can appear only at
 * one of those calls, never from a timer of its own. Each of those three calls also appends an
 * entry to StartupLog, so the log records the start-up whether or not the screen ever shows.
 */
#include "UiSplash.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {
const QString kTitle = QStringLiteral("Tallyra Retirement Analysis Calculator (Olvenic ver 0.4 alpha)");
}

// A function-local static, so the log exists from its first use and is shared by every caller;
// CreateApplicationForms clears it at the start of each run.
QStringList &StartupLog()
{
    static QStringList log;
    return log;
}

TSplash::TSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("splash1"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(480, 260);
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TSplash::ShowWhenSlow()
{
    m_pending.start();
    showIfDue();
}

void TSplash::setVisible(bool visible)
{
    if (!visible)
        m_pending.invalidate(); // hidden on purpose: the start-up is over
    QWidget::setVisible(visible);
}

void TSplash::showIfDue()
{
    // Without ShowWhenSlow the timer is invalid and the screen never shows. With TimeOutMs at 100,
    // a SetProgress at 80 ms does nothing and one at 120 ms shows the screen. Invalidating first
    // means it shows at most once per ShowWhenSlow.
    if (m_pending.isValid() && !isVisible() && m_pending.elapsed() >= TimeOutMs) {
        m_pending.invalidate();
        show();
        // repaint paints at once, where update would wait for the event loop to run.
        repaint();
    }
}

void TSplash::SetProgress(int position)
{
    m_progress = position;
    showIfDue();
    update();
    StartupLog() << QStringLiteral("progress %1").arg(position);
}

void TSplash::AddLine(const QString &line)
{
    m_lines << line;
    showIfDue();
    update();
    StartupLog() << QStringLiteral("line ") + line;
}

void TSplash::Refresh()
{
    showIfDue();
    if (isVisible())
        repaint();
    StartupLog() << QStringLiteral("refresh");
}

// Example: 42 gives "42%". The value is not bounded here, unlike the bar's fill.
QString TSplash::ProgressText() const { return QString::asprintf("%.0f%%", double(m_progress)); }

void TSplash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    p.fillRect(rect(), pal.window());
    p.setPen(pal.color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    QFont title = font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.3);
    p.setFont(title);
    p.setPen(pal.color(QPalette::WindowText));
    const QRect titleRect(16, 14, width() - 32, 30);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, kTitle);

    const QRect bar(16, 52, width() - 32, 22);
    p.fillRect(bar, pal.base());
    // The fill is clamped to 0..100. With the 480-pixel width the bar is 448 pixels wide, so
    // progress 25 fills 112 of them.
    p.fillRect(QRect(bar.topLeft(), QSize(bar.width() * qBound(0, m_progress, 100) / 100, bar.height())),
               pal.highlight());
    p.setPen(pal.color(QPalette::Mid));
    p.drawRect(bar.adjusted(0, 0, -1, -1));
    p.setFont(font());
    p.setPen(pal.color(QPalette::Text));
    p.drawText(bar, Qt::AlignCenter, ProgressText());

    const int lineHeight = fontMetrics().height() + 2;
    int y = bar.bottom() + 12;
    for (const QString &line : m_lines) {
        p.drawText(QRect(16, y, width() - 32, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}
