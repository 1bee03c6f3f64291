/*
 * Frameless rich-text section editors, together with the template loading that the advice wizard
 * runs over seven of them. Each TfrmRTF builds its editor and a ribbon of one tab when first
 * needed, and each public method calls EnsureContent first so rtf1 exists. The free functions read
 * password-protected templates through Templates. LoadEncryptedDocument removes the version
 * markers before giving the document to an editor, and GetEncryptedDocumentAsString returns a
 * template as a shared piece. PrepareTemplates empties every section, loads the plan's templates
 * in a set order, writes the report titles and has the wizard fill the client fields. The wizard
 * acts only through TTemplateHooks, whose unset members are skipped.
 */
#include "FormRTF.h"

#include "DocumentErrors.h"
#include "Errors.h"
#include "WindowHooks.h"
#include "UiDialogs.h"

#include "RichEditorRibbon.h"
#include "RichEditorTools.h"

#include <QShowEvent>
#include <QTabBar>
#include <QTextEdit>

// The shared section editor instance; it stays null until something assigns it.
TfrmRTF *frmRTF = nullptr;

TfrmRTF::TfrmRTF(QWidget *parent) : QWidget(parent), Ui::TfrmRTF()
{
    setWindowFlag(Qt::FramelessWindowHint);
}

void TfrmRTF::BuildContent()
{
    setupUi(this);
    rtf1 = new TRichEditor(this);
    rtf1->setObjectName(QStringLiteral("rtf1"));
    // One tab, "Home", without its header.
    TEditorHooks hooks;
    hooks.HomeFileGroup = true;
    home_ = BuildEditorRibbon(this, rtf1, {TEditorTab::Home}, hooks);
    home_->tabBar()->hide();
    layMain->setContentsMargins(0, 0, 0, 0);
    layMain->setSpacing(0);
    layMain->addWidget(home_);
    // The stretch factor gives the editor all height the ribbon leaves over.
    layMain->addWidget(rtf1, 1);
}

void TfrmRTF::showEvent(QShowEvent *e)
{
    EnsureContent();
    QWidget::showEvent(e);
}

TRichEditor *TfrmRTF::Editor()
{
    EnsureContent();
    return rtf1;
}

void TfrmRTF::FindAndReplaceAll(const QString &sFindStr, const QString &sReplaceStr)
{
    EnsureContent();
    RichText::ReplaceAll(rtf1->Body(), sFindStr, sReplaceStr);
}

void TfrmRTF::FindAndReplaceFirst(TRichEditor *rtf, const QString &sFindStr, const QString &sReplaceStr, TDocRange &pos)
{
    EnsureContent();
    // pos receives the range of the replaced hit; callers test it with IsNull to learn that
    // nothing was found.
    pos = RichText::ReplaceFirst(rtf->Body(), sFindStr, sReplaceStr);
}

void TfrmRTF::FindAndReplaceFirst(const QString &sFindStr, const QString &sReplaceStr, TDocRange &pos)
{
    EnsureContent();
    FindAndReplaceFirst(rtf1, sFindStr, sReplaceStr, pos);
}

void TfrmRTF::FindAndReplaceFirst(TRichEditor *rtf, const QString &sFindStr, const QString &sReplaceStr)
{
    // Serves callers that do not need the position of the hit.
    TDocRange unused;
    FindAndReplaceFirst(rtf, sFindStr, sReplaceStr, unused);
}

void TfrmRTF::FindAndPasteRTF(const QString &sFindStr, const TRichFragment &piece)
{
    EnsureContent();
    TDocRange pos;
    // Replacing with empty text removes the placeholder. pos.End then marks where it stood, and
    // the piece is pasted there.
    FindAndReplaceFirst(sFindStr, QString(), pos);
    if (pos.IsNull())
        return; // a section filled before has no placeholder left: nothing to do
    rtf1->PastePiece(pos.End, piece);
}

bool TfrmRTF::FindFirstAndSelect(const QString &sFindStr)
{
    EnsureContent();
    return rtf1->SelectFirst(sFindStr);
}

void TfrmRTF::LoadRTF(const QString &sFileName)
{
    EnsureContent();
    rtf1->LoadDocumentFile(sFileName, Templates::Password());
}

