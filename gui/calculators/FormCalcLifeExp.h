#pragma once
// The life-expectancy calculator.
#include "ClientRecords.h"
#include "DemographyResults.h"
#include "UiFreshInputs.h"
#include "LifeExpectancy.h"
#include "UiLazy.h"
#include "ui_FormCalcLifeExp.h"

#include <QWidget>

class TfrmCalcLifeExp : public QWidget, public Ui::TfrmCalcLifeExp, public TLifeExpResults, public TLazyContent {
    Q_OBJECT
public:
    explicit TfrmCalcLifeExp(QWidget *parent = nullptr);
    ~TfrmCalcLifeExp() override;

    // The figures of a stored client into the result fields, for the statement
    // of advice: nothing is drawn and no message shown. False when they could
    // not be had; the fields then hold no earlier client's figures.
    bool CalcLifeExpectancy(const TClient &C);

    void btnCalculateClick();
    void btn1Click();
    void ChartCurveOfDeath();
    void ChartSurvivalProb();
    void trkYearsPropertiesChange();
    void chkCoupleClick();
    void FormShow();
    // Empties the figures and charts (a failed request, another client made current).
    void ClearResult();
    // Another adviser has signed in: inputs and figures as a fresh start shows them.
    void ForgetSession();
    // The ages of a stored client into the age boxes, shown as everywhere;
    // while a box keeps its age the client's own date of birth is sent.
    void ShowRecordAges(const QDate &dob1, const QDate &dob2);

protected:
    void BuildContent() override;
    void showEvent(QShowEvent *e) override;

private:
    void UpdatePartnerVisibility();
    void setInputsEnabled(bool enabled);
    // Whether the figures held are a couple's: the slider redraws them long after the run.
    bool m_resultCouple = false;
    // Whether the labels and charts show a run's figures (not cleared since).
    bool m_resultShown = false;
    TFreshInputs m_fresh;
    TAgeFromRecord m_age1, m_age2;
};

extern TfrmCalcLifeExp *frmCalcLifeExp;
