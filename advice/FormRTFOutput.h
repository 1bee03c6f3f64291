/*
 * Widget built from the generated Ui::TfrmRTFOutput form, reached through a global pointer.
 */
#pragma once
#include "ui_FormRTFOutput.h"

#include <QWidget>

class TfrmRTFOutput : public QWidget, public Ui::TfrmRTFOutput {
    Q_OBJECT
public:
    explicit TfrmRTFOutput(QWidget *parent = nullptr);
};

extern TfrmRTFOutput *frmRTFOutput;
