#pragma once
// The demographic-simulations audit window.
#include "DemographyResults.h"
#include "ui_FormAudit.h"

#include <QWidget>

class TfrmAudit : public QWidget, public Ui::TfrmAudit, public TAuditData {
    Q_OBJECT
public:
    explicit TfrmAudit(QWidget *parent = nullptr);
    ~TfrmAudit() override;
};

extern TfrmAudit *frmAudit;
