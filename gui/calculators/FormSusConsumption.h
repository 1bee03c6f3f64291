#pragma once
// The sustainable-consumption result view. It also owns every sustainable-
// consumption result of the program (the base run and the nine what-if steps)
// and the lookups the what-if wizard and the statement of advice call.
#include "ResultRecords.h"
#include "UiFreshInputs.h"
#include "UiLazy.h"
#include "ui_FormSusConsumption.h"

#include <QWidget>

class TfrmSusCons : public QWidget, public Ui::TfrmSusCons, public TLazyContent {
    Q_OBJECT
public:
    explicit TfrmSusCons(QWidget *parent = nullptr);

    TArray0To10OfTSusCons arSusCons; // the base run: the only one this view draws
    TArray0To10OfTSusCons arSusCons_NRA;
    TArray0To10OfTSusCons arSusConsSavings;
    TArray0To10OfTSusCons arSusCons_AP;
    TArray0To10OfTSusCons arSusCons_WorkAfter;
    TArray0To10OfTSusCons arSusConsInvStrat;
    TArray0To10OfTSusCons arSusConsSuper;
    TArray0To10OfTSusCons arSusConsHome;
    TArray0To10OfTSusCons arSusConsDiscSpend;
    TArray0To10OfTSusCons arSusConsBequest;

    float GetSusCons(float Shortfall, const TArray0To10OfTSusCons &ar) const;
    float GetRuin(float ConsAmt, const TArray0To10OfTSusCons &ar) const;
    void GetRuinStats(float ConsAmt, const TArray0To10OfTSusCons &ar, float &YrsShortfall,
                      float &PropnShortfall) const;

    // Draws the view from arSusCons.
    void UpdateForm();
    // The amount at the chosen shortfall level and the slider at that amount.
    void UpdateSustainableAmount();
    void spnShortfallProbPropertiesChange();
    // Statistics, gauge and wealth charts at the slider's amount.
    void trkAmtPropertiesChange();
    void btn1Click();
    // Drops the results of the previous client and shows an empty view.
    void ClearResult();
    // Another adviser has signed in: no result, and the shortfall level as a fresh start shows it.
    void ForgetSession();

protected:
    void BuildContent() override;
    void showEvent(QShowEvent *e) override;

private:
    TFreshInputs m_fresh;
    // No result: the notice, and no figure that reads as a result of nothing.
    void ShowEmpty();
};

extern TfrmSusCons *frmSusCons;
