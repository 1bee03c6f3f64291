// The what-if actions section of a statement of advice.
#include "FormWizardSoA.h"

#include "CalcServer.h"
#include "ChartPicture.h"
#include "ClientRecords.h"
#include "Errors.h"
#include "FormRTF.h"
#include "FormSusConsumption.h"
#include "FormWzdWhatIf.h"
#include "RichDocument.h"
#include "RichTextOps.h"
#include "SpellChecker.h"
#include "UiResultWidgets.h"
#include "UiWidgets.h"
#include "WhatIfCharts.h"
#include "WhatIfSection.h"
#include "WindowHooks.h"

#include <QTextBlock>
#include <QTextCursor>

#include <array>

namespace {

// The shortfall level the section is written at.
constexpr int kWhatIfShortfall = 10;

// The donut is drawn square and smaller than the report's other charts.
const QSize kDonutPicture(220, 220);

// An action without effect leaves no trace: its placeholder goes, and so
// does its paragraph when it held nothing else.
void removePlaceholder(TfrmRTF *section, const QString &placeholder)
{
    TDocRange hit;
    section->FindAndReplaceFirst(placeholder, QString(), hit);
    if (hit.IsNull())
        return;
    QTextCursor c(section->Editor()->Body());
    c.setPosition(hit.Start);
    const QTextBlock block = c.block();
    if (!block.text().isEmpty() || !block.previous().isValid() || c.currentTable())
        return;
    c.setPosition(block.previous().position());
    if (c.currentTable())
        return;
    // Joined to the paragraph before, which keeps its own format.
    c.setPosition(block.position() - 1);
    c.setPosition(block.position(), QTextCursor::KeepAnchor);
    c.removeSelectedText();
}

} // namespace

bool TfrmWizardSoA::RunWhatIfAnalysis()
{
    EnsureContent();
    const int k = dmAPI->ClientIndx;
    if (!frmWzdWhatIf || !frmSusCons || dmAPI->CurrentClientID().isEmpty() || k < 0 || k >= arClientSummaries.size()
        || arClientSummaries.at(k).ID != dmAPI->CurrentClientID()) {
        AppUi().ShowMessage(QStringLiteral("No client is selected."));
        return false;
    }
    // The record as it is now: the list may be reloaded while a request waits.
    const TClientSummary client = arClientSummaries.at(k);
    TfrmWzdWhatIf &w = *frmWzdWhatIf;

    // This client's saved values and the actions saved for it; nothing the
    // what-if wizard last held for another client takes part. The goal's
    // chances are those the what-if page's gauge shows for the same run.
    TWhatIfOutcome outcome;
    try {
        w.LoadSavedClientValues(false);
        w.LoadUpdatedParametersFromSCUP(false);
        if (!w.RunWhatIfAnalysis(kWhatIfShortfall, false))
            return false; // the failing step has said why
        outcome = w.GoalOutcome(dmAPI->SCUP.DesiredConsumption);
    } catch (const std::exception &e) {
        AppUi().ShowMessage(QStringLiteral("Error processing request ") + ErrorText(e));
        return false;
    }

    TWhatIfSectionSource src;
    src.Values = w;
    src.Record = client.Details;
    src.Age1 = client.fAge1;
    src.Couple = dmAPI->bolCouple;
    src.sNRA1 = dmAPI->SCUP.sNRA1;
    src.sNRA2 = dmAPI->SCUP.sNRA2;
    src.DesiredConsumption = dmAPI->SCUP.DesiredConsumption;
    const auto results = src.Values.Results();
    const auto &levers = WhatIfLevers();

    // Every piece is read before the section changes: a missing one leaves it as it was.
    std::array<TRichFragment, 9> pieces;
    try {
        for (size_t i = 0; i < levers.size(); ++i)
            if (WhatIfLeverImpact(results, int(i)) != 0)
                pieces[i] = GetEncryptedDocumentAsString(QLatin1String(levers[i].Piece));
    } catch (const std::exception &e) {
        AppUi().ShowMessage(QStringLiteral("Error loading encrypted templates ") + ErrorText(e));
        return false;
    }

    const QLocale locale = DisplayLocale();

    if (!chtWhatIf) {
        chtWhatIf = new TWaterfallChart(this);
        chtWhatIf->setObjectName(QStringLiteral("chtWhatIf"));
        chtWhatIf->setTitle(QStringLiteral("Attribution Analysis"));
        chtWhatIf->hide();
        chtSucessProb = new TDonutChart(this);
        chtSucessProb->setObjectName(QStringLiteral("chtSucessProb"));
        chtSucessProb->AddTitleLine(QStringLiteral("90%"));
        chtSucessProb->hide();
    }
    w.CreateWaterfallChart(chtWhatIf, float(kWhatIfShortfall));
    chtSucessProb->ClearTitle();
    chtSucessProb->AddTitleLine(SuccessChartTitle(outcome.R, locale));
    chtSucessProb->ClearSlices();
    for (const TSuccessSlice &slice : SuccessChartSlices(outcome.R))
        chtSucessProb->AddSlice(slice.Value, ToQColor(slice.Colour), false);

    // Written whole or not at all.
    TfrmRTF *section = arFrmRTF.at(5);
    TRichDocument before;
    before.Assign(*section->Editor()->Document());
    try {
        for (size_t i = 0; i < levers.size(); ++i) {
            const QString placeholder = QLatin1String(levers[i].Placeholder);
            if (!pieces[i]) {
                removePlaceholder(section, placeholder);
                continue;
            }
            section->FindAndPasteRTF(placeholder, pieces[i]);
            // A single client's partner line of the piece goes once it fills
            // with nothing, and so does a sentence left with nothing to say.
            RichText::FillFields(section->Editor()->Body(), WhatIfLeverFields(src, int(i), locale));
        }
        section->FindAndReplaceAll(QLatin1String(kWhatIfVersionMarker), QString());
        for (const auto &[field, text] : WhatIfFigureFields(src.Values.SavedSusConsBequest, src.DesiredConsumption,
                                                            outcome, locale))
            section->FindAndReplaceAll(field, text);
        InsertChartPicture(section, QStringLiteral("<<ImpactChart>>"), chtWhatIf);
        InsertChartPicture(section, QStringLiteral("<<success_chart>>"), chtSucessProb, kDonutPicture);
    } catch (const std::exception &e) {
        section->Editor()->SetDocument(before);
        dxSpellChecker1->Attach(section->Editor()->TextEdit());
        AppUi().ShowMessage(QStringLiteral("Error building template ") + ErrorText(e));
        return false;
    }
    return true;
}
