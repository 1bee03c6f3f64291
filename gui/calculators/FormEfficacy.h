#pragma once
// The efficacy result view.
#include "ResultRecords.h"
#include "ui_FormEfficacy.h"

#include <QWidget>

class TfrmEfficacy : public QWidget, public Ui::TfrmEfficacy, public TEfficacyData {
    Q_OBJECT
public:
    explicit TfrmEfficacy(QWidget *parent = nullptr);
    ~TfrmEfficacy() override;
};

extern TfrmEfficacy *frmEfficacy;
