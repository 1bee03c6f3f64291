#pragma once
// The settings page: the adviser's details that the statements of advice print,
// and the skin of the whole program, kept in the settings file.
#include "UiLazy.h"
#include "ui_FormSettings.h"

#include <QStringList>
#include <QWidget>

class TfrmSettings : public QWidget, public TLazyContent, public Ui::TfrmSettings {
    Q_OBJECT
public:
    explicit TfrmSettings(QWidget *parent = nullptr);
    // Reads the settings file into the page and applies its skin. Before the
    // page is first shown it keeps what it read for the page's fields.
    void LoadSettings();
    void btnSaveClick();
    void cmbSkinPropertiesChange();

protected:
    void BuildContent() override;
    void showEvent(QShowEvent *e) override;

private:
    QString m_skin = QStringLiteral("Black"); // the skin chosen while the page is not built
    QStringList m_adviser;                    // the adviser's fields read while the page is not built
};

extern TfrmSettings *frmSettings;
