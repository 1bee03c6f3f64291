// What the adviser types into the client editor is kept as typed or refused
// with a message that names the field and its tab: once the field is left,
// and again, before anything is sent, when the record is saved.
#include "FormClientDetails.h"

#include "Ansi1252.h"
#include "UiDialogs.h"
#include "UiWidgets.h"

#include <QStackedWidget>

#include <cmath>

namespace {

// Limits where the editor offers no range of its own (money: kMostMoney).
constexpr int kYoungest = 18, kOldest = 110;
// Highest whole number of years that any of the four repayment-years fields accepts (see
// yearsProblem).
constexpr int kMostRepayYears = 50;

// Refuses a name that is empty or only spaces, and then one holding any characters that
// AnsiMissingCharacters reports; those characters are listed in the message, separated by spaces.
// The field label is passed in because a plain QLineEdit keeps no field name of its own.
QString nameProblem(const QLineEdit *e, const QString &field)
{
    const QString name = e->text();
    if (name.trimmed().isEmpty())
        return QStringLiteral("%1: please type a name.").arg(field);
    const QStringList missing = AnsiMissingCharacters(name);
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("%1: \"%2\" has letters that the client database cannot store: %3. "
                          "Please replace them, for example with letters without accents.")
        .arg(field, name, missing.join(QStringLiteral(" ")));
}

// Checks run in a fixed order, and the first failure is the message. The box's own complaint about
// unreadable text comes first, then an empty or invalid date, then a future date, then the age
// range.
QString birthProblem(const TDateBox *box, const QString &field)
{
    const QString typed = box->Problem();
    if (!typed.isEmpty())
        return typed;
    const QDate d = box->date();
    if (!d.isValid())
        return QStringLiteral("%1: please type a date, for example 15/06/1972.").arg(field);
    // A future date gets its own message here instead of reaching the age check with a negative
    // age.
    if (d > QDate::currentDate())
        return QStringLiteral("%1: %2 is in the future.").arg(field, TDateBox::Shown(d));
    const float age = AgeInYears(d);
    // The upper bound is kOldest + 1, so fractional ages up to just under 111 pass. For example,
    // 110.9 is accepted while 111.0 and 17.9 are refused, matching the message's "from 18 to 110"
    // in whole years.
    if (age < kYoungest || age >= kOldest + 1)
        return QStringLiteral("%1: %2 gives an age of %3; the age must be from %4 to %5.")
            .arg(field, TDateBox::Shown(d), DisplayLocale().toString(age, 'f', 1))
            .arg(kYoungest)
            .arg(kOldest);
    return QString();
}

// For fields that may be negative, the limit is applied to the absolute value, so -5 passes and
// -kMostMoney - 1 is refused with the two-sided range message. For the other fields a negative
// value is refused first, then anything above kMostMoney.
QString amountProblem(const TValueEdit *e, bool mayBeNegative)
{
    const QString typed = e->Problem();
    if (!typed.isEmpty())
        return typed;
    const double v = e->Value();
    if (v < 0 && !mayBeNegative)
        return QStringLiteral("%1: the amount cannot be negative (%2).").arg(e->FieldName(), e->Shown(v));
    if (std::fabs(v) > kMostMoney && mayBeNegative)
        return QStringLiteral("%1: the amount must be from %2 to %3 (%4).")
            .arg(e->FieldName(), e->Shown(-kMostMoney), e->Shown(kMostMoney), e->Shown(v));
    // After the check above, this is reached with a value over kMostMoney only for fields that
    // cannot be negative.
    if (v > kMostMoney)
        return QStringLiteral("%1: the amount must be at most %2 (%3).")
            .arg(e->FieldName(), e->Shown(kMostMoney), e->Shown(v));
    return QString();
}

// A percentage from 0 to 100 inclusive: 100 passes, while 100.5 and -1 are refused.
QString shareProblem(const TValueEdit *e)
{
    const QString typed = e->Problem();
    if (!typed.isEmpty())
        return typed;
    const double v = e->Value();
    if (v < 0 || v > 100)
        return QStringLiteral("%1: the share must be from 0% to 100% (%2).").arg(e->FieldName(), e->Shown(v));
    return QString();
}

// Accepts whole years from 0 to kMostRepayYears. Comparing the value with its truncation refuses
// fractions such as 12.5.
QString yearsProblem(const TValueEdit *e)
{
    const QString typed = e->Problem();
    if (!typed.isEmpty())
        return typed;
    const double v = e->Value();
    if (v < 0 || v > kMostRepayYears || v != std::trunc(v))
        return QStringLiteral("%1: the repayment years must be a whole number from 0 to %2 (%3).")
            .arg(e->FieldName())
            .arg(kMostRepayYears)
            .arg(e->Shown(v));
    return QString();
}

} // namespace

