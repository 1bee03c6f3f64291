#pragma once
// The rich-text output window of an assembled report.
#include "ui_FormRTFOutput.h"

#include <QWidget>

class TfrmRTFOutput : public QWidget, public Ui::TfrmRTFOutput {
    Q_OBJECT
public:
    explicit TfrmRTFOutput(QWidget *parent = nullptr);
};

extern TfrmRTFOutput *frmRTFOutput;
