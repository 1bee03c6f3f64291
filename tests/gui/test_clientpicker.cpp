// The client grids, their search, and the client picker against the stand-in.
#include "AppFixture.h"
#include "CoreSession.h"
#include "CalcServer.h"
#include "FormIO.h"
#include "FormMain.h"
#include "FormSelectClient.h"
#include "UiLazy.h"
#include "TinyHttpServer.h"
#include "UiClientGrids.h"
#include "ProtocolText.h"
#include "ClientRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QSignalSpy>
#include <QTimer>

namespace {

// Returns the text of column 0 for every row, top to bottom; a row with no item gives an empty
// string, so a grid with one blank row compares equal to a list holding one empty string.
QStringList column0(const QTableWidget *grid)
{
    QStringList names;
    for (int r = 0; r < grid->rowCount(); ++r)
        names << (grid->item(r, 0) ? grid->item(r, 0)->text() : QString());
    return names;
}

// A client list reply of our own, names encrypted as the server keeps them.
QByteArray listReply(const QList<QStringList> &entries)
{
    QJsonObject list;
    int i = 0;
    for (const QStringList &e : entries) {
        const QString id = e[0];
        list.insert(QString::number(i++),
                    QJsonArray{QJsonObject{{"ID", id},
                                           {"Title", e[1]},
                                           {"Name", EncryptName(e[2], id)},
                                           {"Surname", EncryptName(e[3], id)},
                                           {"Age", 500},
                                           {"Gender", "Male"},
                                           {"Couple", false},
                                           {"AdviserID", "a"},
                                           {"AdviserName", "b"},
                                           {"AdviserToken", "c"}}});
    }
    return QJsonDocument(list).toJson();
}

// Takes a 1-based row, the same numbering RowClientID uses, so selectRow(grid, 1) selects the
// grid's top row.
void selectRow(QTableWidget *grid, int row) { grid->selectRow(row - 1); }

} // namespace

class TestClientPicker : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TAppFixture> app;

    // Serves the reply only while LoadClientList runs: tiny lives in the inner block and is gone
    // before the grids are refreshed from what was loaded.
    void loadFrom(const QByteArray &reply)
    {
        {
            TTinyServerScope tiny(dmAPI->client1, 200, "application/json", reply);
            QVERIFY(LoadClientList());
        }
        RefreshClientGrids();
    }
    // Loads the list the fixture's server gives by default, with no reply of the test's own.
    void loadDemo()
    {
        QVERIFY(LoadClientList());
        RefreshClientGrids();
    }

