/*
 * Shows the reply log's memos as read-only pages of a tab control and hosts the encoding,
 * encryption and local database tools. The pages are built on the first showing. Until then, and
 * whenever the window is hidden, a memo change only marks the memo dirty; showEvent redraws the
 * dirty memos later. Each database button copies the typed values into one of dmDB's services and
 * runs it. A TForget clears the service's passwords when the handler leaves.
 */
#include "FormIO.h"

#include "LocalDatabase.h"
#include "ProtocolText.h"
#include "UiApp.h"
#include "UiDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>

#include <functional>

// The one tools window. The main window docks it and calls ForgetTypedTexts through this pointer,
// and skips that call while the pointer is null.
TfrmIO *frmIO = nullptr;

namespace {
// The typed passwords stay with a service no longer than it runs, failed or not.
class TForget {
public:
    explicit TForget(std::function<void()> forget) : m_forget(std::move(forget)) {}
    // The callable runs from the destructor, so the clearing happens both on a normal return and
    // when an exception leaves the handler.
    ~TForget() { m_forget(); }

private:
    std::function<void()> m_forget;
};
} // namespace

TfrmIO::TfrmIO(QWidget *parent) : QWidget(parent)
{
    Ui::TfrmIO::setupUi(this);
    SetIO(this);
    // Each memo's change handler either redraws its page at once or leaves the redraw for the next
    // showing.
    for (const TMemoEntry &e : Memos()) {
        // The lambda captures a copy of the entry, not a reference to the range element.
        const TMemoEntry entry = e;
        e.memo->OnChange = [this, entry] {
            if (isVisible())
                refresh(entry);
            else
                m_dirty.insert(entry.memo);
        };
    }
}

void TfrmIO::buildPages()
{
    // The pages are built the first time the tools are shown: most sessions never
    // open them. The reply pages come first, then the tools.
    QHash<QString, QTabWidget *> groups;
    // One font and palette serve every memo view: no wrapping, read-only, on a light blue-grey
    // base.
    QFont mono(QStringLiteral("Tahoma"), 8);
    QPalette pal;
    pal.setColor(QPalette::Base, QColor(0xDE, 0xE7, 0xED));
    pal.setColor(QPalette::Text, Qt::black);
    for (const TMemoEntry &e : Memos()) {
        auto *view = new QPlainTextEdit;
        view->setObjectName(e.name);
        view->setReadOnly(true);
        view->setLineWrapMode(QPlainTextEdit::NoWrap);
        view->setFont(mono);
        view->setPalette(pal);
        // A memo with no group becomes a top-level tab. Memos that share a group go into one
        // nested tab widget, made when the group's first memo comes.
        if (e.group.isEmpty()) {
            pgctrlIO->addTab(view, e.caption);
        } else {
            // This is a reference to the hash slot, so assigning the new widget also stores it for
            // the group's later memos.
            QTabWidget *&tabs = groups[e.group];
            if (!tabs) {
                tabs = new QTabWidget;
                // The object name is "pg" plus the group with its spaces removed, for example
                // "Client Info" becomes "pgClientInfo".
                tabs->setObjectName(QStringLiteral("pg") + QString(e.group).remove(QLatin1Char(' ')));
                pgctrlIO->addTab(tabs, e.group);
            }
            tabs->addTab(view, e.caption);
        }
        m_views.insert(e.memo, view);
        // Every memo starts dirty, so the showEvent that called buildPages fills all the views
        // right after.
        m_dirty.insert(e.memo);
    }
    buildTools();
    pgctrlIO->setCurrentIndex(0);
}

void TfrmIO::buildTools()
{
    // The tool pages are laid out in their own form and move into the page control.
    QWidget holder;
    Ui::TfrmIOTools::setupUi(&holder);
    // Adding a page to pgctrlIO reparents it, which lets it outlive holder. Only the emptied
    // pgTools is destroyed with holder at the end of this method.
    while (pgTools->count() > 0) {
        QWidget *page = pgTools->widget(0);
        const QString caption = pgTools->tabText(0);
        pgTools->removeTab(0);
        pgctrlIO->addTab(page, caption);
    }
    // pgTools is destroyed along with holder, so it is nulled rather than left pointing at a
    // deleted widget.
    pgTools = nullptr;
    OnSignal(btnOpen, &QPushButton::clicked, this, &TfrmIO::btnOpenClick);
    OnSignal(btn1, &QPushButton::clicked, this, &TfrmIO::btn1Click);
    OnSignal(btnApply, &QPushButton::clicked, this, &TfrmIO::btnApplyClick);
    OnSignal(btnBackup, &QPushButton::clicked, this, &TfrmIO::btnBackupClick);
    OnSignal(btnValidate, &QPushButton::clicked, this, &TfrmIO::btnValidateClick);
    OnSignal(btnGUID, &QPushButton::clicked, this, &TfrmIO::btnGUIDClick);
    OnSignal(btnHash, &QPushButton::clicked, this, &TfrmIO::btnHashClick);
    OnSignal(btnEncode, &QPushButton::clicked, this, &TfrmIO::btnEncodeClick);
    OnSignal(btnDecode, &QPushButton::clicked, this, &TfrmIO::btnDecodeClick);
    OnSignal(btnEncrypt, &QPushButton::clicked, this, &TfrmIO::btnEncryptClick);
    OnSignal(btnDecrypt, &QPushButton::clicked, this, &TfrmIO::btnDecryptClick);
    OnSignal(btnEncryptRaw, &QPushButton::clicked, this, &TfrmIO::btnEncryptRawClick);
    OnSignal(btnDecryptAndDecode, &QPushButton::clicked, this, &TfrmIO::btnDecryptAndDecodeClick);
}

