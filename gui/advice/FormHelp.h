/*
 * Declares the frameless help page, whose generated form is built through the lazy-content hook;
 * frmHelp is a global pointer that starts null.
 */
#pragma once
// The help page.
#include "UiLazy.h"
#include "ui_FormHelp.h"

#include <QWidget>

class TfrmHelp : public QWidget, public TLazyContent, public Ui::TfrmHelp {
    Q_OBJECT
public:
    explicit TfrmHelp(QWidget *parent = nullptr);

protected:
    void BuildContent() override;
    void showEvent(QShowEvent *event) override;
};

extern TfrmHelp *frmHelp;
