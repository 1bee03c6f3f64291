/*
 * Implements the date box: typed text is read day first by Read, with separators or as a bare run
 * of digits, and becomes a date only when the box is left, Enter is pressed, a step key is used or
 * the calendar opens. m_typed marks text edited since the last accepted date, and m_bad marks text
 * that was refused. take() is the one path that stores a date: it clears both flags, rewrites the
 * text as dd/MM/yyyy and emits dateChanged only when the date differs. Problem() builds the
 * adviser's message from the same Read, and leave() shows it once the event is over.
 */
#include "UiDateBox.h"

#include "UiDialogs.h"
#include "UiWidgets.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>

#include <algorithm>

namespace {

// The cursor thresholds in step() rely on this fixed-width layout: day at positions 0–1, month at
// 3–4 and year from 6.
const QString kFormat = QStringLiteral("dd/MM/yyyy");

// Draws a 16×16 glyph in the given colour: an outlined page, a solid top band, and two rows of
// three small squares.
QIcon calendarIcon(const QColor &ink)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(ink);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(1, 2, 14, 3, ink);
    for (int y = 7; y <= 11; y += 4)
        for (int x = 3; x <= 11; x += 4)
            p.fillRect(x, y, 2, 2, ink);
    return QIcon(pm);
}

// English month names keep messages the same whatever the system locale; month 2 of 2023 gives
// "February 2023".
QString monthYear(int month, int year) { return QLocale(QLocale::English).monthName(month) + QLatin1Char(' ') + QString::number(year); }

} // namespace

TDateBox::TDateBox(QWidget *parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("dd/mm/yyyy"));
    // The icon takes the palette's text colour so it matches the box's ink.
    QAction *open = addAction(calendarIcon(palette().color(QPalette::Text)), QLineEdit::TrailingPosition);
    open->setToolTip(QStringLiteral("Choose the date on a calendar"));
    connect(open, &QAction::triggered, this, &TDateBox::openCalendar);
    // Only edits by the user set m_typed; setText() does not emit textEdited, so a date written
    // back by take() never counts as typed.
    connect(this, &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(this, &QLineEdit::editingFinished, this, &TDateBox::leave);
    SelectAllOnClickFocus(this);
}

// An invalid date shows as an empty box.
QString TDateBox::Shown(const QDate &date) { return date.isValid() ? date.toString(kFormat) : QString(); }

// Tries the separated form first, then the digit run: "15.6.72" matches the first with day 15,
// month 6 and year text "72", while "150672" matches only the second.
QDate TDateBox::Read(const QString &text, QString *why, const QDate &today)
{
    const QString t = text.trimmed();
    int day = 0, month = 0, year = 0;
    QString yearText;
    static const QRegularExpression separated(
        QStringLiteral("^(\\d{1,2})\\s*[/\\-. ]\\s*(\\d{1,2})\\s*[/\\-. ]\\s*(\\d{4}|\\d{2})$"));
    static const QRegularExpression digits(QStringLiteral("^(\\d{2})(\\d{2})(\\d{4}|\\d{2})$"));
    QRegularExpressionMatch m = separated.match(t);
    if (!m.hasMatch())
        m = digits.match(t);
    if (!m.hasMatch()) {
        // No match leaves `why` empty, so Problem() falls back to its message listing the accepted
        // forms.
        if (why)
            *why = QString();
        return QDate();
    }
    day = m.captured(1).toInt();
    month = m.captured(2).toInt();
    yearText = m.captured(3);
    year = yearText.toInt();
    if (yearText.size() == 2) {
        // The latest year with these two last digits that is not in the future.
        year += today.year() - today.year() % 100;
        if (year > today.year())
            year -= 100;
    }
    QString problem;
    // The year and month are checked before daysInMonth, which needs both; "31/02/2023" gives
    // "February 2023 has no day 31". Only a four-digit text such as 0000 gives a year below 1.
    if (year < 1)
        problem = QStringLiteral("there is no year %1").arg(yearText);
    else if (month < 1 || month > 12)
        problem = QStringLiteral("there is no month %1").arg(month);
    else if (day < 1 || day > QDate(year, month, 1).daysInMonth())
        problem = QStringLiteral("%1 has no day %2").arg(monthYear(month, year)).arg(day);
    if (!problem.isEmpty()) {
        if (why)
            *why = problem;
        return QDate();
    }
    return QDate(year, month, day);
}

