#pragma once
// The PDF viewer of a statement of advice.
#include "ui_FormPDF.h"

#include <QWidget>

class TfrmPDF : public QWidget, public Ui::TfrmPDF {
    Q_OBJECT
public:
    explicit TfrmPDF(QWidget *parent = nullptr);
};

extern TfrmPDF *frmPDF;
