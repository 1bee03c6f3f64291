/*
 * Lets the adviser set a client's consumption goal at a chosen frequency, turns it into a yearly
 * figure and either hands it to the main window (Return) or saves it through dmAPI first and then
 * hands it on (Save). BuildContent creates and wires the widgets, and every method that touches
 * them calls EnsureContent first. Both exits pass AmountRefused before anything changes. A note
 * that the amount is the default follows every edit, and ForgetSession returns the inputs to the
 * state remembered when the content was built.
 */
#include "FormSetConsumption.h"

#include "CalcServer.h"
#include "FormMain.h"
#include "UiApp.h"
#include "UiDialogs.h"
#include "UiWidgets.h"
#include "WindowHooks.h"

#include <QButtonGroup>
#include <QShowEvent>

TfrmSetConsumption *frmSetConsumption = nullptr;

TfrmSetConsumption::TfrmSetConsumption(QWidget *parent) : QDialog(parent), Ui::TfrmSetConsumption()
{
    setObjectName(QStringLiteral("TfrmSetConsumption"));
}

// Showing goes through setVisible, so building here means the widgets exist before Qt shows the
// dialog and before showEvent runs.
void TfrmSetConsumption::setVisible(bool visible)
{
    if (visible)
        EnsureContent();
    QDialog::setVisible(visible);
}

void TfrmSetConsumption::BuildContent()
{
    setupUi(this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    txtConsumption->setReadOnly(false);
    txtConsumption->setValue(DefaultGoal());
    txtConsumption->SetFieldName(QStringLiteral("Consumption amount"));
    // Button ids 0 to 3 are the indexes that SpendingIndex returns and ASFAAmount looks up.
    m_spending = new QButtonGroup(this);
    const QList<QRadioButton *> items = {rdoSpending0, rdoSpending1, rdoSpending2, rdoSpending3};
    for (int i = 0; i < items.size(); ++i)
        m_spending->addButton(items[i], i);
    OnSignal(btnUpdateSpending, &QPushButton::clicked, this, &TfrmSetConsumption::btnUpdateSpendingClick);
    OnSignal(btnReturn, &QPushButton::clicked, this, &TfrmSetConsumption::btnReturnClick);
    OnSignal(btnSave, &QPushButton::clicked, this, &TfrmSetConsumption::btnSaveClick);
    // Whether the amount is the default follows it however it changes.
    OnSignal(txtConsumption, &TNumberEdit::valueChanged, this, &TfrmSetConsumption::ShowWhetherDefault);
    OnSignal(txtConsumption, &QLineEdit::textEdited, this, &TfrmSetConsumption::ShowWhetherDefault);
    OnSignal(cmbFrequency, &QComboBox::currentIndexChanged, this, &TfrmSetConsumption::ShowWhetherDefault);
    // This runs after the amount is set to DefaultGoal, so Restore brings back the default amount
    // rather than an empty field.
    m_fresh.Remember({txtConsumption, cmbFrequency, rdgpSpending});
    // The dialog keeps its size as the note comes and goes: nothing moves under the pointer.
    lblConsumeDefault->setText(DefaultGoalNote(DefaultGoal()));
    // Without retaining its size while hidden, the label's space would collapse and the fixed-size
    // dialog would resize each time the note toggles.
    QSizePolicy keep = lblConsumeDefault->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    lblConsumeDefault->setSizePolicy(keep);
}

float TfrmSetConsumption::DefaultGoal()
{
    // A fresh simulation filled with the default details is built on every call, so the figure
    // always matches the current defaults.
    TSimulation S;
    TdmAPI::SetDefaultSimDetails(S);
    return S.AnnualConsumption;
}

QString TfrmSetConsumption::DefaultGoalNote(double annual)
{
    return QStringLiteral("No consumption goal is saved for this client: the default of %1 a year is shown.")
        .arg(CurrencyText(annual, 0));
}

void TfrmSetConsumption::ShowWhetherDefault()
{
    EnsureContent();
    // There is no goal only when a client is selected with a non-empty id and its saved
    // DesiredConsumption is not above zero.
    const bool noGoal = dmAPI && dmAPI->ClientIndx >= 0 && !dmAPI->CurrentClientID().isEmpty()
                     && !(dmAPI->SCUP.DesiredConsumption > 0);
    // The note shows only for a valid amount whose yearly total equals the default as a float. For
    // example, a weekly amount whose 52 times equals DefaultGoal still shows it.
    const double yearly = FrequencyMultiplier() * txtConsumption->Value();
    lblConsumeDefault->setVisible(noGoal && txtConsumption->Problem().isEmpty() && float(yearly) == DefaultGoal());
}

void TfrmSetConsumption::ForgetSession()
{
    // A dialog that was never built already shows the start state, so there is nothing to restore.
    if (!ContentBuilt())
        return;
    m_fresh.Restore();
    ShowWhetherDefault();
}

float TfrmSetConsumption::ASFAAmount(int index)
{
    // Each entry is a yearly amount for button ids 0 to 3. Any other index, including -1, gives 0.
    static const float amounts[] = {27595, 43200, 39666, 60843};
    return index >= 0 && index < 4 ? amounts[index] : 0;
}

// This is -1 before the content is built, or when no button is checked.
int TfrmSetConsumption::SpendingIndex() const { return m_spending ? m_spending->checkedId() : -1; }

void TfrmSetConsumption::SetSpendingIndex(int index)
{
    EnsureContent();
    // An id with no button returns null, so the current choice is left as it is.
    if (QAbstractButton *b = m_spending->button(index))
        b->setChecked(true);
}

void TfrmSetConsumption::Prefill(float consumptionPA)
{
    EnsureContent();
    txtConsumption->setValue(consumptionPA);
    SetSpendingIndex(0);
    // The amount is yearly: a frequency left from before would multiply it.
    cmbFrequency->setCurrentIndex(0);
}

// The factors are 1 for yearly, 12 for monthly, 26 for fortnightly and 52 for weekly; any other
// index counts as yearly. For example, 500 fortnightly gives 13,000 a year.
int TfrmSetConsumption::FrequencyMultiplier() const
{
    switch (cmbFrequency->currentIndex()) {
    case 1:
        return 12;
    case 2:
        return 26;
    case 3:
        return 52;
    default:
        return 1;
    }
}

void TfrmSetConsumption::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, such as a restore from minimised, so
    // only shows made by the application rerun FormShow.
    if (!e->spontaneous())
        Guarded([this] { FormShow(); });
}

