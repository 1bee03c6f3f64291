/*
 * Runs the client editor: a searchable list of the adviser's clients and a record page for one
 * client and an optional partner, covering assets, debts, insurance, salary schedules, retirement
 * income and one-off spending. Picking a list row loads the client through dmAPI, and
 * SendClientDataToForm fills every widget. SendFormDataToTClient reads the widgets back into a
 * TClient for CreateClient or UpdateClient. The CRUD text, together with SetEnabledState, switches
 * the page between viewing and editing. m_loading silences the change handlers while the form is
 * filled by code, and m_sizedFor holds the ages the salary tables were last sized for, so that
 * only the adviser's own edits can zero salaries.
 */
#include "FormClientDetails.h"

#include "CalcServer.h"
#include "ClientFields.h"
#include "FormMain.h"
#include "FormWizard.h"
#include "FormWzdWhatIf.h"
#include "ProtocolText.h"
#include "ReplyLog.h"
#include "UiApp.h"
#include "UiClientGrids.h"
#include "UiResultWidgets.h"
#include "UiWidgets.h"
#include "WindowHooks.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QShowEvent>

#include <cmath>

TfrmClients *frmClients = nullptr;

namespace {

// Combo box entries; the create defaults and SendClientDataToForm select among them by their text.
const QStringList kTitles = {"Mr", "Mrs", "Ms", "Miss", "Dr", "Prof"};
const QStringList kGenders = {"Male", "Female"};
const QStringList kHealth = {"Very Poor", "Worse than Average", "Average", "Better than Average", "Healthy",
                             "Very Healthy"};
// Both retirement tables have twenty data rows below the header; the last one is labelled 20+.
constexpr int kTwentyRows = 20;
// The defaults and the salary copy-down reach this row at least (and every stored row).
constexpr int kSalaryRows = 50;

// Example: yearLabel(5) is "5" and yearLabel(20) is "20+".
QString yearLabel(int i) { return i == kTwentyRows ? QStringLiteral("20+") : QString::number(i); }

// A stored list value as a table keeps it: the text itself when it is a number, else 0.
QString listValue(QStringView field)
{
    // Example: " 12.5 " becomes "12.5", while "abc" becomes "0".
    bool ok = false;
    TextToFloat(field.trimmed(), &ok);
    return ok ? field.trimmed().toString() : QStringLiteral("0");
}

// The comma list of one table column over the page's rows (header included,
// at least 2): one value more than there are data rows.
QString columnList(const TYearTable *t, int col)
{
    // Rows 1 to n are read. Example: with RowCount 4 (the header plus three data rows), rows 1 to
    // 4 give four values, each followed by a comma, as in "a,b,c,d,".
    const int n = std::max(2, t->RowCount());
    QString out;
    for (int i = 1; i <= n; ++i)
        out += TReplyLog::strCurrencyToDBstring(t->Model()->Text(i, col)) + QLatin1Char(',');
    return out;
}

// Row i of the list goes to row i of the column, also below the visible rows;
// empty fields are skipped.
int fillColumn(TYearTable *t, int col, const QString &list, bool asNumbers)
{
    // row counts only the non-empty fields. Example: "5,,7" puts 5 in row 1 and 7 in row 2, and
    // returns 2.
    int row = 0;
    const TCommaFields fields(list);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QStringView f = fields.at(i);
        if (f.trimmed().isEmpty())
            continue;
        // row is raised before use, so the first value goes to row 1; row 0 is the header.
        t->Model()->SetText(++row, col, asNumbers ? listValue(f) : f.trimmed().toString());
    }
    return row;
}

void copyDown(TYearTable *t, int lastRow)
{
    // Copies the selected cell's text to every row below it, down to lastRow. With no row
    // selected, or the header selected, copying starts from row 1.
    const int col = t->SelectedColumn();
    if (col < 1)
        return; // the label column is not data
    const int from = std::max(1, t->SelectedRow());
    const QString text = t->Model()->Text(from, col);
    for (int r = from + 1; r <= lastRow; ++r)
        t->Model()->SetText(r, col, text);
}

void salaryDefaults(TYearTable *t)
{
    // The fill reaches at least 50 rows, and more when the table stores or shows more, so rows
    // below the visible ones also get the defaults.
    const int last = std::max({kSalaryRows, t->Model()->StoredRows(), t->RowCount()});
    for (int r = 1; r <= last; ++r) {
        t->Model()->SetText(r, 1, QStringLiteral("100"));
        QString s = QStringLiteral("12");
        // The savings share is 9.5 for rows 1 to 3 and rises by half a point per row to 11.5 at
        // row 7. Every later row gets 12; the time share is always 100.
        if (r <= 3)
            s = QStringLiteral("9.5");
        else if (r == 4)
            s = QStringLiteral("10");
        else if (r == 5)
            s = QStringLiteral("10.5");
        else if (r == 6)
            s = QStringLiteral("11");
        else if (r == 7)
            s = QStringLiteral("11.5");
        t->Model()->SetText(r, 2, s);
    }
}

// Whole years still to go, cut down as the report counts them; a client
// past the retirement age has retired, one due within the year has not.
QString retireLabel(int R, float A, const QString &retired)
{
    // Example: R 60 with A 60.2 shows the retired text, because 60 < 60.2. R 67 with A 66.5 is
    // left to YearsToRetirement.
    if (float(R) < A)
        return retired;
    const int years = YearsToRetirement(R, A);
    return years > 0 ? QStringLiteral("Retire in %1 years").arg(years) : QStringLiteral("Retire within a year");
}

// The age shown is counted to today and written in the display locale.
QString ageText(const QDate &dob) { return AgeText(ShownAge(dob, QDate::currentDate()), DisplayLocale()); }

} // namespace

TfrmClients::TfrmClients(QWidget *parent) : QWidget(parent), Ui::TfrmClients()
{
    setObjectName(QStringLiteral("TfrmClients"));
}

