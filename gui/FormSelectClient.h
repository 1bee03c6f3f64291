#pragma once
// The client picker: makes the picked client current and hands it to the
// window that opened the picker.
#include "UiLazy.h"
#include "ui_FormSelectClient.h"

#include <QDialog>

class TfrmSelectClient : public QDialog, public Ui::TfrmSelectClient, public TLazyContent {
    Q_OBJECT
public:
    explicit TfrmSelectClient(QWidget *parent = nullptr);
    ~TfrmSelectClient() override;

    // Who opened the picker: "LifeExp", "DemogSims" or "frmMain".
    QString CallingForm;

    // Reloads the client list, shows it in the grids and opens the picker
    // modally for `callingForm`; afterwards it opens at the main window's corner.
    void OpenFor(const QString &callingForm);
    // Another adviser has signed in: no search and no opener.
    void ForgetSession();

    void FormShow();
    void btn1Click();
    void btnSelectClientClick();
    void strgrdClientsDblClick();
    void txtSearchChange();
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *e) override;
    void BuildContent() override;

private:
    // The picked client handed to a calculator, which then calculates under the hourglass.
    void HandToLifeExp();
    void HandToDemogSims();
    void calculateOn(class QPushButton *btnCalculate);
};

extern TfrmSelectClient *frmSelectClient;
