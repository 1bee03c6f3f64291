#pragma once
// The program's date box. It takes a date as the adviser types it, day first:
// 15/06/1972, 15-6-1972, 15.6.72, 15061972 or 150672; a two-digit year is the
// latest such year that is not in the future. Leaving the box (or Enter)
// shows the date as it was understood, dd/MM/yyyy. A text that is no date
// stays as typed, marked, and the adviser is told what is wrong; date() then
// keeps the last date. Up and Down step the day, month or year under the
// cursor; the button at the right opens a calendar.
#include <QDate>
#include <QLineEdit>

class QCalendarWidget;

class TDateBox : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString fieldName READ FieldName WRITE SetFieldName)
public:
    explicit TDateBox(QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    void setDate(const QDate &date);
    // What the messages call the box ("the client's date of birth").
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name) { m_fieldName = name; }
    // What is wrong with the text the box holds; "" when it holds a date.
    QString Problem() const;
    // Takes what was typed as if the box had been left, without telling the
    // adviser about a text that is no date; false for such a text.
    bool Commit();

    // A typed text as a date; an invalid date with `why` filled when it is none.
    static QDate Read(const QString &text, QString *why, const QDate &today = QDate::currentDate());
    static QString Shown(const QDate &date);

Q_SIGNALS:
    void dateChanged(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void leave();
    void take(const QDate &date);
    void step(int by);
    void openCalendar();
    void markBad(bool bad);

    QDate m_date;
    QString m_fieldName;
    bool m_typed = false;
    bool m_bad = false;
    QCalendarWidget *m_calendar = nullptr;
};
