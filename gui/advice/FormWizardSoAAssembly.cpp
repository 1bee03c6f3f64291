// The assembled statement of advice and its PDF.
#include "FormWizardSoA.h"

#include "WindowHooks.h"

bool TfrmWizardSoA::BuildSoA(TReports ReportType)
{
    (void)ReportType;
    AppUi().ShowMessage(QStringLiteral("Assembling the final report is not available in this version of the program yet."));
    return false;
}

void TfrmWizardSoA::CreatePDF()
{
    AppUi().ShowMessage(QStringLiteral("Creating the PDF is not available in this version of the program yet."));
}
