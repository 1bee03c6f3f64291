#pragma once
// The demographic-simulations audit window. It also owns the chart menu that
// the charts of every result window offer.
#include "DemographyResults.h"
#include "UiFreshInputs.h"
#include "LifeExpectancy.h"
#include "UiLazy.h"
#include "ui_FormAudit.h"

#include <QWidget>

#include <functional>

class TChartMenu;

class TfrmAudit : public QWidget, public Ui::TfrmAudit, public TAuditData, public TLazyContent {
    Q_OBJECT
public:
    explicit TfrmAudit(QWidget *parent = nullptr);
    ~TfrmAudit() override;

    // The chart menu, made when first asked for.
    TChartMenu *popChartEdit();

    void btnCalculateClick();
    void btnSelectClientClick();
    void chkCoupleClick();
    void FormCreate();
    void AsaEMHfile1Click();
    void AsaBMPfile1Click();
    void menEdit1Click();
    // Hides the results (another client made current).
    void ClearResult();
    // Another adviser has signed in: inputs and results as a fresh start shows them.
    void ForgetSession();
    // The ages of a stored client into the age boxes, shown as everywhere;
    // while a box keeps its age the client's own date of birth is sent.
    void ShowRecordAges(const QDate &dob1, const QDate &dob2);

protected:
    void BuildContent() override;
    void showEvent(QShowEvent *e) override;

private:
    void ShowHistogram();
    void ShowPercentiles();
    void ShowSimulations();
    void showExperiences(TResultChart *chart, TStringGrid *grid, int n,
                         const std::function<const TDemogExperience &(int)> &row);
    void FindLastSurvivalYears(int &lastC, int &lastP, int &lastJ) const;
    void CopyChartAsBitmap(QWidget *chart);
    void CopyChartAsMetafile(QWidget *chart);
    void setInputsEnabled(bool enabled);
    void showPanel(QWidget *panel);
    TChartMenu *m_popChartEdit = nullptr;
    // Whether the results shown are a couple's (the tick may change after the run).
    bool m_resultCouple = false;
    TFreshInputs m_fresh;
    TAgeFromRecord m_age1, m_age2;
};

extern TfrmAudit *frmAudit;
