// What an adviser types, with real key events on the focused widget: kept
// exactly, or refused at once with a message naming the field, and nothing
// sent. Also what the windows do around a save: the busy notice is never
// behind a message, and the keyboard and the wizards land somewhere harmless.
#include "AppFixture.h"
#include "CalcServer.h"
#include "ClientRecords.h"
#include "FormClientDetails.h"
#include "FormMain.h"
#include "FormModal.h"
#include "FormSetConsumption.h"
#include "FormWizard.h"
#include "FormWzdWhatIf.h"
#include "FrameTile.h"
#include "TestSteps.h"
#include "UiClientGrids.h"

#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTabBar>
#include <QTest>

#include <cmath>

namespace {

constexpr auto kYes = int(mbYes);
constexpr auto kNo = int(mbNo);
// How long a window is given to become active by asking the X server (or the
// window manager) for it.
constexpr int kActivationMs = 2000;
// How long clicks and keys sent through the X server are given to arrive.
constexpr int kThroughXMs = 10000;

// One key press and release per character, with the character as its text,
// sent to the widget that has the keyboard.
void typeKeys(const QString &text)
{
    for (const QChar c : text) {
        QWidget *to = QApplication::focusWidget();
        QVERIFY2(to, "no widget has the keyboard");
        const int key = c.isLetterOrNumber() && c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
        QTest::sendKeyEvent(QTest::Press, to, Qt::Key(key), QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, to, Qt::Key(key), QString(c), Qt::NoModifier);
    }
}

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *to = QApplication::focusWidget();
    QVERIFY2(to, "no widget has the keyboard");
    QTest::keyClick(to, key, modifiers);
}

// The text a field shows (a spin box's without its suffix).
QString shownText(QWidget *field)
{
    if (auto *e = qobject_cast<QLineEdit *>(field))
        return e->text();
    if (auto *s = qobject_cast<QSpinBox *>(field))
        return s->cleanText();
    if (auto *s = qobject_cast<QAbstractSpinBox *>(field))
        return s->text();
    return QString();
}

// The value a box holds: a date, or a number.
QVariant valueOf(QWidget *box)
{
    if (auto *d = qobject_cast<TDateBox *>(box))
        return d->date();
    if (auto *e = qobject_cast<TValueEdit *>(box))
        return e->Value();
    if (auto *e = qobject_cast<TNumberEdit *>(box))
        return e->Value();
    if (auto *s = qobject_cast<QSpinBox *>(box))
        return double(s->value());
    return QVariant();
}

