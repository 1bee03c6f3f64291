// What the windows do around a save: the busy notice is never behind a
// message, and the keyboard and the wizards land somewhere harmless.
#include "CalcServer.h"
#include "FormMain.h"
#include "FormModal.h"
#include "FormSetConsumption.h"
#include "FormWizard.h"
#include "FormWzdWhatIf.h"
#include "TestSteps.h"
#include "TypedEntryFixture.h"

#include <QTest>

class TestAfterSave : public TTypedEntryTest {
    Q_OBJECT

private Q_SLOTS:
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
};

QTEST_MAIN(TestAfterSave)
#include "test_aftersave.moc"