void TfrmClients::BuildContent()
{
    // setupUi first: every line below refers to the generated widgets.
    setupUi(this);
    for (TKeepCombo *c : {cmbTitle1, cmbTitle2})
        c->addItems(kTitles);
    for (TKeepCombo *c : {cmbGender1, cmbGender2})
        c->addItems(kGenders);
    for (TKeepCombo *c : {cmbHealth1, cmbHealth2})
        c->addItems(kHealth);

    const QStringList salaryHeaders = {QStringLiteral("Age"), QStringLiteral("% of Time Worked"),
                                       QStringLiteral("Total Savings %")};
    strgrdSalary->SetHeaders(salaryHeaders);
    strgrdSalary2->SetHeaders(salaryHeaders);
    strgrdIncomeFromNRA->SetHeaders({QStringLiteral("Year"), QStringLiteral("Income received while client is alive"),
                                     QStringLiteral("Income received while partner is alive"),
                                     QStringLiteral("Joint life annuity with reversion")});
    strgrdDiscSpendInRx->SetHeaders({QStringLiteral("Year after retirement"), QStringLiteral("Real spending goal p.a.")});
    for (TYearTable *t : {strgrdIncomeFromNRA, strgrdDiscSpendInRx}) {
        t->Model()->SetDisplay(TYearTableModel::WholeGrouped);
        t->Model()->SetLimit(TYearTableModel::Amount);
        // Twenty data rows, labelled 1 to 19 and then 20+ in column 0.
        t->Model()->SetDataRows(kTwentyRows);
        for (int i = 1; i <= kTwentyRows; ++i)
            t->Model()->SetText(i, 0, yearLabel(i));
    }
    for (TYearTable *t : {strgrdSalary, strgrdSalary2}) {
        t->Model()->SetDisplay(TYearTableModel::TwoDecimals);
        t->Model()->SetLimit(TYearTableModel::Share); // shares of time and of salary
    }
    fitIncomeColumns();
    strgrdDiscSpendInRx->setColumnWidth(0, 160);

    SetupClientGrid(strgrdClients);
    FilterClientGrid(strgrdClients, QString()); // the list loaded before the editor was first shown
    OnSignal(txtSearch, &QLineEdit::textChanged, this, &TfrmClients::txtSearchChange);
    // Cell signals give 0-based rows, and +1 maps them to the table's numbering, in which 0 is the
    // header. A click on the first data row therefore picks row 1.
    auto pick = [this](int row, int) { Guarded([&] { strgrdClientsDblClickCell(row + 1); }); };
    connect(strgrdClients, &QTableWidget::cellClicked, this, pick);
    connect(strgrdClients, &QTableWidget::cellDoubleClicked, this, pick);
    // A header click passes 0: no client is picked, but the record tab is still shown.
    connect(strgrdClients->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int) { Guarded([&] { strgrdClientsDblClickCell(0); }); });

    OnSignal(btnCreateNew, &QPushButton::clicked, this, &TfrmClients::btnCreateNewClick);
    OnSignal(btnEdit, &QPushButton::clicked, this, &TfrmClients::btnEditClick);
    OnSignal(btnUpdate, &QPushButton::clicked, this, &TfrmClients::btnUpdateClick);
    OnSignal(btnCancel, &QPushButton::clicked, this, &TfrmClients::btnCancelClick);
    OnSignal(btnDelete, &QPushButton::clicked, this, &TfrmClients::btnDeleteClick);
    OnSignal(btnStartModelling, &QPushButton::clicked, this, &TfrmClients::btnStartModellingClick);

    // Changing either retirement age, or either partner's post-retirement work years, runs the
    // same recalculation of labels, salary tables and debt warnings.
    OnSignal(spnNRA1, &QSpinBox::editingFinished, this, &TfrmClients::spnNRA1Exit);
    OnSignal(spnPostRxWorkYrs1, &QSpinBox::editingFinished, this, &TfrmClients::spnNRA1Exit);
    OnSignal(spnPostRxWorkYrs2, &QSpinBox::editingFinished, this, &TfrmClients::spnNRA1Exit);
    OnSignal(spnNRA2, &QSpinBox::editingFinished, this, &TfrmClients::spnNRA2Exit);
    // Both a date change and leaving the box trigger the handler; it returns at once while
    // m_loading is set.
    OnSignal(txtDOB1, &TDateBox::dateChanged, this, &TfrmClients::txtDOB1PropertiesChange);
    OnSignal(txtDOB1, &TDateBox::editingFinished, this, &TfrmClients::txtDOB1PropertiesChange);
    OnSignal(txtDOB2, &TDateBox::dateChanged, this, &TfrmClients::txtDOB2PropertiesChange);
    OnSignal(txtDOB2, &TDateBox::editingFinished, this, &TfrmClients::txtDOB2PropertiesChange);
    // Leaving any asset, debt, repayment or bequest field recomputes the net worth, the rent
    // warnings and the debt warnings.
    for (TValueEdit *e : {txtPersonalAssets, txtCash, txtHome, txtInvProps, txtShares, txtSuper, txtCredCardDebt,
                          txtMortgage, txtInvPropDebt, txtMarginAcc, txtRepayCreditCardYrs, txtMortgageRepayYrs,
                          txtInvPropRepayYrs, txtMarginAccRepay, txtSuper2, txtInvPropRent, txtOwnBusiness,
                          txtBusinessDebt, txtBusinessDebtRepay, txtBequestFixed1, txtBequestHome1,
                          txtBequestInvProp1, txtBequestOther1, txtBequestFixed2, txtBequestHome2,
                          txtBequestInvProp2, txtBequestOther2})
        OnSignal(e, &QLineEdit::editingFinished, this, &TfrmClients::txtInvPropRentExit);
    OnSignal(txtGrowthNow, &TValueEdit::ValueTyped, this, &TfrmClients::txtGrowthNowExit);
    OnSignal(chkPartner, &QCheckBox::toggled, this, &TfrmClients::chkPartnerPropertiesChange);
    OnSignal(btnSalaryDefault, &QPushButton::clicked, this, &TfrmClients::btnSalaryDefaultClick);
    OnSignal(btnSalary2Default, &QPushButton::clicked, this, &TfrmClients::btnSalary2DefaultClick);
    OnSignal(btnCopyDown, &QPushButton::clicked, this, &TfrmClients::btnCopyDownClick);
    OnSignal(btnCopyDown2, &QPushButton::clicked, this, &TfrmClients::btnCopyDown2Click);
    OnSignal(btnDefaultIncomeFromNRA, &QPushButton::clicked, this, &TfrmClients::btnDefaultIncomeFromNRAClick);
    OnSignal(btnCopyDownIncomeFromNRA, &QPushButton::clicked, this, &TfrmClients::btnCopyDownIncomeFromNRAClick);
    OnSignal(btnSetDefaultValsDisc, &QPushButton::clicked, this, &TfrmClients::btnSetDefaultValsDiscClick);
    OnSignal(btnSetFutureValsDisc, &QPushButton::clicked, this, &TfrmClients::btnSetFutureValsDiscClick);
    OnSignal(strgrdDiscSpendInRx->Model(), &TYearTableModel::CellsChanged, this,
             &TfrmClients::strgrdDiscSpendInRxCellsChanged);

    SetupEntryChecks();
    // The filter below sees tabHealth's resizes, so the client panel follows the tab's width once
    // it is laid out.
    tabHealth->installEventFilter(this);
    FormCreate();
}

TfrmClients::~TfrmClients()
{
    // The grid is unregistered only when the pointer is set, that is, when the content was built.
    if (strgrdClients)
        UnregisterClientGrid(strgrdClients);
}

void TfrmClients::showEvent(QShowEvent *e)
{
    EnsureContentOnShow(this);
    QWidget::showEvent(e);
    // Only shows that the program asks for run FormShow and reset the page. A show the window
    // system makes on its own keeps the current tab and editing state.
    if (!e->spontaneous())
        Guarded([this] { FormShow(); });
}

void TfrmClients::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Before the content exists there is no panel to size.
    if (ContentBuilt())
        FormResize();
}

// The personal tab gets its size only once it is laid out.
bool TfrmClients::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == tabHealth && e->type() == QEvent::Resize)
        FormResizePanels();
    return QWidget::eventFilter(watched, e);
}