TfrmIO::~TfrmIO()
{
    // Clears the handlers so the memos do not call into a destroyed form.
    for (const TMemoEntry &e : Memos())
        e.memo->OnChange = nullptr;
    SetIO(nullptr);
}

QString TfrmIO::DisplayText(const TReplyMemo &memo, const QString &memoName)
{
    if (memoName != QLatin1String("memLogIn"))
        return memo.Text();
    QStringList lines = memo.Lines();
    // Only memLogIn lines that start with "secret," and carry a value are masked. The value is
    // replaced by exactly eight asterisks, so its length is hidden: "secret,abc" becomes
    // "secret,********", and a bare "secret," stays as it is.
    for (QString &l : lines)
        if (l.startsWith(QLatin1String("secret,")) && l.size() > 7)
            l = QStringLiteral("secret,") + QString(8, QLatin1Char('*'));
    return lines.join(QLatin1Char('\n'));
}

void TfrmIO::refresh(const TMemoEntry &entry)
{
    // The memo leaves the dirty set even if no view exists yet; buildPages marks it dirty again
    // when it makes the views.
    m_dirty.remove(entry.memo);
    if (QPlainTextEdit *view = m_views.value(entry.memo))
        view->setPlainText(DisplayText(*entry.memo, entry.name));
}

void TfrmIO::showEvent(QShowEvent *e)
{
    // An empty m_views means the first showing, so the pages and tools are built now.
    if (m_views.isEmpty())
        buildPages();
    for (const TMemoEntry &entry : Memos())
        if (m_dirty.contains(entry.memo))
            refresh(entry);
    // FormShow runs on every showing, after the memos are redrawn.
    Guarded([this] { FormShow(); });
    QWidget::showEvent(e);
}

void TfrmIO::FormShow()
{
    // Both database boxes are reset to the connection's database on each showing, replacing any
    // path typed before.
    const QString database = dmDB->con1.ParamValue(QStringLiteral("Database"));
    txtDatabase->setText(database);
    txtValidateDatabase->setText(database);
}

void TfrmIO::ForgetTypedTexts()
{
    // Before the first showing buildTools has not run, so the tool controls have not been set up.
    if (m_views.isEmpty())
        return; // the tools were never shown
    for (QLineEdit *e : {medtPassword, medtToPassword, medtBackupCurrentPsswd, medtDestPassword, medtValidatePassword,
                         txtSALT, txtPassword, txtHash, txtRawIn, txtEncryptOut, txtEncryptIn, txtRawOut})
        e->clear();
    for (QPlainTextEdit *m : {memClear, memEncode, memEncrypted, memDecrypted, memDecode, memLog})
        m->clear();
}

int TfrmIO::ItemIndex(const QGroupBox *radioGroup)
{
    // Returns the position of the checked radio button among the group's radio buttons, in the
    // order findChildren returns them. It returns -1 when none is checked, and the action switches
    // then do nothing.
    const QList<QRadioButton *> items = radioGroup->findChildren<QRadioButton *>();
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isChecked())
            return i;
    return -1;
}

