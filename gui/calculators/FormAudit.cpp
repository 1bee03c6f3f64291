#include "FormAudit.h"

#include "ReplyLog.h"

TfrmAudit *frmAudit = nullptr;

TfrmAudit::TfrmAudit(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    IO().AuditTarget = this;
}

TfrmAudit::~TfrmAudit()
{
    if (IO().AuditTarget == this)
        IO().AuditTarget = nullptr;
}
