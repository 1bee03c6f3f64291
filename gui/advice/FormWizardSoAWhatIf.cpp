// The what-if actions section of a statement of advice.
#include "FormWizardSoA.h"

#include "WindowHooks.h"

bool TfrmWizardSoA::RunWhatIfAnalysis()
{
    AppUi().ShowMessage(QStringLiteral("The what-if section's calculation is not available in this version of the program yet."));
    return false;
}