void TfrmClients::FormCreate()
{
    TClient c;
    // Shows a blank, initialised client, and hides the record and chart tabs until a client is
    // picked or created.
    InitialiseClient(c);
    SendClientDataToForm(c);
    pgctrl1->setTabVisible(pgctrl1->indexOf(tabMember), false);
    pgctrl1->setTabVisible(pgctrl1->indexOf(tabCharts), false);
}

void TfrmClients::FormShow()
{
    FormResizePanels();
    // The page opens in view mode, on its first tab.
    SetEnabledState(false);
    pgctrl1->setCurrentWidget(tabcxtbsht1);
}

void TfrmClients::FormResize() { FormResizePanels(); }

void TfrmClients::FormResizePanels()
{
    // Example: an 808-pixel tab gives a 400-pixel panel, since (808 - 8) / 2 = 400. The max keeps
    // a very narrow tab from giving a negative width.
    pnlClient->setFixedWidth(std::max(0, int(std::trunc((tabHealth->width() - 8) / 2.0))));
}

void TfrmClients::txtSearchChange() { FilterClientGrid(strgrdClients, txtSearch->text()); }

void TfrmClients::SetEnabledState(bool bolEnabled)
{
    // Widgets opt in through a "tag" property. 0 or no tag is left alone, tag 2 stays off for a
    // restricted user, tag 10 is always off, and any other positive tag follows bolEnabled.
    const bool restricted = UserProfile.role_name == QLatin1String("RESTRICTED");
    for (QWidget *w : findChildren<QWidget *>()) {
        const int tag = w->property("tag").toInt();
        if (tag <= 0)
            continue;
        bool on = bolEnabled;
        if (tag == 2 && restricted)
            on = false;
        if (tag == 10)
            on = false;
        w->setEnabled(on);
    }
    // View mode shows delete, create and edit; edit mode shows only update and cancel, plus the
    // table helper buttons.
    for (QPushButton *b : {btnDelete, btnCreateNew, btnEdit})
        b->setVisible(!bolEnabled);
    for (QPushButton *b : {btnUpdate, btnCancel})
        b->setVisible(bolEnabled);
    for (QPushButton *b : {btnSalaryDefault, btnSalary2Default, btnDefaultIncomeFromNRA, btnCopyDown, btnCopyDown2,
                           btnCopyDownIncomeFromNRA})
        b->setEnabled(bolEnabled);
}

void TfrmClients::strgrdClientsDblClickCell(int ARow)
{
    if (ARow > 0) {
        const QString ID = RowClientID(strgrdClients, ARow);
        if (ID.isEmpty())
            return; // the empty row of an empty list: no client to pick
        AppUi().ShowBusy();
        // Looked up before loading, so a client missing from the current list stops here with a
        // request to log in again.
        const int k = FindClientIndexByID(ID);
        if (k < 0) {
            AppUi().ShowMessage(QStringLiteral("Error processing request, please log in once again and try again"));
            return;
        }
        dmAPI->ClientID = ID;
        // Nothing is shown for a client that did not load; the previous one stays current.
        if (!dmAPI->LoadClientInfo(ID))
            return;
        // Looked up again rather than reusing k, so the entry is taken from the list as it stands
        // after loading.
        const int j = FindClientIndexByID(ID);
        if (j < 0)
            return;
        const TClientSummary &e = arClientSummaries.at(j);
        // SendClientDataToForm also makes this record ActiveClient.
        SendClientDataToForm(e.Details);
        pgctrl1->setTabVisible(pgctrl1->indexOf(tabMember), true);
        pgctrl1->setCurrentWidget(tabMember);
        SetEnabledState(false);
        // The owning adviser's token goes with later updates and deletes of this record.
        ActiveAdviserToken = e.AdviserToken;
        AppUi().HideBusy();
        // Recomputes net worth, partner layout, salary tables, labels and chart from the values
        // just shown.
        ShowDerivedDisplays();
    }
    // Runs for header clicks too, so the record tab is always shown afterwards.
    pgctrl1->setTabVisible(pgctrl1->indexOf(tabMember), true);
    if (ARow <= 0)
        pgctrl1->setCurrentWidget(tabMember);
    btnStartModelling->setEnabled(true);
}

void TfrmClients::ForgetClient()
{
    // Forgets the current client. When the content was never built there are no widgets to refill,
    // so only the stored record is reset.
    ActiveAdviserToken.clear();
    CRUD.clear();
    if (!ContentBuilt()) {
        ActiveClient = TClient();
        return;
    }
    txtSearch->clear();
    FormCreate();
    SetEnabledState(false);
    pgctrl1->setCurrentIndex(0);
}

void TfrmClients::ShowDerivedDisplays()
{
    // Each step reads widgets that are already filled. spnNRA2Exit runs spnNRA1Exit, which sets
    // the retirement labels, sizes the salary tables and checks the debts.
    txtInvPropRentExit();
    UpdatePartnerStatus(chkPartner->isChecked());
    spnNRA2Exit();
    ChartOneOffSpending();
}

void TfrmClients::btnCreateNewClick()
{
    // Remembers what a cancel returns to: the stored record, if one is shown, and the current
    // token.
    m_beforeCreate.reset();
    if (pgctrl1->isTabVisible(pgctrl1->indexOf(tabMember))) // a stored record is shown
        m_beforeCreate = ActiveClient;
    m_tokenBeforeCreate = ActiveAdviserToken;
    TClient R;
    InitialiseClient(R);
    // The new record gets its own identifier and belongs to the signed-in adviser, whose secret
    // becomes the token for saving it.
    R.tblClientID = NewGUIDText();
    R.tblAdviserID = UserProfile.user_id;
    ActiveAdviserToken = UserProfile.secret;
    SendClientDataToForm(R);
    SetEnabledState(true);
    // A restricted user may enter the personal details of a new client.
    if (UserProfile.role_name == QLatin1String("RESTRICTED"))
        for (QWidget *w : findChildren<QWidget *>())
            if (w->property("tag").toInt() == 2)
                w->setEnabled(true);
    // CRUD decides in btnUpdateClick whether the save creates a record or updates one, and in
    // btnCancelClick what a cancel restores.
    CRUD = QStringLiteral("CREATE");

    // The defaults are set with m_loading on, so no change handler reacts to them one by one; the
    // displays that depend on them are brought up to date once, below.
    m_loading = true;
    cmbTitle1->SetText(QStringLiteral("Mr"));
    cmbTitle2->SetText(QStringLiteral("Mrs"));
    txtDOB1->setDate(QDate(1950, 1, 1));
    txtDOB2->setDate(QDate(1950, 1, 1));
    cmbHealth1->SetText(QStringLiteral("Average"));
    cmbHealth2->SetText(QStringLiteral("Average"));
    spnNRA1->SetValue(67);
    spnNRA2->SetValue(67);
    chkPartner->setChecked(false);
    cmbGender1->SetText(QStringLiteral("Male"));
    cmbGender2->SetText(QStringLiteral("Female"));
    m_loading = false;
    // Hides the partner widgets, matching the unchecked partner box.
    UpdatePartnerStatus(false);
    btnSalaryDefaultClick();
    btnSalary2DefaultClick();
    // All twenty retirement income and spending rows start at 0.
    for (int r = 1; r <= kTwentyRows; ++r) {
        for (int c = 1; c <= 3; ++c)
            strgrdIncomeFromNRA->Model()->SetText(r, c, QStringLiteral("0"));
        strgrdDiscSpendInRx->Model()->SetText(r, 1, QStringLiteral("0"));
    }
    // The ages just set become the baseline, so the recalculation that follows is not taken for
    // the adviser's change and zeroes no salary.
    RememberAges();
    txtInvPropRentExit();
    spnNRA2Exit();
    ChartOneOffSpending();

    pgctrl1->setTabVisible(pgctrl1->indexOf(tabMember), true);
    pgctrl1->setCurrentWidget(tabMember);
    // A new record begins where every record does, whichever tab was open before.
    pgctrl2->setCurrentWidget(tabHealth);
    // The button pressed hides itself: the keyboard goes to the first field, not to the window's next button.
    txtName1->setFocus(Qt::OtherFocusReason);
    // Modelling stays off until the new record is saved; btnUpdateClick turns it on again.
    btnStartModelling->setEnabled(false);
}