private Q_SLOTS:
    void initTestCase()
    {
        app = std::make_unique<TAppFixture>();
        QVERIFY(app->StartAndSignIn());
        // WithContent is applied here because later tests read the picker's grid without ever
        // opening the picker.
        WithContent(frmSelectClient); // the picker's grid is read here before it is opened
    }
    void cleanupTestCase() { app.reset(); }

    // Smith and smith tie on surname and initial regardless of case, so they keep their list
    // order: John (entry 0) comes before Jane (entry 2). Adams and Brown sort ahead of both.
    void gridsAreSortedBySurnameAndInitialKeepingListOrderOnTies()
    {
        loadFrom(listReply({{"{A}", "Mr", "John", "Smith"},
                            {"{B}", "Dr", "Zed", "Adams"},
                            {"{C}", "Ms", "Jane", "smith"},
                            {"{D}", "Mrs", "Amy", "Brown"}}));
        QTableWidget *grid = frmSelectClient->strgrdClients;
        QCOMPARE(column0(grid), QStringList({"Dr Zed Adams", "Mrs Amy Brown", "Mr John Smith", "Ms Jane smith"}));
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Client Name"));
        // The grid shows the Age of 500 sent by listReply as "50.0", and Couple false as "No".
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("50.0"));
        QCOMPARE(grid->item(0, 3)->text(), QStringLiteral("No"));
        // RowClientID counts from 1, so row 1 is Dr Zed Adams, the list's second entry.
        QCOMPARE(RowClientID(grid, 1), QStringLiteral("{B}"));
        // The summaries keep the server's order; only the grid is sorted.
        QCOMPARE(arClientSummaries.at(0).DisplayedName, QStringLiteral("Mr John Smith"));
    }

    // These rows search the four clients loaded by the sorting test, which runs just before this
    // one.
    void theSearchFiltersByDisplayedName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        // Matching is case-insensitive and works on the whole displayed name, title included: "mr
        // j" matches "Mr John Smith".
        QTest::newRow("title and initial") << "mr j" << QStringList{"Mr John Smith"};
        QTest::newRow("upper case part") << "SMI" << QStringList{"Mr John Smith", "Ms Jane smith"};
        QTest::newRow("no match leaves one empty row") << "zzz" << QStringList{""};
        // The grid's own order with and without a search: rows do not move when it is cleared.
        QTest::newRow("cleared: all, in the grid's order")
            << "" << QStringList{"Dr Zed Adams", "Mrs Amy Brown", "Mr John Smith", "Ms Jane smith"};
    }
    void theSearchFiltersByDisplayedName()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        // Setting "x" first makes the next setText a change even when the row's text is empty, so
        // the cleared case also runs the filter.
        frmSelectClient->txtSearch->setText(QStringLiteral("x"));
        frmSelectClient->txtSearch->setText(text);
        QCOMPARE(column0(frmSelectClient->strgrdClients), rows);
        // Clears the search so the next row starts from the full grid.
        frmSelectClient->txtSearch->clear();
    }

    // The adviser picks the row under the pointer after clearing a search:
    // the client picked is the one shown there.
    void aPickAfterClearingTheSearchIsTheRowShown()
    {
        loadFrom(listReply({{"{A}", "Mr", "John", "Smith"}, {"{B}", "Dr", "Zed", "Adams"}}));
        QTableWidget *grid = frmSelectClient->strgrdClients;
        frmSelectClient->txtSearch->setText(QStringLiteral("smith"));
        frmSelectClient->txtSearch->clear();
        // The cleared grid is back in sorted order, and each row maps to the client it shows: row
        // 1 is {B} (Adams), row 2 is {A} (Smith).
        QCOMPARE(column0(grid), QStringList({"Dr Zed Adams", "Mr John Smith"}));
        QCOMPARE(RowClientID(grid, 1), QStringLiteral("{B}"));
        QCOMPARE(RowClientID(grid, 2), QStringLiteral("{A}"));
    }

    // Every load names its entries, refreshed grids or not: search and look-ups
    // work after a reload that no grid showed.
    void aLoadSetsTheDisplayedNames()
    {
        {
            TTinyServerScope tiny(dmAPI->client1, 200, "application/json",
                                  listReply({{"{A}", "Mr", "John", "Smith"}, {"{B}", "Ms", "Ann", "Lee"}}));
            QVERIFY(LoadClientList()); // no grid refreshed
        }
        // The displayed name is set by the load itself, since RefreshClientGrids was not called.
        QCOMPARE(arClientSummaries.at(1).DisplayedName, QStringLiteral("Ms Ann Lee"));
        QCOMPARE(FindClientIDByDisplayedName(QStringLiteral("Ms Ann Lee")), QStringLiteral("{B}"));
        // The search finds the new entry even though no grid refresh followed the load.
        frmSelectClient->txtSearch->setText(QStringLiteral("ann"));
        QCOMPARE(column0(frmSelectClient->strgrdClients), QStringList{"Ms Ann Lee"});
        frmSelectClient->txtSearch->clear();
    }

    void anEmptyListLeavesOneEmptyRowAndNoClient()
    {
        // An empty JSON object gives no clients at all.
        loadFrom("{}");
        QTableWidget *grid = frmSelectClient->strgrdClients;
        QCOMPARE(column0(grid), QStringList{QString()});
        // Drops any earlier messages so only the message from this pick is compared.
        app->TakeMessages();
        frmSelectClient->show();
        // The only row is the blank one, so the pick names no client and no details can be loaded.
        selectRow(grid, 1);
        frmSelectClient->btnSelectClient->click();
        QCOMPARE(app->TakeMessages(),
                 QStringList{QStringLiteral("Unable to load client details, please log in again and retry")});
        QVERIFY(frmSelectClient->isVisible());
        // btn1 closes the picker that the failed pick left open.
        frmSelectClient->btn1->click();
        QVERIFY(!frmSelectClient->isVisible());
    }

    void withNoRowSelectedThePickerJustCloses()
    {
        loadDemo();
        // Noted so the test can show that closing with nothing selected changes no current client.
        const int before = dmAPI->ClientIndx;
        frmSelectClient->show();
        frmSelectClient->strgrdClients->clearSelection();
        frmSelectClient->btnSelectClient->click();
        QVERIFY(!frmSelectClient->isVisible());
        // With no row selected, the select button closes the picker as rejected instead of loading
        // a client.
        QCOMPARE(frmSelectClient->result(), int(QDialog::Rejected));
        QCOMPARE(dmAPI->ClientIndx, before);
    }

    // Picked from the main window: the client becomes current and the home menu follows it.
    void twoClientsWithTheSameNameOpenAsThemselves()
    {
        loadDemo();
        QTableWidget *grid = frmSelectClient->strgrdClients;
        const QStringList names = column0(grid);
        // indexOf is 0-based, so adding 1 gives the 1-based row of the first "Mr David Nguyen".
        // names.at(first) is then the row after it, which the demo list must also show under that
        // name.
        const int first = names.indexOf(QStringLiteral("Mr David Nguyen")) + 1;
        QCOMPARE(names.at(first), QStringLiteral("Mr David Nguyen"));
        // Picks the second of the two first, then the first, so each pick changes the current
        // client to another one with the same name.
        for (int row : {first + 1, first}) {
            const QString id = RowClientID(grid, row);
            const float age = arClientSummaries.at(FindClientIndexByID(id)).fAge1;
            // The answer is set up before the click that opens the picker, so it can select the
            // row and press the button in the picker the click opens.
            const TModalAnswer picker(frmSelectClient, [&](QWidget *) {
                selectRow(frmSelectClient->strgrdClients, row);
                frmSelectClient->btnSelectClient->click();
            }, QStringLiteral("The client picker"));
            frmMain->lblClientName->clicked();
            QVERIFY2(picker.Answered(), qPrintable(picker.Failure()));
            QCOMPARE(frmSelectClient->CallingForm, QStringLiteral("frmMain"));
            QCOMPARE(dmAPI->ClientID, id);
            QCOMPARE(arClientSummaries.at(dmAPI->ClientIndx).ID, id);
            // dmAPI->x must agree with the picked entry's fAge1 to within 0.2, which ties the
            // loaded details to this ID and not to its namesake.
            QVERIFY(qAbs(dmAPI->x - age) < 0.2f);
            QCOMPARE(frmMain->lblClientName->text(), QStringLiteral("Mr David Nguyen"));
            QCOMPARE(frmMain->Panel(7)->text(), QStringLiteral("Mr David Nguyen"));
            // Each its own saved goal.
            TSusConsClientUpdateParams saved;
            QVERIFY(dmAPI->GetSusConParameters(id, saved));
            QCOMPARE(frmMain->ConsumptionPA, saved.DesiredConsumption);
            QVERIFY(frmMain->btnSusCons->isEnabled());
            // Best estimate is enabled only when the saved goal is above 15000.
            QCOMPARE(frmMain->btnBestEstimate->isEnabled(), saved.DesiredConsumption > 15000);
        }
    }

    void aDownloadedClientIsNotReadAgain()
    {
        loadDemo();
        const QString id = arClientSummaries.at(0).ID;
        app->Standin().clearLog();
        // Two loads of the same ID: the record is read from the server once, while the saved goal
        // is asked for on each load.
        QVERIFY(dmAPI->LoadClientInfo(id));
        QVERIFY(dmAPI->LoadClientInfo(id));
        QCOMPARE(app->Standin().requests(QStringLiteral("clients/read_client")).size(), 1);
        QCOMPARE(app->Standin().requests(QStringLiteral("projection/getsusconsparams")).size(), 2);
    }

    // After a reload the current client is found again by its ID, or cleared when gone.
    void aReloadFindsTheCurrentClientAgain()
    {
        loadDemo();
        // The entry at index 2 becomes current, so ClientIndx is 2.
        const QString id = arClientSummaries.at(2).ID;
        QVERIFY(dmAPI->LoadClientInfo(id));
        QCOMPARE(dmAPI->ClientIndx, 2);
        QList<QStringList> entries;
        // The current ID is now the second of two entries. ClientIndx becomes 1, its place in the
        // list order, even though the grid shows "Client" above "Zed".
        entries << QStringList{"{Z}", "Mr", "Zak", "Zed"} << QStringList{id, "Mr", "Same", "Client"};
        loadFrom(listReply(entries));
        QCOMPARE(dmAPI->ClientIndx, 1);
        QCOMPARE(dmAPI->ClientID, id);
        // A reload without the current ID clears the current client and resets the main window's
        // label, panel and button.
        loadFrom(listReply({{"{Z}", "Mr", "Zak", "Zed"}}));
        QCOMPARE(dmAPI->ClientIndx, -1);
        QCOMPARE(dmAPI->ClientID, QString());
        QCOMPARE(frmMain->Panel(7)->text(), QString());
        QCOMPARE(frmMain->lblClientName->text(), QStringLiteral("Click here to select client"));
        QVERIFY(!frmMain->btnSusCons->isEnabled());
    }

    // A reload keeps the current client's record: every later reader of its
    // details (the wizards, the editor) sees what was read, never a blank one.
    void theCurrentClientsRecordSurvivesAReload()
    {
        loadDemo();
        const QString id = arClientSummaries.at(1).ID;
        QVERIFY(dmAPI->LoadClientInfo(id));
        const TClient before = arClientSummaries.at(dmAPI->ClientIndx).Details;
        // A retirement age of at least 60 and a non-empty surname show that a real record was
        // read, so the comparisons below cannot pass on a blank one.
        QVERIFY(before.NRA >= 60);
        QVERIFY(!before.Surname.isEmpty());
        // Clears the request log so the final check sees only requests made after the reload.
        app->Standin().clearLog();
        loadDemo();
        const int k = FindClientIndexByID(id);
        QCOMPARE(dmAPI->ClientIndx, k);
        QVERIFY(arClientSummaries.at(k).bolDownloadedDetails);
        QCOMPARE(arClientSummaries.at(k).Details.NRA, before.NRA);
        QCOMPARE(arClientSummaries.at(k).Details.Surname, before.Surname);
        QCOMPARE(arClientSummaries.at(k).Details.DOB, before.DOB);
        // Only the current client's record comes along.
        for (int i = 0; i < arClientSummaries.size(); ++i)
            if (i != k)
                QVERIFY(!arClientSummaries.at(i).bolDownloadedDetails);
        // Loading the kept client again needs no read, because its record came through the reload.
        QVERIFY(dmAPI->LoadClientInfo(id));
        QVERIFY(app->Standin().requests(QStringLiteral("clients/read_client")).isEmpty());
    }

    // A pick whose client cannot be loaded leaves the picker open, with the
    // reason shown and the previous client current.
    void thePickerStaysOpenWhenThePickCannotLoad()
    {
        loadDemo();
        const QString before = arClientSummaries.at(0).ID;
        QVERIFY(dmAPI->LoadClientInfo(before));
        loadDemo(); // only the current client's record is held now
        QTableWidget *grid = frmSelectClient->strgrdClients;
        int row = 1;
        // Skips rows showing the current client, so the pick is for a different client whose
        // record is not held.
        while (RowClientID(grid, row) == before)
            ++row;
        // From here on, reads of a client record fail with "500".
        QVERIFY(app->Standin().setFailure(QStringLiteral("clients/read_client"), QStringLiteral("500")));
        app->TakeMessages();
        frmSelectClient->show();
        selectRow(grid, row);
        frmSelectClient->btnSelectClient->click();
        // The failure is lifted straight after the click, before any check, so a failed check
        // cannot leave it in place for later tests.
        QVERIFY(app->Standin().setFailure(QStringLiteral("clients/read_client"), QString()));
        QVERIFY(frmSelectClient->isVisible());
        const QStringList messages = app->TakeMessages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(QStringLiteral("Error processing request ")), qPrintable(messages.first()));
        // The previous client stays current, and the main window still shows its name.
        QCOMPARE(dmAPI->CurrentClientID(), before);
        QCOMPARE(frmMain->lblClientName->text(), arClientSummaries.at(FindClientIndexByID(before)).DisplayedName);
        frmSelectClient->btn1->click();
        QVERIFY(!frmSelectClient->isVisible());
    }

    // A client whose record cannot be read does not become current; the previous one stays.
    void aFailedLoadLeavesThePreviousClientCurrent()
    {
        loadDemo();
        const QString before = arClientSummaries.at(0).ID;
        QVERIFY(dmAPI->LoadClientInfo(before));
        const QString other = arClientSummaries.at(1).ID;
        app->Standin().setFailure(QStringLiteral("clients/read_client"), QStringLiteral("500"));
        app->TakeMessages();
        // ClientID is set to the other client before the load, as a pick would do; after the
        // failure it must go back to the previous ID.
        dmAPI->ClientID = other;
        QVERIFY(!dmAPI->LoadClientInfo(other));
        app->Standin().setFailure(QStringLiteral("clients/read_client"), QString());
        QCOMPARE(app->TakeMessages().size(), 1);
        QCOMPARE(dmAPI->ClientID, before);
        QCOMPARE(dmAPI->ClientIndx, 0);
        QCOMPARE(frmMain->Panel(7)->text(), arClientSummaries.at(0).DisplayedName);
        QCOMPARE(frmMain->lblClientName->text(), arClientSummaries.at(0).DisplayedName);
    }

    // Whoever loads a client (picker, wizard, editor), the home menu follows it,
    // and windows are told to drop their results only when the client is another one.
    void loadingAClientUpdatesTheHomeMenuAndSwitchesOnlyForAnotherClient()
    {
        loadDemo();
        // Starting with no current client makes the first load count as a switch.
        dmAPI->ClearCurrentClient();
        QSignalSpy switched(frmMain, &TfrmMain::ClientSwitched);
        const QString a = arClientSummaries.at(0).ID;
        const QString b = arClientSummaries.at(1).ID;
        QVERIFY(dmAPI->LoadClientInfo(a));
        QCOMPARE(switched.size(), 1);
        QCOMPARE(frmMain->lblClientName->text(), arClientSummaries.at(0).DisplayedName);
        QVERIFY(frmMain->btnSusCons->isEnabled());
        // Loading the same client again does not emit ClientSwitched; the count stays 1.
        QVERIFY(dmAPI->LoadClientInfo(a));
        QCOMPARE(switched.size(), 1);
        QVERIFY(dmAPI->LoadClientInfo(b));
        QCOMPARE(switched.size(), 2);
        QCOMPARE(frmMain->lblClientName->text(), arClientSummaries.at(1).DisplayedName);
        // Clearing the client counts as a switch as well: 3 in all.
        dmAPI->ClearCurrentClient();
        QCOMPARE(switched.size(), 3);
        QCOMPARE(frmMain->lblClientName->text(), QStringLiteral("Click here to select client"));
        QVERIFY(!frmMain->btnSusCons->isEnabled());
    }
};

QTEST_MAIN(TestClientPicker)
#include "test_clientpicker.moc"
