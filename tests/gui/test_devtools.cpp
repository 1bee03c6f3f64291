// The developer tools, reached by the logo as a tester: the encoding and
// encryption page and the local database's services on real files.
#include "AppFixture.h"

#include "CalcServer.h"
#include "ClientRecords.h"
#include "FormAudit.h"
#include "FormCalcLifeExp.h"
#include "FormClientDetails.h"
#include "FormEfficacy.h"
#include "FormIO.h"
#include "FormMain.h"
#include "FormProfile.h"
#include "FormSingleForecast.h"
#include "FormSusConsumption.h"
#include "FormWelcome.h"
#include "LocalDatabase.h"
#include "ProtocolText.h"
#include "UiClientGrids.h"
#include "UiLazy.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every text the tools' window shows: memos, boxes (as stored, masked or not) and page captions.
QString shownTexts()
{
    QStringList all;
    for (QPlainTextEdit *m : frmIO->findChildren<QPlainTextEdit *>())
        all << m->toPlainText();
    for (QLineEdit *e : frmIO->findChildren<QLineEdit *>())
        if (e->echoMode() == QLineEdit::Normal)
            all << e->text();
    return all.join(QLatin1Char('\n'));
}

} // namespace

class TestDevTools : public QObject {
    Q_OBJECT

    std::unique_ptr<TAppFixture> app;
    QTemporaryDir dir;
    QString live;