void TfrmClients::btnEditClick()
{
    // An identifier of ten characters or more marks a record that can be updated; btnUpdateClick
    // uses the same limit.
    if (ActiveClient.tblClientID.size() > 9) {
        CRUD = QStringLiteral("UPDATE");
        SetEnabledState(true);
        btnStartModelling->setEnabled(false);
    } else {
        AppUi().ShowMessage(
            QStringLiteral("This client's information cannot be updated - please create a new client record instead"));
    }
}

void TfrmClients::ReloadClientList()
{
    // The grid is refreshed only after the list is loaded, so it shows the new list.
    LoadClientList();
    RefreshClientGrids();
}

// Shows the server's copy of a saved record, read again; when it cannot be
// found or read, what was sent is shown and the adviser is told.
void TfrmClients::ShowStoredEntry(const QString &ID, const TClient &fallback)
{
    const int k = FindClientIndexByID(ID);
    if (k < 0) {
        AppUi().ShowMessage(QStringLiteral("The saved client record could not be found in the client list. "
                                           "Please log in again to reload the client list."));
        SendClientDataToForm(fallback);
        return;
    }
    const TClientSummary e = arClientSummaries.at(k);
    // ReadClient gives the index of the entry read again, or a negative number when it fails.
    const int r = ReadClient(ID, e.AdviserID, e.AdviserToken);
    if (r < 0) {
        SendClientDataToForm(fallback);
        return;
    }
    // The token and details come from the entry just read, so the page matches the server's copy.
    ActiveAdviserToken = arClientSummaries.at(r).AdviserToken;
    SendClientDataToForm(arClientSummaries.at(r).Details);
}

// The current client's record and saved settings follow what was just saved.
void TfrmClients::RefreshCurrentIfSaved(const QString &ID)
{
    // Only when a client is current and it is the one just saved; any other current client is left
    // as it is.
    if (dmAPI->ClientIndx >= 0 && dmAPI->ClientID == ID)
        dmAPI->LoadClientInfo(ID);
}

// Sends the form as an update or a new record. A refused or failed save keeps
// the adviser's edits on screen, still editable; a saved one is shown as read again.
bool TfrmClients::SaveForm(bool create)
{
    // Starting from ActiveClient keeps the values of fields that the form does not write.
    TClient R = ActiveClient;
    SendFormDataToTClient(R);
    AppUi().ShowBusy();
    // On failure the page stays in edit mode with the adviser's edits, so they can retry or
    // cancel.
    if (!(create ? CreateClient(R) : UpdateClient(R, ActiveAdviserToken))) {
        AppUi().HideBusy();
        return false;
    }
    // Reloaded first, so ShowStoredEntry can find the saved record's entry in the new list.
    ReloadClientList();
    ShowStoredEntry(R.tblClientID, R);
    SetEnabledState(false);
    ShowDerivedDisplays();
    // Only an update refreshes the current client's loaded data.
    if (!create)
        RefreshCurrentIfSaved(R.tblClientID);
    AppUi().HideBusy();
    return true;
}

void TfrmClients::btnUpdateClick()
{
    const QString ID = ActiveClient.tblClientID;
    if (ID.size() < 10) {
        AppUi().ShowMessage(
            QStringLiteral("This client's information cannot be updated - please create a new client"));
        return;
    }
    // Nothing is asked or sent while a field holds what cannot be saved.
    if (EntryRefused())
        return;
    bool reloaded = false;
    // An update asks first. Declining saves nothing and leaves the page in edit mode, but the
    // steps after the branch still reset the wizards and reload the list.
    if (CRUD == QLatin1String("UPDATE")) {
        if (AppUi().MessageDlg(QStringLiteral("Are you sure ypou want to update the database? This cannot be undone."),
                               TMsgDlgType::mtWarning, mbYes | mbNo)
            == mbYes) {
            if (!SaveForm(false))
                return;
            reloaded = true;
        }
    } else {
        // A new record is saved without asking.
        if (!SaveForm(true))
            return;
        reloaded = true;
    }
    // The wizards go back to their client page, so neither continues with data from before the
    // save.
    ResetWizards();
    btnStartModelling->setEnabled(true);
    if (!reloaded)
        ReloadClientList();
    // The save button is gone: the keyboard goes to one that changes nothing.
    if (reloaded)
        btnEdit->setFocus(Qt::OtherFocusReason);
}

// Both wizards start again from their client page.
void TfrmClients::ResetWizards()
{
    // frmWizard is only checked for null, while frmWzdWhatIf must also have built content before
    // its pages are used.
    if (frmWizard) {
        frmWizard->wzd1->SetActivePage(frmWizard->pgClient);
        frmWizard->EnableWizardButtons(false);
    }
    if (HasContent(frmWzdWhatIf)) {
        frmWzdWhatIf->wiz1->SetActivePage(frmWzdWhatIf->pgClient);
        frmWzdWhatIf->EnableWizardButtons(false);
    }
}

void TfrmClients::btnCancelClick()
{
    // Cancelling a create restores the token and the record shown before it. With no record shown
    // before, the page goes back to its blank start.
    if (CRUD == QLatin1String("CREATE")) {
        // The new record was never stored: nothing of it stays to be edited, deleted or run.
        ActiveAdviserToken = m_tokenBeforeCreate;
        if (!m_beforeCreate) {
            FormCreate();
            SetEnabledState(false);
            btnStartModelling->setEnabled(false);
            pgctrl1->setCurrentIndex(0);
            btnCreateNew->setFocus(Qt::OtherFocusReason);
            return;
        }
        ActiveClient = *m_beforeCreate;
    }
    // Refilling from ActiveClient drops every edit made since the record was shown.
    SendClientDataToForm(ActiveClient);
    SetEnabledState(false);
    ShowDerivedDisplays();
    btnStartModelling->setEnabled(true);
    btnEdit->setFocus(Qt::OtherFocusReason);
}

