#pragma once
// What the tests of typing into the windows share: the program signed in with
// its client list, the client editor opened at a client, a box or a table cell
// clicked and typed over with real key events, and the messages awaited.
#include "AppFixture.h"
#include "FormClientDetails.h"

#include <QString>
#include <QStringList>

#include <memory>

class QAbstractButton;
class QWidget;
class TYearTable;

namespace fixture {

// The answers a test gives to a message box.
constexpr auto kYes = int(mbYes);
constexpr auto kNo = int(mbNo);

// How long a window is given to become active by asking the X server (or the
// window manager) for it.
constexpr int kActivationMs = 2000;

// One key press and release per character, with the character as its text,
// sent to the widget that has the keyboard.
void typeKeys(const QString &text);

// A key pressed and released on the widget that has the keyboard.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The text a field shows (a spin box's without its suffix).
QString shownText(QWidget *field);

} // namespace fixture

using namespace fixture;

// The program signed in with its client list loaded and the client editor
// open. A step that can fail returns why, or "" when it did what it says.
class TTypedEntryTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<TAppFixture> app;
    TfrmClients *w = nullptr;

    // The row (from 1) of the editor's client list that shows `displayed`; 0 when none does.
    int rowOf(const QString &displayed) const;
    // `window` takes the keyboard (the busy notice of a call, or another
    // window, had it). Under X without a window manager a window shown again
    // that still holds the server's focus gets no focus event, and its widgets
    // never learn that it is active: the application is then told directly.
    QString activate(QWidget *window = nullptr);
    // The client editor shown and active.
    QString openEditor();
    // The record of the client shown as `displayed`, opened in the editor.
    QString pick(const QString &displayed);
    // A click on `b`, which must be shown and enabled.
    QString click(QAbstractButton *b);
    // The tab that holds `field`, shown.
    QString showTabOf(QWidget *field);
    // Waits (bounded) until `target` or a widget in it has the keyboard.
    static QString waitForKeyboard(QWidget *target, const QString &what);
    // Clicks into the field, selects what it holds and types over it, then
    // leaves it with Tab as an adviser would.
    QString typeOver(QWidget *field, const QString &text);
    // Clicks a cell of a table (row 1 the first data row), opens its editor
    // with F2, types over what it holds and leaves it with Tab.
    QString typeIntoCell(TYearTable *t, int row, int col, const QString &text);
    // The messages seen once there are `n` of them (or the wait ran out: the comparison then shows what came).
    QStringList waitForMessages(int n);

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
};