// Climbs the parent chain from the widget itself until it meets a page of pgctrl2. It returns null
// for a widget not placed on any page.
QWidget *TfrmClients::EntryTab(QWidget *w) const
{
    for (QWidget *p = w; p; p = p->parentWidget())
        if (pgctrl2->indexOf(p) >= 0)
            return p;
    return nullptr;
}

// A field counts while the adviser can change it: enabled, and neither it nor
// a panel around it put away (a partner's fields without a partner, the
// salary of a retired client).
bool TfrmClients::EntryInUse(QWidget *w) const
{
    // QWidget::isEnabled is also false when any ancestor is disabled, so a disabled panel removes
    // all of its fields.
    if (!w->isEnabled())
        return false;
    const QWidget *tab = EntryTab(w);
    // The walk stops at the tab page because a page is hidden whenever another tab is current.
    // Whether that page is shown at all is decided by isTabVisible below.
    for (const QWidget *p = w; p && p != tab; p = p->parentWidget())
        if (p->isHidden())
            return false;
    // A field that sits on no tab counts as in use once it is enabled and nothing around it is
    // hidden.
    return !tab || pgctrl2->isTabVisible(pgctrl2->indexOf(const_cast<QWidget *>(tab)));
}

// Fills m_entryFields once, in the order that EntryRefused searches, so the earliest tab's field
// is the one reported first. Each helper stores the label with its tab's text appended, as in
// "Client's date of birth (<tab text> tab)". The later messages read that label back through
// FieldName.
void TfrmClients::SetupEntryChecks()
{
    const auto named = [this](QWidget *w, const QString &name) {
        const QWidget *tab = EntryTab(w);
        return tab ? QStringLiteral("%1 (%2 tab)").arg(name, pgctrl2->tabText(pgctrl2->indexOf(const_cast<QWidget *>(tab))))
                   : name;
    };
    const auto add = [this](QWidget *w, std::function<QString()> problem) {
        m_entryFields.append({w, std::move(problem)});
    };
    // Names are the only kind whose label is captured in the closure; every other kind stores it
    // on the widget with SetFieldName.
    const auto name = [&](QLineEdit *e, const QString &label) {
        const QString field = named(e, label);
        add(e, [e, field] { return nameProblem(e, field); });
    };
    const auto birth = [&](TDateBox *b, const QString &label) {
        b->SetFieldName(named(b, label));
        add(b, [b] { return birthProblem(b, b->FieldName()); });
    };
    const auto spin = [&](TKeepSpin *s, const QString &label) {
        s->SetFieldName(named(s, label));
        add(s, [s] { return s->Problem(); });
    };
    const auto amount = [&](TValueEdit *e, const QString &label, bool mayBeNegative = false) {
        e->SetFieldName(named(e, label));
        add(e, [e, mayBeNegative] { return amountProblem(e, mayBeNegative); });
    };
    const auto share = [&](TValueEdit *e, const QString &label) {
        e->SetFieldName(named(e, label));
        add(e, [e] { return shareProblem(e); });
    };
    const auto years = [&](TValueEdit *e, const QString &label) {
        e->SetFieldName(named(e, label));
        add(e, [e] { return yearsProblem(e); });
    };
    // The row word ("age" or "year") is handed to the table together with its label.
    const auto table = [&](TYearTable *t, const QString &label, const QString &rowName) {
        t->SetFieldName(named(t, label), rowName);
        add(t, [t] { return t->Problem(); });
    };

    // In the order of the tabs and of each tab's fields.
    name(txtName1, QStringLiteral("Client's first name"));
    name(txtSurname1, QStringLiteral("Client's surname"));
    birth(txtDOB1, QStringLiteral("Client's date of birth"));
    spin(spnNRA1, QStringLiteral("Client's retirement age"));
    name(txtName2, QStringLiteral("Partner's first name"));
    name(txtSurname2, QStringLiteral("Partner's surname"));
    birth(txtDOB2, QStringLiteral("Partner's date of birth"));
    spin(spnNRA2, QStringLiteral("Partner's retirement age"));

    amount(txtCash, QStringLiteral("Cash"));
    amount(txtHome, QStringLiteral("Home"));
    amount(txtInvProps, QStringLiteral("Investment properties"));
    // Rent after all expenses may be a loss.
    amount(txtInvPropRent, QStringLiteral("Rent from investment properties p.a."), true);
    amount(txtShares, QStringLiteral("Shares"));
    amount(txtPersonalAssets, QStringLiteral("Personal assets"));
    amount(txtSuper, QStringLiteral("Client's super"));
    amount(txtSuper2, QStringLiteral("Partner's super"));
    amount(txtOwnBusiness, QStringLiteral("Own business"));
    amount(txtCredCardDebt, QStringLiteral("Credit card debt"));
    // Each repayment-years field follows its debt amount, so the amount is checked and reported
    // before its term.
    years(txtRepayCreditCardYrs, QStringLiteral("Credit card repayment years"));
    amount(txtMortgage, QStringLiteral("Home mortgage"));
    years(txtMortgageRepayYrs, QStringLiteral("Home mortgage repayment years"));
    amount(txtInvPropDebt, QStringLiteral("Investment property debt"));
    years(txtInvPropRepayYrs, QStringLiteral("Investment property debt repayment years"));
    amount(txtMarginAcc, QStringLiteral("Margin account"));
    years(txtMarginAccRepay, QStringLiteral("Margin account repayment years"));
    amount(txtBusinessDebt, QStringLiteral("Own business debt"));
    years(txtBusinessDebtRepay, QStringLiteral("Own business debt repayment years"));

    share(txtGrowthNow, QStringLiteral("Growth assets in super now"));
    share(txtGrowthNRA, QStringLiteral("Growth assets in super at retirement"));
    share(txtGrowth85, QStringLiteral("Growth assets in super from age 85"));
    share(txtNonSuperGrowthNow, QStringLiteral("Growth assets outside super while working"));
    share(txtNonSuperGrowthNRA, QStringLiteral("Growth assets outside super in retirement"));
    spin(spnnNoMonthsLiquidity, QStringLiteral("Minimum months of liquidity in retirement"));

    amount(txtSAAR_Death_Now, QStringLiteral("Client's death cover now"));
    amount(txtSAAR_Death_NRA, QStringLiteral("Client's death cover at retirement"));
    amount(txtSAAR_TPD_Now, QStringLiteral("Client's TPD cover now"));
    amount(txtSAAR_TPD_NRA, QStringLiteral("Client's TPD cover at retirement"));
    amount(txtSAAR_Death_Now_2, QStringLiteral("Partner's death cover now"));
    amount(txtSAAR_Death_NRA_2, QStringLiteral("Partner's death cover at retirement"));
    amount(txtSAAR_TPD_Now_2, QStringLiteral("Partner's TPD cover now"));
    amount(txtSAAR_TPD_NRA_2, QStringLiteral("Partner's TPD cover at retirement"));

    // The annual salary is listed before its table, so a bad salary is shown before any cell of
    // that table.
    amount(txtSalary, QStringLiteral("Client's annual salary"));
    table(strgrdSalary, QStringLiteral("Client's salary and savings"), QStringLiteral("age"));
    amount(txtSalary2, QStringLiteral("Partner's annual salary"));
    table(strgrdSalary2, QStringLiteral("Partner's salary and savings"), QStringLiteral("age"));

    table(strgrdIncomeFromNRA, QStringLiteral("Income received after retirement"), QStringLiteral("year"));
    amount(txtPostRxWork1, QStringLiteral("Client's salary from part-time work p.a."));
    share(txtPostRxWorkSavings1, QStringLiteral("Client's super contribution from that work"));
    spin(spnPostRxWorkYrs1, QStringLiteral("Client's years of part-time work"));
    amount(txtPostRxWork2, QStringLiteral("Partner's salary from part-time work p.a."));
    share(txtPostRxWorkSavings2, QStringLiteral("Partner's super contribution from that work"));
    spin(spnPostRxWorkYrs2, QStringLiteral("Partner's years of part-time work"));

    table(strgrdDiscSpendInRx, QStringLiteral("One-off spending"), QStringLiteral("year"));

    amount(txtBequestFixed1, QStringLiteral("Client's bequest, fixed amount"));
    amount(txtBequestFixed2, QStringLiteral("Partner's bequest, fixed amount"));

    // Each field says what is wrong as soon as the adviser leaves it.
    for (const TEntryField &f : m_entryFields) {
        // Only spin boxes and line edits get a check on leaving. Any other widget in the list,
        // such as a table, is checked only when the record is saved.
        QWidget *w = f.widget;
        QLineEdit *line = qobject_cast<QLineEdit *>(w);
        // Spin boxes are matched first, and their inner line edit supplies the typing signal.
        if (auto *s = qobject_cast<QAbstractSpinBox *>(w)) {
            // textEdited fires only for typing, not for text set by code, so loading a record
            // marks nothing as edited and shows no messages.
            connect(s->findChild<QLineEdit *>(), &QLineEdit::textEdited, this, [this, w] { m_edited.insert(w); });
            // The entry is captured by copy, so the closure keeps working however m_entryFields is
            // later stored.
            connect(s, &QAbstractSpinBox::editingFinished, this, [this, f] { EntryLeft(f); });
        } else if (line) {
            connect(line, &QLineEdit::textEdited, this, [this, w] { m_edited.insert(w); });
            connect(line, &QLineEdit::editingFinished, this, [this, f] { EntryLeft(f); });
        }
    }
}

