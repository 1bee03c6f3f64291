#pragma once
// The report window.
#include "ui_FormReport.h"

#include <QWidget>

class TfrmReport : public QWidget, public Ui::TfrmReport {
    Q_OBJECT
public:
    explicit TfrmReport(QWidget *parent = nullptr);
};

extern TfrmReport *frmReport;
