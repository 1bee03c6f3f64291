// The local database module: its tables and new-record defaults, and the
// backup, validation and password services on real database files.
#include "Errors.h"
#include "LocalDatabase.h"
#include "UserProfile.h"
#include "WindowHooks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

// Keeps every text passed to ShowMessage in `shown` instead of displaying it. Tests can then
// compare the exact messages the module raised. It is installed through SetAppUi in initTestCase.
class TRecordingHooks : public TUiHooks {
public:
    QStringList shown;
    void ShowMessage(const QString &text) override { shown << text; }
};

// Returns the whole file, or an empty array when the file cannot be opened, so a missing file
// compares as empty instead of stopping the test here.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The explicit length 16 keeps the terminating NUL of the header string in the comparison. A keyed
// file, whose first page is encrypted, does not start with it.
bool isPlainFile(const QString &path) { return bytesOf(path).startsWith(QByteArray("SQLite format 3\0", 16)); }

// The surnames in tblClients read with `password` through the engine itself;
// "no database" when the file does not open with it.
QString surnames(const QString &path, const QString &password)
{
    // The handle starts null, and sqlite3_close_v2 on a null handle does nothing. The
    // unconditional close at the end therefore also releases a handle from a failed open.
    sqlite3 *db = nullptr;
    QString out = QStringLiteral("no database");
    // The file is opened read-only so that reading it back never changes the bytes other tests
    // compare.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        const QByteArray key = password.toUtf8();
        // With an empty password no key is applied. A plain file then reads normally, while a
        // keyed one fails at prepare or step and leaves "no database".
        if (!key.isEmpty())
            sqlite3_key(db, key.constData(), int(key.size()));
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT Surname FROM tblClients ORDER BY tblClientID", -1, &st, nullptr) ==
            SQLITE_OK) {
            QStringList names;
            int rc;
            // The joined names replace "no database" only when stepping ended in SQLITE_DONE. An
            // error part way through keeps "no database".
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            if (rc == SQLITE_DONE)
                out = names.join(QLatin1Char(','));
        }
        // Finalizing a null statement after a failed prepare does nothing, so this needs no guard.
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return out;
}

