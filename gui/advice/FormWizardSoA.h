#pragma once
// The statement-of-advice wizard: one client, one of the three standard
// reports, a review of each section as the templates, the client's data and
// the computed results fill it, the assembled report and its PDF.
#include "CalcRecords.h"
#include "ClientFields.h"
#include "ForecastRun.h"
#include "ResultRecords.h"
#include "FormRTFOutput.h"
#include "PdfExport.h"
#include "TemplateSet.h"
#include "UiFreshInputs.h"
#include "UiLazy.h"
#include "UiWizard.h"
#include "ui_FormWizardSoA.h"

#include <QList>

#include <array>
#include <memory>

class QChart;
class QLabel;
class TDonutChart;
class TResultChart;
class TRichDocument;
class TSpellChecker;
class TWaterfallChart;
class TfrmRTF;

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
    // The report's sustainable-consumption result; never the view's.
    TArray0To10OfTSusCons arSusCons;

    // The charts and figures of the hidden chart tabs (made on first use, with
    // the tabs' labels): what the life-expectancy and sustainable-consumption
    // sections picture. Empty when the last calculation failed.
    TResultChart *chtE0X = nullptr, *chtE0Y = nullptr, *chtE0XY = nullptr;
    TResultChart *chtRuin = nullptr, *chtSuperOverTime = nullptr;
    QChart *chtConsumption = nullptr, *chtNetWealth = nullptr;
    QLabel *lbl_e0x1 = nullptr, *lbl_Pe0x1 = nullptr, *lbl_e0x2 = nullptr, *lbl_Pe0x2 = nullptr, *lble0xy = nullptr,
           *lblPe0xy = nullptr, *lblSusCons90 = nullptr, *lblSusCons50 = nullptr;

    // The seven section editors, by section: title page, scope, details, life
    // expectancy, sustainable consumption, what-if actions, risks.
    QList<TfrmRTF *> arFrmRTF;
    // The final-report editor; the main window docks it to show a report.
    TfrmRTFOutput *frmRTF_Final = nullptr;
    // The spell checker of the section editors (its dictionaries load when the wizard is first built).
    TSpellChecker *dxSpellChecker1 = nullptr;
    // The what-if section's two charts, drawn off screen for its pictures
    // (built with the first what-if section; they keep the last drawing).
    TWaterfallChart *chtWhatIf = nullptr;
    TDonutChart *chtSucessProb = nullptr;

    void EnableWizardButtons(bool bolEnabled);
    // Makes the client of grid row `ARow` current; false (the reason shown) when
    // the row has no client or the client did not load: the previous one stays.
    bool GetClientDataFromDB(int ARow);
    // The adviser's details as the settings page shows them now (not as saved).
    static TAdviserDetails AdviserDetails();
    // What the client fields are filled from; raises when no client is current.
    static TClientFieldSource ClientFieldSource();
    void RunBestEstimateForecast(float Consumption);

    // Loads and fills the sections of a report kind; false (the reason shown)
    // when a template or a field failed, or the wizard was closed.
    bool PrepareTemplates(TReports kind);
    void FillClientDetailsFields(TfrmRTF *section);
    // The what-if report without the pages; false when it was not built.
    bool BuildWhatIfReport();

    // The computed sections (FormWizardSoASections.cpp, FormWizardSoAWhatIf.cpp)
    // and the assembly (FormWizardSoAAssembly.cpp). Each step returns false when
    // it failed; it has then shown its one message and the report must stop.
    bool CalcAndChartLifeExpectancy();
    bool UpdateLifeExpectancyInReport();
    bool CalcAndChartSusCons();
    bool UpdateSusConsInReport();
    bool RunWhatIfAnalysis();
    bool BuildSoA(TReports ReportType);
    void CreatePDF();
    // The page the report prints on.
    static TPdfPageSetup PdfPageSetup();
    // Empties the final report (a new report begins, a step failed, another client).
    void ClearFinalReport();
    // Another adviser has signed in: the wizard on its client page as a fresh
    // start shows it, with empty sections and no figures of the last client.
    void ForgetSession();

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
    TReports reportKind() const;
    // Closes the wizard for good (a wrong template version, no spending goal).
    void closeWizard();
    // Copies of sections as prepared: a section entered again starts from it.
    void keepSection(int section, std::unique_ptr<TRichDocument> &copy);
    void restoreSection(int section, const std::unique_ptr<TRichDocument> &copy);

    // The computed sections of a page entered: each step, and on failure the section as prepared.
    bool FillLifeExpectancy();
    bool FillSusCons();
    bool FillWhatIf();
    // Whether every section a report kind places was prepared and, where computed, filled.
    bool SectionsReady(TReports kind) const;
    // Forgets the report under way and empties the final editor.
    void ForgetReport();
    // The section charts and labels (FormWizardSoASections.cpp).
    void ensureSectionCharts();
    void clearLifeExpectancy();
    void clearSusCons();
    // The client whose life-expectancy / sustainable-consumption figures are held, "" for none;
    // and whether a failed calculation has already said so.
    QString m_lifeExpOf, m_susConsOf;
    bool m_lifeExpReported = false, m_susConsReported = false;

    bool m_closed = false;
    std::array<std::unique_ptr<TRichDocument>, 7> m_prepared;
    std::unique_ptr<TRichDocument> m_whatIfAfterSusCons; // section 5 with the consumption figures in
    // The report under way: its kind, whether its sections were prepared, which computed ones are filled.
    TReports m_kind = rWhatIf;
    bool m_preparedOK = false;
    std::array<bool, 7> m_filled{};
    // The final editor holds an assembled report of this kind.
    bool m_assembled = false;
    TReports m_assembledKind = rWhatIf;
    TFreshInputs m_fresh;
};

extern TfrmWizardSoA *frmWizardSoA;