QString TDateBox::Problem() const
{
    // An untouched box, or one holding an accepted date, has nothing to report.
    if (!m_typed && !m_bad)
        return QString();
    QString why;
    if (Read(text(), &why).isValid())
        return QString();
    const QString field = m_fieldName.isEmpty() ? QStringLiteral("Date") : m_fieldName;
    if (text().trimmed().isEmpty())
        return QStringLiteral("%1: please type a date, for example 15/06/1972.").arg(field);
    if (!why.isEmpty())
        return QStringLiteral("%1: \"%2\" is not a date: %3. Please type it as day, month and year, "
                              "for example 15/06/1972.")
            .arg(field, text(), why);
    return QStringLiteral("%1: \"%2\" is not a date. Please type it as day, month and year, "
                          "for example 15/06/1972, 15061972 or 15/6/72.")
        .arg(field, text());
}

// m_bad is set before Problem() is asked, because a refused text has m_typed cleared and only
// m_bad keeps Problem() reporting it.
void TDateBox::markBad(bool bad)
{
    m_bad = bad;
    MarkRefused(this, bad ? Problem() : QString());
}

void TDateBox::take(const QDate &date)
{
    const bool changed = date != m_date;
    m_date = date;
    m_typed = false;
    markBad(false);
    setText(Shown(date));
    if (changed)
        Q_EMIT dateChanged(date);
}

void TDateBox::setDate(const QDate &date) { take(date); }

bool TDateBox::Commit()
{
    // With nothing typed since the last date, Commit reports only whether a refused text is still
    // showing.
    if (!m_typed)
        return !m_bad;
    const QDate d = Read(text(), nullptr);
    if (d.isValid()) {
        take(d);
        return true;
    }
    // Clearing m_typed means a later Commit or leave() neither reads nor reports the same text
    // again; m_bad keeps it marked.
    m_typed = false;
    markBad(true);
    return false;
}

void TDateBox::leave()
{
    if (m_typed && !Commit())
        TellAboutFieldSoon(this, [this] { return Problem(); });
}

void TDateBox::step(int by)
{
    // Stepping starts from what was typed; a text that is no date, or an empty box, is left alone.
    if (!Commit() || !m_date.isValid())
        return;
    const int at = cursorPosition();
    QDate d = m_date;
    // For 31/01/2023 with the cursor in the month and Up pressed, addMonths gives 28/02/2023.
    if (at <= 2)
        d = d.addDays(by);
    else if (at <= 5)
        d = d.addMonths(by);
    else
        d = d.addYears(by);
    if (d.isValid())
        take(d);
    // The cursor goes back where it was, since setText() in take() moves it to the end.
    setCursorPosition(at);
}

void TDateBox::keyPressEvent(QKeyEvent *e)
{
    if (!isReadOnly() && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
        step(e->key() == Qt::Key_Up ? 1 : -1);
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TDateBox::openCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    // The typed text is taken first, so the calendar opens on it.
    Commit();
    // Built on first use as a child of the box; as a popup it closes when the adviser clicks
    // outside it.
    if (!m_calendar) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setWindowFlags(Qt::Popup);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate &d) {
            m_calendar->hide();
            take(d);
            // A date picked here counts as leaving the box, for whatever listens to
            // editingFinished.
            Q_EMIT editingFinished();
        });
    }
    m_calendar->setSelectedDate(m_date.isValid() ? m_date : QDate::currentDate());
    m_calendar->adjustSize();
    // Placed below the box, pulled left to fit the screen's right edge, and put above the box when
    // it would run past the bottom.
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *s = screen()) {
        const QRect room = s->availableGeometry();
        at.setX(std::min(at.x(), room.right() - m_calendar->width()));
        if (at.y() + m_calendar->height() > room.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_calendar->height());
    }
    m_calendar->move(at);
    m_calendar->show();
    m_calendar->setFocus();
}