QStringList filesIn(const QString &dir)
{
    // Hidden files are listed too, so leftover dot-named files are counted. Sorting by name keeps
    // the comparisons stable.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// One temporary directory, one database object and one message recorder are shared by every test
// function. Each test names its files after itself or its data row so that files do not collide.
class TestLocalDb : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The module object whose tables, connection, validate1 and security1 members the tests drive.
    // Some tests replace its Now clock and set it back to the current time at their end.
    TdmDB db;
    TRecordingHooks hooks;

    QString path(const QString &name) const { return dir.filePath(name); }
    // A database of the module's tables holding two clients.
    QString makeDatabase(const QString &name, const QString &password = QString())
    {
        const QString file = path(name);
        // The table SQL comes from the module's own CreateSQL, so the created schema matches the
        // fields. The two inserts get client IDs in insert order, which is the order surnames
        // reads back. An empty password leaves the file plain.
        CreateDatabaseFile(file, password,
                           {db.tblAdvisers.CreateSQL(), db.tblClients.CreateSQL(),
                            "INSERT INTO tblClients (Surname, Name) VALUES ('Okafor', 'Ada')",
                            "INSERT INTO tblClients (Surname, Name) VALUES ('Lindqvist', 'Bo')"});
        return file;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Messages are routed to the recorder for the whole run. cleanupTestCase clears the hook
        // while the recorder, a member of this object, is still alive.
        SetAppUi(&hooks);
    }
    void cleanupTestCase() { SetAppUi(nullptr); }

    void onlyTheEncryptingEngineIsLoaded()
    {
        // Both engines export the same symbols: with the plain one loaded too,
        // a key could land on a handle the plain engine opened.
        QVERIFY(!SQLiteCipherVersion().isEmpty());
        // On Linux this file lists every shared library mapped into the process, so the engines
        // are told apart by substrings of their library names.
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray text = maps.readAll();
        QVERIFY(text.contains("libsqlcipher"));
        QVERIFY(!text.contains("libsqlite3"));
    }

    void tablesMatchTheirFields()
    {
        const QString file = makeDatabase(QStringLiteral("tables.db"));
        QCOMPARE(surnames(file, QString()), QStringLiteral("Okafor,Lindqvist"));
        // Calculated fields are not stored.
        QVERIFY(!db.tblClients.CreateSQL().contains(QLatin1String("RetireIn")));
        // Cash must be stored as a FLOAT column, and the client ID field must be marked read-only.
        QVERIFY(db.tblClients.CreateSQL().contains(QLatin1String("\"Cash\" FLOAT")));
        QVERIFY(db.tblClients.Field(QStringLiteral("tblClientID"))->readOnly);
        QCOMPARE(db.con1.ParamValue(QStringLiteral("Database")), TdmDB::DefaultDatabaseFile());
        QCOMPARE(db.con1.ParamValue(QStringLiteral("DriverID")), QStringLiteral("SQLite"));
    }

    void newRecordDefaults_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("dob");
        QTest::addColumn<QDate>("partnerDob");
        // Each expected default date is the first of a month. With 15 August 2024 as now, the
        // client's default is expected as 1 August 1957 and the partner's as 1 August 1959.
        QTest::newRow("15 August 2024") << QDateTime(QDate(2024, 8, 15), QTime(10, 0)) << QDate(1957, 8, 1)
                                        << QDate(1959, 8, 1);
        // 67 x 365.25 days before this morning is the evening of 31 December 1956.
        QTest::newRow("new year's morning") << QDateTime(QDate(2024, 1, 1), QTime(10, 0)) << QDate(1956, 12, 1)
                                            << QDate(1959, 1, 1);
    }
    void newRecordDefaults()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDate, dob);
        QFETCH(QDate, partnerDob);
        // The clock is fixed to the row's instant so the defaults are reproducible. It is set back
        // to the current time at the end.
        db.Now = [now] { return now; };
        TDBRecord r;
        db.tblClientsNewRecord(r);
        QCOMPARE(r.value("DOB").toDate(), dob);
        QCOMPARE(r.value("PartnerDOB").toDate(), partnerDob);
        QCOMPARE(r.value("NRA").toDouble(), 67.0);
        QCOMPARE(r.value("PartnerNRA").toInt(), 67);
        // The adviser default is taken from the global UserProfile, not from any table.
        QCOMPARE(r.value("tblAdviserID").toInt(), UserProfile.tblAdviserID);
        // The five text defaults are compared as one concatenation, so any single difference shows
        // in the whole string.
        QCOMPARE(r.value("Title").toString() + r.value("Name").toString() + r.value("Surname").toString() +
                     r.value("Gender").toString() + r.value("Health").toString(),
                 QStringLiteral("MrFirstNameSurnameMaleAverage"));
        QCOMPARE(r.value("PartnerTitle").toString() + r.value("PartnerName").toString() +
                     r.value("PartnerSurname").toString() + r.value("PartnerGender").toString() +
                     r.value("PartnerHealth").toString(),
                 QStringLiteral("MrFirstNameSurnameFemaleAverage"));
        // A new record starts as a single client.
        QCOMPARE(r.value("Couple").toBool(), false);
        db.Now = [] { return QDateTime::currentDateTime(); };
    }

    void ageAndRetirementText_data()
    {
        QTest::addColumn<QDate>("dob");
        QTest::addColumn<double>("nra");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("age");
        // Now is 15 August 2024, midnight.
        QTest::newRow("retires in two years") << QDate(1959, 8, 16) << 67.0 << "Retires in 2.0 years" << 64.996;
        QTest::newRow("exactly at the age") << QDate(1957, 8, 15).addDays(-1) << 67.0 << "Has already retired"
                                           << 67.0;
        QTest::newRow("past the age") << QDate(1950, 1, 1) << 65.0 << "Has already retired" << 74.62;
        QTest::newRow("young") << QDate(1994, 8, 15) << 67.0 << "Retires in 37.0 years" << 30.0;
    }
    void ageAndRetirementText()
    {
        QFETCH(QDate, dob);
        QFETCH(double, nra);
        QFETCH(QString, text);
        QFETCH(double, age);
        // The locale and the clock are fixed so that the age and the retirement text do not vary.
        // Both are put back at the end.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
        db.Now = [] { return QDateTime(QDate(2024, 8, 15), QTime(0, 0)); };
        // Only DOB, NRA and PartnerNRA are given, with no PartnerDOB, so the calculated partner
        // fields must stay absent.
        TDBRecord r{{"DOB", dob}, {"NRA", nra}, {"PartnerNRA", 67}};
        db.tblClientsCalcFields(r);
        QCOMPARE(r.value("RetireIn").toString(), text);
        QVERIFY2(qAbs(r.value("Age").toDouble() - age) < 0.01, qPrintable(r.value("Age").toString()));
        // No partner date of birth: nothing to show for the partner.
        QVERIFY(!r.contains("PartnerAge") && !r.contains("PartnerRetireIn"));
        db.Now = [] { return QDateTime::currentDateTime(); };
        QLocale::setDefault(QLocale::c());
    }

    void shortSurnameKeepsTheRecordInEdit_data()
    {
        QTest::addColumn<QString>("surname");
        QTest::addColumn<bool>("posts");
        // Empty and one-letter surnames are refused with one message. Two letters post with no
        // message.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("one letter") << "O" << false;
        QTest::newRow("two letters") << "Ng" << true;
    }
    void shortSurnameKeepsTheRecordInEdit()
    {
        QFETCH(QString, surname);
        QFETCH(bool, posts);
        hooks.shown.clear();
        // The return value says whether the record may post.
        QCOMPARE(db.tblClientsBeforePost(TDBRecord{{"Surname", surname}}), posts);
        QCOMPARE(hooks.shown,
                 posts ? QStringList()
                       : QStringList{"Please ensure that you input a valid surname for your client"});
    }

    void checkOnly_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("reason");
        // `reason` is a substring expected somewhere in the log. An empty reason matches any log,
        // including an empty one.
        QTest::newRow("sound plain file") << "" << "" << true << "";
        QTest::newRow("sound keyed file") << "keyed" << "s3cret" << true << "";
        QTest::newRow("keyed, wrong password") << "keyed" << "other" << false << "not a database";
        QTest::newRow("keyed, no password") << "keyed" << "" << false << "not a database";
        QTest::newRow("no database at all") << "garbage" << "" << false << "not a database";
        QTest::newRow("damaged page") << "page" << "" << false << "";
        QTest::newRow("missing file") << "missing" << "" << false << "does not exist";
    }
    void checkOnly()
    {
        QFETCH(QString, damage);
        QFETCH(QString, password);
        QFETCH(bool, valid);
        QFETCH(QString, reason);
        // The data tag, with spaces replaced by underscores, gives each row its own file.
        const QString name = QStringLiteral("check-%1.db").arg(QTest::currentDataTag()).replace(' ', '_');
        // Only the "keyed" rows create the file under a password. Every other row starts from a
        // plain file.
        QString file = makeDatabase(name, damage == "keyed" ? QStringLiteral("s3cret") : QString());
        if (damage == "garbage") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Opening WriteOnly truncates the file, so it becomes 4096 'x' bytes with no SQLite
            // header.
            f.write(QByteArray(4096, 'x'));
        } else if (damage == "page") {
            // Keep the header, wreck the page of the client table.
            QByteArray b = bytesOf(file);
            // The last 1024 bytes are overwritten while the start of the file is kept.
            for (int i = b.size() - 1024; i < b.size(); ++i)
                b[i] = char(0xA5);
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(b);
        } else if (damage == "missing") {
            QFile::remove(file);
        }
        QStringList log;
        db.validate1.Database = file;
        db.validate1.Password = password;
        // Each progress line is collected. A sound file must produce no lines, and a failing one
        // must produce at least one, as checked below.
        db.validate1.OnProgress = [&log](const QString &line) { log << line; };
        bool ok = false;
        // CheckOnly must report failures through its result and log rather than throw. Any
        // std::exception fails the test with its text.
        try {
            ok = db.validate1.CheckOnly();
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QCOMPARE(ok, valid);
        QCOMPARE(log.isEmpty(), valid);
        QVERIFY2(log.join(' ').contains(reason), qPrintable(log.join(' ')));
        // The password must never be echoed into the log.
        QVERIFY(!log.join(' ').contains(QLatin1String("s3cret")));
    }

    void passwordsAreSetChangedAndRemoved()
    {
        const QString file = makeDatabase(QStringLiteral("secure.db"));
        const QString names = QStringLiteral("Okafor,Lindqvist");
        TSQLiteSecurity &sec = db.security1;
        sec.Database = file;

        // The steps build on each other: set on a plain file, then change, then remove. Each
        // step's Password is the previous step's ToPassword.
        sec.Password.clear();
        sec.ToPassword = QStringLiteral("first pass");
        sec.SetPassword();
        QVERIFY(!isPlainFile(file));
        QCOMPARE(surnames(file, "first pass"), names);
        // Once keyed, the file cannot be read without the key.
        QCOMPARE(surnames(file, ""), QStringLiteral("no database"));

        sec.Password = QStringLiteral("first pass");
        sec.ToPassword = QStringLiteral("second pass");
        sec.ChangePassword();
        QCOMPARE(surnames(file, "second pass"), names);
        QCOMPARE(surnames(file, "first pass"), QStringLiteral("no database"));
        QCOMPARE(surnames(file, ""), QStringLiteral("no database"));

        sec.Password = QStringLiteral("second pass");
        sec.ToPassword.clear();
        sec.RemovePassword();
        QVERIFY(isPlainFile(file));
        QCOMPARE(surnames(file, ""), names);
        // Only the database file itself remains; no other file with "secure" in its name is left
        // beside it.
        QCOMPARE(filesIn(dir.path()).filter(QLatin1String("secure")), QStringList{"secure.db"});
    }

    void aFailedPasswordServiceLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("toPassword");
        QTest::addColumn<QString>("message");
        // Every file is keyed with "right". Wrong passwords must surface the engine's "not a
        // database" text, and the other rows are refused before anything is touched.
        QTest::newRow("change, wrong password") << "change" << "wrong-pw-1" << "new-pw-2" << "not a database";
        QTest::newRow("remove, wrong password") << "remove" << "wrong-pw-1" << "" << "not a database";
        QTest::newRow("set on a keyed file") << "set" << "" << "new-pw-2" << "already has a password";
        QTest::newRow("change to nothing") << "change" << "right" << "" << "Enter the new password.";
        QTest::newRow("remove without password") << "remove" << "" << "" << "current password";
    }
    void aFailedPasswordServiceLeavesTheFileAsItWas()
    {
        QFETCH(QString, action);
        QFETCH(QString, password);
        QFETCH(QString, toPassword);
        QFETCH(QString, message);
        // Rows with the same action reuse one file name, so the file is removed at the end before
        // the next row creates it again.
        const QString file = makeDatabase(QStringLiteral("failed-%1.db").arg(action), QStringLiteral("right"));
        const QByteArray before = bytesOf(file);
        // A fresh object is used, so no state from db.security1 or an earlier row carries over.
        TSQLiteSecurity sec;
        sec.Database = file;
        sec.Password = password;
        sec.ToPassword = toPassword;
        QString raised;
        try {
            if (action == "set")
                sec.SetPassword();
            else if (action == "change")
                sec.ChangePassword();
            else
                sec.RemovePassword();
        } catch (const EError &e) {
            // Only EError is caught. If nothing is thrown, raised stays empty, and every expected
            // message is non-empty, so the check below then fails.
            raised = e.message();
        }
        QVERIFY2(raised.contains(message), qPrintable(raised));
        // Neither typed password may appear in the message. Empty ones are skipped because every
        // string contains the empty string.
        for (const QString &typed : {password, toPassword})
            QVERIFY(typed.isEmpty() || !raised.contains(typed));
        QCOMPARE(bytesOf(file), before);
        QCOMPARE(surnames(file, "right"), QStringLiteral("Okafor,Lindqvist"));
        // Exactly one file for this action exists, so the failed service left no extra copy.
        QCOMPARE(filesIn(dir.path()).filter(QLatin1String("failed-") + action).size(), 1);
        QFile::remove(file);
    }

    void backupCopiesUnderTheDestinationPassword_data()
    {
        QTest::addColumn<QString>("sourcePassword");
        QTest::addColumn<QString>("destPassword");
        QTest::newRow("plain to keyed") << "" << "backup key";
        QTest::newRow("keyed to plain") << "live key" << "";
        QTest::newRow("keyed to keyed") << "live key" << "backup key";
    }
    void backupCopiesUnderTheDestinationPassword()
    {
        QFETCH(QString, sourcePassword);
        QFETCH(QString, destPassword);
        const QString src = makeDatabase(QStringLiteral("live-%1.db").arg(QTest::currentDataTag()).replace(' ', '_'),
                                         sourcePassword);
        const QByteArray before = bytesOf(src);
        const QString dest = path(QStringLiteral("copy.db"));
        QFile old(dest);
        // The destination already holds bytes that are not a database, so Backup must replace an
        // existing file.
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("an older copy") > 0);
        old.close();
        TSQLiteBackup b;
        b.Database = src;
        b.Password = sourcePassword;
        b.DestDatabase = dest;
        b.DestPassword = destPassword;
        b.Backup();
        QCOMPARE(surnames(dest, destPassword), QStringLiteral("Okafor,Lindqvist"));
        // The copy is plain exactly when no destination password is given.
        QCOMPARE(isPlainFile(dest), destPassword.isEmpty());
        if (!destPassword.isEmpty())
            QCOMPARE(surnames(dest, ""), QStringLiteral("no database"));
        // The source must be unchanged byte for byte.
        QCOMPARE(bytesOf(src), before);
        QFile::remove(dest);
    }

    void backupNeverWritesOverTheLiveDatabase()
    {
        const QString src = makeDatabase(QStringLiteral("only.db"));
        const QByteArray before = bytesOf(src);
        const QString dest = path(QStringLiteral("kept.db"));
        // The destination is a keyed database with password "k", and the source is plain.
        makeDatabase(QStringLiteral("kept.db"), QStringLiteral("k"));
        const QByteArray keptBefore = bytesOf(dest);
        TSQLiteBackup b;
        b.Database = src;
        // The same file under other spellings, and a failed copy over an older one.
        QFile::link(src, path(QStringLiteral("alias.db")));
        // The same file is given in three spellings: its own path, a path through "/./", and a
        // symbolic link. Backup must refuse each one with EError.
        for (const QString &target : {src, dir.path() + "/./only.db", path("alias.db")}) {
            b.DestDatabase = target;
            QVERIFY_THROWS_EXCEPTION(EError, b.Backup());
        }
        b.DestDatabase = dest;
        // A wrong source password makes the copy fail while the destination exists. Afterwards
        // both files must be byte-identical and no ".tmp" file may be left.
        b.Password = QStringLiteral("not its password");
        QVERIFY_THROWS_EXCEPTION(EError, b.Backup());
        QCOMPARE(bytesOf(src), before);
        QCOMPARE(bytesOf(dest), keptBefore);
        QCOMPARE(filesIn(dir.path()).filter(QLatin1String(".tmp")), QStringList());
    }

    // With the right key, Analyze and Sweep keep the file valid and readable. With a wrong key,
    // both throw EError.
    void analyzeAndSweep()
    {
        const QString file = makeDatabase(QStringLiteral("upkeep.db"), QStringLiteral("k"));
        TSQLiteValidate v;
        v.Database = file;
        v.Password = QStringLiteral("k");
        v.Analyze();
        v.Sweep();
        QVERIFY(v.CheckOnly());
        QCOMPARE(surnames(file, "k"), QStringLiteral("Okafor,Lindqvist"));
        v.Password = QStringLiteral("wrong");
        QVERIFY_THROWS_EXCEPTION(EError, v.Analyze());
        QVERIFY_THROWS_EXCEPTION(EError, v.Sweep());
    }
};

// Runs the tests with a core application only, without a GUI.
QTEST_GUILESS_MAIN(TestLocalDb)
#include "test_localdb.moc"
