#pragma once
// The final report editor: the assembled statement of advice, with the full set of tool tabs.
#include "ui_FormRTFOutput.h"

#include "RichEditor.h"
#include "RichTextOps.h"
#include "UiLazy.h"

#include <QWidget>

#include <functional>

class QAction;
class TRibbon;

class TfrmRTFOutput : public QWidget, public Ui::TfrmRTFOutput, public TLazyContent {
    Q_OBJECT
public:
    explicit TfrmRTFOutput(QWidget *parent = nullptr);

    TRichEditor *Editor();

    void FindAndReplaceFirst(const QString &sFindStr, const QString &sReplaceStr, TDocRange &pos);
    // Every hit in the page header of the first section (created when there is none).
    void FindAndReplaceHeader(const QString &sFindStr, const QString &sReplaceStr);
    bool FindFirstAndSelect(const QString &sFindStr);
    // A piece at a position, in the destination's character format; headings stay headings.
    void InsertRTFText(const TRichFragment &sText, int APos);
    // A table of contents of the headings at the caret.
    void InsertTOC();

    TRichEditor *rtf1 = nullptr;
    QAction *dxRichEditControlInsertTableOfContents = nullptr;
    QAction *dxRichEditControlUpdateTableOfContents = nullptr;
    // "Save as PDF" of the "File" tab: the wizard's "Create PDF" once it has a report.
    std::function<void()> OnSavePdf;

protected:
    void BuildContent() override;
    void showEvent(QShowEvent *e) override;

private:
    TRibbon *ribbon_ = nullptr;
};

extern TfrmRTFOutput *frmRTFOutput;
