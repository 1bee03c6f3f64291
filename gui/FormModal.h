#pragma once
// The busy notice of every server call. It is painted before the call blocks;
// after a failed call it stays up, and its two buttons are the way out.
#include "ui_FormModal.h"

#include <QDialog>

class TfrmModal : public QDialog, public Ui::TfrmModal {
    Q_OBJECT
public:
    explicit TfrmModal(QWidget *parent = nullptr);
    // Shows the notice over the main window and paints it at once.
    void ShowNotice();
    void btnReconnectClick();
    void btnTerminateClick();

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
};

extern TfrmModal *frmModal;