// Only the two dates of birth and the two retirement ages matter here. A field that is not in use
// is skipped, so without a partner the partner's date and age cannot make this false.
bool TfrmClients::AgesAcceptable() const
{
    for (const TEntryField &f : m_entryFields)
        if ((f.widget == txtDOB1 || f.widget == txtDOB2 || f.widget == spnNRA1 || f.widget == spnNRA2)
            && EntryInUse(f.widget) && !f.problem().isEmpty())
            return false;
    return true;
}

void TfrmClients::EntryLeft(const TEntryField &f)
{
    // remove returns false when nothing was typed since the field was last left. Tabbing through
    // untouched fields therefore says nothing, and each bout of typing is judged once.
    if (!m_edited.remove(f.widget))
        return;
    // The in-use test runs when the closure is called, not now. A field put away meanwhile, such
    // as partner fields after the partner box is cleared, then yields an empty string instead of a
    // problem.
    TellAboutFieldSoon(f.widget, [this, f] { return EntryInUse(f.widget) ? f.problem() : QString(); });
}

bool TfrmClients::EntryRefused()
{
    // Both date boxes are committed before any check reads their dates.
    for (TDateBox *b : {txtDOB1, txtDOB2})
        b->Commit();
    // Stops at the first in-use field with a problem: it switches to that field's tab, focuses the
    // field, moves a table to its refused cell, and tells the adviser. It returns false only when
    // every in-use field passes.
    for (const TEntryField &f : m_entryFields) {
        if (!EntryInUse(f.widget))
            continue;
        const QString problem = f.problem();
        if (problem.isEmpty())
            continue;
        if (QWidget *tab = EntryTab(f.widget))
            pgctrl2->setCurrentWidget(tab);
        f.widget->setFocus(Qt::OtherFocusReason);
        if (auto *t = qobject_cast<TYearTable *>(f.widget))
            t->GoToRefused();
        TellAboutField(f.widget, problem);
        return true;
    }
    return false;
}
