#pragma once
// The client picker: makes the picked client current and hands it to the
// window that opened the picker.
#include "ui_FormSelectClient.h"

#include <QDialog>

class TfrmSelectClient : public QDialog, public Ui::TfrmSelectClient {
    Q_OBJECT
public:
    explicit TfrmSelectClient(QWidget *parent = nullptr);
    ~TfrmSelectClient() override;

    // Who opened the picker: "LifeExp", "DemogSims" or "frmMain".
    QString CallingForm;

    void FormShow();
    void btn1Click();
    void btnSelectClientClick();
    void strgrdClientsDblClick();
    void txtSearchChange();

protected:
    void showEvent(QShowEvent *e) override;
};

extern TfrmSelectClient *frmSelectClient;