    void reshow()
    {
        frmIO->hide();
        frmIO->show();
    }
    // Runs one validation action: the radio button picks check, analyze or sweep, and the slots
    // read the result from memLog afterwards. The slots point the check at a file through
    // txtValidateDatabase and set it back to live after each use.
    void validate(QRadioButton *action, const QString &password)
    {
        action->setChecked(true);
        frmIO->medtValidatePassword->setText(password);
        frmIO->btnValidate->click();
    }
    // Chooses a password action and applies it with the current and the new password. Either may
    // be empty where the action needs none: setting takes no current password, and removing takes
    // no new one.
    void apply(QRadioButton *action, const QString &password, const QString &toPassword)
    {
        action->setChecked(true);
        frmIO->medtPassword->setText(password);
        frmIO->medtToPassword->setText(toPassword);
        frmIO->btnApply->click();
    }
    // Only the last line is compared, because a failed check also writes detail lines before its
    // verdict, as the damaged.db case shows.
    QString lastLogLine() const { return frmIO->memLog->toPlainText().split(QLatin1Char('\n')).last(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Every later path comes from dir, so a directory that could not be made stops the run at
        // once.
        QVERIFY(dir.isValid());
        app = std::make_unique<TAppFixture>();
        QVERIFY(app->StartStandin());
        const QString tester = QStringLiteral("tester@") + app->Standin().options().demoEmail.section('@', 1);
        app->LogIn(tester);
        // The role is checked before the logo is double-clicked below, where frmIO is expected to
        // open.
        QCOMPARE(UserProfile.role_name, QStringLiteral("TEST"));
        // This is a fresh file that the test owns, made the connection's "Database" parameter;
        // later slots return every box they change to this path.
        live = dir.filePath(QStringLiteral("Tallyra.db"));
        dmDB->CreateDatabase(live);
        dmDB->con1.SetParamValue(QStringLiteral("Database"), live);
        QTest::mouseDClick(frmMain->img1, Qt::LeftButton);
        QVERIFY(frmIO->isVisible());
        // Discards the messages raised by start-up and log-in, so later TakeMessages comparisons
        // see only their own.
        app->TakeMessages();
    }
    // The fixture is torn down here, before the test object and its temporary directory are
    // destroyed.
    void cleanupTestCase() { app.reset(); }

    void theToolsFollowTheReplyPages()
    {
        // The tools' pages are counted from the end because the pages before them follow the
        // replies received: with 12 tabs, the tools are at 10 and 11.
        const int n = frmIO->pgctrlIO->count();
        QCOMPARE(frmIO->pgctrlIO->tabText(n - 2), QStringLiteral("Test Encryption"));
        QCOMPARE(frmIO->pgctrlIO->tabText(n - 1), QStringLiteral("Database Management"));
        QCOMPARE(frmIO->pgctrlIO->currentIndex(), 0);
        // The log-in reply's page is there, with the secret masked.
        QVERIFY(frmIO->findChild<QPlainTextEdit *>(QStringLiteral("memLogIn")));
        // An empty secret would make the contains check below pass trivially.
        QVERIFY(!UserProfile.secret.isEmpty());
        QVERIFY(!shownTexts().contains(UserProfile.secret));
        // shownTexts skips masked boxes, so this check is what keeps that skip from hiding a
        // secret left in plain view.
        for (QLineEdit *box : {frmIO->txtPassword, frmIO->medtPassword, frmIO->medtToPassword,
                               frmIO->medtBackupCurrentPsswd, frmIO->medtDestPassword, frmIO->medtValidatePassword})
            QCOMPARE(box->echoMode(), QLineEdit::Password);
    }

    void encodingHashingAndEncryption()
    {
        // The GUID button fills txtSALT with a braced, uppercase GUID of 8-4-4-4-12 hex digits.
        frmIO->btnGUID->click();
        QVERIFY(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
                    .match(frmIO->txtSALT->text())
                    .hasMatch());
        // Kept so it can be restored after the hash check; it is the key phrase for every
        // encryption below.
        const QString salt = frmIO->txtSALT->text();
        // MD5 of "abc": the password followed by an empty salt.
        frmIO->txtSALT->clear();
        frmIO->txtPassword->setText(QStringLiteral("abc"));
        frmIO->btnHash->click();
        QCOMPARE(frmIO->txtHash->text(), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
        frmIO->txtSALT->setText(salt);

        const QString clear = QStringLiteral("Grüße from Ada Okafor\nsecond line");
        frmIO->memClear->setPlainText(clear);
        // Encoding, then decoding, must return the text exactly; the non-ASCII letters and the
        // newline check that nothing is lost.
        frmIO->btnEncode->click();
        frmIO->btnDecode->click();
        QCOMPARE(frmIO->memDecode->toPlainText(), clear);
        // Cleared so the comparison after decrypting proves that btnDecrypt refilled memDecode
        // itself.
        frmIO->memDecode->clear();
        frmIO->btnEncrypt->click();
        QVERIFY(!frmIO->memEncrypted->toPlainText().isEmpty());
        frmIO->btnDecrypt->click();
        QCOMPARE(frmIO->memDecrypted->toPlainText(), frmIO->memEncode->toPlainText());
        QCOMPARE(frmIO->memDecode->toPlainText(), clear);
        // Another key phrase gives nothing.
        frmIO->txtSALT->setText(NewGUIDText());
        // Both memos are left empty, and no message is raised, which the check at the end
        // confirms.
        frmIO->btnDecrypt->click();
        QCOMPARE(frmIO->memDecrypted->toPlainText(), QString());
        QCOMPARE(frmIO->memDecode->toPlainText(), QString());

        // A name stored as the server stores it, with the salt for the client ID.
        frmIO->txtSALT->setText(salt);
        frmIO->txtRawIn->setText(QStringLiteral("Okafor"));
        frmIO->btnEncryptRaw->click();
        // Raw encryption fills both boxes with the same text, and DecryptName with the same salt
        // gives the name back.
        QCOMPARE(frmIO->txtEncryptIn->text(), frmIO->txtEncryptOut->text());
        QCOMPARE(DecryptName(frmIO->txtEncryptOut->text(), salt), QStringLiteral("Okafor"));
        frmIO->btnDecryptAndDecode->click();
        QCOMPARE(frmIO->txtRawOut->text(), QStringLiteral("Okafor"));
        // A different salt makes decrypt-and-decode give an empty box.
        frmIO->txtSALT->setText(NewGUIDText());
        frmIO->btnDecryptAndDecode->click();
        QCOMPARE(frmIO->txtRawOut->text(), QString());
        // No shown text may hold the salt joined with ProductSuffix(), nor "abc", which was typed
        // into the masked txtPassword.
        QVERIFY(!shownTexts().contains(salt + ProductSuffix()));
        QVERIFY(!shownTexts().contains(QLatin1String("abc")));
        QCOMPARE(app->TakeMessages(), QStringList());
    }

    void showingTheToolsNamesTheConnectionsDatabase()
    {
        // Another name is set first, so the checks prove that showing again refilled both boxes
        // from the connection.
        frmIO->txtDatabase->setText(QStringLiteral("elsewhere.db"));
        reshow();
        QCOMPARE(frmIO->txtDatabase->text(), live);
        QCOMPARE(frmIO->txtValidateDatabase->text(), live);
    }

    void theOpenDialogListsDatabaseFiles()
    {
        const QString other = dir.filePath(QStringLiteral("picked.db"));
        dmDB->CreateDatabase(other);
        // Queues the path that the next file dialog returns; afterwards Last() gives the filters
        // the dialog was opened with.
        app->files.Next(other);
        frmIO->btnOpen->click();
        const QStringList filters = app->files.Last().Filters;
        QCOMPARE(filters.value(0), QStringLiteral("SQLite Databases (*.db)"));
        QCOMPARE(frmIO->txtDatabase->text(), other);
        frmIO->txtDatabase->setText(live);
    }

    void checkOnlyOnSoundAndDamagedFiles()
    {
        // An empty password opens live, which has none yet.
        validate(frmIO->rbCheckOnly, QString());
        QCOMPARE(frmIO->memLog->toPlainText(), QStringLiteral("Database is valid"));

        const QString damaged = dir.filePath(QStringLiteral("damaged.db"));
        QFile f(damaged);
        // 2048 bytes of 'z' are not a database file, and the log is expected to say "not a
        // database".
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(QByteArray(2048, 'z')) == 2048);
        f.close();
        frmIO->txtValidateDatabase->setText(damaged);
        validate(frmIO->rbCheckOnly, QString());
        QCOMPARE(lastLogLine(), QStringLiteral("Database has problems !"));
        QVERIFY(frmIO->memLog->toPlainText().contains(QLatin1String("not a database")));
        // A failed check goes to the log only, never to a message.
        QCOMPARE(app->TakeMessages(), QStringList());
        frmIO->txtValidateDatabase->setText(live);

        // Analyze and sweep run without a message on the sound file, and it still checks valid
        // afterwards.
        validate(frmIO->rbAnalyze, QString());
        validate(frmIO->rbSweep, QString());
        QCOMPARE(app->TakeMessages(), QStringList());
        validate(frmIO->rbCheckOnly, QString());
        QCOMPARE(frmIO->memLog->toPlainText(), QStringLiteral("Database is valid"));
    }

    void passwordSetChangedAndRemoved()
    {
        // Setting a password needs no current one. After it, an empty password fails the check and
        // the new one passes.
        apply(frmIO->rbSetPassword, QString(), QStringLiteral("first-pw"));
        QCOMPARE(app->TakeMessages(), QStringList());
        validate(frmIO->rbCheckOnly, QString());
        QCOMPARE(lastLogLine(), QStringLiteral("Database has problems !"));
        validate(frmIO->rbCheckOnly, QStringLiteral("first-pw"));
        QCOMPARE(lastLogLine(), QStringLiteral("Database is valid"));

        // After the change, first-pw no longer opens the file and only second-pw does.
        apply(frmIO->rbChangePassword, QStringLiteral("first-pw"), QStringLiteral("second-pw"));
        validate(frmIO->rbCheckOnly, QStringLiteral("first-pw"));
        QCOMPARE(lastLogLine(), QStringLiteral("Database has problems !"));
        validate(frmIO->rbCheckOnly, QStringLiteral("second-pw"));
        QCOMPARE(lastLogLine(), QStringLiteral("Database is valid"));

        // A wrong current password: a message, and the file as it was.
        const QByteArray before = bytesOf(live);
        // first-pw is no longer current, so the change fails with exactly one message and leaves
        // the file's bytes unchanged.
        apply(frmIO->rbChangePassword, QStringLiteral("first-pw"), QStringLiteral("third-pw"));
        const QStringList shown = app->TakeMessages();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains(QLatin1String("not a database")), qPrintable(shown[0]));
        QCOMPARE(bytesOf(live), before);

        // Removing the password takes the current one and an empty new one. Afterwards an empty
        // password opens the file, which the backup slots rely on.
        apply(frmIO->rbRemovePassword, QStringLiteral("second-pw"), QString());
        validate(frmIO->rbCheckOnly, QString());
        QCOMPARE(lastLogLine(), QStringLiteral("Database is valid"));
        QCOMPARE(app->TakeMessages(), QStringList());
        // None of the three passwords, typed only into masked boxes, appears anywhere in the
        // window.
        for (const char *pw : {"first-pw", "second-pw", "third-pw"})
            QVERIFY(!shownTexts().contains(QLatin1String(pw)));
    }