void TfrmClients::btnDeleteClick()
{
    if (AppUi().MessageDlg(QStringLiteral("Are you sure you want to delete this record?\n NOTE: this action cannot be undone."),
                           TMsgDlgType::mtWarning, mbYes | mbNo)
        != mbYes)
        return;
    AppUi().ShowBusy();
    // On a failed delete the record stays shown, and so does the edit state.
    if (!DeleteClient(ActiveClient, ActiveAdviserToken)) {
        AppUi().HideBusy();
        return;
    }
    // The reload also clears the deleted client as current.
    ReloadClientList();
    SetEnabledState(false);
    pgctrl1->setCurrentIndex(0);
    AppUi().HideBusy();
}

void TfrmClients::btnStartModellingClick()
{
    const QString ID = ActiveClient.tblClientID;
    // The record on the page becomes the modelling client; if it does not load, nothing else
    // changes.
    dmAPI->ClientID = ID;
    if (!dmAPI->LoadClientInfo(ID))
        return;
    // The home menu already follows the new current client (caption, consumption, buttons).
    frmMain->HideAllForms();
    frmMain->dxNavnavBasicClick();
}

void TfrmClients::SendClientDataToForm(const TClient &C)
{
    // m_loading stays on until the end, so the signals fired by each setter do nothing.
    // ActiveClient is replaced before any widget is set.
    m_loading = true;
    ActiveClient = C;
    // The previous client's default schedules no longer govern rows that a later resize adds.
    m_defaultsBelow.clear();
    cmbTitle1->SetText(C.Title);
    txtName1->setText(C.Name);
    txtSurname1->setText(C.Surname);
    cmbGender1->SetText(C.Gender);
    cmbHealth1->SetText(C.Health);
    cmbTitle2->SetText(C.PartnerTitle);
    txtName2->setText(C.PartnerName);
    txtSurname2->setText(C.PartnerSurname);
    cmbGender2->SetText(C.PartnerGender);
    cmbHealth2->SetText(C.PartnerHealth);
    // A record without a date shows the date of a new record, never the previous client's.
    txtDOB1->setDate(C.DOB.isValid() ? C.DOB : QDate(1900, 1, 1));
    txtDOB2->setDate(C.PartnerDOB.isValid() ? C.PartnerDOB : QDate(1900, 1, 1));
    spnNRA1->SetValue(C.NRA);
    spnNRA2->SetValue(C.PartnerNRA);
    chkPartner->setChecked(C.Couple);

    // Pairs each edit with its field; SendFormDataToTClient keeps the matching list in reverse.
    // Repayment years are ints and are shown as values.
    const struct {
        TValueEdit *edit;
        float value;
    } values[] = {
        {txtCash, C.Cash}, {txtHome, C.Home}, {txtInvProps, C.InvProperties}, {txtShares, C.Shares},
        {txtPersonalAssets, C.NonFinAssets}, {txtSuper, C.Super1}, {txtSuper2, C.Super2},
        {txtOwnBusiness, C.OwnBusiness}, {txtCredCardDebt, C.CreditCard}, {txtMortgage, C.Mortgage},
        {txtInvPropDebt, C.InvPropDebt}, {txtMarginAcc, C.MarginAcc}, {txtBusinessDebt, C.BusinessDebt},
        {txtRepayCreditCardYrs, float(C.CreditCardRepay)}, {txtMortgageRepayYrs, float(C.MortgageRepay)},
        {txtInvPropRepayYrs, float(C.InvPropRepay)}, {txtMarginAccRepay, float(C.MarginRepay)},
        {txtBusinessDebtRepay, float(C.BusinessDebtRepay)}, {txtInvPropRent, C.RentIncome},
        {txtGrowthNow, C.SuperGrowthNow}, {txtGrowthNRA, C.SuperGrowthNRA}, {txtGrowth85, C.SuperGrowth85},
        {txtNonSuperGrowthNow, C.NonSuperGrowthNow}, {txtNonSuperGrowthNRA, C.NonSuperGrowthNRA},
        {txtSAAR_Death_Now, C.SAAR_Death_Now_1}, {txtSAAR_Death_NRA, C.SAAR_Death_NRA_1},
        {txtSAAR_TPD_Now, C.SAAR_TPD_Now_1}, {txtSAAR_TPD_NRA, C.SAAR_TPD_NRA_1},
        {txtSAAR_Death_Now_2, C.SAAR_Death_Now_2}, {txtSAAR_Death_NRA_2, C.SAAR_Death_NRA_2},
        {txtSAAR_TPD_Now_2, C.SAAR_TPD_Now_2}, {txtSAAR_TPD_NRA_2, C.SAAR_TPD_NRA_2}, {txtSalary, C.Salary1},
        {txtSalary2, C.Salary2}, {txtPostRxWork1, C.PostRxWork1}, {txtPostRxWorkSavings1, C.PostRxWorkSavings1},
        {txtPostRxWork2, C.PostRxWork2}, {txtPostRxWorkSavings2, C.PostRxWorkSavings2},
        {txtBequestFixed1, C.QxBenFixed1}, {txtBequestHome1, C.QxBenHomePerc1},
        {txtBequestInvProp1, C.QxBenInvPropPerc1}, {txtBequestOther1, C.QxBenOtherPerc1},
        {txtBequestFixed2, C.QxBenFixed2}, {txtBequestHome2, C.QxBenHomePerc2},
        {txtBequestInvProp2, C.QxBenInvPropPerc2}, {txtBequestOther2, C.QxBenOtherPerc2},
    };
    for (const auto &v : values)
        v.edit->SetValue(double(v.value));
    spnnNoMonthsLiquidity->SetValue(C.MonthsLiquidity);
    rdgrpSuper1->SetCode(C.ClientSuperFund);
    rdgrpSuper2->SetCode(C.PartnerSuperFund);
    spnPostRxWorkYrs1->SetValue(C.PostRxWorkYrs1);
    spnPostRxWorkYrs2->SetValue(C.PostRxWorkYrs2);

    const float A1 = AgeInYears(C.DOB);
    const float A2 = AgeInYears(C.PartnerDOB);
    // No row may keep the previous client's values: a save reads them.
    for (TYearTable *t : {strgrdSalary, strgrdSalary2, strgrdIncomeFromNRA, strgrdDiscSpendInRx})
        t->Model()->ClearAll();
    for (TYearTable *t : {strgrdIncomeFromNRA, strgrdDiscSpendInRx})
        for (int i = 1; i <= kTwentyRows; ++i)
            t->Model()->SetText(i, 0, yearLabel(i));
    // Rows for each salary table: whole years to retirement plus one, counting the header.
    // Example: NRA 67 and age 60.4 give trunc(8.6) = 8 rows, 7 of them data rows. The max keeps
    // the count at 1 or more.
    const int rows1 = std::max(1, int(std::trunc(float(spnNRA1->Value()) - A1 + 2)));
    const int rows2 = std::max(1, int(std::trunc(float(spnNRA2->Value()) - A2 + 2)));
    strgrdSalary->Model()->SetDataRows(rows1 - 1);
    strgrdSalary2->Model()->SetDataRows(rows2 - 1);
    // Salary columns keep the stored text as it is. The income and spending columns below use
    // listValue, so a field that is not a number shows 0.
    fillColumn(strgrdSalary, 1, C.TimeWorked1, false);
    fillColumn(strgrdSalary, 2, C.SavingsPerc1, false);
    fillColumn(strgrdSalary2, 1, C.TimeWorked2, false);
    fillColumn(strgrdSalary2, 2, C.SavingsPerc2, false);
    fillColumn(strgrdIncomeFromNRA, 1, C.RxIncome1, true);
    fillColumn(strgrdIncomeFromNRA, 2, C.RxIncome2, true);
    fillColumn(strgrdIncomeFromNRA, 3, C.RxIncomeJoint, true);
    // Spending rows that the stored list does not reach are shown as 0.
    const int filled = fillColumn(strgrdDiscSpendInRx, 1, C.DiscSpendInRx, true);
    for (int i = filled + 1; i <= kTwentyRows; ++i)
        strgrdDiscSpendInRx->Model()->SetText(i, 1, QStringLiteral("0"));
    // The ages shown come from the record's dates, counted to today.
    lblAge1->setText(ageText(C.DOB));
    lblAge2->setText(ageText(C.PartnerDOB));
    // The ages shown become the baseline against which AdviserChangedAges measures the adviser's
    // later edits.
    RememberAges();
    m_loading = false;
}

