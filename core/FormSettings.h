/*
 * A widget built from the designer form TfrmSettings, with a LoadSettings method and a global
 * pointer.
 */
#pragma once
#include "ui_FormSettings.h"

#include <QWidget>

class TfrmSettings : public QWidget, public Ui::TfrmSettings {
    Q_OBJECT
public:
    explicit TfrmSettings(QWidget *parent = nullptr);
    void LoadSettings();
};

extern TfrmSettings *frmSettings;
