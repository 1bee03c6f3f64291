/*
 * The final report editor: a frameless rich editor with the full set of ribbon tabs, built when
 * first needed. Each public method calls EnsureContent before it touches rtf1. Mail merge offers
 * every client-detail placeholder and fetches the values only when a merge runs, for the wizard's
 * current client. The ribbon's "Save as PDF" is forwarded to OnSavePdf.
 */
#include "FormRTFOutput.h"

#include "ClientFields.h"
#include "FormWizardSoA.h"
#include "RichEditorRibbon.h"
#include "RichEditorTools.h"
#include "UiWidgets.h"

#include <QAction>
#include <QShowEvent>

TfrmRTFOutput *frmRTFOutput = nullptr;

TfrmRTFOutput::TfrmRTFOutput(QWidget *parent) : QWidget(parent), Ui::TfrmRTFOutput()
{
    setWindowFlag(Qt::FramelessWindowHint);
}

void TfrmRTFOutput::BuildContent()
{
    setupUi(this);
    rtf1 = new TRichEditor(this);
    rtf1->setObjectName(QStringLiteral("rtf1"));
    TEditorHooks hooks;
    // Every field of the client and adviser a section may hold, filled for the current client.
    TClientFieldSource none;
    // A default field source is used only to list the placeholder names; the texts it yields are
    // ignored.
    for (const auto &[placeholder, text] : ClientDetailsFields(none, DisplayLocale()))
        hooks.MergeFields << placeholder;
    // Recomputed on each merge, so the values are those of the client current at that moment.
    hooks.MergeValues = [] { return ClientDetailsFields(TfrmWizardSoA::ClientFieldSource(), DisplayLocale()); };
    hooks.SavePdf = [this] {
        // Returns false when no handler is set, and true once it has run.
        if (!OnSavePdf)
            return false;
        OnSavePdf();
        return true;
    };
    using T = TEditorTab;
    ribbon_ = BuildEditorRibbon(this, rtf1,
                                {T::File, T::Home, T::Insert, T::PageLayout, T::References, T::MailMerge, T::Review, T::View,
                                 T::HeaderFooter, T::TableLayout, T::TableDesign, T::Format},
                                hooks);
    // Both actions are looked up by object name in the built ribbon; each stays null if the ribbon
    // has no action of that name.
    dxRichEditControlInsertTableOfContents = ribbon_->findChild<QAction *>(QStringLiteral("dxRichEditControlInsertTableOfContents"));
    dxRichEditControlUpdateTableOfContents = ribbon_->findChild<QAction *>(QStringLiteral("dxRichEditControlUpdateTableOfContents"));

    layMain->setContentsMargins(0, 0, 0, 0);
    layMain->setSpacing(0);
    layMain->addWidget(ribbon_);
    layMain->addWidget(rtf1, 1);
}

void TfrmRTFOutput::showEvent(QShowEvent *e)
{
    EnsureContent();
    QWidget::showEvent(e);
}

TRichEditor *TfrmRTFOutput::Editor()
{
    EnsureContent();
    return rtf1;
}

void TfrmRTFOutput::FindAndReplaceFirst(const QString &sFindStr, const QString &sReplaceStr, TDocRange &pos)
{
    EnsureContent();
    pos = RichText::ReplaceFirst(rtf1->Body(), sFindStr, sReplaceStr);
}

void TfrmRTFOutput::FindAndReplaceHeader(const QString &sFindStr, const QString &sReplaceStr)
{
    EnsureContent();
    RichText::ReplaceAll(rtf1->Document()->Header(), sFindStr, sReplaceStr);
}

bool TfrmRTFOutput::FindFirstAndSelect(const QString &sFindStr)
{
    EnsureContent();
    return rtf1->SelectFirst(sFindStr);
}

void TfrmRTFOutput::InsertRTFText(const TRichFragment &sText, int APos)
{
    EnsureContent();
    rtf1->PastePiece(APos, sText);
}

void TfrmRTFOutput::InsertTOC()
{
    EnsureContent();
    // What the action does, also while the outline is still protected (its button is off then).
    RichText::InsertTableOfContents(*rtf1->Document(), rtf1->TextCursor().position());
}