void TfrmClients::SendFormDataToTClient(TClient &C)
{
    // The identifier and adviser come from the record shown, never from widgets.
    C.tblClientID = ActiveClient.tblClientID;
    C.tblAdviserID = ActiveClient.tblAdviserID;
    C.Title = cmbTitle1->Text();
    C.Name = txtName1->text();
    C.Surname = txtSurname1->text();
    C.Gender = cmbGender1->Text();
    C.Health = cmbHealth1->Text();
    C.PartnerTitle = cmbTitle2->Text();
    C.PartnerName = txtName2->text();
    C.PartnerSurname = txtSurname2->text();
    C.PartnerGender = cmbGender2->Text();
    C.PartnerHealth = cmbHealth2->Text();
    C.DOB = txtDOB1->date();
    C.PartnerDOB = txtDOB2->date();
    C.NRA = spnNRA1->Value();
    C.PartnerNRA = spnNRA2->Value();
    C.Couple = chkPartner->isChecked();

    const struct {
        float *field;
        TValueEdit *edit;
    } values[] = {
        {&C.Cash, txtCash}, {&C.Home, txtHome}, {&C.InvProperties, txtInvProps}, {&C.Shares, txtShares},
        {&C.NonFinAssets, txtPersonalAssets}, {&C.Super1, txtSuper}, {&C.Super2, txtSuper2},
        {&C.OwnBusiness, txtOwnBusiness}, {&C.CreditCard, txtCredCardDebt}, {&C.Mortgage, txtMortgage},
        {&C.InvPropDebt, txtInvPropDebt}, {&C.MarginAcc, txtMarginAcc}, {&C.BusinessDebt, txtBusinessDebt},
        {&C.RentIncome, txtInvPropRent}, {&C.SuperGrowthNow, txtGrowthNow}, {&C.SuperGrowthNRA, txtGrowthNRA},
        {&C.SuperGrowth85, txtGrowth85}, {&C.NonSuperGrowthNow, txtNonSuperGrowthNow},
        {&C.NonSuperGrowthNRA, txtNonSuperGrowthNRA}, {&C.SAAR_Death_Now_1, txtSAAR_Death_Now},
        {&C.SAAR_Death_NRA_1, txtSAAR_Death_NRA}, {&C.SAAR_TPD_Now_1, txtSAAR_TPD_Now},
        {&C.SAAR_TPD_NRA_1, txtSAAR_TPD_NRA}, {&C.SAAR_Death_Now_2, txtSAAR_Death_Now_2},
        {&C.SAAR_Death_NRA_2, txtSAAR_Death_NRA_2}, {&C.SAAR_TPD_Now_2, txtSAAR_TPD_Now_2},
        {&C.SAAR_TPD_NRA_2, txtSAAR_TPD_NRA_2}, {&C.Salary1, txtSalary}, {&C.Salary2, txtSalary2},
        {&C.PostRxWork1, txtPostRxWork1}, {&C.PostRxWorkSavings1, txtPostRxWorkSavings1},
        {&C.PostRxWork2, txtPostRxWork2}, {&C.PostRxWorkSavings2, txtPostRxWorkSavings2},
        {&C.QxBenFixed1, txtBequestFixed1}, {&C.QxBenHomePerc1, txtBequestHome1},
        {&C.QxBenInvPropPerc1, txtBequestInvProp1}, {&C.QxBenOtherPerc1, txtBequestOther1},
        {&C.QxBenFixed2, txtBequestFixed2}, {&C.QxBenHomePerc2, txtBequestHome2},
        {&C.QxBenInvPropPerc2, txtBequestInvProp2}, {&C.QxBenOtherPerc2, txtBequestOther2},
    };
    for (const auto &v : values)
        *v.field = float(v.edit->Value());
    const struct {
        int *field;
        TValueEdit *edit;
    } years[] = {{&C.CreditCardRepay, txtRepayCreditCardYrs}, {&C.MortgageRepay, txtMortgageRepayYrs},
                 {&C.InvPropRepay, txtInvPropRepayYrs}, {&C.MarginRepay, txtMarginAccRepay},
                 {&C.BusinessDebtRepay, txtBusinessDebtRepay}};
    // Repayment years are truncated towards zero: 4.9 years is saved as 4.
    for (const auto &y : years)
        *y.field = int(std::trunc(float(y.edit->Value())));
    C.MonthsLiquidity = spnnNoMonthsLiquidity->Value();
    // With no fund button chosen, the stored code in C is kept.
    if (rdgrpSuper1->ItemIndex() >= 0)
        C.ClientSuperFund = rdgrpSuper1->Code();
    if (rdgrpSuper2->ItemIndex() >= 0)
        C.PartnerSuperFund = rdgrpSuper2->Code();
    C.PostRxWorkYrs1 = spnPostRxWorkYrs1->Value();
    C.PostRxWorkYrs2 = spnPostRxWorkYrs2->Value();

    // The tables are saved as comma lists that fillColumn reads back; see columnList for their
    // length.
    C.TimeWorked1 = columnList(strgrdSalary, 1);
    C.SavingsPerc1 = columnList(strgrdSalary, 2);
    C.TimeWorked2 = columnList(strgrdSalary2, 1);
    C.SavingsPerc2 = columnList(strgrdSalary2, 2);
    C.RxIncome1 = columnList(strgrdIncomeFromNRA, 1);
    C.RxIncome2 = columnList(strgrdIncomeFromNRA, 2);
    C.RxIncomeJoint = columnList(strgrdIncomeFromNRA, 3);
    C.DiscSpendInRx = columnList(strgrdDiscSpendInRx, 1);
}

// ---- Input aids ----

bool TfrmClients::AdviserChangedAges() const
{
    // True only when the form is not being filled by code and a date, a retirement age or the
    // partner box differs from what RememberAges last recorded.
    return !m_loading
           && (txtDOB1->date() != m_sizedFor.dob1 || txtDOB2->date() != m_sizedFor.dob2
               || spnNRA1->Value() != m_sizedFor.nra1 || spnNRA2->Value() != m_sizedFor.nra2
               || chkPartner->isChecked() != m_sizedFor.couple);
}

