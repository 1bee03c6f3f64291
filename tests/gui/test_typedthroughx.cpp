// What an adviser types and clicks through a real X server and its window
// manager (support/run-under-x.sh, the xcb platform): a date typed on the
// server, a click into a box or on a tab that lets typing replace what the box
// shows, and the message after a save taking the keys typed on the server.
#include "CalcServer.h"
#include "ClientRecords.h"
#include "FormMain.h"
#include "FormModal.h"
#include "FormSetConsumption.h"
#include "FormWizard.h"
#include "FormWzdWhatIf.h"
#include "FrameTile.h"
#include "TestSteps.h"
#include "TypedEntryFixture.h"

#include <QSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTabBar>
#include <QTest>

#include <cmath>

namespace {

// How long clicks and keys sent through the X server are given to arrive.
constexpr int kThroughXMs = 10000;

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

class TestTypedThroughX : public TTypedEntryTest {
    Q_OBJECT

private:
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
            if (boxName == QLatin1String("txtConsumption")) {
                // The goal, on the attribution page that a run opens.
                wi->btnCalculate->click();
                app->TakeMessages(); // the analysis is complete
                if (wi->wiz1->ActivePage() != wi->pgAttributions)
                    return QStringLiteral("the what-if run did not open the attribution page");
            } else {
                TfrmTile *tile =
                    boxName.startsWith(QLatin1String("txtSavings")) ? wi->frmTileSave : wi->frmTileWorkAfter;
                tile->btnUpdate->click();
                if (!box() || !wi->OpenPanel() || !wi->OpenPanel()->isAncestorOf(box()))
                    return QStringLiteral("the what-if panel of %1 did not open").arg(boxName);
            }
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

private Q_SLOTS:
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
        // The consumption goals: the what-if wizard's, after a run, and the consumption dialog's.
        for (const char *place : {"whatif", "consumption"})
            QTest::addRow("%s txtConsumption", place) << place << smith << "txtConsumption"
                                                      << "62000"
                                                      << "$62,000" << QVariant(62000.0) << "50"
                                                      << "$62,050" << QVariant(62050.0);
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

    // Under an X server with a window manager: the consumption dialog opens
    // with the keyboard in its amount, and the adviser's click into it, which
    // cannot be told from one that brings the keyboard, selects what it shows,
    // so that typing replaces the amount rather than going in before it
    // ("62000$48,000").
    void aDialogOpenedLetsTypingReplaceItsFirstBox()
    {
        if (!underX())
            QSKIP("needs the xcb platform and xdotool");
        STEP(pick(QStringLiteral("Mr John Smith")));
        STEP(click(w->btnStartModelling));
        TNumberEdit *edit = WithContent(frmSetConsumption)->txtConsumption; // made when first shown
        // What an adviser does inside the dialog's own loop; the text is read
        // there, before the box is left and the amount written again.
        QString done = QStringLiteral("the consumption dialog was never shown on the screen"), typed, problem;
        double value = 0;
        QTimer::singleShot(0, frmSetConsumption, [&] {
            const auto close = qScopeGuard([] { frmSetConsumption->reject(); });
            if (!QTest::qWaitForWindowExposed(frmSetConsumption, kLongestWaitMs))
                return;
            if ((done = waitForKeyboard(edit, QStringLiteral("the amount"))).isEmpty()
                && (done = clickThroughX(edit, QPoint(5, edit->height() / 2))).isEmpty()
                && (done = typeThroughX(QStringLiteral("62000"))).isEmpty()
                && !QTest::qWaitFor([&] { return edit->text().contains(QLatin1String("62000")); }, kThroughXMs))
                done = QStringLiteral("nothing typed reached the amount");
            typed = edit->text();
            problem = edit->Problem();
            value = edit->Value();
        });
        QTimer limit; // whatever is still up then is put away, and the test fails
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [] { frmSetConsumption->reject(); });
        limit.start(kLongestWaitMs);
        frmMain->lblConsumptionClick();
        limit.stop();
        STEP(done);
        QCOMPARE(typed, QStringLiteral("62000"));
        QCOMPARE(problem, QString());
        QCOMPARE(value, 62000.0);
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
};

QTEST_MAIN(TestTypedThroughX)
#include "test_typedthroughx.moc"
