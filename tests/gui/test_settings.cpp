// The settings page, and what the program writes into the settings file when
// the file cannot be written or no keyring answers. This executable runs
// without a keyring: its D-Bus session address points nowhere.
#include "AppFixture.h"

#include "FormMain.h"
#include "FormSettings.h"
#include "FormWelcome.h"
#include "IniFile.h"
#include "PasswordVault.h"
#include "UiSkin.h"

#include <QtTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// The exact wording the welcome form's keyring label shows when the vault answers Unavailable; one
// test compares it whole, another only as a prefix because a second sentence follows it.
const QString kNoKeyring =
    QStringLiteral("No keyring is available, so your password will not be remembered on this computer.");

// Reads the file as raw bytes, or gives an empty array when it cannot be opened, so tests compare
// and search what is really on disk rather than what the INI reader makes of it.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Marks `path` read-only. Root ignores the mode bits, so for root the file is
// made immutable as well (after the mode: an immutable file's mode is fixed);
// false when the file system refuses that.
bool setImmutable(const QByteArray &name, bool on)
{
    // A read-only descriptor is enough for the flag ioctls; if the open fails, nothing has been
    // changed.
    const int fd = ::open(name.constData(), O_RDONLY);
    if (fd < 0)
        return false;
    // The current attribute flags are read first, so that only the immutable bit is flipped and
    // every other flag is written back as it was.
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    // If reading the flags failed, the && skips the set call, so an unread flags value is never
    // written.
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

// The order of steps depends on the direction: when unlocking as root the immutable bit is cleared
// before chmod, and when locking the mode comes first and the immutable bit last.
bool setReadOnly(const QString &path, bool readOnly)
{
    const QByteArray name = QFile::encodeName(path);
    const bool root = geteuid() == 0;
    // Only root's unlock clears the immutable bit here; for other users setImmutable is never
    // called.
    if (!readOnly && root && !setImmutable(name, false))
        return false;
    // 0444 gives read for everyone and 0644 gives read/write back to the owner; a chmod failure is
    // reported as false.
    if (::chmod(name.constData(), readOnly ? 0444 : 0644) != 0)
        return false;
    // This is true for every case except root locking, which also needs the immutable bit to take.
    // For example, a non-root lock ends after chmod 0444 and returns true.
    return !(readOnly && root) || setImmutable(name, true);
}

// The file is writable again however the test ends.
struct TReadOnlyFile {
    QString path;
    // This is false when the file could not be locked; readOnlyFile then skips instead of testing
    // a writable file.
    bool ok;
    explicit TReadOnlyFile(const QString &p) : path(p), ok(setReadOnly(p, true)) {}
    // The result of the unlock is ignored, since a destructor has no way to report it.
    ~TReadOnlyFile() { setReadOnly(path, false); }
};

} // namespace

// QtTest runs these slots in declaration order and they share one fixture and one settings file.
// Later slots depend on what earlier ones saved: for example, the skin test expects the "Blue"
// written by saveAndReadBack.
class TestSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<TAppFixture> fx;

    // Each call builds a fresh TIniFile, so it reads what is on disk at that moment rather than a
    // copy taken earlier.
    QString ini(const QString &section, const QString &key) const
    {
        return TIniFile(fx->IniPath()).ReadString(section, key);
    }
    // This is the sign-in password the Standin was started with, which the tests search for in the
    // file's bytes.
    QString password() const { return fx->Standin().options().demoPassword; }

