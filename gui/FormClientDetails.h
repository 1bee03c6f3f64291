#pragma once
// The client details editor: the adviser's clients, one client's full record
// on eight tabs, and creating, editing, saving and deleting it. The input aids
// (table sizes and ages, defaults, copy-down, net worth, rent and debt checks,
// the one-off spending chart, the partner layout) only act on the controls.
#include "ClientRecords.h"
#include "UiLazy.h"
#include "ui_FormClientDetails.h"

#include <QSet>
#include <QVector>
#include <QWidget>

#include <functional>
#include <optional>

class QChartView;

class TfrmClients : public QWidget, public Ui::TfrmClients, public TLazyContent {
    Q_OBJECT
public:
    explicit TfrmClients(QWidget *parent = nullptr);
    ~TfrmClients() override;

    QString CRUD;
    TClient ActiveClient;
    QString ActiveAdviserToken;

    void FormCreate();
    void FormShow();
    void FormResize();
    void strgrdClientsDblClickCell(int ARow);
    void txtSearchChange();
    void btnCreateNewClick();
    void fitIncomeColumns();
    void btnEditClick();
    void btnUpdateClick();
    void btnCancelClick();
    void btnDeleteClick();
    void btnStartModellingClick();
    // Another adviser has signed in: the editor shows a blank record, no search and no token.
    void ForgetClient();

    void SendClientDataToForm(const TClient &C);
    void SendFormDataToTClient(TClient &C);
    void SetEnabledState(bool bolEnabled);
    void UpdatePartnerStatus(bool bolCouple);
    void FormResizePanels();

    // Input aids.
    void spnNRA1Exit();
    void spnNRA2Exit();
    void txtDOB1PropertiesChange();
    void txtDOB2PropertiesChange();
    void txtInvPropRentExit();
    void txtGrowthNowExit();
    void chkPartnerPropertiesChange();
    void btnSalaryDefaultClick();
    void btnSalary2DefaultClick();
    void btnCopyDownClick();
    void btnCopyDown2Click();
    void btnDefaultIncomeFromNRAClick();
    void btnCopyDownIncomeFromNRAClick();
    void btnSetDefaultValsDiscClick();
    void btnSetFutureValsDiscClick();
    void strgrdDiscSpendInRxCellsChanged();

    // The chart of the one-off table, made when it is first drawn.
    QChartView *chtDiscSpend = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    void BuildContent() override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void ResizeSalaryGrids(int Age1, int NRA1, int Age2, int NRA2, bool Couple);
    void CheckDebtRepayment();
    void ChartOneOffSpending();
    void RetirementLabels(bool partnerToo);
    void ShowDerivedDisplays();
    // What the adviser typed, field by field, in the order of the tabs.
    struct TEntryField {
        QWidget *widget;
        std::function<QString()> problem; // "" when it can be saved
    };
    QVector<TEntryField> m_entryFields;
    QSet<QWidget *> m_edited; // typed into since last left
    void SetupEntryChecks();
    void EntryLeft(const TEntryField &f);
    QWidget *EntryTab(QWidget *w) const;
    bool EntryInUse(QWidget *w) const;
    // The tables and salaries follow dates of birth and retirement ages only
    // once they are ones that can be saved: a refused one changes nothing.
    bool AgesAcceptable() const;
    // Shows and tells about the first field that cannot be saved; true then.
    bool EntryRefused();
    void ResetWizards();
    void ReloadClientList();
    bool SaveForm(bool create);
    void ShowStoredEntry(const QString &ID, const TClient &fallback);
    void RefreshCurrentIfSaved(const QString &ID);
    // Ages and retirement ages that the salary tables were last sized for:
    // salaries are zeroed only when the adviser's own change retires someone.
    struct TSizedFor {
        QDate dob1, dob2;
        int nra1 = 0, nra2 = 0;
        bool couple = false;
    } m_sizedFor;
    bool AdviserChangedAges() const;
    void RememberAges();
    bool m_loading = false;
    // Salary tables whose rows below hold the default schedule, written by
    // their default button since the record was shown.
    QSet<const TYearTable *> m_defaultsBelow;
    // What was shown when "Create new client record" was pressed, for a cancel
    // to go back to: a record that exists, or none (the select page).
    std::optional<TClient> m_beforeCreate;
    QString m_tokenBeforeCreate;
};

extern TfrmClients *frmClients;