    void backupCopiesTheConnectionsDatabase()
    {
        const QString copy = dir.filePath(QStringLiteral("copy.db"));
        frmIO->txtDestDatabase->setText(copy);
        // live has no password after the last slot, so the current-password box stays empty; the
        // copy gets backup-pw and must open with it.
        frmIO->medtBackupCurrentPsswd->clear();
        frmIO->medtDestPassword->setText(QStringLiteral("backup-pw"));
        frmIO->btnBackup->click();
        QCOMPARE(app->TakeMessages(), QStringList());
        frmIO->txtValidateDatabase->setText(copy);
        validate(frmIO->rbCheckOnly, QStringLiteral("backup-pw"));
        QCOMPARE(lastLogLine(), QStringLiteral("Database is valid"));
        frmIO->txtValidateDatabase->setText(live);

        // Never over the live database.
        const QByteArray before = bytesOf(live);
        // A destination equal to the connection's file is refused with one message, and live stays
        // byte for byte the same.
        frmIO->txtDestDatabase->setText(live);
        frmIO->btnBackup->click();
        QCOMPARE(app->TakeMessages(),
                 QStringList{"The backup cannot be written over the database it copies."});
        QCOMPARE(bytesOf(live), before);
    }

    void backupWithoutAConnectionDatabaseDoesNothing()
    {
        const QString copy = dir.filePath(QStringLiteral("never.db"));
        // With the connection's parameter empty, nothing is written even though txtDatabase names
        // live. The parameter is restored before the checks, so a failed check cannot leave it
        // empty.
        dmDB->con1.SetParamValue(QStringLiteral("Database"), QString());
        frmIO->txtDatabase->setText(live);
        frmIO->txtDestDatabase->setText(copy);
        frmIO->btnBackup->click();
        dmDB->con1.SetParamValue(QStringLiteral("Database"), live);
        QVERIFY(!QFileInfo::exists(copy));
        QCOMPARE(app->TakeMessages(), QStringList());
    }

