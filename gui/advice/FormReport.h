#pragma once
// The free report editor, docked into the main window: a document of the
// adviser's own, with the report editor's file, insert, page, references,
// table and picture tools.
#include "UiLazy.h"
#include "ui_FormReport.h"

#include <QWidget>

class TRibbon;
class TRichEditor;

class TfrmReport : public QWidget, public TLazyContent, public Ui::TfrmReport {
    Q_OBJECT
public:
    explicit TfrmReport(QWidget *parent = nullptr);

    TRichEditor *RICH1 = nullptr;
    TRibbon *Ribbon = nullptr;

protected:
    void BuildContent() override;
    void showEvent(QShowEvent *event) override;
};

extern TfrmReport *frmReport;
