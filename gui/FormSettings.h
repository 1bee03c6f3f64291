#pragma once
// The settings page: the adviser's details that the statements of advice print,
// and the skin of the whole program, kept in the settings file.
#include "ui_FormSettings.h"

#include <QWidget>

class TfrmSettings : public QWidget, public Ui::TfrmSettings {
    Q_OBJECT
public:
    explicit TfrmSettings(QWidget *parent = nullptr);
    // Reads the settings file into the page and applies its skin.
    void LoadSettings();
    void btnSaveClick();
    void cmbSkinPropertiesChange();
};

extern TfrmSettings *frmSettings;