private Q_SLOTS:
    // The order matters here. The session bus address is changed before anything talks to the
    // vault, and the probe confirms Unavailable before the fixture starts, so every keyring test
    // really runs without a keyring.
    void initTestCase()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        QCOMPARE(PasswordVault::Fetch(QStringLiteral("probe")).status, PasswordVault::TStatus::Unavailable);
        fx = std::make_unique<TAppFixture>();
        QVERIFY(fx->StartStandin());
    }

    // The fixture is torn down here, while the application still exists, rather than when the test
    // object is destroyed.
    void cleanupTestCase() { fx.reset(); }

    // This runs before every test. It drains leftover messages so that each TakeMessages sees only
    // its own test's output, clears the queued answers, and re-ticks the save box that
    // readOnlyFile and noKeyringWritesNoPassword click.
    void init()
    {
        fx->TakeMessages();
        fx->answers.clear();
        frmWelcome->chkSaveUsername->setChecked(true);
    }

    void pageLayout()
    {
        WithContent(frmSettings);
        QCOMPARE(frmSettings->lblHeader->text(), QStringLiteral("User settings"));
        QCOMPARE(frmSettings->pgc1->tabText(0), QStringLiteral("Skins"));
        QCOMPARE(frmSettings->pgc1->tabText(1), QStringLiteral("Adviser Details"));
        QCOMPARE(frmSettings->btnSave->text(), QStringLiteral("Save Settings"));
        QVERIFY(frmSettings->cmbSkin->isEditable());
        QStringList items;
        for (int i = 0; i < frmSettings->cmbSkin->count(); ++i)
            items << frmSettings->cmbSkin->itemText(i);
        // The pack's skins, in its order, written out.
        const QStringList skins = QStringLiteral(
            "Black Blue Blueprint Caramel Coffee DarkRoom DarkSide DevExpressDarkStyle DevExpressStyle Foggy "
            "GlassOceans HighContrast iMaginary Lilian LiquidSky LondonLiquidSky McSkin Metropolis MetropolisDark "
            "MoneyTwins Office2007Black Office2007Blue Office2007Green Office2007Pink Office2007Silver "
            "Office2010Black Office2010Blue Office2010Silver Office2013DarkGray Office2013LightGray Office2013White "
            "SkinOffice2016Colorful SkinOffice2016Dark Pumpkin Seven SevenClassic Sharp SharpPlus Sillver SpringTime "
            "Stardust Summer2008 TheAsphaltWorld DefaultPainters Valentine VisualStudio2013Blue VisualStudio2013Dark "
            "VisualStudio2013Light VS2010 Whiteprint Xmas2008Blue").split(QLatin1Char(' '));
        // The listed names number 51; checking the count first makes an added or dropped skin fail
        // with a plain number before the full list comparison.
        QCOMPARE(frmSettings->cmbSkin->count(), 51);
        QCOMPARE(items, skins);
    }

    void saveAndReadBack()
    {
        frmMain->navitmSettingsClick();
        frmSettings->txtAdviserName->setText(QStringLiteral("Dana Whitfield"));
        frmSettings->txtAdviserQual->setText(QStringLiteral("CFP, BCom"));
        frmSettings->txtAdviserCompany->setText(QStringLiteral("Whitfield Retirement Planning"));
        frmSettings->txtAdviserAddress1->setText(QStringLiteral("Level 2, 10 Smith St"));
        frmSettings->txtAdviserAddress2->setText(QStringLiteral("Sydney NSW 2000"));
        frmSettings->txtAdviserPhone->setText(QStringLiteral("02 9999 0000"));
        frmSettings->cmbSkin->setCurrentText(QStringLiteral("Blue"));
        frmSettings->btnSave->click();
        // A save that succeeds reports exactly one message; the list comparison also rules out any
        // extra ones.
        QCOMPARE(fx->TakeMessages(), QStringList({"The settings file was successfully updated"}));

        TIniFile file(fx->IniPath());
        // ReadSection gives the keys in file order, so this checks both which adviser keys exist
        // and the order they are written in.
        QCOMPARE(file.ReadSection(QStringLiteral("AdviserDetails")),
                 QStringList({"Name", "Qualifications", "Company", "Address_1", "Address_2", "ContactNumber"}));
        QCOMPARE(ini("AdviserDetails", "Address_1"), QStringLiteral("Level 2, 10 Smith St"));
        QCOMPARE(ini("Skin", "Skin"), QStringLiteral("Blue"));
        // The other sections are kept.
        QCOMPARE(ini("Server", "Port"), QString::number(fx->Standin().port()));

        // Every line edit is emptied except the skin combo's own editor, whose parent is the
        // combo, so the skin stays as saved and LoadSettings must refill the adviser fields from
        // the file alone.
        for (QLineEdit *e : frmSettings->findChildren<QLineEdit *>())
            if (e->parent() != frmSettings->cmbSkin)
                e->clear();
        frmSettings->LoadSettings();
        QCOMPARE(frmSettings->txtAdviserQual->text(), QStringLiteral("CFP, BCom"));
        QCOMPARE(frmSettings->txtAdviserAddress1->text(), QStringLiteral("Level 2, 10 Smith St"));
        QCOMPARE(frmSettings->txtAdviserAddress2->text(), QStringLiteral("Sydney NSW 2000"));
        QCOMPARE(frmSettings->txtAdviserPhone->text(), QStringLiteral("02 9999 0000"));
    }

    // This depends on saveAndReadBack having stored "Blue". Picking Caramel applies it to the main
    // form at once without writing it, and LoadSettings then puts the stored skin back in both
    // places.
    void skinAppliesAtOnceAndLoadPutsTheStoredOneBack()
    {
        frmSettings->cmbSkin->setCurrentIndex(TSkinController::SkinNames().indexOf(QStringLiteral("Caramel")));
        QCOMPARE(frmMain->skin1->SkinName(), QStringLiteral("Caramel"));
        QCOMPARE(ini("Skin", "Skin"), QStringLiteral("Blue"));
        frmSettings->LoadSettings();
        QCOMPARE(frmSettings->cmbSkin->currentText(), QStringLiteral("Blue"));
        QCOMPARE(frmMain->skin1->SkinName(), QStringLiteral("Blue"));
    }

    // With the key deleted, LoadSettings applies an empty name rather than keeping the current
    // skin; both places are set to Black first so that a load which left them alone would fail.
    void missingSkinKeyAppliesTheEmptyName()
    {
        TIniFile file(fx->IniPath());
        file.DeleteKey(QStringLiteral("Skin"), QStringLiteral("Skin"));
        // UpdateFile writes the deletion to disk; without it, LoadSettings would still see the old
        // key.
        QVERIFY(file.UpdateFile());
        frmSettings->cmbSkin->setCurrentText(QStringLiteral("Black"));
        frmMain->skin1->SetSkinName(QStringLiteral("Black"));
        frmSettings->LoadSettings();
        QCOMPARE(frmSettings->cmbSkin->currentText(), QString());
        QCOMPARE(frmMain->skin1->SkinName(), QString());
    }

    void readOnlyFile()
    {
        // This name must never reach the file: the bytes taken just after are compared once the
        // lock is lifted.
        frmSettings->txtAdviserName->setText(QStringLiteral("Not Saved"));
        const QByteArray before = fileBytes(fx->IniPath());
        {
            TReadOnlyFile readOnly(fx->IniPath());
            // Root on a file system without the immutable attribute cannot be kept from writing,
            // so the test is skipped rather than passing falsely.
            if (!readOnly.ok)
                QSKIP("this file system cannot make a file read-only for root");

            frmSettings->btnSave->click();
            QCOMPARE(fx->TakeMessages(),
                     QStringList({"Unfortunatley the settings file was not updated. Please ensure you have read/write "
                                  "access to the installation folder."}));

            // The log-in stands; the reason is shown.
            fx->LogIn();
            // The failed write does not stop the sign-in: the label still greets the user, and
            // exactly one message explains the failure.
            QCOMPARE(frmWelcome->lblLogin->text(), QStringLiteral("Welcome Dana"));
            const QStringList messages = fx->TakeMessages();
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.first().startsWith(QStringLiteral("The settings file was not updated")),
                     qPrintable(messages.first()));

            // Unticking the remember box also tries to write the file, and that failure gives
            // exactly one message.
            frmWelcome->chkSaveUsername->click();
            QCOMPARE(fx->TakeMessages().size(), 1);
        }
        // By now TReadOnlyFile's destructor has made the file writable again; none of the failed
        // saves changed a byte of it.
        QCOMPARE(fileBytes(fx->IniPath()), before);
    }

    // With no keyring, signing in stores the user name but leaves the password value empty. The
    // raw bytes are searched as well, so the password cannot be in the file under any key.
    void noKeyringWritesNoPassword()
    {
        fx->LogIn();
        QCOMPARE(frmWelcome->lblLogin->text(), QStringLiteral("Welcome Dana"));
        QVERIFY(fx->TakeMessages().isEmpty());
        QCOMPARE(ini("username", "user"), fx->Standin().options().demoEmail);
        QCOMPARE(ini("username", "password"), QString());
        QVERIFY(!fileBytes(fx->IniPath()).contains(password().toUtf8()));
        QVERIFY(!frmWelcome->lblKeyring->isHidden());
        QCOMPARE(frmWelcome->lblKeyring->text(), kNoKeyring);

        // The remember box cannot keep it either.
        frmWelcome->chkSaveUsername->click();
        frmWelcome->chkSaveUsername->click();
        QVERIFY(frmWelcome->chkSaveUsername->isChecked());
        QCOMPARE(ini("username", "password"), QString());
        QVERIFY(!fileBytes(fx->IniPath()).contains(password().toUtf8()));
    }

    // This simulates a settings file that holds the password in plain text. The field and label
    // are reset so that FormCreate alone must fill them.
    void plainPasswordLeavesTheFile()
    {
        TIniFile file(fx->IniPath());
        file.WriteString(QStringLiteral("username"), QStringLiteral("password"), password());
        QVERIFY(file.UpdateFile());
        frmWelcome->txtPassword->clear();
        frmWelcome->lblKeyring->hide();

        frmWelcome->FormCreate();

        QCOMPARE(frmWelcome->txtPassword->text(), password()); // read this once
        // The key stays in the file but its value is emptied, so the password is taken out while
        // the section keeps its layout.
        QVERIFY(TIniFile(fx->IniPath()).ValueExists(QStringLiteral("username"), QStringLiteral("password")));
        QCOMPARE(ini("username", "password"), QString());
        QVERIFY(!fileBytes(fx->IniPath()).contains(password().toUtf8()));
        QVERIFY(!frmWelcome->lblKeyring->isHidden());
        QVERIFY(frmWelcome->lblKeyring->text().startsWith(kNoKeyring));
        // The label starts with the no-keyring sentence and then adds a note that the stored
        // password was removed.
        QVERIFY(frmWelcome->lblKeyring->text().contains(QStringLiteral("removed")));

        // The password read still logs in.
        frmWelcome->btnLogin->click();
        QCOMPARE(frmWelcome->lblLogin->text(), QStringLiteral("Welcome Dana"));
    }
};

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
