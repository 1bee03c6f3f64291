/*
 * A dialog built from the designer form TfrmShutDown, with one global instance pointer.
 */
#pragma once
#include "ui_FormShutDown.h"

#include <QDialog>

class TfrmShutDown : public QDialog, public Ui::TfrmShutDown {
    Q_OBJECT
public:
    explicit TfrmShutDown(QWidget *parent = nullptr);
};

extern TfrmShutDown *frmShutDown;