    // The next adviser to sign in finds nothing of the last one's session: not
    // in the tools' pages, the server client, the editor or the results,
    // whatever the new session's first request (the client list) returns.
    void theNextAdviserFindsNothingOfTheLast_data()
    {
        QTest::addColumn<QString>("clientList");
        QTest::newRow("the client list times out") << QStringLiteral("delay:4000");
        QTest::newRow("the client list is refused") << QStringLiteral("500");
        QTest::newRow("the client list loads") << QString();
    }
    void theNextAdviserFindsNothingOfTheLast()
    {
        QFETCH(QString, clientList);
        // Saved because the LogIn() below signs in another user first.
        const QString tester = UserProfile.email;
        // The last adviser: a client made current and shown, every kind of reply.
        app->LogIn();
        QCOMPARE(UserProfile.role_name, QStringLiteral("USER"));
        QVERIFY(arClientSummaries.size() > 1);
        // left gathers every value of the last session that must not surface in the next one.
        QStringList left{UserProfile.secret, UserProfile.user_id, UserProfile.email};
        for (const TClientSummary &e : arClientSummaries)
            left << e.ID << e.AdviserToken;
        // Double-clicking grid row 2 must make that row's client current in both dmAPI and the
        // editor.
        const QString id = RowClientID(WithContent(frmClients)->strgrdClients, 2);
        frmClients->strgrdClientsDblClickCell(2);
        QCOMPARE(dmAPI->CurrentClientID(), id);
        QCOMPARE(frmClients->ActiveClient.tblClientID, id);
        left << frmClients->txtSurname1->text();
        // Default simulation details and one set of projection params drive every kind of run for
        // the chosen client, so each reply memo gets filled.
        TdmAPI::SetDefaultSimDetails(dmAPI->SimDetails);
        TProjectionParams pp;
        dmAPI->UpdateTProjectionParams(id, dmAPI->SavedClientInfo, dmAPI->SimDetails, pp);
        dmAPI->RunSingleForecast(pp);
        dmAPI->RunEfficacy(pp);
        QVERIFY(dmAPI->RunSusConsCalculator(pp, frmIO->memSusCons_NRA, frmSusCons->arSusCons_NRA));
        QVERIFY(frmCalcLifeExp->CalcLifeExpectancy(arClientSummaries.at(FindClientIndexByID(id)).Details));
        WithContent(frmAudit)->btnCalculate->click();
        // Unsaved text in two password boxes must be cleared too.
        WithContent(frmProfile)->txtNewPassword->setText(QStringLiteral("typed-by-the-last"));
        frmIO->medtPassword->setText(QStringLiteral("typed-by-the-last"));
        // Every memo must hold text before the switch, so that the empty checks later prove
        // something was cleared.
        for (TReplyMemo *m : {&frmIO->memClient, &frmIO->memSingleForecast, &frmIO->memSingleAudit,
                              &frmIO->memAuditClientDetails, &frmIO->memEfficacy, &frmIO->memSusCons_NRA,
                              &frmIO->memSusConsParams, &frmIO->memCalcLifeExp, &frmIO->memDemogSims})
            QVERIFY(!m->Text().isEmpty());
        QVERIFY(frmAudit->LE.e0x > 0);
        app->TakeMessages();

        // The next: a tester, who can open the tools.
        if (!clientList.isEmpty())
            QVERIFY(app->Standin().setFailure(QStringLiteral("clients/getclientlist"), clientList));
        // The shortened timeout lets the delayed row fail quickly. Afterwards the timeout is
        // restored, and the failure is cleared even for rows that set none.
        dmAPI->reqGetClients.Timeout = 1500;
        app->LogIn(tester);
        dmAPI->reqGetClients.Timeout = 30000;
        QVERIFY(app->Standin().setFailure(QStringLiteral("clients/getclientlist"), QString()));
        QCOMPARE(UserProfile.email, tester);
        // The welcome label reports the client list as not loaded exactly when a failure was set.
        QCOMPARE(frmWelcome->lblLogin->text().contains(QLatin1String("could not be loaded")), !clientList.isEmpty());
        app->TakeMessages();
        // Hidden first so that the double click opens the tools anew for the tester.
        frmIO->hide();
        QTest::mouseDClick(frmMain->img1, Qt::LeftButton);
        QVERIFY(frmIO->isVisible());

        QStringList found;
        // Records each non-empty value of left found in text, with where it was found; empty
        // values are skipped because every text contains the empty string.
        auto look = [&](const QString &where, const QString &text) {
            for (const QString &secret : left)
                if (!secret.isEmpty() && text.contains(secret))
                    found << where + QStringLiteral(": ") + secret;
        };
        look(QStringLiteral("the tools"), shownTexts());
        for (const auto &e : frmIO->Memos())
            look(e.name, e.memo->Text());
        // Both what each request last received and every parameter it holds are searched.
        for (TRESTRequest *req : {&dmAPI->reqGetClients, &dmAPI->reqReadClient, &dmAPI->reqSingleForecast,
                                  &dmAPI->reqEfficacy, &dmAPI->reqSusCons, &dmAPI->reqGetSusConsParams,
                                  &dmAPI->reqCalcLifeExp, &dmAPI->reqDemographicSimulation}) {
            look(req->Resource + QStringLiteral(" reply"), req->Response.Content);
            for (const TRESTParam &f : req->Params)
                look(req->Resource + QStringLiteral(" field ") + f.Name, f.Value);
        }
        // The list now holds only what the tester's session loaded; no ID or token from the last
        // session may remain.
        for (const TClientSummary &e : arClientSummaries)
            look(QStringLiteral("the client list"), e.ID + e.AdviserToken);
        look(QStringLiteral("the editor"), frmClients->ActiveAdviserToken + frmClients->ActiveClient.tblClientID
                                               + frmClients->txtSurname1->text());
        // On failure, every place a value was found is printed, one per line.
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        // Beyond the search for values, every result store must be empty: the memos, the current
        // client, the forecast and efficacy arrays, both life-expectancy values, the consumption
        // totals and both password boxes.
        for (TReplyMemo *m : {&frmIO->memClient, &frmIO->memSingleForecast, &frmIO->memSingleAudit,
                              &frmIO->memAuditClientDetails, &frmIO->memEfficacy, &frmIO->memSusCons_NRA,
                              &frmIO->memSusConsParams, &frmIO->memCalcLifeExp, &frmIO->memDemogSims})
            QCOMPARE(m->Text(), QString());
        QCOMPARE(dmAPI->CurrentClientID(), QString());
        QVERIFY(frmSingleForecast->arHome.isEmpty());
        QVERIFY(frmEfficacy->arSFR.isEmpty());
        QCOMPARE(frmCalcLifeExp->e0x, 0.0f);
        QCOMPARE(frmAudit->LE.e0x, 0.0f);
        QVERIFY(frmSusCons->arSusCons_NRA[0].arWxTotal.isEmpty());
        QCOMPARE(frmProfile->txtNewPassword->text(), QString());
        QCOMPARE(frmIO->medtPassword->text(), QString());
    }
};

QTEST_MAIN(TestDevTools)
#include "test_devtools.moc"