void TfrmClients::RememberAges()
{
    m_sizedFor = {txtDOB1->date(), txtDOB2->date(), spnNRA1->Value(), spnNRA2->Value(), chkPartner->isChecked()};
}

void TfrmClients::ResizeSalaryGrids(int Age1, int NRA1, int Age2, int NRA2, bool Couple)
{
    // Only the adviser's own change may zero a salary; showing a record never does.
    const bool mayZero = AdviserChangedAges();
    // Done means strictly past the retirement age. At the age itself the salary schedule is still
    // shown.
    const bool clientDone = Age1 > NRA1;
    // Without a partner, the partner side counts as done and its panel is hidden.
    const bool partnerDone = !Couple || Age2 > NRA2;
    if (clientDone && partnerDone) {
        if (mayZero) {
            txtSalary->SetValue(0);
            txtSalary2->SetValue(0);
        }
        // The salary tab disappears only when both sides are done.
        pgctrl2->setTabVisible(pgctrl2->indexOf(tabSalary), false);
    } else {
        pgctrl2->setTabVisible(pgctrl2->indexOf(tabSalary), true);
    }
    const auto side = [&](bool done, QWidget *panel, TValueEdit *salary, TYearTable *t, int age, int nra) {
        if (done) {
            if (mayZero)
                salary->SetValue(0);
            panel->hide();
        } else {
            panel->show();
            TYearTableModel *m = t->Model();
            // There is one data row per remaining year, labelled age + 1 up to nra. Example: age
            // 60 and NRA 67 give 7 rows, labelled 61 to 67.
            const int n = nra - age;
            const int e = m->DataRows();
            if (e < n) {
                // The last row's two values are read before the table grows, then copied into the
                // new rows.
                const QString c1 = m->Text(e, 1), c2 = m->Text(e, 2);
                m->SetDataRows(n);
                // Rows under the default schedule keep it for their years;
                // otherwise a new row repeats the last one the adviser saw.
                const bool defaults = m_defaultsBelow.contains(t);
                for (int r = e + 1; r <= n; ++r) {
                    // After defaults were applied, rows below that already hold both values keep
                    // them. Only a row with an empty cell gets the copy.
                    if (defaults && !m->Text(r, 1).isEmpty() && !m->Text(r, 2).isEmpty())
                        continue;
                    m->SetText(r, 1, c1);
                    m->SetText(r, 2, c2);
                }
            } else {
                m->SetDataRows(n);
            }
            // Labels are rewritten each time, so they follow the current age even when the row
            // count is unchanged.
            for (int i = 1; i <= n; ++i)
                m->SetText(i, 0, QString::number(age + i));
        }
        // At least the header and one data row.
        if (t->Model()->DataRows() < 1)
            t->Model()->SetDataRows(1);
    };
    side(clientDone, pnlClientSalary, txtSalary, strgrdSalary, Age1, NRA1);
    side(partnerDone, pnlPartnerSalary, txtSalary2, strgrdSalary2, Age2, NRA2);
    // The new ages become the baseline, so a salary is zeroed again only after another change.
    RememberAges();
}

void TfrmClients::RetirementLabels(bool partnerToo)
{
    const float A1 = AgeInYears(txtDOB1->date());
    lblAge1->setText(ageText(txtDOB1->date()));
    lblNRA1->setText(retireLabel(spnNRA1->Value(), A1, QStringLiteral("Client has retired")));
    if (partnerToo) {
        const float A2 = AgeInYears(txtDOB2->date());
        lblAge2->setText(ageText(txtDOB2->date()));
        lblNRA2->setText(retireLabel(spnNRA2->Value(), A2, QStringLiteral("Partner has retired")));
    }
}

void TfrmClients::spnNRA1Exit()
{
    // Nothing is recalculated while AgesAcceptable refuses the dates and ages entered, or while
    // the form is being filled.
    if (m_loading || !AgesAcceptable())
        return;
    RetirementLabels(true);
    ResizeSalaryGrids(int(std::trunc(AgeInYears(txtDOB1->date()))), spnNRA1->Value(),
                      int(std::trunc(AgeInYears(txtDOB2->date()))), spnNRA2->Value(), chkPartner->isChecked());
    CheckDebtRepayment();
}

// Both age fields, the partner's date and the post-retirement years all run the same
// recalculation.
void TfrmClients::spnNRA2Exit() { spnNRA1Exit(); }

void TfrmClients::txtDOB2PropertiesChange() { spnNRA1Exit(); }

void TfrmClients::txtDOB1PropertiesChange()
{
    // Does the same work as spnNRA1Exit, but sizes the tables before setting labels, and relabels
    // only the client.
    if (m_loading || !AgesAcceptable())
        return;
    ResizeSalaryGrids(int(std::trunc(AgeInYears(txtDOB1->date()))), spnNRA1->Value(),
                      int(std::trunc(AgeInYears(txtDOB2->date()))), spnNRA2->Value(), chkPartner->isChecked());
    CheckDebtRepayment();
    RetirementLabels(false);
}

void TfrmClients::CheckDebtRepayment()
{
    // Y is the client's whole years to retirement. Each debt with an amount whose repayment runs
    // past Y shows its warning. Example: NRA 67 and age 62.8 give Y = 5, so a mortgage over 6
    // years warns.
    const int Y = spnNRA1->Value() - int(std::trunc(AgeInYears(txtDOB1->date())));
    const struct {
        TValueEdit *amount, *years;
        QLabel *img, *label;
    } debts[] = {{txtCredCardDebt, txtRepayCreditCardYrs, imgCreditCard, lblCreditCard},
                 {txtMortgage, txtMortgageRepayYrs, imgMortgage, lblMortgage},
                 {txtInvPropDebt, txtInvPropRepayYrs, imgInvProp, lblInvProp},
                 {txtMarginAcc, txtMarginAccRepay, imgMargin, lblMargin},
                 {txtBusinessDebt, txtBusinessDebtRepay, imgBusinessDebt, lblBusinessDebt}};
    for (const auto &d : debts) {
        const bool warn = d.amount->Value() > 0 && d.years->Value() > Y;
        d.img->setVisible(warn);
        d.label->setVisible(warn);
    }
}

void TfrmClients::txtInvPropRentExit()
{
    // The partner's super counts only for a couple; the own business and its debt are in neither
    // sum.
    float assets = float(txtCash->Value()) + float(txtShares->Value()) + float(txtHome->Value())
                   + float(txtPersonalAssets->Value()) + float(txtSuper->Value()) + float(txtInvProps->Value());
    if (chkPartner->isChecked())
        assets += float(txtSuper2->Value());
    const float liabilities = float(txtCredCardDebt->Value()) + float(txtMortgage->Value())
                              + float(txtMarginAcc->Value()) + float(txtInvPropDebt->Value());
    txtNetWorth->setText(QStringLiteral("$ ") + DisplayLocale().toString(double(assets - liabilities), 'f', 0));

    const float P = float(txtInvProps->Value());
    const float rent = float(txtInvPropRent->Value());
    QString warning;
    // Rent with no property warns. Otherwise the yield must be above 1% and at most 10%. Example:
    // P 500000 with rent 20000 gives 0.04 and no warning, while rent 0 gives 0 and warns that the
    // yield is too low.
    if (P == 0 && rent > 0) {
        warning = QStringLiteral("Rent is inconsistent with property value");
    } else if (P > 0) {
        const float yield = rent / P;
        if (yield <= 0.01f)
            warning = QStringLiteral("Rental yield appears too low");
        else if (yield > 0.1f)
            warning = QStringLiteral("Rental yield appears too large");
    }
    lblInvPropRent->setText(warning);
    lblInvPropRent->setVisible(!warning.isEmpty());
    imgInvPropRent->setVisible(!warning.isEmpty());
    // The debt warnings are also rechecked, because this handler runs for every debt field.
    CheckDebtRepayment();
}

