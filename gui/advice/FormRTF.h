#pragma once
// The rich-text section editor.
#include "ui_FormRTF.h"

#include <QWidget>

class TfrmRTF : public QWidget, public Ui::TfrmRTF {
    Q_OBJECT
public:
    explicit TfrmRTF(QWidget *parent = nullptr);
};

extern TfrmRTF *frmRTF;
