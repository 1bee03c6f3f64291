#pragma once
// The consumption dialog: the client's yearly consumption goal in retirement,
// typed per year, month, fortnight or week, or taken from the ASFA standard.
#include "UiFreshInputs.h"
#include "UiLazy.h"
#include "ui_FormSetConsumption.h"

#include <QDialog>

class QButtonGroup;

class TfrmSetConsumption : public QDialog, public Ui::TfrmSetConsumption, public TLazyContent {
    Q_OBJECT
public:
    explicit TfrmSetConsumption(QWidget *parent = nullptr);

    // The main window opens the dialog with its yearly amount.
    void Prefill(float consumptionPA);

    // The chosen ASFA item, -1 for none.
    int SpendingIndex() const;
    void SetSpendingIndex(int index);
    static float ASFAAmount(int index);
    // The yearly amount offered to a client without a saved goal, and the line
    // that says the amount shown is that default.
    static float DefaultGoal();
    static QString DefaultGoalNote(double annual);

    // Another adviser has signed in: amount, frequency and standard as a fresh start shows them.
    void ForgetSession();

    void FormShow();
    void btnUpdateSpendingClick();
    void btnReturnClick();
    void btnSaveClick();
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *e) override;
    void BuildContent() override;

private:
    int FrequencyMultiplier() const;
    void ApplyConsumptionToMain();
    bool AmountRefused();
    void ShowWhetherDefault();
    TFreshInputs m_fresh;
    QButtonGroup *m_spending = nullptr;
};

extern TfrmSetConsumption *frmSetConsumption;
