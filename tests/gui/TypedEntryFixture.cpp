/*
 * Helpers that drive the client editor with real mouse clicks and key events, sent to whichever
 * widget holds the keyboard, so focus, selection and cell editors behave as they do for a user.
 * Each step returns an empty string on success or the reason it stopped, and callers go on only
 * after an empty one. activate and waitForKeyboard wait, bounded by kLongestWaitMs, for activation
 * and focus before any key is sent. typeOver and typeIntoCell keep one order: show the field's
 * tab, activate its window, click, wait for the keyboard, select all, type, then Tab.
 */
#include "TypedEntryFixture.h"

#include "ClientRecords.h"
#include "FormMain.h"
#include "TestSteps.h"
#include "UiClientGrids.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

namespace fixture {

void typeKeys(const QString &text)
{
    for (const QChar c : text) {
        // The focus widget is looked up again for each character, since a key may move the focus.
        QWidget *to = QApplication::focusWidget();
        QVERIFY2(to, "no widget has the keyboard");
        // ASCII letters and digits use their upper-case code as the Qt key: 'a' sends Qt::Key_A
        // (0x41) with the text "a". Any other character, such as '-', goes as Key_unknown carrying
        // only its text.
        const int key = c.isLetterOrNumber() && c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
        QTest::sendKeyEvent(QTest::Press, to, Qt::Key(key), QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, to, Qt::Key(key), QString(c), Qt::NoModifier);
    }
}

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *to = QApplication::focusWidget();
    QVERIFY2(to, "no widget has the keyboard");
    QTest::keyClick(to, key, modifiers);
}

QString shownText(QWidget *field)
{
    if (auto *e = qobject_cast<QLineEdit *>(field))
        return e->text();
    // QSpinBox is tried before QAbstractSpinBox because cleanText drops the prefix and suffix.
    // Other spin boxes give their full text.
    if (auto *s = qobject_cast<QSpinBox *>(field))
        return s->cleanText();
    if (auto *s = qobject_cast<QAbstractSpinBox *>(field))
        return s->text();
    return QString();
}

} // namespace fixture

int TTypedEntryTest::rowOf(const QString &displayed) const
{
    for (int r = 0; r < w->strgrdClients->rowCount(); ++r)
        if (auto *it = w->strgrdClients->item(r, 0); it && it->text() == displayed)
            return r + 1;
    // 0 means absent; callers test row <= 0.
    return 0;
}

QString TTypedEntryTest::activate(QWidget *window)
{
    if (!window)
        window = frmMain;
    if (!QTest::qWaitForWindowExposed(window, kLongestWaitMs))
        return QStringLiteral("%1 was never shown on the screen").arg(window->objectName());
    window->raise();
    window->activateWindow();
    // Normal activation gets kActivationMs. After that, the application is told directly and given
    // kLongestWaitMs more.
    if (!QTest::qWaitFor([&] { return window->isActiveWindow(); }, kActivationMs))
        QApplication::setActiveWindow(window);
    if (!QTest::qWaitFor([&] { return window->isActiveWindow(); }, kLongestWaitMs))
        return QStringLiteral("%1 did not become the active window").arg(window->objectName());
    return QString();
}

QString TTypedEntryTest::openEditor()
{
    frmMain->navitmNavClientDetailsClick();
    if (!w->isVisible())
        return QStringLiteral("the client editor is not shown");
    return activate();
}

QString TTypedEntryTest::pick(const QString &displayed)
{
    if (QString why = openEditor(); !why.isEmpty())
        return why;
    w->pgctrl1->setCurrentIndex(0);
    const int row = rowOf(displayed);
    if (row <= 0)
        return QStringLiteral("%1 is not in the client list").arg(displayed);
    // Calling the signal emits the double click for grid row row - 1, because rowOf counts from 1.
    // Success is judged by pgctrl1 moving to tabMember.
    w->strgrdClients->cellDoubleClicked(row - 1, 0);
    if (w->pgctrl1->currentWidget() != w->tabMember)
        return QStringLiteral("%1 did not open").arg(displayed);
    return activate();
}

QString TTypedEntryTest::click(QAbstractButton *b)
{
    if (!b || !b->isVisible() || !b->isEnabled())
        return QStringLiteral("\"%1\" cannot be clicked").arg(b ? b->text() : QStringLiteral("a missing button"));
    QTest::mouseClick(b, Qt::LeftButton);
    return QString();
}