// The edit that takes the clicks and keys of a box.
QLineEdit *editOf(QWidget *box)
{
    if (auto *e = qobject_cast<QLineEdit *>(box))
        return e;
    return box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

class TestTypedEntry : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TAppFixture> app;
    TfrmClients *w = nullptr;

    int rowOf(const QString &displayed) const
    {
        for (int r = 0; r < w->strgrdClients->rowCount(); ++r)
            if (auto *it = w->strgrdClients->item(r, 0); it && it->text() == displayed)
                return r + 1;
        return 0;
    }
    // `window` takes the keyboard (the busy notice of a call, or another
    // window, had it). Under X without a window manager a window shown again
    // that still holds the server's focus gets no focus event, and its widgets
    // never learn that it is active: the application is then told directly.
    QString activate(QWidget *window = nullptr)
    {
        if (!window)
            window = frmMain;
        if (!QTest::qWaitForWindowExposed(window, kLongestWaitMs))
            return QStringLiteral("%1 was never shown on the screen").arg(window->objectName());
        window->raise();
        window->activateWindow();
        if (!QTest::qWaitFor([&] { return window->isActiveWindow(); }, kActivationMs))
            QApplication::setActiveWindow(window);
        if (!QTest::qWaitFor([&] { return window->isActiveWindow(); }, kLongestWaitMs))
            return QStringLiteral("%1 did not become the active window").arg(window->objectName());
        return QString();
    }
    QString openEditor()
    {
        frmMain->navitmNavClientDetailsClick();
        if (!w->isVisible())
            return QStringLiteral("the client editor is not shown");
        return activate();
    }
    QString pick(const QString &displayed)
    {
        if (QString why = openEditor(); !why.isEmpty())
            return why;
        w->pgctrl1->setCurrentIndex(0);
        const int row = rowOf(displayed);
        if (row <= 0)
            return QStringLiteral("%1 is not in the client list").arg(displayed);
        w->strgrdClients->cellDoubleClicked(row - 1, 0);
        if (w->pgctrl1->currentWidget() != w->tabMember)
            return QStringLiteral("%1 did not open").arg(displayed);
        return activate();
    }
    QString click(QAbstractButton *b)
    {
        if (!b || !b->isVisible() || !b->isEnabled())
            return QStringLiteral("\"%1\" cannot be clicked").arg(b ? b->text() : QStringLiteral("a missing button"));
        QTest::mouseClick(b, Qt::LeftButton);
        return QString();
    }
    // The tab that holds `field`, shown.
    QString showTabOf(QWidget *field)
    {
        for (int i = 0; i < w->pgctrl2->count(); ++i)
            if (w->pgctrl2->widget(i)->isAncestorOf(field)) {
                if (!w->pgctrl2->isTabVisible(i))
                    return QStringLiteral("the tab of %1 is hidden").arg(field->objectName());
                w->pgctrl2->setCurrentIndex(i);
                return QString();
            }
        return QStringLiteral("%1 is on no tab").arg(field->objectName());
    }
    // Waits (bounded) until `target` or a widget in it has the keyboard.
    static QString waitForKeyboard(QWidget *target, const QString &what)
    {
        if (!QTest::qWaitFor([&] { return target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()); },
                             kLongestWaitMs))
            return QStringLiteral("%1 did not take the keyboard (it is with %2)")
                .arg(what, QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                       : QStringLiteral("no widget"));
        return QString();
    }
    static bool underX()
    {
        return QGuiApplication::platformName() == QLatin1String("xcb") &&
               !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
    }
    // xdotool's word, bounded; "" when it did what it was asked.
    static QString xdotool(const QStringList &args)
    {
        QProcess p;
        EndWithParent(p);
        p.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")), args);
        const QString what = QStringLiteral("xdotool ") + args.join(QLatin1Char(' '));
        if (!p.waitForFinished(kLongestWaitMs)) {
            p.kill();
            p.waitForFinished(kActivationMs);
            return what + QStringLiteral(" did not finish");
        }
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return what + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return QString();
    }
    // A click through the X server in the middle of `b`.
    static QString clickThroughX(QAbstractButton *b) { return clickThroughX(b, b->rect().center()); }
    // A click through the X server at `at` in `w`.
    static QString clickThroughX(QWidget *w, QPoint at)
    {
        at = w->mapToGlobal(at);
        return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                        QStringLiteral("click"), QStringLiteral("1")});
    }
    // Keys typed on the X server: text, or key names after "key".
    static QString typeThroughX(const QString &text)
    {
        return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    }
    static QString keysThroughX(const QStringList &keys)
    {
        return xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers")} + keys);
    }
    // Waits (bounded) until the edit shows `expected`.
    static QString waitForText(QLineEdit *edit, const QString &expected, const QString &what)
    {
        if (QTest::qWaitFor([&] { return edit->text() == expected; }, kThroughXMs))
            return QString();
        return QStringLiteral("waited for %1 to show \"%2\"; it shows \"%3\"").arg(what, expected, edit->text());
    }
    // Tab typed on the server, and the box left.
    static QString leaveWithTab(QWidget *field, const QString &what)
    {
        if (QString why = keysThroughX({QStringLiteral("Tab")}); !why.isEmpty())
            return why;
        if (!QTest::qWaitFor([&] { return !field->hasFocus(); }, kThroughXMs))
            return QStringLiteral("Tab did not leave %1").arg(what);
        return QString();
    }
    // The whole text of a box showing `shown` (a spin box adds its prefix and suffix).
    static QString shownWith(QWidget *field, const QString &shown)
    {
        if (auto *s = qobject_cast<QSpinBox *>(field))
            return s->prefix() + shown + s->suffix();
        return shown;
    }
    // Opens the window that holds `box` at the box, as an adviser reaches it; "" when it is shown.
    QString reach(const QString &place, const QString &client, const QString &boxName, QWidget *window)
    {
        const auto box = [&] { return window->findChild<QWidget *>(boxName); };
        if (place == QLatin1String("editor")) {
            if (!box())
                return QStringLiteral("the editor has no %1").arg(boxName);
            if (QString why = pick(client); !why.isEmpty())
                return why;
            if (QString why = click(w->btnEdit); !why.isEmpty())
                return why;
            return showTabOf(box());
        }
        const int k = [&] {
            for (int i = 0; i < arClientSummaries.size(); ++i)
                if (arClientSummaries.at(i).DisplayedName == client)
                    return i;
            return -1;
        }();
        if (k < 0)
            return QStringLiteral("%1 is not in the client list").arg(client);
        if (place == QLatin1String("wizard")) {
            frmWizard->CalcType = ctSingleForecast;
            frmWizard->show();
            frmWizard->btnFirstClick();
            for (int r = 1; r <= frmWizard->strgrdClients->rowCount(); ++r)
                if (auto *it = frmWizard->strgrdClients->item(r - 1, 0); it && it->text() == client)
                    frmWizard->strgrdClientsClickCell(r);
            if (dmAPI->ClientName != client)
                return QStringLiteral("the wizard did not take %1").arg(client);
            frmWizard->wzd1->SetActivePage(frmWizard->pgConsumption);
        } else if (place == QLatin1String("whatif")) {
            if (!dmAPI->LoadClientInfo(arClientSummaries.at(k).ID))
                return QStringLiteral("%1 did not load").arg(client);
            frmMain->ConsumptionPA = 50000;
            frmMain->btnHome->click();
            frmMain->btnWhatIf->click();
            TfrmWzdWhatIf *wi = frmWzdWhatIf;
            TfrmTile *tile = boxName.startsWith(QLatin1String("txtSavings")) ? wi->frmTileSave : wi->frmTileWorkAfter;
            tile->btnUpdate->click();
            if (!box() || !wi->OpenPanel() || !wi->OpenPanel()->isAncestorOf(box()))
                return QStringLiteral("the what-if panel of %1 did not open").arg(boxName);
        } else if (place == QLatin1String("consumption")) {
            if (!dmAPI->LoadClientInfo(arClientSummaries.at(k).ID))
                return QStringLiteral("%1 did not load").arg(client);
            frmSetConsumption->show();
        }
        if (!box() || !box()->isVisible() || !box()->isEnabled())
            return QStringLiteral("%1 cannot be typed in").arg(boxName);
        // A panel just shown is laid out a moment later.
        const auto laidOut = [&] {
            QWidget *b = box();
            return b->height() >= b->minimumSizeHint().height() && b->visibleRegion().boundingRect() == b->rect();
        };
        if (!QTest::qWaitFor(laidOut, kThroughXMs))
            return QStringLiteral("%1 is not on the screen whole").arg(boxName);
        return QString();
    }
    // Puts away what reach() opened, keeping nothing of what was typed.
    void leave(const QString &place)
    {
        if (place == QLatin1String("editor")) {
            if (w->btnCancel->isVisible())
                QTest::mouseClick(w->btnCancel, Qt::LeftButton);
        } else if (place == QLatin1String("wizard")) {
            frmWizard->hide();
        } else if (place == QLatin1String("whatif")) {
            if (QWidget *panel = frmWzdWhatIf->OpenPanel())
                for (QPushButton *b : panel->findChildren<QPushButton *>())
                    if (b->text() == QLatin1String("Cancel"))
                        b->click();
            frmMain->btnHome->click();
        } else if (place == QLatin1String("consumption")) {
            frmSetConsumption->txtConsumption->setValue(30000);
            frmSetConsumption->hide();
        }
        app->TakeMessages();
    }
    // Clicks into the field, selects what it holds and types over it, then
    // leaves it with Tab as an adviser would.
    QString typeOver(QWidget *field, const QString &text)
    {
        if (QString why = showTabOf(field); !why.isEmpty())
            return why;
        QWidget *target = field;
        if (auto *s = qobject_cast<QAbstractSpinBox *>(field))
            target = s->findChild<QLineEdit *>();
        if (QString why = activate(field->window()); !why.isEmpty())
            return why;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, target->height() / 2));
        if (QString why = waitForKeyboard(field, field->objectName()); !why.isEmpty())
            return why;
        pressKey(Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty()) {
            typeKeys(QStringLiteral("x"));
            pressKey(Qt::Key_Backspace);
        } else {
            typeKeys(text);
        }
        pressKey(Qt::Key_Tab);
        return QString();
    }
    // Clicks a cell of a table (row 1 the first data row), opens its editor
    // with F2, types over what it holds and leaves it with Tab.
    QString typeIntoCell(TYearTable *t, int row, int col, const QString &text)
    {
        if (QString why = showTabOf(t); !why.isEmpty())
            return why;
        if (QString why = activate(t->window()); !why.isEmpty())
            return why;
        const QModelIndex cell = t->model()->index(row - 1, col);
        t->scrollTo(cell);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(cell).center());
        if (QString why = waitForKeyboard(t, t->objectName()); !why.isEmpty())
            return why;
        if (t->currentIndex() != cell)
            return QStringLiteral("the click did not make row %1, column %2 of %3 current").arg(row).arg(col).arg(t->objectName());
        pressKey(Qt::Key_F2);
        if (!qobject_cast<QLineEdit *>(QApplication::focusWidget()) || !t->isAncestorOf(QApplication::focusWidget()))
            return QStringLiteral("F2 opened no editor in %1").arg(t->objectName());
        pressKey(Qt::Key_A, Qt::ControlModifier);
        pressKey(Qt::Key_Backspace);
        typeKeys(text);
        pressKey(Qt::Key_Tab);
        return QString();
    }
    // The messages seen once there are `n` of them (or the wait ran out: the comparison then shows what came).
    QStringList waitForMessages(int n)
    {
        if (!QTest::qWaitFor([&] { return app->messages.size() >= n; }, kLongestWaitMs))
            qWarning("waited for %d message(s), saw: %s", n, qPrintable(app->messages.join(QStringLiteral(" | "))));
        return app->TakeMessages();
    }

