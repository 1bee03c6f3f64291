/*
 * The constructor only makes the help page frameless; its form widgets are built by BuildContent
 * when showEvent asks for them.
 */
#include "FormHelp.h"

TfrmHelp *frmHelp = nullptr;

TfrmHelp::TfrmHelp(QWidget *parent) : QWidget(parent), Ui::TfrmHelp()
{
    setWindowFlag(Qt::FramelessWindowHint);
}

void TfrmHelp::BuildContent() { setupUi(this); }

void TfrmHelp::showEvent(QShowEvent *event)
{
    EnsureContentOnShow(this);
    QWidget::showEvent(event);
}