QString TTypedEntryTest::showTabOf(QWidget *field)
{
    for (int i = 0; i < w->pgctrl2->count(); ++i)
        if (w->pgctrl2->widget(i)->isAncestorOf(field)) {
            // A hidden tab is refused rather than shown, since a user could not reach the field.
            if (!w->pgctrl2->isTabVisible(i))
                return QStringLiteral("the tab of %1 is hidden").arg(field->objectName());
            w->pgctrl2->setCurrentIndex(i);
            return QString();
        }
    return QStringLiteral("%1 is on no tab").arg(field->objectName());
}

QString TTypedEntryTest::waitForKeyboard(QWidget *target, const QString &what)
{
    if (!QTest::qWaitFor([&] { return target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()); },
                         kLongestWaitMs))
        return QStringLiteral("%1 did not take the keyboard (it is with %2)")
            .arg(what, QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                   : QStringLiteral("no widget"));
    return QString();
}

QString TTypedEntryTest::typeOver(QWidget *field, const QString &text)
{
    if (QString why = showTabOf(field); !why.isEmpty())
        return why;
    QWidget *target = field;
    // A spin box is clicked in its inner line edit. waitForKeyboard still checks the spin box
    // itself, so focus on any child counts.
    if (auto *s = qobject_cast<QAbstractSpinBox *>(field))
        target = s->findChild<QLineEdit *>();
    if (QString why = activate(field->window()); !why.isEmpty())
        return why;
    // The click lands 5 pixels from the left edge, vertically centred, inside the text rather than
    // at the right end.
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, target->height() / 2));
    if (QString why = waitForKeyboard(field, field->objectName()); !why.isEmpty())
        return why;
    // Ctrl+A selects everything, so the typed text replaces it.
    pressKey(Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) {
        // An empty value comes from typing x over the selection and erasing it, so the field still
        // gets an edit through keys.
        typeKeys(QStringLiteral("x"));
        pressKey(Qt::Key_Backspace);
    } else {
        typeKeys(text);
    }
    // Tab leaves the field, so whatever runs when focus leaves it runs now.
    pressKey(Qt::Key_Tab);
    return QString();
}

QString TTypedEntryTest::typeIntoCell(TYearTable *t, int row, int col, const QString &text)
{
    if (QString why = showTabOf(t); !why.isEmpty())
        return why;
    if (QString why = activate(t->window()); !why.isEmpty())
        return why;
    // The row is counted from 1 and converted here, while the column is used as given.
    const QModelIndex cell = t->model()->index(row - 1, col);
    // Scrolling first keeps visualRect inside the viewport. A cell out of view would give a rect
    // the click misses.
    t->scrollTo(cell);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(cell).center());
    if (QString why = waitForKeyboard(t, t->objectName()); !why.isEmpty())
        return why;
    if (t->currentIndex() != cell)
        return QStringLiteral("the click did not make row %1, column %2 of %3 current").arg(row).arg(col).arg(t->objectName());
    pressKey(Qt::Key_F2);
    // F2 must have put the keyboard in a line edit inside this table, the cell's editor.
    if (!qobject_cast<QLineEdit *>(QApplication::focusWidget()) || !t->isAncestorOf(QApplication::focusWidget()))
        return QStringLiteral("F2 opened no editor in %1").arg(t->objectName());
    pressKey(Qt::Key_A, Qt::ControlModifier);
    // Emptying the editor before typing makes empty text leave the cell empty.
    pressKey(Qt::Key_Backspace);
    typeKeys(text);
    pressKey(Qt::Key_Tab);
    return QString();
}

QStringList TTypedEntryTest::waitForMessages(int n)
{
    // Running out of time only warns and does not fail the test.
    if (!QTest::qWaitFor([&] { return app->messages.size() >= n; }, kLongestWaitMs))
        qWarning("waited for %d message(s), saw: %s", n, qPrintable(app->messages.join(QStringLiteral(" | "))));
    return app->TakeMessages();
}

void TTypedEntryTest::initTestCase()
{
    app = std::make_unique<TAppFixture>();
    QVERIFY(app->StartAndSignIn());
    QVERIFY(LoadClientList());
    RefreshClientGrids();
    frmMain->resize(1400, 900);
    // w must be set before openEditor, which reads it.
    w = frmClients;
    STEP(openEditor());
}

void TTypedEntryTest::cleanupTestCase() { app.reset(); }

void TTypedEntryTest::init()
{
    // This resets the answers and message handler a previous test may have left.
    app->answers.clear();
    app->onMessage = nullptr;
    app->TakeMessages();
}