private Q_SLOTS:
    void initTestCase()
    {
        app = std::make_unique<TAppFixture>();
        QVERIFY(app->StartAndSignIn());
        QVERIFY(LoadClientList());
        RefreshClientGrids();
        frmMain->resize(1400, 900);
        w = frmClients;
        STEP(openEditor());
    }
    void cleanupTestCase() { app.reset(); }
    void init()
    {
        app->answers.clear();
        app->onMessage = nullptr;
        app->TakeMessages();
    }

    // The forms a date is usually typed in; the box shows what it understood
    // and the age follows it.
    void aDateOfBirthIsTakenAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        QTest::newRow("with slashes") << "15/06/1972" << QDate(1972, 6, 15);
        QTest::newRow("digits only") << "15061972" << QDate(1972, 6, 15);
        QTest::newRow("short day, month and year") << "15/6/72" << QDate(1972, 6, 15);
        QTest::newRow("first of the month") << "01/06/1972" << QDate(1972, 6, 1);
        QTest::newRow("dots, a year last century") << "3.11.79" << QDate(1979, 11, 3);
    }
    void aDateOfBirthIsTakenAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        STEP(pick(QStringLiteral("Mr John Smith")));
        STEP(click(w->btnEdit));
        auto *dob = w->findChild<QWidget *>(QStringLiteral("txtDOB1"));
        STEP(typeOver(dob, typed));
        QCOMPARE(shownText(dob), date.toString(QStringLiteral("dd/MM/yyyy")));
        // The completed tenths of a year to today, counted in days.
        QCOMPARE(w->lblAge1->text(), DisplayLocale().toString(std::floor(date.daysTo(QDate::currentDate()) / 36.525) / 10, 'f', 1));
        app->Standin().clearLog();
        app->answers = {kYes};
        STEP(click(w->btnUpdate));
        const QList<TLoggedRequest> sent = app->Standin().requests(QStringLiteral("clients/update_client"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value(QStringLiteral("DOB")), date.toString(Qt::ISODate));
        QCOMPARE(waitForMessages(2), QStringList({"Are you sure ypou want to update the database? This cannot be undone.",
                                                  "The client record was updated"}));
    }

    // A date of birth on the last day of its month is kept as typed, for the
    // client and the partner: it is what the save sends and what the record
    // shows once read back.
    void aDateOfBirthOnTheLastDayOfItsMonthIsKept_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        for (const char *field : {"txtDOB1", "txtDOB2"}) {
            const QString who = QLatin1String(field) == QLatin1String("txtDOB1") ? "client" : "partner";
            QTest::addRow("%s, 31 January", qPrintable(who)) << field << "31/01/1972" << QDate(1972, 1, 31);
            QTest::addRow("%s, 30 June", qPrintable(who)) << field << "30/06/1972" << QDate(1972, 6, 30);
            QTest::addRow("%s, 29 February", qPrintable(who)) << field << "29/02/1980" << QDate(1980, 2, 29);
        }
    }
    void aDateOfBirthOnTheLastDayOfItsMonthIsKept()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        STEP(pick(QStringLiteral("Mrs Priya Patel")));
        const TClient stored = w->ActiveClient;
        const QString token = w->ActiveAdviserToken;
        const auto restore = qScopeGuard([&] {
            UpdateClient(stored, token);
            LoadClientList();
            RefreshClientGrids();
            app->TakeMessages();
        });
        STEP(click(w->btnEdit));
        auto *dob = w->findChild<TDateBox *>(field);
        QVERIFY(dob);
        STEP(typeOver(dob, typed));
        QCOMPARE(dob->text(), TDateBox::Shown(date));
        QCOMPARE(dob->date(), date);
        app->Standin().clearLog();
        app->answers = {kYes};
        STEP(click(w->btnUpdate));
        QCOMPARE(waitForMessages(2).last(), QStringLiteral("The client record was updated"));
        const QList<TLoggedRequest> sent = app->Standin().requests(QStringLiteral("clients/update_client"));
        QCOMPARE(sent.size(), 1);
        const bool client = field == QLatin1String("txtDOB1");
        QCOMPARE(sent.first().value(client ? QStringLiteral("DOB") : QStringLiteral("PartnerDOB")),
                 date.toString(Qt::ISODate));
        // The other date goes back as it was.
        QCOMPARE(sent.first().value(client ? QStringLiteral("PartnerDOB") : QStringLiteral("DOB")),
                 (client ? stored.PartnerDOB : stored.DOB).toString(Qt::ISODate));
        QCOMPARE(client ? w->ActiveClient.DOB : w->ActiveClient.PartnerDOB, date);
        QCOMPARE(dob->text(), TDateBox::Shown(date));
    }

    // Under an X server with a window manager (QT_QPA_PLATFORM=xcb), keys
    // typed through the server itself by xdotool reach the date box as well.
    void aDateTypedThroughTheXServerIsTaken()
    {
        if (!underX())
            QSKIP("needs the xcb platform and xdotool");
        STEP(pick(QStringLiteral("Mr John Smith")));
        STEP(click(w->btnEdit));
        auto *dob = w->findChild<QWidget *>(QStringLiteral("txtDOB1"));
        const auto shows = [&](const QString &expected) {
            if (QTest::qWaitFor([&] { return shownText(dob) == expected; }, kLongestWaitMs))
                return QString();
            return QStringLiteral("waited for the date box to show \"%1\"; it shows \"%2\"").arg(expected, shownText(dob));
        };
        STEP(showTabOf(dob));
        // The server's own keyboard focus on the window, as a click on it would give.
        STEP(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(frmMain->winId())}));
        STEP(activate());
        dob->setFocus(Qt::TabFocusReason);
        STEP(waitForKeyboard(dob, QStringLiteral("the date box")));
        STEP(xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a"), QStringLiteral("type"),
                  QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("15/6/72")}));
        STEP(shows(QStringLiteral("15/6/72")));
        STEP(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
        STEP(shows(QStringLiteral("15/06/1972")));
        QCOMPARE(w->lblAge1->text(),
                 DisplayLocale().toString(std::floor(QDate(1972, 6, 15).daysTo(QDate::currentDate()) / 36.525) / 10, 'f', 1));
        STEP(click(w->btnCancel));
    }

    // Under an X server with a window manager, with clicks and keys through
    // the server: the click that brings the keyboard to a money or date box
    // selects what the box shows, so that what is typed replaces it rather
    // than going in beside it ("250000$0"); a second click places the cursor
    // in the text, to mend its end.
    void aClickIntoABoxLetsTypingReplaceIt_data()
    {
        QTest::addColumn<QString>("place"); // editor, wizard, whatif or consumption
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // once left (a spin box's prefix aside)
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("ending"); // typed over the last two characters after the second click
        QTest::addColumn<QString>("mended");
        QTest::addColumn<QVariant>("mendedValue");
        const QString smith = QStringLiteral("Mr John Smith"), patel = QStringLiteral("Mrs Priya Patel");
        const auto money = [](const char *row, const QString &place, const QString &client, const char *box) {
            QTest::newRow(row) << place << client << box << "250000" << "$250,000" << QVariant(250000.0) << "12"
                               << "$250,012" << QVariant(250012.0);
        };
        // Every money box of the client editor that an adviser can type in (the
        // own-business boxes never can), the partner's with a couple.
        for (const char *box : {"txtCash", "txtHome", "txtInvProps", "txtInvPropRent", "txtShares", "txtPersonalAssets",
                                "txtSuper", "txtCredCardDebt", "txtMortgage", "txtInvPropDebt", "txtMarginAcc",
                                "txtSAAR_Death_Now", "txtSAAR_Death_NRA", "txtSAAR_TPD_Now", "txtSAAR_TPD_NRA",
                                "txtSalary", "txtPostRxWork1", "txtBequestFixed1"})
            money(box, QStringLiteral("editor"), smith, box);
        for (const char *box : {"txtSuper2", "txtSAAR_Death_Now_2", "txtSAAR_Death_NRA_2", "txtSAAR_TPD_Now_2",
                                "txtSAAR_TPD_NRA_2", "txtSalary2", "txtPostRxWork2", "txtBequestFixed2"})
            money(box, QStringLiteral("editor"), patel, box);
        QTest::newRow("txtDOB1") << "editor" << smith << "txtDOB1" << "15/06/1970" << "15/06/1970"
                                 << QVariant(QDate(1970, 6, 15)) << "71" << "15/06/1971" << QVariant(QDate(1971, 6, 15));
        QTest::newRow("txtDOB2") << "editor" << patel << "txtDOB2" << "3/11/79" << "03/11/1979"
                                 << QVariant(QDate(1979, 11, 3)) << "80" << "03/11/1980" << QVariant(QDate(1980, 11, 3));
        // The calculation wizard's yearly amount, the what-if panels' amounts, the consumption dialog.
        QTest::newRow("wizard txtConsumeAnnual") << "wizard" << smith << "txtConsumeAnnual" << "45000" << "45,000"
                                                 << QVariant(45000.0) << "12" << "45,012" << QVariant(45012.0);
        QTest::newRow("what-if txtSavings1") << "whatif" << smith << "txtSavings1" << "1500" << "1500"
                                             << QVariant(1500.0) << "50" << "1550" << QVariant(1550.0);
        QTest::newRow("what-if txtSavings2") << "whatif" << patel << "txtSavings2" << "1200" << "1200"
                                             << QVariant(1200.0) << "75" << "1275" << QVariant(1275.0);
        QTest::newRow("what-if txtEarningsAmt1") << "whatif" << smith << "txtEarningsAmt1" << "45000" << "45,000"
                                                 << QVariant(45000.0) << "12" << "45,012" << QVariant(45012.0);
        QTest::newRow("what-if txtEarningsAmt2") << "whatif" << patel << "txtEarningsAmt2" << "30000" << "30,000"
                                                 << QVariant(30000.0) << "99" << "30,099" << QVariant(30099.0);
        QTest::newRow("consumption txtConsumption") << "consumption" << smith << "txtConsumption" << "62000" << "$62,000"
                                                    << QVariant(62000.0) << "50" << "$62,050" << QVariant(62050.0);
    }
    void aClickIntoABoxLetsTypingReplaceIt()
    {
        if (!underX())
            QSKIP("needs the xcb platform and xdotool");
        QFETCH(QString, place);
        QFETCH(QString, client);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QVariant, value);
        QFETCH(QString, ending);
        QFETCH(QString, mended);
        QFETCH(QVariant, mendedValue);
        QWidget *window = place == QLatin1String("wizard")        ? static_cast<QWidget *>(frmWizard)
                          : place == QLatin1String("consumption") ? static_cast<QWidget *>(frmSetConsumption)
                                                                  : static_cast<QWidget *>(frmMain);
        const auto putAway = qScopeGuard([&] { leave(place); });
        STEP(reach(place, client, box, window));
        QWidget *field = window->findChild<QWidget *>(box);
        QLineEdit *edit = editOf(field);
        QVERIFY(edit);
        STEP(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window->winId())}));
        STEP(activate(window));
        if (QWidget *had = QApplication::focusWidget())
            had->clearFocus(); // the clicks below are the ones that bring the keyboard
        QVERIFY(!field->hasFocus());

        // At the left end, where a money box's text does not reach: the cursor
        // would land before what is shown.
        const int y = edit->height() / 2;
        STEP(clickThroughX(edit, QPoint(5, y)));
        STEP(waitForKeyboard(field, box));
        STEP(typeThroughX(typed));
        STEP(waitForText(edit, shownWith(field, typed), box));
        STEP(leaveWithTab(field, box));
        STEP(waitForText(edit, shownWith(field, shown), box));
        QCOMPARE(valueOf(field), value);

        // Back into the box with a click between the first and the text's end
        // (no double click with either): all of it is selected again.
        edit->repaint(); // the edit finds a point's character where it last drew its text
        QPoint end(0, y);
        while (end.x() < edit->width() && edit->cursorPositionAt(end) < edit->text().size())
            end.rx() += 1;
        end.rx() += 2; // just past the middle of the last character
        QVERIFY(end.x() < edit->width());
        const QPoint second((5 + end.x()) / 2, y);
        const int apart = QGuiApplication::styleHints()->mouseDoubleClickDistance();
        QVERIFY(second.x() - 5 > apart && end.x() - second.x() > apart);
        STEP(clickThroughX(edit, second));
        STEP(waitForKeyboard(field, box));
        QVERIFY2(QTest::qWaitFor([&] { return edit->selectedText() == edit->text(); }, kThroughXMs),
                 qPrintable(QStringLiteral("selected: \"%1\" of \"%2\"").arg(edit->selectedText(), edit->text())));
        // A click on the box that has the keyboard places the cursor, here at the end.
        STEP(clickThroughX(edit, end));
        QVERIFY2(QTest::qWaitFor([&] { return !edit->hasSelectedText(); }, kThroughXMs),
                 qPrintable(QStringLiteral("still selected: \"%1\"").arg(edit->selectedText())));
        QCOMPARE(edit->cursorPosition(), edit->text().size());
        STEP(keysThroughX({QStringLiteral("BackSpace"), QStringLiteral("BackSpace")}));
        STEP(typeThroughX(ending));
        STEP(leaveWithTab(field, box));
        STEP(waitForText(edit, shownWith(field, mended), box));
        QCOMPARE(valueOf(field), mendedValue);
        QCOMPARE(app->TakeMessages(), QStringList());
    }

    // Under an X server: a click on another tab of the record hands the
    // keyboard to that page's first box with what it shows selected, so that
    // typing at once replaces the amount rather than going in after it; and
    // the adviser's click into that box, which cannot be told from one that
    // brings the keyboard, selects it too.
    void aTabClickedLetsTypingReplaceItsFirstBox_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("clickFirst");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("typed at once") << "Wealth" << "txtCash" << false << "5000" << "$5,000";
        QTest::newRow("clicked, then typed") << "Salary and savings p.a." << "txtSalary" << true << "90000"
                                             << "$90,000";
    }
    void aTabClickedLetsTypingReplaceItsFirstBox()
    {
        if (!underX())
            QSKIP("needs the xcb platform and xdotool");
        QFETCH(QString, tab);
        QFETCH(QString, box);
        QFETCH(bool, clickFirst);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        const auto putAway = qScopeGuard([&] { leave(QStringLiteral("editor")); });
        STEP(reach(QStringLiteral("editor"), QStringLiteral("Mr John Smith"), QStringLiteral("txtSurname1"), frmMain));
        auto *edit = w->findChild<QLineEdit *>(box);
        QVERIFY(edit);
        QVERIFY2(edit->text() != QLatin1String("$0"), qPrintable(edit->text())); // an amount typing could go in after
        STEP(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(frmMain->winId())}));
        STEP(activate(frmMain));
        STEP(clickThroughX(w->txtSurname1, w->txtSurname1->rect().center()));
        STEP(waitForKeyboard(w->txtSurname1, QStringLiteral("txtSurname1")));
        QTabBar *tabs = w->pgctrl2->tabBar();
        int at = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == tab)
                at = i;
        QVERIFY(at >= 0);
        STEP(clickThroughX(tabs, tabs->tabRect(at).center()));
        STEP(waitForKeyboard(edit, box));
        const auto allSelected = [&] {
            return QTest::qWaitFor([&] { return edit->selectedText() == edit->text(); }, kThroughXMs);
        };
        QVERIFY2(allSelected(), qPrintable(QStringLiteral("selected: \"%1\"").arg(edit->selectedText())));
        if (clickFirst) {
            STEP(clickThroughX(edit, edit->rect().center()));
            QVERIFY2(allSelected(), qPrintable(QStringLiteral("selected after the click: \"%1\"").arg(edit->selectedText())));
        }
        STEP(typeThroughX(typed));
        STEP(leaveWithTab(edit, box));
        STEP(waitForText(edit, shown, box));
        QCOMPARE(app->TakeMessages(), QStringList());
    }

    // Under an X server with a window manager: the message that follows a
    // call made from a dialog (the consumption goal's save, which puts up the
    // busy notice) comes over that dialog and takes the Return typed on the
    // server, rather than fighting the dialog for the keyboard unanswered.
    void theMessageAfterASaveTakesTheKeysTypedOnTheServer()
    {
        if (!underX())
            QSKIP("needs the xcb platform and xdotool");
        STEP(pick(QStringLiteral("Mr John Smith")));
        STEP(click(w->btnStartModelling));
        app->ShowRealMessageBoxes(true);
        const auto answeredByTheTest = qScopeGuard([this] { app->ShowRealMessageBoxes(false); });
        // Timers do what an adviser at the keyboard would, from inside whichever
        // dialog's event loop is running: click "Save and Return" through the
        // server, then type Return on the message that comes.
        QString clicked = QStringLiteral("the consumption dialog was never shown on the screen");
        QTimer::singleShot(0, frmSetConsumption, [&] {
            if (QTest::qWaitForWindowExposed(frmSetConsumption, kLongestWaitMs))
                clicked = clickThroughX(frmSetConsumption->btnSave);
        });
        QString said;
        QString typed = QStringLiteral("no message came after \"Save and Return\"");
        QTimer answer;
        answer.setInterval(50);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !said.isEmpty())
                return;
            said = box->text();
            if (!QTest::qWaitForWindowExposed(box, kLongestWaitMs)) {
                typed = QStringLiteral("the message \"%1\" was never shown on the screen").arg(said);
                return;
            }
            // A moment for the window manager to hand it the keyboard; whether it kept it is what the Return shows.
            (void)QTest::qWaitFor([&] { return !box || box->isActiveWindow(); }, kActivationMs);
            typed = xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        });
        answer.start();
        // Whatever is still up then is put away, and the test fails.
        bool putAway = false;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [&] {
            putAway = true;
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->done(QMessageBox::Ok);
            frmSetConsumption->reject();
        });
        limit.start(kLongestWaitMs);
        frmMain->lblConsumptionClick();
        answer.stop();
        limit.stop();
        STEP(clicked);
        STEP(typed);
        QCOMPARE(said, QStringLiteral("Client parameters updated"));
        QVERIFY2(!putAway, "the message did not take the Return typed on the server, and was put away");
        QVERIFY(!frmSetConsumption->isVisible());
        QVERIFY(!frmModal->isVisible());
    }

    // The arrow keys step the part of the date under the cursor; the calendar sets a date.
    void theArrowsAndTheCalendarStillWork()
    {
        STEP(pick(QStringLiteral("Mr John Smith")));
        STEP(click(w->btnEdit));
        auto *dob = qobject_cast<QLineEdit *>(w->findChild<QWidget *>(QStringLiteral("txtDOB1")));
        QVERIFY(dob);
        STEP(typeOver(dob, QStringLiteral("15/06/1972")));
        dob->setFocus();
        dob->setCursorPosition(1);
        pressKey(Qt::Key_Up);
        QCOMPARE(dob->text(), QStringLiteral("16/06/1972"));
        dob->setCursorPosition(4);
        pressKey(Qt::Key_Down);
        QCOMPARE(dob->text(), QStringLiteral("16/05/1972"));
        dob->setCursorPosition(8);
        pressKey(Qt::Key_Up);
        QCOMPARE(dob->text(), QStringLiteral("16/05/1973"));
        auto *open = dob->findChild<QAction *>();
        QVERIFY(open);
        open->trigger();
        auto *calendar = dob->findChild<QCalendarWidget *>(QStringLiteral("calendar"));
        QVERIFY(calendar && calendar->isVisible());
        QCOMPARE(calendar->selectedDate(), QDate(1973, 5, 16));
        calendar->setSelectedDate(QDate(1980, 2, 29));
        Q_EMIT calendar->clicked(QDate(1980, 2, 29));
        QCOMPARE(dob->text(), QStringLiteral("29/02/1980"));
        QVERIFY(!calendar->isVisible());
        STEP(click(w->btnCancel));
        QVERIFY(app->TakeMessages().isEmpty());
    }

    // Each bad value is refused as soon as its field is left and again on
    // saving, with the same message; the field keeps what was typed, nothing
    // is asked or sent and the editor stays open.
    void whatCannotBeRightIsRefused_data()
    {
        QTest::addColumn<QString>("client"); // "" for a new record
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown"); // once left, when not as typed
        const QString smith = QStringLiteral("Mr John Smith"), patel = QStringLiteral("Mrs Priya Patel");
        QTest::newRow("new client without a first name")
            << "" << "txtName1" << "" << "Client's first name (Personal tab): please type a name." << "";
        QTest::newRow("no surname") << smith << "txtSurname1" << ""
                                    << "Client's surname (Personal tab): please type a name." << "";
        QTest::newRow("a partner without a first name")
            << patel << "txtName2" << "" << "Partner's first name (Personal tab): please type a name." << "";
        QTest::newRow("a letter the stored names cannot hold")
            << smith << "txtSurname1" << "Łukasiewicz"
            << "Client's surname (Personal tab): \"Łukasiewicz\" has letters that the client database cannot store: Ł. "
               "Please replace them, for example with letters without accents." << "";
        QTest::newRow("born in the future") << smith << "txtDOB1" << "01/01/2040"
                                            << "Client's date of birth (Personal tab): 01/01/2040 is in the future." << "";
        QTest::newRow("partner born in the future")
            << patel << "txtDOB2" << "01/01/2040" << "Partner's date of birth (Personal tab): 01/01/2040 is in the future." << "";
        // Ages of 10.1 and 115.3 whatever today is (the days of 10 and of 115 years vary by one or two).
        const QString tooYoung = TDateBox::Shown(QDate::currentDate().addYears(-10).addDays(-40));
        const QString tooOld = TDateBox::Shown(QDate::currentDate().addYears(-115).addDays(-100));
        QTest::newRow("under 18") << smith << "txtDOB1" << tooYoung
                                  << "Client's date of birth (Personal tab): " + tooYoung
                                         + " gives an age of 10.1; the age must be from 18 to 110." << "";
        QTest::newRow("a partner over 110") << patel << "txtDOB2" << tooOld
                                            << "Partner's date of birth (Personal tab): " + tooOld
                                                   + " gives an age of 115.3; the age must be from 18 to 110." << "";
        // Today with this year's two last digits is this year's date, not one a
        // century ago (an age of 100, which the age rule would take).
        const QDate today = QDate::currentDate();
        const QString yy = QString::number(today.year() % 100).rightJustified(2, QLatin1Char('0'));
        const QString todayTyped = today.toString(QStringLiteral("dd/MM/")) + yy;
        QTest::newRow("born today, a two-digit year")
            << smith << "txtDOB1" << todayTyped
            << "Client's date of birth (Personal tab): " + TDateBox::Shown(today)
                   + " gives an age of 0.0; the age must be from 18 to 110." << TDateBox::Shown(today);
        QTest::newRow("a partner born today, digits only")
            << patel << "txtDOB2" << today.toString(QStringLiteral("ddMM")) + yy
            << "Partner's date of birth (Personal tab): " + TDateBox::Shown(today)
                   + " gives an age of 0.0; the age must be from 18 to 110." << TDateBox::Shown(today);
        QTest::newRow("no such day") << smith << "txtDOB1" << "31/02/1972"
                                     << "Client's date of birth (Personal tab): \"31/02/1972\" is not a date: February "
                                        "1972 has no day 31. Please type it as day, month and year, for example 15/06/1972." << "";
        QTest::newRow("no such month") << smith << "txtDOB1" << "15131972"
                                       << "Client's date of birth (Personal tab): \"15131972\" is not a date: there is no "
                                          "month 13. Please type it as day, month and year, for example 15/06/1972." << "";
        QTest::newRow("no date at all") << smith << "txtDOB1" << "June 72"
                                        << "Client's date of birth (Personal tab): \"June 72\" is not a date. Please type "
                                           "it as day, month and year, for example 15/06/1972, 15061972 or 15/6/72." << "";
        QTest::newRow("retirement age below the range")
            << smith << "spnNRA1" << "45"
            << "Client's retirement age (Personal tab): must be a whole number from 50 to 80 (45 was typed)." << "";
        QTest::newRow("retirement age above the range")
            << smith << "spnNRA1" << "90"
            << "Client's retirement age (Personal tab): must be a whole number from 50 to 80 (90 was typed)." << "";
        QTest::newRow("negative cash") << smith << "txtCash" << "-5000"
                                       << "Cash (Wealth tab): the amount cannot be negative (-$5,000)." << "-$5,000";
        QTest::newRow("letters in a money box") << smith << "txtCash" << "abc12"
                                                << "Cash (Wealth tab): \"abc12\" is not a number." << "";
        QTest::newRow("two decimal points") << smith << "txtHome" << "1.2.3"
                                            << "Home (Wealth tab): \"1.2.3\" is not a number." << "";
        // What a click beside the shown amount would have made; never read as $2,500,000.
        QTest::newRow("a dollar sign inside the number")
            << smith << "txtSuper" << "250000$0" << "Client's super (Wealth tab): \"250000$0\" is not a number." << "";
        QTest::newRow("groups that are not thousands") << smith << "txtCash" << "1,2,3"
                                                       << "Cash (Wealth tab): \"1,2,3\" is not a number." << "";
        QTest::newRow("a percent sign on an amount") << smith << "txtShares" << "5%"
                                                     << "Shares (Wealth tab): \"5%\" is not a number." << "";
        QTest::newRow("a dollar sign on a share")
            << smith << "txtGrowthNRA" << "$50"
            << "Growth assets in super at retirement (Investment Profile tab): \"$50\" is not a number." << "";
        QTest::newRow("more than a billion dollars")
            << smith << "txtSuper" << "2000000000"
            << "Client's super (Wealth tab): the amount must be at most $1,000,000,000 ($2,000,000,000)." << "$2,000,000,000";
        QTest::newRow("a debt of more than a billion dollars")
            << smith << "txtInvPropDebt" << "1000000001"
            << "Investment property debt (Wealth tab): the amount must be at most $1,000,000,000 ($1,000,000,001)."
            << "$1,000,000,001";
        // Rent net of costs may be a loss, within the limit either way.
        QTest::newRow("a rent loss past the limit")
            << smith << "txtInvPropRent" << "-5000000000"
            << "Rent from investment properties p.a. (Wealth tab): the amount must be from -$1,000,000,000 to "
               "$1,000,000,000 (-$5,000,000,000)." << "-$5,000,000,000";
        QTest::newRow("a rent past the limit")
            << smith << "txtInvPropRent" << "5000000000"
            << "Rent from investment properties p.a. (Wealth tab): the amount must be from -$1,000,000,000 to "
               "$1,000,000,000 ($5,000,000,000)." << "$5,000,000,000";
        QTest::newRow("negative debt") << smith << "txtMortgage" << "-100"
                                       << "Home mortgage (Wealth tab): the amount cannot be negative (-$100)." << "-$100";
        QTest::newRow("a partner's negative super")
            << patel << "txtSuper2" << "-1" << "Partner's super (Wealth tab): the amount cannot be negative (-$1)." << "-$1";
        QTest::newRow("part of a year") << smith << "txtRepayCreditCardYrs" << "2.5"
                                        << "Credit card repayment years (Wealth tab): the repayment years must be a "
                                           "whole number from 0 to 50 (2.5)." << "";
        QTest::newRow("a century of repayments")
            << smith << "txtMortgageRepayYrs" << "99"
            << "Home mortgage repayment years (Wealth tab): the repayment years must be a whole number from 0 to 50 (99)." << "";
        QTest::newRow("more than all in growth assets")
            << smith << "txtGrowthNRA" << "120"
            << "Growth assets in super at retirement (Investment Profile tab): the share must be from 0% to 100% "
               "(120.0%)." << "120.0%";
        QTest::newRow("too many months of liquidity")
            << smith << "spnnNoMonthsLiquidity" << "48"
            << "Minimum months of liquidity in retirement (Investment Profile tab): must be a whole number from 0 to 36 "
               "(48 was typed)." << "";
        QTest::newRow("negative cover") << smith << "txtSAAR_TPD_Now" << "-20000"
                                        << "Client's TPD cover now (Insurance tab): the amount cannot be negative "
                                           "(-$20,000)." << "-$20,000";
        QTest::newRow("negative salary")
            << smith << "txtSalary" << "-1"
            << "Client's annual salary (Salary and savings p.a. tab): the amount cannot be negative (-$1)." << "-$1";
        QTest::newRow("a contribution over 100 %")
            << smith << "txtPostRxWorkSavings1" << "150"
            << "Client's super contribution from that work (Other Income Received tab): the share must be from 0% to "
               "100% (150.0%)." << "150.0%";
        QTest::newRow("more years of work than offered")
            << smith << "spnPostRxWorkYrs1" << "25"
            << "Client's years of part-time work (Other Income Received tab): must be a whole number from 0 to 20 (25 "
               "was typed)." << "";
        QTest::newRow("a negative bequest") << patel << "txtBequestFixed2" << "-15000"
                                            << "Partner's bequest, fixed amount (Bequests tab): the amount cannot be "
                                               "negative (-$15,000)." << "-$15,000";
    }
    void whatCannotBeRightIsRefused()
    {
        QFETCH(QString, client);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        if (shown.isEmpty())
            shown = typed;
        if (client.isEmpty()) {
            STEP(openEditor());
            w->pgctrl1->setCurrentIndex(0);
            STEP(click(w->btnCreateNew));
        } else {
            STEP(pick(client));
            STEP(click(w->btnEdit));
        }
        app->Standin().clearLog();
        QWidget *f = w->findChild<QWidget *>(field);
        QVERIFY(f);
        STEP(typeOver(f, typed));
        QCOMPARE(waitForMessages(1), QStringList{message});
        QCOMPARE(shownText(f), shown);

        STEP(click(w->btnUpdate));
        QCOMPARE(waitForMessages(1), QStringList{message});
        QCOMPARE(shownText(f), shown);
        QVERIFY(f->isVisible()); // its tab is shown
        QVERIFY(w->btnUpdate->isVisible());
        QVERIFY(app->Standin().requests(QStringLiteral("clients/update_client")).isEmpty());
        QVERIFY(app->Standin().requests(QStringLiteral("clients/create_client")).isEmpty());
        STEP(click(w->btnCancel));
        QVERIFY(app->TakeMessages().isEmpty());
    }

    // An amount is taken in the forms it is written: with or without the
    // dollar sign and the thousands' commas, with cents, a sign either side
    // of the symbol, blanks around; it is shown in whole dollars and kept as typed.
    void anAmountIsTakenAsItIsWritten_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("as shown") << "txtSuper" << "$250,000" << 250000.0 << "$250,000";
        QTest::newRow("commas, no sign") << "txtSuper" << "1,250,000" << 1250000.0 << "$1,250,000";
        QTest::newRow("digits and cents") << "txtCash" << "1234.56" << 1234.56 << "$1,235";
        QTest::newRow("a blank after the sign, blanks around") << "txtCash" << " $ 2,000 " << 2000.0 << "$2,000";
        QTest::newRow("a loss, minus first") << "txtInvPropRent" << "-$1,500" << -1500.0 << "-$1,500";
        QTest::newRow("a loss, minus after the sign") << "txtInvPropRent" << "$-1,500" << -1500.0 << "-$1,500";
        QTest::newRow("a share with its sign") << "txtGrowthNRA" << "45.5%" << 45.5 << "45.5%";
    }
    void anAmountIsTakenAsItIsWritten()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(double, value);
        QFETCH(QString, shown);
        STEP(pick(QStringLiteral("Mr John Smith")));
        STEP(click(w->btnEdit));
        auto *f = w->findChild<TValueEdit *>(field);
        QVERIFY(f);
        STEP(typeOver(f, typed));
        QCOMPARE(f->text(), shown);
        QCOMPARE(f->Value(), value);
        QCoreApplication::processEvents(); // what the left field has to say is said by now
        QCOMPARE(app->TakeMessages(), QStringList());
        STEP(click(w->btnCancel));
    }

    // A table cell refuses what it cannot take once it is left and again on
    // saving, naming the table, the row and the column; it shows what was
    // typed and keeps its stored value, nothing is asked or sent and the
    // editor stays open with the cell current.
    void aTableCellThatCannotBeRightIsRefused_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("row"); // 1: the first data row
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // %1: the row's age or year as shown
        const QString smith = QStringLiteral("Mr John Smith"), patel = QStringLiteral("Mrs Priya Patel");
        const QString salary = QStringLiteral("Client's salary and savings (Salary and savings p.a. tab), age %1, ");
        const QString income = QStringLiteral("Income received after retirement (Other Income Received tab), year %1, ");
        const QString oneOff = QStringLiteral("One-off spending (1 off spendiing tab), year %1, Real spending goal p.a.: ");
        QTest::newRow("letters in time worked") << smith << "strgrdSalary" << 1 << 1 << "abc12"
                                                << salary + "% of Time Worked: \"abc12\" is not a number.";
        QTest::newRow("two decimal points in savings") << smith << "strgrdSalary" << 2 << 2 << "1.2.3"
                                                       << salary + "Total Savings %: \"1.2.3\" is not a number.";
        QTest::newRow("negative time worked")
            << smith << "strgrdSalary" << 1 << 1 << "-10"
            << salary + "% of Time Worked: the share must be from 0% to 100% (-10.00%).";
        QTest::newRow("a partner saving more than the salary")
            << patel << "strgrdSalary2" << 1 << 2 << "150"
            << "Partner's salary and savings (Salary and savings p.a. tab), age %1, Total Savings %: the share must be "
               "from 0% to 100% (150.00%).";
        QTest::newRow("a negative income")
            << smith << "strgrdIncomeFromNRA" << 3 << 1 << "-500"
            << income + "Income received while client is alive: the amount cannot be negative (-$500).";
        QTest::newRow("income over a billion dollars")
            << smith << "strgrdIncomeFromNRA" << 20 << 1 << "2000000000"
            << income + "Income received while client is alive: the amount must be at most $1,000,000,000 "
                        "($2,000,000,000).";
        QTest::newRow("letters in a joint annuity") << patel << "strgrdIncomeFromNRA" << 1 << 3 << "abc12"
                                                    << income + "Joint life annuity with reversion: \"abc12\" is not a number.";
        QTest::newRow("a dollar sign inside an income")
            << smith << "strgrdIncomeFromNRA" << 4 << 1 << "2500$0"
            << income + "Income received while client is alive: \"2500$0\" is not a number.";
        QTest::newRow("letters in one-off spending") << smith << "strgrdDiscSpendInRx" << 5 << 1 << "1.2.3"
                                                     << oneOff + "\"1.2.3\" is not a number.";
        QTest::newRow("negative one-off spending") << smith << "strgrdDiscSpendInRx" << 2 << 1 << "-1"
                                                   << oneOff + "the amount cannot be negative (-$1).";
    }
    void aTableCellThatCannotBeRightIsRefused()
    {
        QFETCH(QString, client);
        QFETCH(QString, table);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        STEP(pick(client));
        STEP(click(w->btnEdit));
        app->Standin().clearLog();
        auto *t = w->findChild<TYearTable *>(table);
        QVERIFY(t);
        TYearTableModel *m = t->Model();
        QVERIFY(row <= m->DataRows());
        const QModelIndex cell = m->index(row - 1, column);
        const QString stored = m->Text(row, column);
        message = message.arg(m->data(m->index(row - 1, 0), Qt::DisplayRole).toString());
        STEP(typeIntoCell(t, row, column, typed));
        QCOMPARE(waitForMessages(1), QStringList{message});
        QCOMPARE(m->data(cell, Qt::DisplayRole).toString(), typed);
        QCOMPARE(m->Text(row, column), stored);

        t->setCurrentIndex(m->index(0, 0));
        STEP(click(w->btnUpdate));
        QCOMPARE(waitForMessages(1), QStringList{message});
        QVERIFY(t->isVisible()); // its tab is shown
        QVERIFY(t->hasFocus());
        QCOMPARE(t->currentIndex(), cell);
        QCOMPARE(m->data(cell, Qt::DisplayRole).toString(), typed);
        QVERIFY(w->btnUpdate->isVisible());
        QVERIFY(app->Standin().requests(QStringLiteral("clients/update_client")).isEmpty());
        STEP(click(w->btnCancel));
        QVERIFY(app->TakeMessages().isEmpty());
        QCOMPARE(m->data(cell, Qt::DisplayRole).toString(), m->Shown(stored));
    }

    // A refused cell typed again with a number takes it, and the record saves with it.
    void aMendedTableCellIsSaved()
    {
        STEP(pick(QStringLiteral("Mr John Smith")));
        STEP(click(w->btnEdit));
        TYearTable *t = w->strgrdIncomeFromNRA;
        STEP(typeIntoCell(t, 2, 1, QStringLiteral("abc12")));
        QCOMPARE(waitForMessages(1).size(), 1);
        STEP(typeIntoCell(t, 2, 1, QStringLiteral("2500")));
        QCOMPARE(t->Model()->data(t->Model()->index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("2,500"));
        app->Standin().clearLog();
        app->answers = {kYes};
        STEP(click(w->btnUpdate));
        QCOMPARE(waitForMessages(2).last(), QStringLiteral("The client record was updated"));
        const QList<TLoggedRequest> sent = app->Standin().requests(QStringLiteral("clients/update_client"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value(QStringLiteral("RxIncome1")).split(QLatin1Char(',')).value(1).toDouble(), 2500.0);
    }

    // A refused retirement age leaves the rest alone: the salary that a
    // retirement age below the client's age would zero is still saved.
    void aRefusedRetirementAgeChangesNothingElse()
    {
        STEP(pick(QStringLiteral("Mr John Smith")));
        const TClient before = w->ActiveClient;
        QVERIFY(before.Salary1 > 0);
        STEP(click(w->btnEdit));
        STEP(typeOver(w->spnNRA1, QStringLiteral("45")));
        QCOMPARE(waitForMessages(1).size(), 1);
        QVERIFY(w->pgctrl2->isTabVisible(w->pgctrl2->indexOf(w->tabSalary)));
        STEP(typeOver(w->spnNRA1, QString::number(before.NRA)));
        app->Standin().clearLog();
        app->answers = {kYes};
        STEP(click(w->btnUpdate));
        QCOMPARE(waitForMessages(2).last(), QStringLiteral("The client record was updated"));
        const TLoggedRequest sent = app->Standin().requests(QStringLiteral("clients/update_client")).last();
        QCOMPARE(sent.value(QStringLiteral("NRA")), QString::number(before.NRA));
        QCOMPARE(sent.value(QStringLiteral("Salary1")).toDouble(), double(before.Salary1));
        QCOMPARE(sent.value(QStringLiteral("TimeWorked1")), before.TimeWorked1);
    }

    // Every demo client goes through the editor's save unchanged.
    void everyDemoClientSavesUnchanged()
    {
        STEP(openEditor());
        QStringList names;
        for (const TClientSummary &e : arClientSummaries)
            names << e.DisplayedName;
        QVERIFY(names.size() >= 6);
        QVERIFY(names.contains(QStringLiteral("Ms Zo\u00EB Lef\u00E8vre")));
        for (const QString &name : names) {
            STEP(pick(name));
            STEP(click(w->btnEdit));
            app->Standin().clearLog();
            app->answers = {kYes};
            STEP(click(w->btnUpdate));
            QCOMPARE(app->Standin().requests(QStringLiteral("clients/update_client")).size(), 1);
            QCOMPARE(waitForMessages(2).last(), QStringLiteral("The client record was updated"));
            QVERIFY2(!w->btnUpdate->isVisible(), qPrintable(name));
        }
        // The accents came back as they were stored.
        STEP(pick(QStringLiteral("Ms Zo\u00EB Lef\u00E8vre")));
        QCOMPARE(w->txtName1->text(), QStringLiteral("Zo\u00EB"));
        QCOMPARE(w->txtSurname1->text(), QStringLiteral("Lef\u00E8vre"));
    }

    // After a save the keyboard is on a harmless button, and both wizards
    // start again from their client page.
    void aSaveLeavesTheKeyboardAndTheWizardsSomewhereHarmless()
    {
        // The what-if wizard on its actions page, with a client picked.
        frmMain->navitmAdmin->click();
        TfrmWzdWhatIf *wi = frmWzdWhatIf;
        QVERIFY(wi->isVisible());
        for (int r = 1; r <= wi->strgrdClients->rowCount(); ++r)
            if (auto *it = wi->strgrdClients->item(r - 1, 0); it && it->text() == QStringLiteral("Mr John Smith"))
                wi->strgrdClientsClickCell(r);
        QCOMPARE(wi->wiz1->ActivePage(), wi->pgActions);
        QVERIFY(wi->wiz1->Button(TWizardButton::Next)->isEnabled());

        STEP(pick(QStringLiteral("Mr John Smith")));
        STEP(click(w->btnEdit));
        app->answers = {kYes};
        STEP(click(w->btnUpdate));
        QCOMPARE(waitForMessages(2).last(), QStringLiteral("The client record was updated"));
        QVERIFY(!w->btnUpdate->isVisible());
        QCOMPARE(wi->wiz1->ActivePage(), wi->pgClient);
        QVERIFY(!wi->wiz1->Button(TWizardButton::Next)->isEnabled());
        QCOMPARE(frmWizard->wzd1->ActivePage(), frmWizard->pgClient);
        QCOMPARE(frmMain->focusWidget(), w->btnEdit);

        STEP(click(w->btnEdit));
        STEP(click(w->btnCancel));
        QCOMPARE(frmMain->focusWidget(), w->btnEdit);
    }

    // After a new record is created the keyboard is on "Edit client record"
    // (the save button is gone); after "No" to the save question, on the save
    // button, which only asks again. Neither leaves it on a button that
    // throws the edits away or deletes.
    void creatingOrDecliningLeavesTheKeyboardSomewhereHarmless()
    {
        STEP(openEditor());
        w->pgctrl1->setCurrentIndex(0);
        STEP(click(w->btnCreateNew));
        STEP(typeOver(w->txtName1, QStringLiteral("Flo")));
        STEP(typeOver(w->txtSurname1, QStringLiteral("Focus")));
        STEP(click(w->btnUpdate));
        QCOMPARE(waitForMessages(1), QStringList{"The client record was created"});
        QVERIFY(!w->btnUpdate->isVisible());
        QCOMPARE(frmMain->focusWidget(), w->btnEdit);
        QCOMPARE(frmWizard->wzd1->ActivePage(), frmWizard->pgClient);

        STEP(click(w->btnEdit));
        STEP(typeOver(w->txtCash, QStringLiteral("1234")));
        app->Standin().clearLog();
        app->answers = {kNo};
        STEP(click(w->btnUpdate));
        QCOMPARE(waitForMessages(1),
                 QStringList{"Are you sure ypou want to update the database? This cannot be undone."});
        QVERIFY(app->Standin().requests(QStringLiteral("clients/update_client")).isEmpty());
        QVERIFY(w->btnUpdate->isVisible()); // still editing, nothing lost
        QCOMPARE(w->txtCash->text(), QStringLiteral("$1,234"));
        QCOMPARE(frmMain->focusWidget(), w->btnUpdate);
        QCOMPARE(frmWizard->wzd1->ActivePage(), frmWizard->pgClient);

        STEP(click(w->btnCancel));
        QCOMPARE(frmMain->focusWidget(), w->btnEdit);
        app->answers = {kYes};
        STEP(click(w->btnDelete));
        QCOMPARE(waitForMessages(2).size(), 2);
        QCOMPARE(rowOf(QStringLiteral("Mr Flo Focus")), 0);
    }

    // A message that follows a server call never has the busy notice behind
    // it; after a failed call the notice comes back with its way out.
    void noMessageHasTheBusyNoticeBehindIt()
    {
        QStringList noticeUp;
        app->onMessage = [&](const QString &text) {
            if (frmModal->isVisible())
                noticeUp << text;
        };
        STEP(openEditor());
        w->pgctrl1->setCurrentIndex(0);
        STEP(click(w->btnCreateNew));
        STEP(typeOver(w->txtName1, QStringLiteral("Nell")));
        STEP(typeOver(w->txtSurname1, QStringLiteral("Created")));
        STEP(click(w->btnUpdate));
        QCOMPARE(waitForMessages(1), QStringList{"The client record was created"});
        QVERIFY(!frmModal->isVisible());

        STEP(pick(QStringLiteral("Mr Nell Created")));
        STEP(click(w->btnStartModelling));
        frmSetConsumption->show();
        frmSetConsumption->txtConsumption->setValue(51000);
        STEP(click(frmSetConsumption->btnSave));
        QCOMPARE(waitForMessages(1), QStringList{"Client parameters updated"});
        QVERIFY(!frmModal->isVisible());

        // A call that fails: its message has no notice behind it, and the notice comes back after.
        const QString base = dmAPI->client1.BaseURL;
        dmAPI->client1.BaseURL = QStringLiteral("http://127.0.0.1:1/");
        frmSetConsumption->show();
        frmSetConsumption->txtConsumption->setValue(52000);
        STEP(click(frmSetConsumption->btnSave));
        dmAPI->client1.BaseURL = base;
        QCOMPARE(waitForMessages(1).size(), 1);
        QVERIFY(frmModal->isVisible());
        frmModal->hide();
        frmSetConsumption->hide();
        QCOMPARE(noticeUp, QStringList());
    }

    // The consumption goal: a goal that cannot be right is neither saved nor applied.
    void aConsumptionGoalThatCannotBeRightIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("negative, saved") << "$-5,000" << "btnSave"
                                         << "Consumption amount: the amount cannot be negative ($-5,000)." << "$-5,000";
        QTest::newRow("negative, applied") << "-5000" << "btnReturn"
                                           << "Consumption amount: the amount cannot be negative ($-5,000)." << "$-5,000";
        QTest::newRow("letters") << "abc12" << "btnSave" << "Consumption amount: \"abc12\" is not a number." << "abc12";
        QTest::newRow("two decimal points") << "1.2.3" << "btnReturn" << "Consumption amount: \"1.2.3\" is not a number."
                                            << "1.2.3";
        QTest::newRow("a dollar sign inside the number") << "50000$0" << "btnSave"
                                                         << "Consumption amount: \"50000$0\" is not a number." << "50000$0";
    }
    void aConsumptionGoalThatCannotBeRightIsRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QVERIFY(dmAPI->LoadClientInfo(arClientSummaries.first().ID));
        frmMain->ConsumptionPA = 30000;
        const float goal = dmAPI->SCUP.DesiredConsumption;
        app->Standin().clearLog();
        TNumberEdit *amount = WithContent(frmSetConsumption)->txtConsumption; // made when first shown
        frmSetConsumption->show();
        const auto putAway = qScopeGuard([amount] {
            amount->setValue(30000);
            frmSetConsumption->hide();
        });
        STEP(activate(frmSetConsumption));
        frmSetConsumption->cmbFrequency->setCurrentIndex(0);
        QTest::mouseClick(amount, Qt::LeftButton);
        STEP(waitForKeyboard(amount, QStringLiteral("the consumption amount")));
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(typed);
        STEP(click(frmSetConsumption->findChild<QPushButton *>(button)));
        QCOMPARE(waitForMessages(1), QStringList{message});
        QCoreApplication::processEvents(); // what the left field has to say is said by now
        QVERIFY(app->TakeMessages().isEmpty());
        QVERIFY(frmSetConsumption->isVisible());
        QCOMPARE(amount->text(), shown);
        QVERIFY(app->Standin().requests(QStringLiteral("projection/updatesusconsparams")).isEmpty());
        QCOMPARE(dmAPI->SCUP.DesiredConsumption, goal);
        QCOMPARE(frmMain->ConsumptionPA, 30000.0f);
    }
};

QTEST_MAIN(TestTypedEntry)
#include "test_typedentry.moc"
