#pragma once
// The rich-text section editor, and the template loading the statement-of-advice
// wizard does with its section editors.
#include "ui_FormRTF.h"

#include "RichEditor.h"
#include "RichTextOps.h"
#include "TemplateSet.h"
#include "UiLazy.h"

#include <QWidget>

#include <array>
#include <functional>

class TRibbon;

class TfrmRTF : public QWidget, public Ui::TfrmRTF, public TLazyContent {
    Q_OBJECT
public:
    explicit TfrmRTF(QWidget *parent = nullptr);

    // The editor; built with the window's content.
    TRichEditor *Editor();

    void FindAndReplaceAll(const QString &sFindStr, const QString &sReplaceStr);
    void FindAndReplaceFirst(TRichEditor *rtf, const QString &sFindStr, const QString &sReplaceStr, TDocRange &pos);
    void FindAndReplaceFirst(const QString &sFindStr, const QString &sReplaceStr, TDocRange &pos);
    void FindAndReplaceFirst(TRichEditor *rtf, const QString &sFindStr, const QString &sReplaceStr);
    // Puts a piece where the first hit stood, in the destination's character format;
    // the piece's version markers stay out. Without a hit nothing changes.
    void FindAndPasteRTF(const QString &sFindStr, const TRichFragment &piece);
    bool FindFirstAndSelect(const QString &sFindStr);
    void LoadRTF(const QString &sFileName);
    void CopyAll(TRichEditor *rtfTo);

    TRichEditor *rtf1 = nullptr;

protected:
    void BuildContent() override;
    void showEvent(QShowEvent *e) override;

private:
    TRibbon *home_ = nullptr;
};

extern TfrmRTF *frmRTF;

// ---- templates --------------------------------------------------------------------

// What the wizard supplies to the template loading.
struct TTemplateHooks {
    std::function<void()> CloseWizard;
    std::function<void(const QString &page, bool visible)> ShowPage; // "pgWhatIf", "pgSusCons"
    std::function<void(int section)> FillClientDetailsFields;
};

// Loads a template as a whole section or outline: password, justified unspaced
// paragraphs, every copy of the version marker removed, zoom 75 %. Without the
// marker the two version messages are shown, the wizard closes and the load fails.
void LoadEncryptedDocument(TRichEditor *rtf, const QString &sFilename, const TTemplateHooks &hooks = {});

// A template as a piece to paste (its version marker left in; pasting drops it).
TRichFragment GetEncryptedDocumentAsString(const QString &sFilename);

// Empties the seven section editors and loads the templates of the report kind,
// writes the titles into the covering page and fills the client fields.
void PrepareTemplates(const std::array<TfrmRTF *, 7> &sections, TReports kind, bool couple,
                      double desiredConsumption, const TTemplateHooks &hooks);
