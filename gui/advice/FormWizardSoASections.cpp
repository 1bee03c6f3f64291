// The life-expectancy and sustainable-consumption sections of a statement of advice.
#include "FormWizardSoA.h"

#include "WindowHooks.h"

namespace {

bool notYet(const QString &what)
{
    AppUi().ShowMessage(what + QStringLiteral(" is not available in this version of the program yet."));
    return false;
}

} // namespace

bool TfrmWizardSoA::CalcAndChartLifeExpectancy() { return true; }

bool TfrmWizardSoA::UpdateLifeExpectancyInReport() { return notYet(QStringLiteral("The life-expectancy section's calculation")); }

bool TfrmWizardSoA::CalcAndChartSusCons() { return true; }

bool TfrmWizardSoA::UpdateSusConsInReport() { return notYet(QStringLiteral("The sustainable-consumption section's calculation")); }