void TfrmRTF::CopyAll(TRichEditor *rtfTo)
{
    EnsureContent();
    // Pastes whatever the clipboard holds into rtfTo at its caret.
    rtfTo->TextEdit()->paste();
}

// ---- templates ------------------------------------------------------------------

void LoadEncryptedDocument(TRichEditor *rtf, const QString &sFilename, const TTemplateHooks &hooks)
{
    TRichDocument loaded;
    Templates::LoadFile(loaded, Templates::PathOf(sFilename), Templates::Password());
    // The call returns how many markers it removed; zero marks a template of another version. In
    // that case the two messages are shown, the wizard is closed if a hook is set, and the load
    // throws, leaving rtf untouched.
    if (Templates::RemoveVersionMarkers(loaded.Body()) == 0) {
        AppUi().ShowMessage(QStringLiteral("unfortunately this is no longer the correct template version. "
                                           "Please update the template .dhs files"));
        AppUi().ShowMessage(QStringLiteral("This wizard will cease to work until the template files have been updated"));
        if (hooks.CloseWizard)
            hooks.CloseWizard();
        throw EDocumentError(QStringLiteral("The template %1 is not of this version of the program.").arg(sFilename));
    }
    // The editor receives the document only after the version check has passed.
    rtf->SetDocument(loaded);
    rtf->SetZoom(0.75);
}

TRichFragment GetEncryptedDocumentAsString(const QString &sFilename)
{
    auto piece = std::make_shared<TRichDocument>();
    Templates::LoadFile(*piece, Templates::PathOf(sFilename), Templates::Password());
    return piece;
}

void PrepareTemplates(const std::array<TfrmRTF *, 7> &sections, TReports kind, bool couple, double desiredConsumption,
                      const TTemplateHooks &hooks)
{
    // Each section is emptied on its own; a failure is reported and the remaining sections still
    // go ahead.
    for (TfrmRTF *section : sections) {
        try {
            section->Editor()->NewDocument();
            Templates::JustifyStyles(*section->Editor()->Document());
        } catch (const std::exception &e) {
            AppUi().ShowMessage(QStringLiteral("Error building template ") + ErrorText(e));
        }
    }
    const Templates::TPlan plan = Templates::Plan(kind, couple);
    try {
        for (int i : {0, 3, 1, 2, 4, 5, 6}) { // the covering page and life expectancy come first
            // A plan entry with no file name leaves that section empty.
            if (!plan.Sections[size_t(i)].isEmpty())
                LoadEncryptedDocument(sections[size_t(i)]->Editor(), plan.Sections[size_t(i)], hooks);
            // After the last section, pgWhatIf is shown only for a what-if report and pgSusCons
            // for every kind except life expectancy.
            if (i == 6 && hooks.ShowPage) {
                hooks.ShowPage(QStringLiteral("pgWhatIf"), kind == rWhatIf);
                hooks.ShowPage(QStringLiteral("pgSusCons"), kind != rLifeExp);
            }
        }
        // A what-if report needs a yearly spending amount; without one the wizard is asked to
        // close, but the titles and fields below are still written.
        if (kind == rWhatIf && desiredConsumption == 0) {
            AppUi().ShowMessage(QStringLiteral("In order to generate this report we need to know how much your client "
                                               "wishes to spend each year.\nPlease specify this amount before running this wizard."));
            if (hooks.CloseWizard)
                hooks.CloseWizard();
        }
    } catch (const std::exception &e) {
        AppUi().ShowMessage(QStringLiteral("Error loading encrypted templates ") + ErrorText(e));
    }
    // Only the covering page, section 0, carries the title placeholders.
    sections[0]->FindAndReplaceAll(QStringLiteral("<<ReportTitle>>"), Templates::ReportTitle(kind));
    sections[0]->FindAndReplaceAll(QStringLiteral("<<ReportTitle2>>"), Templates::ReportTitle2(kind));
    try {
        if (hooks.FillClientDetailsFields)
            for (int i = 0; i < 7; ++i)
                hooks.FillClientDetailsFields(i);
    } catch (const std::exception &e) {
        AppUi().ShowMessage(QStringLiteral("Error updating fields ") + ErrorText(e));
    }
}
