// What an adviser types, with real key events on the focused widget: kept
// exactly, or refused at once with a message naming the field, and nothing
// sent.
#include "CalcServer.h"
#include "ClientRecords.h"
#include "FormMain.h"
#include "FormSetConsumption.h"
#include "FormWzdWhatIf.h"
#include "TestSteps.h"
#include "TypedEntryFixture.h"
#include "UiClientGrids.h"
#include "UiResultWidgets.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>

// The test cases drive the client editor `w` and the application `app` through helpers used here
// without qualification (pick, click, typeOver, waitForMessages, pressKey, typeKeys). These come
// from TTypedEntryTest or from the included headers. Each helper that returns a QString reports
// success as an empty string and failure as a reason.
class TestTypedEntry : public TTypedEntryTest {
    Q_OBJECT

private:
    // The record saved as an adviser saves it, Update clicked and its question
    // answered Yes: `sent` is the one request, once the record says it was updated.
    QString saveRecord(TLoggedRequest &sent)
    {
        // Clearing the log first means the request count checked below sees only this save's
        // requests and none left over from earlier steps.
        app->Standin().clearLog();
        // Update asks a question before saving, so one Yes is queued for it. Without the queued
        // answer, the save would not go on to send its request.
        app->answers = {kYes};
        // A non-empty reason from click is passed straight back, so a failed click is reported as
        // itself and not as a wrong message list.
        if (QString why = click(w->btnUpdate); !why.isEmpty())
            return why;
        // Two messages are expected in this order: the confirmation question, then the report that
        // the record was updated. Any other list is returned joined with " | " so the failure
        // shows what was said.
        const QStringList said = waitForMessages(2);
        if (said
            != QStringList({"Are you sure ypou want to update the database? This cannot be undone.",
                            "The client record was updated"}))
            return QStringLiteral("the save said: ") + said.join(QStringLiteral(" | "));
        // Only requests to the clients/update_client path are counted. Zero requests means nothing
        // was sent; two would mean the save was sent twice.
        const QList<TLoggedRequest> requests = app->Standin().requests(QStringLiteral("clients/update_client"));
        if (requests.size() != 1)
            return QStringLiteral("the save sent %1 requests").arg(requests.size());
        // The single request is copied out to `sent`, where callers read its fields by name, such
        // as "DOB".
        sent = requests.first();
        // An empty string tells the caller that the save was confirmed, reported and sent exactly
        // once.
        return QString();
    }

private Q_SLOTS:
    // The forms a date is usually typed in; the box shows what it understood
    // and the age follows it.
    void aDateOfBirthIsTakenAsTyped_data()
    {
        // The text typed into the date of birth box.
        QTest::addColumn<QString>("typed");
        // The date the box should understand from that text.
        QTest::addColumn<QDate>("date");
        QTest::newRow("with slashes") << "15/06/1972" << QDate(1972, 6, 15);
        QTest::newRow("digits only") << "15061972" << QDate(1972, 6, 15);
        // A two-digit year is read as 72 → 1972 here, and a one-digit month 6 as June.
        QTest::newRow("short day, month and year") << "15/6/72" << QDate(1972, 6, 15);
        QTest::newRow("first of the month") << "01/06/1972" << QDate(1972, 6, 1);
        // Dots also separate the parts, and 79 is taken as 1979, not as a year in this century.
        QTest::newRow("dots, a year last century") << "3.11.79" << QDate(1979, 11, 3);
    }
    // For example, a birth date 18000 days before today gives 18000 / 36.525 = 492.8 tenths. The
    // floor is 492, so the age label shows 49.2.
    void aDateOfBirthIsTakenAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        // Each row opens an existing record and then edits it, so the save below is an update and
        // not a create.
        STEP(pick(QStringLiteral("Mr John Smith")));
        STEP(click(w->btnEdit));
        auto *dob = w->findChild<QWidget *>(QStringLiteral("txtDOB1"));
        // typeOver replaces the box's content with the typed text and leaves the field, which is
        // when the box interprets the text.
        STEP(typeOver(dob, typed));
        // Whatever form was typed, the box shows it back as dd/MM/yyyy. For example, "15/6/72"
        // becomes "15/06/1972".
        QCOMPARE(shownText(dob), date.toString(QStringLiteral("dd/MM/yyyy")));
        // The completed tenths of a year to today, counted in days.
        QCOMPARE(w->lblAge1->text(), DisplayLocale().toString(std::floor(date.daysTo(QDate::currentDate()) / 36.525) / 10, 'f', 1));
        // The save must send the date in ISO form, such as "1972-06-15", whatever form it was
        // typed in.
        TLoggedRequest sent;
        STEP(saveRecord(sent));
        QCOMPARE(sent.value(QStringLiteral("DOB")), date.toString(Qt::ISODate));
    }

    // A date of birth on the last day of its month is kept as typed, for the
    // client and the partner: it is what the save sends and what the record
    // shows once read back.
    void aDateOfBirthOnTheLastDayOfItsMonthIsKept_data()
    {
        // The object name of the date box, either the client's or the partner's.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        // Every date below gets one row for each of the two boxes, which makes six rows in all.
        for (const char *field : {"txtDOB1", "txtDOB2"}) {
            // `who` serves only to name the rows, for example "partner, 30 June".
            const QString who = QLatin1String(field) == QLatin1String("txtDOB1") ? "client" : "partner";
            QTest::addRow("%s, 31 January", qPrintable(who)) << field << "31/01/1972" << QDate(1972, 1, 31);
            QTest::addRow("%s, 30 June", qPrintable(who)) << field << "30/06/1972" << QDate(1972, 6, 30);
            // 1980 is a leap year, so 29 February is the last day of its month and a real date.
            QTest::addRow("%s, 29 February", qPrintable(who)) << field << "29/02/1980" << QDate(1980, 2, 29);
        }
    }
    void aDateOfBirthOnTheLastDayOfItsMonthIsKept()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        // This client has a partner, so both txtDOB1 and txtDOB2 carry a date that can be typed
        // over.
        STEP(pick(QStringLiteral("Mrs Priya Patel")));
        // The record and the adviser token are kept so that the change this case saves can be
        // undone afterwards.
        const TClient stored = w->ActiveClient;
        const QString token = w->ActiveAdviserToken;
        // The guard runs whenever the function returns, including an early return from a failed
        // QCOMPARE. It writes the stored record back, reloads the list and grids, and discards any
        // messages, so later cases see the demo record unchanged.
        const auto restore = qScopeGuard([&] {
            UpdateClient(stored, token);
            LoadClientList();
            RefreshClientGrids();
            app->TakeMessages();
        });
        STEP(click(w->btnEdit));
        // The box is looked up as a TDateBox by its object name. A null result means the name is
        // not a date box, which is caught on the next line.
        auto *dob = w->findChild<TDateBox *>(field);
        QVERIFY(dob);
        STEP(typeOver(dob, typed));
        // Both the text shown and the parsed date are checked, so a box that showed the right text
        // but held a shifted date would fail.
        QCOMPARE(dob->text(), TDateBox::Shown(date));
        QCOMPARE(dob->date(), date);
        TLoggedRequest sent;
        STEP(saveRecord(sent));
        // The row's field name decides which request key holds the typed date and which holds the
        // other date.
        const bool client = field == QLatin1String("txtDOB1");
        // The edited date is sent under DOB for the client and under PartnerDOB for the partner.
        QCOMPARE(sent.value(client ? QStringLiteral("DOB") : QStringLiteral("PartnerDOB")), date.toString(Qt::ISODate));
        // The other date goes back as it was.
        QCOMPARE(sent.value(client ? QStringLiteral("PartnerDOB") : QStringLiteral("DOB")),
                 (client ? stored.PartnerDOB : stored.DOB).toString(Qt::ISODate));
        // ActiveClient holds the record as read back after the save, so this checks that the
        // stored date is still the last day of the month.
        QCOMPARE(client ? w->ActiveClient.DOB : w->ActiveClient.PartnerDOB, date);
        // After the read-back, the box still shows the date it was given.
        QCOMPARE(dob->text(), TDateBox::Shown(date));
    }

    // The arrow keys step the part of the date under the cursor; the calendar sets a date.
    void theArrowsAndTheCalendarStillWork()
    {
        // The cursor positions below assume the dd/MM/yyyy text typed next: characters 0–1 are the
        // day, 3–4 the month and 6–9 the year.
        STEP(pick(QStringLiteral("Mr John Smith")));
        STEP(click(w->btnEdit));
        // The date box is used through QLineEdit, for its cursor position and its actions.
        auto *dob = qobject_cast<QLineEdit *>(w->findChild<QWidget *>(QStringLiteral("txtDOB1")));
        QVERIFY(dob);
        STEP(typeOver(dob, QStringLiteral("15/06/1972")));
        // The keys below go to the focused widget, so the box must hold focus first.
        dob->setFocus();
        // Position 1 lies inside the day "15", so Up steps the day to 16 and leaves the month and
        // year alone.
        dob->setCursorPosition(1);
        pressKey(Qt::Key_Up);
        QCOMPARE(dob->text(), QStringLiteral("16/06/1972"));
        // Position 4 lies inside the month "06", so Down steps the month to 05.
        dob->setCursorPosition(4);
        pressKey(Qt::Key_Down);
        QCOMPARE(dob->text(), QStringLiteral("16/05/1972"));
        // Position 8 lies inside the year, so Up steps 1972 to 1973.
        dob->setCursorPosition(8);
        pressKey(Qt::Key_Up);
        QCOMPARE(dob->text(), QStringLiteral("16/05/1973"));
        // The first QAction child of the box is taken as the one that opens the calendar. If there
        // is none, the next line stops the case.
        auto *open = dob->findChild<QAction *>();
        QVERIFY(open);
        open->trigger();
        auto *calendar = dob->findChild<QCalendarWidget *>(QStringLiteral("calendar"));
        QVERIFY(calendar && calendar->isVisible());
        // The calendar opens on the date that the arrow keys left in the box.
        QCOMPARE(calendar->selectedDate(), QDate(1973, 5, 16));
        calendar->setSelectedDate(QDate(1980, 2, 29));
        // setSelectedDate does not emit clicked, so the signal is emitted by hand, as a click on
        // the day would. The box takes its date from that signal.
        Q_EMIT calendar->clicked(QDate(1980, 2, 29));
        QCOMPARE(dob->text(), QStringLiteral("29/02/1980"));
        // Choosing a day also closes the calendar.
        QVERIFY(!calendar->isVisible());
        // Cancelling leaves the record unsaved, and neither the arrows nor the calendar may have
        // raised a message.
        STEP(click(w->btnCancel));
        QVERIFY(app->TakeMessages().isEmpty());
    }

    // Each bad value is refused as soon as its field is left and again on
    // saving, with the same message; the field keeps what was typed, nothing
    // is asked or sent and the editor stays open.
    void whatCannotBeRightIsRefused_data()
    {
        // An empty client name makes the case create a new record instead of editing one.
        QTest::addColumn<QString>("client"); // "" for a new record
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        // The exact message expected both when the field is left and again on saving.
        QTest::addColumn<QString>("message");
        // An empty value means the box should still show exactly what was typed.
        QTest::addColumn<QString>("shown"); // once left, when not as typed
        const QString smith = QStringLiteral("Mr John Smith"), patel = QStringLiteral("Mrs Priya Patel");
        // An empty typed text clears the field.
        QTest::newRow("new client without a first name")
            << "" << "txtName1" << "" << "Client's first name (Personal tab): please type a name." << "";
        QTest::newRow("no surname") << smith << "txtSurname1" << ""
                                    << "Client's surname (Personal tab): please type a name." << "";
        QTest::newRow("a partner without a first name")
            << patel << "txtName2" << "" << "Partner's first name (Personal tab): please type a name." << "";
        // The message names the letters that cannot be stored, here only Ł, and the field keeps
        // the whole name.
        QTest::newRow("a letter the stored names cannot hold")
            << smith << "txtSurname1" << "Łukasiewicz"
            << "Client's surname (Personal tab): \"Łukasiewicz\" has letters that the client database cannot store: Ł. "
               "Please replace them, for example with letters without accents." << "";
        // The date is a real one and is refused only for being in the future.
        QTest::newRow("born in the future") << smith << "txtDOB1" << "01/01/2040"
                                            << "Client's date of birth (Personal tab): 01/01/2040 is in the future." << "";
        QTest::newRow("partner born in the future")
            << patel << "txtDOB2" << "01/01/2040" << "Partner's date of birth (Personal tab): 01/01/2040 is in the future." << "";
        // Ages of 10.1 and 115.3 whatever today is (the days of 10 and of 115 years vary by one or two).
        const QString tooYoung = TDateBox::Shown(QDate::currentDate().addYears(-10).addDays(-40));
        // The extra 100 days add a little over a quarter of a year to the 115 years.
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
        // `year % 100` gives the last two digits without padding, so a year ending in 07 gives 7,
        // which is then padded to "07".
        const QString yy = QString::number(today.year() % 100).rightJustified(2, QLatin1Char('0'));
        // Today's day and month with that two-digit year, such as "dd/MM/yy". The box must read it
        // as this year, which makes the age 0.0.
        const QString todayTyped = today.toString(QStringLiteral("dd/MM/")) + yy;
        // The last column is TDateBox::Shown(today), because the box replaces the two-digit year
        // with the full date it understood.
        QTest::newRow("born today, a two-digit year")
            << smith << "txtDOB1" << todayTyped
            << "Client's date of birth (Personal tab): " + TDateBox::Shown(today)
                   + " gives an age of 0.0; the age must be from 18 to 110." << TDateBox::Shown(today);
        // The same case typed as six digits with no separators, for the partner's box.
        QTest::newRow("a partner born today, digits only")
            << patel << "txtDOB2" << today.toString(QStringLiteral("ddMM")) + yy
            << "Partner's date of birth (Personal tab): " + TDateBox::Shown(today)
                   + " gives an age of 0.0; the age must be from 18 to 110." << TDateBox::Shown(today);
        // The date has the right shape, so the message explains why it is not a date: the month
        // has no day 31.
        QTest::newRow("no such day") << smith << "txtDOB1" << "31/02/1972"
                                     << "Client's date of birth (Personal tab): \"31/02/1972\" is not a date: February "
                                        "1972 has no day 31. Please type it as day, month and year, for example 15/06/1972." << "";
        // Eight digits are split as day, month and year, and month 13 is refused on its own.
        QTest::newRow("no such month") << smith << "txtDOB1" << "15131972"
                                       << "Client's date of birth (Personal tab): \"15131972\" is not a date: there is no "
                                          "month 13. Please type it as day, month and year, for example 15/06/1972." << "";
        // Text that has no date shape at all gets the longer message listing the three accepted
        // forms.
        QTest::newRow("no date at all") << smith << "txtDOB1" << "June 72"
                                        << "Client's date of birth (Personal tab): \"June 72\" is not a date. Please type "
                                           "it as day, month and year, for example 15/06/1972, 15061972 or 15/6/72." << "";
        // A number the box cannot take: the message says the rule and the number as the box then shows it.
        const auto pastRule = [](const char *row, const QString &client, const char *field, const QString &typed,
                                 const QString &label, const QString &rule, const QString &shown) {
            // For example, negative cash gives "Cash (Wealth tab): the amount cannot be negative
            // (-$5,000).", with "-$5,000" also expected in the box.
            QTest::newRow(row) << client << field << typed << label + ": " + rule + " (" + shown + ")." << shown;
        };
        // A whole number past a spin box's range: the message gives the range and what was typed.
        const auto pastRange = [](const char *row, const QString &client, const char *field, int typed,
                                  const QString &label, int lo, int hi) {
            // For example, 45 for the retirement age gives "...: must be a whole number from 50 to
            // 80 (45 was typed).", and the empty shown value leaves "45" in the box.
            QTest::newRow(row) << client << field << QString::number(typed)
                               << QStringLiteral("%1: must be a whole number from %2 to %3 (%4 was typed).")
                                      .arg(label)
                                      .arg(lo)
                                      .arg(hi)
                                      .arg(typed)
                               << "";
        };
        // A text that is no number: the message quotes it and the box keeps it.
        const auto noNumber = [](const char *row, const QString &client, const char *field, const QString &typed,
                                 const QString &label) {
            // The shown value is left empty, so the box is expected to keep the unparsed text just
            // as typed.
            QTest::newRow(row) << client << field << typed << label + ": \"" + typed + "\" is not a number."
                               << "";
        };
        // These rule phrases are shared by several rows, so one wording is checked across many
        // fields.
        const QString negative = QStringLiteral("the amount cannot be negative");
        const QString billion = QStringLiteral("the amount must be at most $1,000,000,000");
        const QString share = QStringLiteral("the share must be from 0% to 100%");
        const QString repayment = QStringLiteral("the repayment years must be a whole number from 0 to 50");
        const QString retirement = QStringLiteral("Client's retirement age (Personal tab)");
        // The retirement age range is 50 to 80, so 45 is below it and 90 above it.
        pastRange("retirement age below the range", smith, "spnNRA1", 45, retirement, 50, 80);
        pastRange("retirement age above the range", smith, "spnNRA1", 90, retirement, 50, 80);
        // The box reformats -5000 as "-$5,000", and the message quotes it in that form.
        pastRule("negative cash", smith, "txtCash", "-5000", "Cash (Wealth tab)", negative, "-$5,000");
        noNumber("letters in a money box", smith, "txtCash", "abc12", "Cash (Wealth tab)");
        noNumber("two decimal points", smith, "txtHome", "1.2.3", "Home (Wealth tab)");
        // What a click beside the shown amount would have made; never read as $2,500,000.
        noNumber("a dollar sign inside the number", smith, "txtSuper", "250000$0", "Client's super (Wealth tab)");
        // Commas that do not split the number into groups of three digits make the text no number
        // at all. It is never read as 123.
        noNumber("groups that are not thousands", smith, "txtCash", "1,2,3", "Cash (Wealth tab)");
        // A money box takes no percent sign, so "5%" is refused and not read as 5.
        noNumber("a percent sign on an amount", smith, "txtShares", "5%", "Shares (Wealth tab)");
        // The reverse also holds: a share box refuses a dollar sign.
        noNumber("a dollar sign on a share", smith, "txtGrowthNRA", "$50",
                 "Growth assets in super at retirement (Investment Profile tab)");
        pastRule("more than a billion dollars", smith, "txtSuper", "2000000000", "Client's super (Wealth tab)", billion,
                 "$2,000,000,000");
        // The limit itself is allowed, so a single dollar over it, 1,000,000,001, is enough to
        // refuse the value.
        pastRule("a debt of more than a billion dollars", smith, "txtInvPropDebt", "1000000001",
                 "Investment property debt (Wealth tab)", billion, "$1,000,000,001");
        // Rent net of costs may be a loss, within the limit either way.
        const QString rent = QStringLiteral("Rent from investment properties p.a. (Wealth tab)");
        const QString eitherWay = QStringLiteral("the amount must be from -$1,000,000,000 to $1,000,000,000");
        // Rent is the one amount checked against the limit on both sides, so both -5e9 and 5e9 are
        // refused.
        pastRule("a rent loss past the limit", smith, "txtInvPropRent", "-5000000000", rent, eitherWay,
                 "-$5,000,000,000");
        pastRule("a rent past the limit", smith, "txtInvPropRent", "5000000000", rent, eitherWay, "$5,000,000,000");
        pastRule("negative debt", smith, "txtMortgage", "-100", "Home mortgage (Wealth tab)", negative, "-$100");
        pastRule("a partner's negative super", patel, "txtSuper2", "-1", "Partner's super (Wealth tab)", negative,
                 "-$1");
        // The repayment years must be whole, so 2.5 is refused even though it lies inside the
        // range 0 to 50.
        pastRule("part of a year", smith, "txtRepayCreditCardYrs", "2.5", "Credit card repayment years (Wealth tab)",
                 repayment, "2.5");
        pastRule("a century of repayments", smith, "txtMortgageRepayYrs", "99",
                 "Home mortgage repayment years (Wealth tab)", repayment, "99");
        // Shares are shown with one decimal place, so 120 appears as "120.0%".
        pastRule("more than all in growth assets", smith, "txtGrowthNRA", "120",
                 "Growth assets in super at retirement (Investment Profile tab)", share, "120.0%");
        // Months of liquidity range from 0 to 36, so 48 is past the top.
        pastRange("too many months of liquidity", smith, "spnnNoMonthsLiquidity", 48,
                  "Minimum months of liquidity in retirement (Investment Profile tab)", 0, 36);
        pastRule("negative cover", smith, "txtSAAR_TPD_Now", "-20000", "Client's TPD cover now (Insurance tab)",
                 negative, "-$20,000");
        pastRule("negative salary", smith, "txtSalary", "-1", "Client's annual salary (Salary and savings p.a. tab)",
                 negative, "-$1");
        pastRule("a contribution over 100 %", smith, "txtPostRxWorkSavings1", "150",
                 "Client's super contribution from that work (Other Income Received tab)", share, "150.0%");
        // Part-time work is offered for 0 to 20 years, so 25 is past the top.
        pastRange("more years of work than offered", smith, "spnPostRxWorkYrs1", 25,
                  "Client's years of part-time work (Other Income Received tab)", 0, 20);
        // The partner's bequest box is checked on a record that has a partner, and a negative
        // amount is refused.
        pastRule("a negative bequest", patel, "txtBequestFixed2", "-15000",
                 "Partner's bequest, fixed amount (Bequests tab)", negative, "-$15,000");
    }
    void whatCannotBeRightIsRefused()
    {
        QFETCH(QString, client);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        // Rows whose shown column is empty expect the box to keep the text exactly as typed.
        if (shown.isEmpty())
            shown = typed;
        // For a new record, the editor is opened, the first page of pgctrl1 is selected, and a new
        // record is started.
        if (client.isEmpty()) {
            STEP(openEditor());
            w->pgctrl1->setCurrentIndex(0);
            STEP(click(w->btnCreateNew));
        } else {
            STEP(pick(client));
            STEP(click(w->btnEdit));
        }
        // The log is cleared after opening the record, so the checks at the end see only what this
        // case might have sent.
        app->Standin().clearLog();
        QWidget *f = w->findChild<QWidget *>(field);
        QVERIFY(f);
        // Leaving the field after typing is what raises the first refusal.
        STEP(typeOver(f, typed));
        // Exactly one message must come, and it must match word for word.
        QCOMPARE(waitForMessages(1), QStringList{message});
        QCOMPARE(shownText(f), shown);

        // Saving checks the same field again and must refuse it with the very same message.
        STEP(click(w->btnUpdate));
        QCOMPARE(waitForMessages(1), QStringList{message});
        QCOMPARE(shownText(f), shown);
        // The refusal brings the field's tab forward, so the field is visible when the message is
        // seen.
        QVERIFY(f->isVisible()); // its tab is shown
        // Update is still visible, so the editor has stayed open and has not closed as a finished
        // save would.
        QVERIFY(w->btnUpdate->isVisible());
        // Neither an update nor a create request may have been sent, whichever kind of record was
        // being edited.
        QVERIFY(app->Standin().requests(QStringLiteral("clients/update_client")).isEmpty());
        QVERIFY(app->Standin().requests(QStringLiteral("clients/create_client")).isEmpty());
        // Cancel must not raise a further question or message of its own.
        STEP(click(w->btnCancel));
        QVERIFY(app->TakeMessages().isEmpty());
    }

    // An amount is taken in the forms it is written: with or without the
    // dollar sign and the thousands' commas, with cents, a sign either side
    // of the symbol, blanks around; it is shown in whole dollars and kept as typed.
    void anAmountIsTakenAsItIsWritten_data()
    {
        // The object name of a TValueEdit in the client editor.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        // The value that Value() must return: the typed amount, cents included.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("as shown") << "txtSuper" << "$250,000" << 250000.0 << "$250,000";
        QTest::newRow("commas, no sign") << "txtSuper" << "1,250,000" << 1250000.0 << "$1,250,000";
        // The box shows whole dollars ($1,235) but keeps the full 1234.56 as its value.
        QTest::newRow("digits and cents") << "txtCash" << "1234.56" << 1234.56 << "$1,235";
        QTest::newRow("a blank after the sign, blanks around") << "txtCash" << " $ 2,000 " << 2000.0 << "$2,000";
        // The minus sign may come before the dollar sign, as here, or after it, as in the next
        // row.
        QTest::newRow("a loss, minus first") << "txtInvPropRent" << "-$1,500" << -1500.0 << "-$1,500";
        // A minus after the dollar sign gives the same -1500 and the same "-$1,500" shown.
        QTest::newRow("a loss, minus after the sign") << "txtInvPropRent" << "$-1,500" << -1500.0 << "-$1,500";
        // A share box takes its own percent sign and shows one decimal place.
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
        // The field must be a TValueEdit for Value() to be read; a wrong name fails on the next
        // line.
        auto *f = w->findChild<TValueEdit *>(field);
        QVERIFY(f);
        STEP(typeOver(f, typed));
        // After the field is left, the text shows the reformatted form and no longer the typed
        // text.
        QCOMPARE(f->text(), shown);
        QCOMPARE(f->Value(), value);
        QCoreApplication::processEvents(); // what the left field has to say is said by now
        // An accepted amount raises no message, and TakeMessages also empties the list for the
        // steps that follow.
        QCOMPARE(app->TakeMessages(), QStringList());
        // The edit is cancelled, so the record stays as it was for later cases.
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
        // typeIntoCell and the model's Text take this 1-based row; the QModelIndex uses row − 1.
        QTest::addColumn<int>("row"); // 1: the first data row
        // The model column of the cell. Column 0 holds the row's age or year.
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        // `%1` is filled in at run time with column 0 of the row, because the age or year there
        // depends on the record.
        QTest::addColumn<QString>("message"); // %1: the row's age or year as shown
        const QString smith = QStringLiteral("Mr John Smith"), patel = QStringLiteral("Mrs Priya Patel");
        const QString salary = QStringLiteral("Client's salary and savings (Salary and savings p.a. tab), age %1, ");
        const QString income = QStringLiteral("Income received after retirement (Other Income Received tab), year %1, ");
        // The one-off spending table names no column of its own before the value, unlike the other
        // two tables.
        const QString oneOff = QStringLiteral("One-off spending (1 off spendiing tab), year %1, Real spending goal p.a.: ");
        // In this table, column 1 is "% of Time Worked" and column 2 is "Total Savings %", as the
        // messages below name them.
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
        // A partner's record is used for column 3, the joint annuity with reversion.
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
        // The row must exist in the record's table. Otherwise the index below would lie past the
        // data.
        QVERIFY(row <= m->DataRows());
        const QModelIndex cell = m->index(row - 1, column);
        // The stored text is taken before typing, so the cell can be shown to keep it after a
        // refusal.
        const QString stored = m->Text(row, column);
        // The row label is read from column 0 of the same row and placed in the message.
        message = message.arg(m->data(m->index(row - 1, 0), Qt::DisplayRole).toString());
        STEP(typeIntoCell(t, row, column, typed));
        QCOMPARE(waitForMessages(1), QStringList{message});
        // The display shows the refused text as typed, while the value kept by Text is unchanged.
        QCOMPARE(m->data(cell, Qt::DisplayRole).toString(), typed);
        QCOMPARE(m->Text(row, column), stored);

        // The current cell is moved away first, so the check after saving proves that the refusal
        // put the refused cell back as current.
        t->setCurrentIndex(m->index(0, 0));
        STEP(click(w->btnUpdate));
        // Saving refuses the same cell with the same message a second time.
        QCOMPARE(waitForMessages(1), QStringList{message});
        QVERIFY(t->isVisible()); // its tab is shown
        QVERIFY(t->hasFocus());
        // The refused cell is current again, ready for the adviser to retype it.
        QCOMPARE(t->currentIndex(), cell);
        QCOMPARE(m->data(cell, Qt::DisplayRole).toString(), typed);
        QVERIFY(w->btnUpdate->isVisible());
        QVERIFY(app->Standin().requests(QStringLiteral("clients/update_client")).isEmpty());
        STEP(click(w->btnCancel));
        QVERIFY(app->TakeMessages().isEmpty());
        // After Cancel, the cell shows its stored value again, formatted by the model's Shown.
        QCOMPARE(m->data(cell, Qt::DisplayRole).toString(), m->Shown(stored));
    }

    // A refused cell typed again with a number takes it, and the record saves with it.
    void aMendedTableCellIsSaved()
    {
        STEP(pick(QStringLiteral("Mr John Smith")));
        STEP(click(w->btnEdit));
        TYearTable *t = w->strgrdIncomeFromNRA;
        // The first typing is refused, which leaves data row 2, column 1 holding bad text.
        STEP(typeIntoCell(t, 2, 1, QStringLiteral("abc12")));
        QCOMPARE(waitForMessages(1).size(), 1);
        // Typing a number over the refused cell is accepted with no further message.
        STEP(typeIntoCell(t, 2, 1, QStringLiteral("2500")));
        // Model row 1 is data row 2. The display groups thousands as "2,500", with no dollar sign.
        QCOMPARE(t->Model()->data(t->Model()->index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("2,500"));
        TLoggedRequest sent;
        STEP(saveRecord(sent));
        // RxIncome1 is sent as comma-separated values, and entry 1 is compared here. If the list
        // is too short, value(1) gives an empty string, which reads as 0 and fails.
        QCOMPARE(sent.value(QStringLiteral("RxIncome1")).split(QLatin1Char(',')).value(1).toDouble(), 2500.0);
    }

    // A refused retirement age leaves the rest alone: the salary that a
    // retirement age below the client's age would zero is still saved.
    void aRefusedRetirementAgeChangesNothingElse()
    {
        STEP(pick(QStringLiteral("Mr John Smith")));
        const TClient before = w->ActiveClient;
        // The client must start with a salary, otherwise a zeroed salary could not be told apart
        // from an unchanged one.
        QVERIFY(before.Salary1 > 0);
        STEP(click(w->btnEdit));
        // 45 lies below both the 50 to 80 range and this client's age, so it is refused.
        STEP(typeOver(w->spnNRA1, QStringLiteral("45")));
        QCOMPARE(waitForMessages(1).size(), 1);
        // The salary tab stays in pgctrl2, so the refused age has not hidden it.
        QVERIFY(w->pgctrl2->isTabVisible(w->pgctrl2->indexOf(w->tabSalary)));
        // The original retirement age is typed back, so the save goes through with the record
        // otherwise untouched.
        STEP(typeOver(w->spnNRA1, QString::number(before.NRA)));
        TLoggedRequest sent;
        STEP(saveRecord(sent));
        QCOMPARE(sent.value(QStringLiteral("NRA")), QString::number(before.NRA));
        // The salary is compared as a double, because the request carries it as text.
        QCOMPARE(sent.value(QStringLiteral("Salary1")).toDouble(), double(before.Salary1));
        QCOMPARE(sent.value(QStringLiteral("TimeWorked1")), before.TimeWorked1);
    }

    // Every demo client goes through the editor's save unchanged.
    void everyDemoClientSavesUnchanged()
    {
        STEP(openEditor());
        QStringList names;
        // The names are taken from the client summaries list exactly as they are shown.
        for (const TClientSummary &e : arClientSummaries)
            names << e.DisplayedName;
        // At least six clients, one of them with accented letters, keep this case from passing on
        // a short list.
        QVERIFY(names.size() >= 6);
        QVERIFY(names.contains(QStringLiteral("Ms Zo\u00EB Lef\u00E8vre")));
        for (const QString &name : names) {
            STEP(pick(name));
            STEP(click(w->btnEdit));
            TLoggedRequest sent;
            STEP(saveRecord(sent));
            // A save that went through closes the editor and hides Update. The client's name is
            // printed if one does not.
            QVERIFY2(!w->btnUpdate->isVisible(), qPrintable(name));
        }
        // The accents came back as they were stored.
        STEP(pick(QStringLiteral("Ms Zo\u00EB Lef\u00E8vre")));
        // Reading the record back must give the accented first name and surname unchanged.
        QCOMPARE(w->txtName1->text(), QStringLiteral("Zo\u00EB"));
        QCOMPARE(w->txtSurname1->text(), QStringLiteral("Lef\u00E8vre"));
    }

    // The consumption goal: a goal that cannot be right is neither saved nor applied.
    void aConsumptionGoalThatCannotBeRightIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // The text typed as "$-5,000" stays in the box exactly as typed.
        QTest::newRow("negative, saved") << "$-5,000" << "btnSave"
                                         << "Consumption amount: the amount cannot be negative ($-5,000)." << "$-5,000";
        // Typed as -5000, the box reformats it to "$-5,000", with the minus after the dollar sign.
        QTest::newRow("negative, applied") << "-5000" << "btnReturn"
                                           << "Consumption amount: the amount cannot be negative ($-5,000)." << "$-5,000";
        QTest::newRow("letters") << "abc12" << "btnSave" << "Consumption amount: \"abc12\" is not a number." << "abc12";
        QTest::newRow("two decimal points") << "1.2.3" << "btnReturn" << "Consumption amount: \"1.2.3\" is not a number."
                                            << "1.2.3";
        QTest::newRow("a dollar sign inside the number") << "50000$0" << "btnSave"
                                                         << "Consumption amount: \"50000$0\" is not a number." << "50000$0";
        // A money box takes no share: never read as $5.
        QTest::newRow("a percent sign on the amount") << "5%"
                                                      << "btnReturn"
                                                      << "Consumption amount: \"5%\" is not a number."
                                                      << "5%";
    }
    void aConsumptionGoalThatCannotBeRightIsRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        // A client is loaded so the form has a goal to keep. The first summary is used.
        QVERIFY(dmAPI->LoadClientInfo(arClientSummaries.first().ID));
        // The value is set here so that the last check can show a refused goal was never applied.
        frmMain->ConsumptionPA = 30000;
        // The goal stored before typing, which must survive the refusal.
        const float goal = dmAPI->SCUP.DesiredConsumption;
        app->Standin().clearLog();
        TNumberEdit *amount = WithContent(frmSetConsumption)->txtConsumption; // made when first shown
        frmSetConsumption->show();
        // The guard puts 30000 back in the box and hides the form even when a check fails, so the
        // next row starts the same way.
        const auto putAway = qScopeGuard([amount] {
            amount->setValue(30000);
            frmSetConsumption->hide();
        });
        STEP(activate(frmSetConsumption));
        // The first frequency is selected, so the typed amount is read under that frequency.
        frmSetConsumption->cmbFrequency->setCurrentIndex(0);
        // Clicking the amount box gives it focus, and the case then waits until it really has the
        // keyboard before pressing keys.
        QTest::mouseClick(amount, Qt::LeftButton);
        STEP(waitForKeyboard(amount, QStringLiteral("the consumption amount")));
        // Ctrl+A selects the old amount, so the typed keys replace it and are not added to it.
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(typed);
        // The button is found by its object name: btnSave saves the goal, btnReturn applies it.
        STEP(click(frmSetConsumption->findChild<QPushButton *>(button)));
        // The button raises exactly one message; leaving the field adds none, as the check after
        // processEvents shows.
        QCOMPARE(waitForMessages(1), QStringList{message});
        QCoreApplication::processEvents(); // what the left field has to say is said by now
        QVERIFY(app->TakeMessages().isEmpty());
        // The form stays open, and the box still shows the refused text.
        QVERIFY(frmSetConsumption->isVisible());
        QCOMPARE(amount->text(), shown);
        // Neither the saved goal, the applied goal nor any request may have changed.
        QVERIFY(app->Standin().requests(QStringLiteral("projection/updatesusconsparams")).isEmpty());
        QCOMPARE(dmAPI->SCUP.DesiredConsumption, goal);
        QCOMPARE(frmMain->ConsumptionPA, 30000.0f);
    }

    // The what-if wizard's goal, after a run: a goal that cannot be right is
    // refused once it is entered and again on saving, naming the box; it
    // stays as typed, the goal before it stays, and nothing is run or saved.
    void aWhatIfGoalThatCannotBeRightIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("a percent sign on the amount") << "5%";
        QTest::newRow("letters") << "abc12";
        QTest::newRow("a dollar sign inside the number") << "50000$0";
    }
    void aWhatIfGoalThatCannotBeRightIsRefused()
    {
        QFETCH(QString, typed);
        QVERIFY(dmAPI->LoadClientInfo(arClientSummaries.first().ID));
        // A known goal of 50000 is set before opening the wizard.
        frmMain->ConsumptionPA = 50000;
        frmMain->btnHome->click();
        // The wizard is opened from the home page, so it starts from its first state.
        frmMain->btnWhatIf->click();
        TfrmWzdWhatIf *wi = frmWzdWhatIf;
        // Calculating runs the projection, which ends with one message saying the analysis is
        // complete.
        STEP(click(wi->btnCalculate));
        QCOMPARE(waitForMessages(1).size(), 1); // the analysis is complete
        // Once the run is finished, the wizard moves to its attributions page.
        QCOMPARE(wi->wiz1->ActivePage(), wi->pgAttributions);
        // The goal and the success gauge after the run, which the refused text must leave
        // unchanged.
        const double goal = wi->txtConsumption->Value();
        const float gauge = wi->gaugeSuccess->Position();
        app->Standin().clearLog();
        // The activate call makes sure the wizard has focus before it is clicked into.
        STEP(activate());
        QTest::mouseClick(wi->txtConsumption, Qt::LeftButton);
        STEP(waitForKeyboard(wi->txtConsumption, QStringLiteral("the goal")));
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(typed);
        // Return enters the goal, which raises the first refusal.
        pressKey(Qt::Key_Return);
        // The message names the box "Annual consumption plan" and quotes the text exactly as
        // typed.
        const QString message = "Annual consumption plan: \"" + typed + "\" is not a number.";
        QCOMPARE(waitForMessages(1), QStringList{message});
        QCoreApplication::processEvents(); // what the left field has to say is said by now
        QVERIFY(app->TakeMessages().isEmpty());
        QCOMPARE(wi->txtConsumption->text(), typed);
        // The box keeps showing the typed text while its value stays the goal from before.
        QCOMPARE(wi->txtConsumption->Value(), goal);
        // The gauge has not moved, so no new run was started.
        QCOMPARE(wi->gaugeSuccess->Position(), gauge);
        // Saving the goal refuses the same text again with the same message.
        STEP(click(wi->btnSaveConsumption));
        QCOMPARE(waitForMessages(1), QStringList{message});
        QCOMPARE(wi->txtConsumption->text(), typed);
        // Focus returns to the goal box for retyping.
        QVERIFY(wi->txtConsumption->hasFocus());
        // Neither a new run nor a saved goal may have been requested.
        QVERIFY(app->Standin().requests(QStringLiteral("projection/efficacy")).isEmpty());
        QVERIFY(app->Standin().requests(QStringLiteral("projection/updatesusconsparams")).isEmpty());
        // Going back to the home page leaves the wizard, so later cases start from home.
        frmMain->btnHome->click();
    }
};

// QTEST_MAIN creates the application and runs the private slots in the order they are declared,
// with each data function's rows run in turn.
QTEST_MAIN(TestTypedEntry)
#include "test_typedentry.moc"
