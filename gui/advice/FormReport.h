#pragma once
// The free report editor, docked into the main window.
#include "UiLazy.h"
#include "ui_FormReport.h"

#include <QWidget>

class QTextEdit;
class QToolBar;

class TfrmReport : public QWidget, public TLazyContent, public Ui::TfrmReport {
    Q_OBJECT
public:
    explicit TfrmReport(QWidget *parent = nullptr);

    QTextEdit *RICH1 = nullptr;
    QToolBar *barHome = nullptr;
    QToolBar *barView = nullptr;

protected:
    void BuildContent() override;
    void showEvent(QShowEvent *event) override;
};

extern TfrmReport *frmReport;
