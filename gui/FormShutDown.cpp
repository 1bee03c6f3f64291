/*
 * Out-of-date notice shown modally on each call to ShowNotice. It is created on first use as a
 * child of the main window and offset 300 by 200 pixels from its corner. The label opens the
 * deployment's download page and the button closes the dialog.
 */
#include "FormShutDown.h"

#include "AppSettings.h"
#include "FormMain.h"
#include "UiApp.h"

#include <QDesktopServices>
#include <QUrl>

TfrmShutDown *frmShutDown = nullptr;

TfrmShutDown::TfrmShutDown(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setupUi(this);
    lblDownload->setText(AppSettings::ReadDeployment().DownloadPage);
    OnSignal(lblDownload, &TLinkLabel::clicked, this, &TfrmShutDown::lblDownloadClick);
    OnSignal(btnShutDown, &QPushButton::clicked, this, &TfrmShutDown::btnShutDownClick);
}

void TfrmShutDown::ShowNotice()
{
    if (!frmShutDown) {
        // Owned by the main window; the global forgets it when the window goes.
        frmShutDown = new TfrmShutDown(frmMain);
        QObject::connect(frmShutDown, &QObject::destroyed, [] { frmShutDown = nullptr; });
    }
    if (frmMain)
        frmShutDown->move(frmMain->geometry().left() + 300, frmMain->geometry().top() + 200);
    frmShutDown->exec();
}

// fromUserInput also accepts a bare host name, turning it into a web address.
void TfrmShutDown::lblDownloadClick() { QDesktopServices::openUrl(QUrl::fromUserInput(lblDownload->text())); }

void TfrmShutDown::btnShutDownClick() { close(); }
