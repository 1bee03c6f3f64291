#include "UiDialogs.h"

#include "FormMain.h"
#include "FormModal.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

void TWidgetUiHooks::ShowMessage(const QString &text) { MessageDlg(text, TMsgDlgType::mtInformation, mbOK); }

namespace {
// A message never sits behind the busy notice (which stays on top of every
// window): the notice is taken down while the message is up and put back
// once it is answered, so that after a failed call its buttons are still there.
class TNoticeDown {
public:
    TNoticeDown() : m_was(frmModal && frmModal->isVisible())
    {
        if (m_was)
            frmModal->hide();
    }
    ~TNoticeDown()
    {
        if (m_was && frmModal)
            frmModal->ShowNotice();
    }
    TNoticeDown(const TNoticeDown &) = delete;
    TNoticeDown &operator=(const TNoticeDown &) = delete;

private:
    bool m_was;
};

// The window a message belongs over: the dialog in front, else the active
// window, never the busy notice just taken down. A box owned by a hidden
// window is not the one the window manager gives the keyboard to, and Qt
// hands the keyboard back from the dialog it blocks: the two pass it to and
// fro for ever and the box is never painted.
QWidget *MessageOwner()
{
    const auto usable = [](QWidget *w) { return w && w != frmModal && w->isVisible(); };
    if (QWidget *w = QApplication::activeModalWidget(); usable(w))
        return w;
    if (QWidget *w = QApplication::activeWindow(); usable(w))
        return w;
    return frmMain;
}
} // namespace

int TWidgetUiHooks::MessageDlg(const QString &text, TMsgDlgType type, int buttons)
{
    const TNoticeDown down;
    if (m_responder)
        return m_responder(text, type, buttons);
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (type) {
    case TMsgDlgType::mtWarning: icon = QMessageBox::Warning; break;
    case TMsgDlgType::mtError: icon = QMessageBox::Critical; break;
    case TMsgDlgType::mtConfirmation: icon = QMessageBox::Question; break;
    case TMsgDlgType::mtInformation: break;
    }
    QMessageBox::StandardButtons std;
    if (buttons & mbOK)
        std |= QMessageBox::Ok;
    if (buttons & mbYes)
        std |= QMessageBox::Yes;
    if (buttons & mbNo)
        std |= QMessageBox::No;
    if (buttons & mbCancel)
        std |= QMessageBox::Cancel;
    if (!std)
        std = QMessageBox::Ok;
    QMessageBox box(icon, QStringLiteral("Tallyra Retirement Calculator"), text, std, MessageOwner());
    box.setTextFormat(Qt::PlainText); // server text is never rich text
    switch (box.exec()) {
    case QMessageBox::Yes: return mbYes;
    case QMessageBox::No: return mbNo;
    case QMessageBox::Cancel: return mbCancel;
    default: return mbOK;
    }
}

void TWidgetUiHooks::ShowBusy()
{
    if (frmModal)
        frmModal->ShowNotice();
}

void TWidgetUiHooks::HideBusy()
{
    if (frmModal)
        frmModal->hide();
}

void TWidgetUiHooks::CurrentClientChanged()
{
    if (frmMain)
        frmMain->CurrentClientChanged();
}

void TWidgetUiHooks::SetStatusPanel(int index, const QString &text)
{
    if (frmMain)
        if (QLabel *p = frmMain->Panel(index))
            p->setText(text);
}

namespace {
TFileDialogResponder &FileResponder()
{
    static TFileDialogResponder responder;
    return responder;
}

QString AskFileName(QWidget *parent, const QString &title, const QString &filter, const QString &directory, bool save)
{
    QFileDialog dlg(parent, title, directory, filter);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    return ExecFileDialog(dlg);
}
} // namespace

void SetFileDialogResponder(TFileDialogResponder responder) { FileResponder() = std::move(responder); }

QString ExecFileDialog(QFileDialog &dlg)
{
    if (FileResponder())
        return FileResponder()(dlg);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}

QString AskSaveFileName(QWidget *parent, const QString &title, const QString &filter, const QString &directory)
{
    return AskFileName(parent, title, filter, directory, true);
}

QString AskOpenFileName(QWidget *parent, const QString &title, const QString &filter, const QString &directory)
{
    return AskFileName(parent, title, filter, directory, false);
}

namespace {
struct TTold {
    QPointer<QWidget> field;
    QString message;
};
TTold &lastTold()
{
    static TTold told;
    return told;
}
} // namespace

void TellAboutField(QWidget *field, const QString &message)
{
    lastTold() = {field, message};
    AppUi().MessageDlg(message, TMsgDlgType::mtWarning, mbOK);
}

void TellAboutFieldSoon(QWidget *field, std::function<QString()> problem)
{
    lastTold() = {};
    auto *timer = new QTimer(field);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, field, [timer, field, problem = std::move(problem)] {
        // A button still held down would lose its click to the message box.
        if (QGuiApplication::mouseButtons() != Qt::NoButton) {
            timer->setInterval(50);
            return;
        }
        timer->stop();
        timer->deleteLater();
        const QString message = problem();
        if (message.isEmpty() || (lastTold().field == field && lastTold().message == message))
            return;
        TellAboutField(field, message);
    });
    timer->start();
}