void TfrmClients::txtGrowthNowExit()
{
    // Clamps the typed growth rate to the range 0 to 100.
    const double v = txtGrowthNow->Value();
    if (v > 100)
        txtGrowthNow->SetValue(100);
    else if (v < 0)
        txtGrowthNow->SetValue(0);
}

void TfrmClients::chkPartnerPropertiesChange()
{
    // Ignored while the form is being filled; callers such as ShowDerivedDisplays apply the
    // partner status afterwards.
    if (m_loading)
        return;
    UpdatePartnerStatus(chkPartner->isChecked());
}

void TfrmClients::UpdatePartnerStatus(bool bolCouple)
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             pnlPartner, lblSuper2, txtSuper2, rdgrpSuper2, lblInsurance1, lblInsurance2, lblInsurance3,
             txtSAAR_Death_Now_2, txtSAAR_Death_NRA_2, txtSAAR_TPD_Now_2, txtSAAR_TPD_NRA_2, pnlPartnerSalary,
             pnlBequest2, pnlPostRxWorkPartner})
        w->setVisible(bolCouple);
    // Fixed frame widths for the one-person and two-person layouts.
    bvlSuper->setFixedWidth(bolCouple ? 729 : 529);
    bvlInsurance->setFixedWidth(bolCouple ? 538 : 357);
    // Without a partner the partner and joint columns are removed from view;
    // their values stay in the table and are saved as they are.
    for (int c : {2, 3})
        strgrdIncomeFromNRA->setColumnHidden(c, !bolCouple);
    // Widths are refitted after the columns are shown or hidden.
    fitIncomeColumns();
}

void TfrmClients::fitIncomeColumns()
{
    for (int c = 1; c <= 3; ++c) // each heading whole
        strgrdIncomeFromNRA->setColumnWidth(c, strgrdIncomeFromNRA->fontMetrics().horizontalAdvance(
                                                   strgrdIncomeFromNRA->model()->headerData(c, Qt::Horizontal).toString())
                                                   + 24);
}

void TfrmClients::btnSalaryDefaultClick()
{
    salaryDefaults(strgrdSalary);
    // Marks the table so that rows a later resize adds keep these defaults instead of copying the
    // last row.
    m_defaultsBelow.insert(strgrdSalary);
}

void TfrmClients::btnSalary2DefaultClick()
{
    salaryDefaults(strgrdSalary2);
    m_defaultsBelow.insert(strgrdSalary2);
}

void TfrmClients::btnCopyDownClick()
{
    // Copies down through every row the table stores or shows, and at least 50.
    copyDown(strgrdSalary, std::max({kSalaryRows, strgrdSalary->Model()->StoredRows(), strgrdSalary->RowCount()}));
}

void TfrmClients::btnCopyDown2Click()
{
    copyDown(strgrdSalary2, std::max({kSalaryRows, strgrdSalary2->Model()->StoredRows(), strgrdSalary2->RowCount()}));
}

void TfrmClients::btnDefaultIncomeFromNRAClick()
{
    for (int r = 1; r <= kTwentyRows; ++r)
        for (int c = 1; c <= 3; ++c)
            strgrdIncomeFromNRA->Model()->SetText(r, c, QStringLiteral("0"));
}

// The retirement tables copy only through their twenty rows.
void TfrmClients::btnCopyDownIncomeFromNRAClick() { copyDown(strgrdIncomeFromNRA, kTwentyRows); }

void TfrmClients::btnSetDefaultValsDiscClick()
{
    for (int r = 1; r <= kTwentyRows; ++r)
        strgrdDiscSpendInRx->Model()->SetText(r, 1, QStringLiteral("0"));
    // The chart is redrawn, because the cells change while the handler below may be silenced.
    ChartOneOffSpending();
}

void TfrmClients::btnSetFutureValsDiscClick()
{
    copyDown(strgrdDiscSpendInRx, kTwentyRows);
    ChartOneOffSpending();
}

void TfrmClients::strgrdDiscSpendInRxCellsChanged()
{
    // The adviser's edits redraw the chart; filling by code leaves the redraw to
    // ShowDerivedDisplays.
    if (!m_loading)
        ChartOneOffSpending();
}

void TfrmClients::ChartOneOffSpending()
{
    // The chart view is made on first use and kept. Each call rebuilds only its series and axes.
    if (!chtDiscSpend) {
        auto *chart = new QChart;
        chart->setTitle(QStringLiteral("One off spending in retirement"));
        chart->legend()->hide();
        chtDiscSpend = new QChartView(chart, pnlDiscSpendChart);
        chtDiscSpend->setObjectName(QStringLiteral("chtDiscSpend"));
        chtDiscSpend->setMinimumWidth(420);
        layDiscSpendChart->addWidget(chtDiscSpend);
    }
    QChart *chart = chtDiscSpend->chart();
    chart->removeAllSeries();
    // Old axes are removed with the series, so repeated calls do not stack axes.
    for (QAbstractAxis *a : chart->axes())
        chart->removeAxis(a);
    auto *set = new QBarSet(QStringLiteral("Real spending goal p.a."));
    QStringList labels;
    double top = 0;
    for (int year = 1; year <= kTwentyRows; ++year) {
        bool ok = false;
        // A cell that is not a number counts as 0 in both the bar and the top value.
        double v = TextToFloat(strgrdDiscSpendInRx->Model()->Text(year, 1), &ok);
        if (!ok)
            v = 0;
        *set << v;
        // top is the largest value and sets the height of the value axis.
        top = std::max(top, v);
        // Every fifth year labelled, so that each label has room; the axis wants distinct texts.
        labels << (year == 1 || year % 5 == 0 ? yearLabel(year) : QString(year, QChar(0x200B)));
    }
    auto *series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(labels);
    x->setTitleText(QStringLiteral("Years after retirement"));
    QFont small = x->labelsFont(); // twenty narrow bars keep their whole labels
    small.setPointSizeF(small.pointSizeF() * 0.8);
    x->setLabelsFont(small);
    x->setTruncateLabels(false); // only every fifth is labelled: whole labels do not meet
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto *y = new QCategoryAxis;
    y->setTitleText(QStringLiteral("Spending ($ a year)"));
    // With no spending, the range 0 to 1 still gives the axis valid bounds, and the axis is hidden
    // on the next line.
    SetAxisTicks(y, 0, top > 0 ? top : 1, TAxisAmounts::Dollars);
    y->setVisible(top > 0); // no spending: no value axis, rather than ticks that read 0, 0, 1, 1
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
}
