/*
 * A widget built from the designer form TfrmProfile, with one global instance pointer.
 */
#pragma once
#include "ui_FormProfile.h"

#include <QWidget>

class TfrmProfile : public QWidget, public Ui::TfrmProfile {
    Q_OBJECT
public:
    explicit TfrmProfile(QWidget *parent = nullptr);
};

extern TfrmProfile *frmProfile;
