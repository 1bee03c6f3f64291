/*
 * Busy notice for server calls. ShowNotice places it 100 pixels right of and below the main
 * window's corner and paints it at once. The show and hide events put up and take down the
 * hourglass, and the two buttons either dock the log-in page or end the program.
 */
#include "FormModal.h"

#include "FormMain.h"
#include "UiApp.h"

#include <QCloseEvent>

TfrmModal *frmModal = nullptr;

// Custom hints with only a title give the notice no close button, so it goes away only through its
// buttons or from code.
TfrmModal::TfrmModal(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setupUi(this);
    QFont f = lblHeading->font();
    f.setBold(true);
    lblHeading->setFont(f);
    OnSignal(btnReconnect, &QPushButton::clicked, this, &TfrmModal::btnReconnectClick);
    OnSignal(btnTerminate, &QPushButton::clicked, this, &TfrmModal::btnTerminateClick);
}

void TfrmModal::ShowNotice()
{
    if (frmMain)
        move(frmMain->geometry().left() + 100, frmMain->geometry().top() + 100);
    show();
    raise();
    // No painting happens while the call blocks: paint now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

void TfrmModal::showEvent(QShowEvent *e)
{
    setCursor(Qt::WaitCursor);
    QDialog::showEvent(e);
}

void TfrmModal::hideEvent(QHideEvent *e)
{
    unsetCursor();
    QDialog::hideEvent(e);
}

void TfrmModal::closeEvent(QCloseEvent *e)
{
    unsetCursor();
    QDialog::closeEvent(e);
}

void TfrmModal::btnReconnectClick()
{
    if (!frmMain)
        return;
    frmMain->navitmNavLogInClick();
    // The log-in page is docked into a window the adviser can see.
    if (!frmMain->isVisible())
        frmMain->show();
    frmMain->raise();
}

void TfrmModal::btnTerminateClick() { TerminateApplication(); }