void TfrmIO::browseInto(QLineEdit *target)
{
    // One dialog is made on first use and reused by both Browse buttons.
    if (!dlgOpen) {
        dlgOpen = new QFileDialog(this, QStringLiteral("Open"));
        dlgOpen->setObjectName(QStringLiteral("dlgOpen"));
        dlgOpen->setOption(QFileDialog::DontUseNativeDialog);
        dlgOpen->setFileMode(QFileDialog::ExistingFile);
        dlgOpen->setAcceptMode(QFileDialog::AcceptOpen);
        dlgOpen->setNameFilters({QStringLiteral("SQLite Databases (*.db)"), QStringLiteral("All files (*)")});
        dlgOpen->setDefaultSuffix(QStringLiteral("db"));
    }
    // The dialog starts at the target box's current path, if it has one.
    if (!target->text().isEmpty())
        dlgOpen->selectFile(target->text());
    // A cancelled dialog gives an empty name and leaves the box unchanged.
    if (const QString name = ExecFileDialog(*dlgOpen); !name.isEmpty())
        target->setText(QDir::toNativeSeparators(name));
}

void TfrmIO::btnOpenClick() { browseInto(txtDatabase); }

void TfrmIO::btn1Click() { browseInto(txtValidateDatabase); }

void TfrmIO::btnApplyClick()
{
    if (txtDatabase->text().isEmpty())
        return;
    TSQLiteSecurity &security = dmDB->security1;
    security.Database = txtDatabase->text();
    security.Password = medtPassword->text();
    security.ToPassword = medtToPassword->text();
    // The database path stays set on the service; only the two passwords are cleared.
    const TForget forget([&] { security.Password.clear(), security.ToPassword.clear(); });
    switch (ItemIndex(rgSecActions)) {
    case 0: security.SetPassword(); break;
    case 1: security.RemovePassword(); break;
    case 2: security.ChangePassword(); break;
    default: break;
    }
}

void TfrmIO::btnBackupClick()
{
    // The source is the connection's database, whatever the text boxes hold.
    const QString source = dmDB->con1.ParamValue(QStringLiteral("Database"));
    if (source.isEmpty())
        return;
    TSQLiteBackup &backup = dmDB->backup1;
    backup.Database = source;
    backup.DestDatabase = txtDestDatabase->text();
    backup.Password = medtBackupCurrentPsswd->text();
    backup.DestPassword = medtDestPassword->text();
    const TForget forget([&] { backup.Password.clear(), backup.DestPassword.clear(); });
    backup.Backup();
}

void TfrmIO::btnValidateClick()
{
    if (txtValidateDatabase->text().isEmpty())
        return;
    memLog->clear();
    TSQLiteValidate &validate = dmDB->validate1;
    validate.Database = txtValidateDatabase->text();
    validate.Password = medtValidatePassword->text();
    // Progress lines from the service go into memLog as they arrive.
    validate.OnProgress = [this](const QString &line) { memLog->appendPlainText(line); };
    // The progress callback is removed as well, so the service keeps no link to this form's memo
    // after the call.
    const TForget forget([&] { validate.Password.clear(), validate.OnProgress = nullptr; });
    switch (ItemIndex(rgValActions)) {
    case 0: validate.Analyze(); break;
    case 1:
        // Only the check-only action reports a result itself; Analyze and Sweep report through
        // OnProgress.
        memLog->appendPlainText(validate.CheckOnly() ? QStringLiteral("Database is valid")
                                                     : QStringLiteral("Database has problems !"));
        break;
    case 2: validate.Sweep(); break;
    default: break;
    }
}

void TfrmIO::btnGUIDClick() { txtSALT->setText(NewGUIDText()); }

// The hash covers the password followed by the salt, written as hex.
void TfrmIO::btnHashClick() { txtHash->setText(MD5Hex(txtPassword->text() + txtSALT->text())); }

void TfrmIO::btnEncodeClick() { memEncode->setPlainText(MIME64Encode(memClear->toPlainText())); }

void TfrmIO::btnDecodeClick() { memDecode->setPlainText(MIME64Decode(memEncode->toPlainText())); }

// Encryption works on the Base64 text, not the clear text. The salt box serves as the key for all
// four encrypt and decrypt tools.
void TfrmIO::btnEncryptClick() { memEncrypted->setPlainText(EncryptText(memEncode->toPlainText(), txtSALT->text())); }

void TfrmIO::btnDecryptClick()
{
    // Reverses the encode-then-encrypt chain: it decrypts into memDecrypted, then decodes that
    // into memDecode.
    memDecrypted->setPlainText(DecryptText(memEncrypted->toPlainText(), txtSALT->text()));
    memDecode->setPlainText(MIME64Decode(memDecrypted->toPlainText()));
}

void TfrmIO::btnEncryptRawClick()
{
    txtEncryptOut->setText(EncryptName(txtRawIn->text(), txtSALT->text()));
    // The result is copied into the decrypt input so the round trip can be tried at once.
    txtEncryptIn->setText(txtEncryptOut->text());
}

void TfrmIO::btnDecryptAndDecodeClick() { txtRawOut->setText(DecryptName(txtEncryptIn->text(), txtSALT->text())); }
