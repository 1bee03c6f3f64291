#pragma once
// Small widgets of our own that the window layouts use: a clickable link label,
// a logo that reports double clicks, and the navigation bar (groups of items,
// one group open at a time).
#include "UiPaintedText.h"

#include <QLabel>
#include <QLocale>
#include <QList>
#include <QToolButton>
#include <QWidget>

class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLinkLabel(QWidget *parent = nullptr);
Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

class TLogo : public QLabel, public TPaintedTexts {
    Q_OBJECT
public:
    explicit TLogo(QWidget *parent = nullptr);
Q_SIGNALS:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
};

class TNavBar;

// A group of the navigation bar: a header button (its title, the dynamic
// property "title" of the layout) above the group's items.
class TNavGroup : public QWidget {
    Q_OBJECT
public:
    explicit TNavGroup(QWidget *parent = nullptr);
    QString Title() const;
    QToolButton *Header() { return m_header; }
    bool IsExpanded() const { return m_expanded; }
    void SetExpanded(bool expanded);
    QList<QToolButton *> Items() const;
    // Puts the header button above the items (once the layout exists).
    void Setup();

Q_SIGNALS:
    void headerClicked(TNavGroup *group);

private:
    QToolButton *m_header = nullptr;
    bool m_expanded = true;
};

class TNavBar : public QWidget {
    Q_OBJECT
public:
    explicit TNavBar(QWidget *parent = nullptr);
    QList<TNavGroup *> Groups() const;
    TNavGroup *Group(const QString &title) const;
    // Opens `group` and closes every other.
    void Expand(TNavGroup *group);
    // Sets up the groups of the layout and opens the first.
    void Setup();
};

// The locale of what the adviser reads on screen (never of what goes to the
// server): the system's, or Australian English when the system has none.
QLocale DisplayLocale();
// Money as the adviser's locale writes it, with `decimals` decimals ("$15,000").
QString CurrencyText(double amount, int decimals);

// A number as the adviser types it: digits, group separators only between
// groups of three, a decimal part and one sign; of `symbols`, "$" only before
// the digits and "%" only after them; blanks only around. An empty text is 0.
// False when the text is anything else ("250000$0", "1,2,3"): it is never
// read as some other number.
bool ReadTypedNumber(const QString &text, double &value, const QString &symbols = QStringLiteral("$%"));
// A click that gives `box` (an edit or a spin box) the keyboard selects what
// it shows, as Tab does, so that what is typed replaces it; a later click
// places the cursor.
void SelectAllOnClickFocus(QWidget *box);
// Marks a field whose text was not taken (red text, `why` as its tip);
// an empty `why` clears the mark.
void MarkRefused(QWidget *field, const QString &why);
