#pragma once
// The out-of-date notice: the server no longer accepts this version. It points
// at the download page; the program ends when it closes.
#include "ui_FormShutDown.h"

#include <QDialog>

class TfrmShutDown : public QDialog, public Ui::TfrmShutDown {
    Q_OBJECT
public:
    explicit TfrmShutDown(QWidget *parent = nullptr);

    // Creates the notice when it does not exist yet, places it over the main
    // window and shows it modally.
    static void ShowNotice();

    void lblDownloadClick();
    void btnShutDownClick();
};

extern TfrmShutDown *frmShutDown;
