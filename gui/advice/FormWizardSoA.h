#pragma once
// The statement-of-advice wizard: one client, one of the three standard
// reports, a review of each section as the templates, the client's data and
// the computed results fill it, the assembled report and its PDF.
#include "CalcRecords.h"
#include "ClientFields.h"
#include "ForecastRun.h"
#include "UiLazy.h"
#include "UiWizard.h"
#include "ui_FormWizardSoA.h"

#include <QList>

class TSpellChecker;

class TfrmWizardSoA : public TWizardDialog, public Ui::TfrmWizardSoA, public TLazyContent {
    Q_OBJECT
public:
    explicit TfrmWizardSoA(QWidget *parent = nullptr);
    ~TfrmWizardSoA() override;
    void setVisible(bool visible) override;

    // True when the button last pressed was Next: entering a page then recomputes its section.
    bool bolUpdateRTFControl = false;
    // The parameters of the report's own requests.
    TProjectionParams PP;
    // The report's best-estimate forecast; never the single-forecast window's.
    TSingleForecastRun BestEstimate;

    // The final-report editor, docked into the main window.
    QWidget *frmRTF_Final = nullptr;
    // The spell checker of the section editors (its dictionaries load when the wizard is first built).
    TSpellChecker *dxSpellChecker1 = nullptr;

    void EnableWizardButtons(bool bolEnabled);
    // Makes the client of grid row `ARow` current; false (the reason shown) when
    // the row has no client or the client did not load: the previous one stays.
    bool GetClientDataFromDB(int ARow);
    // The adviser's details as the settings page shows them now (not as saved).
    static TAdviserDetails AdviserDetails();
    // What the client fields are filled from; raises when no client is current.
    static TClientFieldSource ClientFieldSource();
    void RunBestEstimateForecast(float Consumption);

    // Handlers.
    void FormShow();
    void txtSearchChange();
    void strgrdClientsClickCell(int ARow);
    // Before the page moves (Back, Next) and for Finish; false keeps the page.
    bool wzdSoAButtonClick(TWizardButton AKind);
    void wzdSoAPageChanged(QWidget *page);

protected:
    void BuildContent() override;
    bool CanOpen() override;
    void showEvent(QShowEvent *e) override;

private:
    void dockFinalEditor();
    // The item of the report-type group, 0..2.
    int reportKind() const;
};

extern TfrmWizardSoA *frmWizardSoA;