void TfrmSetConsumption::FormShow()
{
    EnsureContent();
    // Saving needs a selected client; Return stays enabled without one.
    btnSave->setEnabled(dmAPI && dmAPI->ClientIndx >= 0);
    ShowWhetherDefault();
}

void TfrmSetConsumption::btnUpdateSpendingClick()
{
    // The table amounts are yearly, so the frequency goes back to yearly even when no item is
    // chosen and the amount is left unchanged.
    const int k = SpendingIndex();
    if (k >= 0)
        txtConsumption->setValue(ASFAAmount(k));
    cmbFrequency->setCurrentIndex(0);
}

void TfrmSetConsumption::ApplyConsumptionToMain()
{
    // The main window always receives the yearly amount, never the typed one.
    frmMain->ConsumptionPA = float(FrequencyMultiplier() * txtConsumption->Value());
    frmMain->SetConsumptionLabel();
    frmMain->EnableBasicMenuButtons();
}

// A goal that cannot be right is neither applied nor saved; the adviser is told why.
bool TfrmSetConsumption::AmountRefused()
{
    // The editor's own problem takes precedence; only then is the yearly total checked. For
    // example, 100,000,000 a month is 1.2e9 a year and is refused.
    QString problem = txtConsumption->Problem();
    const double yearly = FrequencyMultiplier() * txtConsumption->Value();
    if (problem.isEmpty() && yearly < 0)
        problem = QStringLiteral("%1: the amount cannot be negative (%2).")
                      .arg(txtConsumption->FieldName(), txtConsumption->Format(txtConsumption->Value()));
    else if (problem.isEmpty() && yearly > 1e9)
        problem = QStringLiteral("%1: the amount must be at most %2 a year (%3).")
                      .arg(txtConsumption->FieldName(), txtConsumption->Format(1e9), txtConsumption->Format(yearly));
    if (problem.isEmpty())
        return false;
    txtConsumption->setFocus(Qt::OtherFocusReason);
    TellAboutField(txtConsumption, problem);
    return true;
}

void TfrmSetConsumption::btnReturnClick()
{
    if (AmountRefused())
        return;
    ApplyConsumptionToMain();
    accept();
}

void TfrmSetConsumption::btnSaveClick()
{
    if (AmountRefused())
        return;
    // The old goal is kept so that both a throw and a refusal can leave SCUP as it was.
    const float before = dmAPI->SCUP.DesiredConsumption;
    dmAPI->SCUP.DesiredConsumption = float(FrequencyMultiplier() * txtConsumption->Value());
    TSaveReply reply;
    try {
        reply = dmAPI->SaveSusConParameters(dmAPI->ClientID, dmAPI->SCUP);
    } catch (...) {
        // Nothing was saved: the goal stays as it was and the dialog stays open.
        dmAPI->SCUP.DesiredConsumption = before;
        // The exception goes on to the caller, and accept is never reached.
        throw;
    }
    if (!reply.Saved) {
        // Refused by the server: nothing is applied and the adviser is told so.
        dmAPI->SCUP.DesiredConsumption = before;
        AppUi().ShowMessage(QStringLiteral("The consumption goal was not saved. The server answered: ") + reply.Text);
        return;
    }
    // SavedSCUP is updated only once the server confirms the save.
    dmAPI->SavedSCUP = dmAPI->SCUP;
    AppUi().ShowMessage(reply.Text);
    ApplyConsumptionToMain();
    accept();
}
