/*
 * Settings page that mirrors the settings file's adviser details and skin. LoadSettings may run
 * before the page is built: it then keeps the adviser values and the skin name in members and
 * applies a changed skin at once. BuildContent later copies those values into the widgets, and
 * once the page is built LoadSettings writes straight into the edits and the combo. Saving writes
 * every field back and reports whether the file was updated.
 */
#include "FormSettings.h"

#include "AppSettings.h"
#include "FormMain.h"
#include "IniFile.h"
#include "UiApp.h"
#include "WindowHooks.h"
#include "UiSkin.h"

#include <QSignalBlocker>

TfrmSettings *frmSettings = nullptr;

namespace {

const QString kAdviserSection = QStringLiteral("AdviserDetails");
const QString kSkinSection = QStringLiteral("Skin");

} // namespace

TfrmSettings::TfrmSettings(QWidget *parent) : QWidget(parent), Ui::TfrmSettings()
{
    setObjectName(QStringLiteral("TfrmSettings"));
}

namespace {

struct TAdviserField {
    const char *key;
    // Pointer to the Ui member holding the edit, so one table serves reading, building and saving.
    QLineEdit *TfrmSettings::*edit;
};

// The "AdviserDetails" keys in the order they are written.
const TAdviserField kAdviserFields[] = {
    {"Name", &TfrmSettings::txtAdviserName},         {"Qualifications", &TfrmSettings::txtAdviserQual},
    {"Company", &TfrmSettings::txtAdviserCompany},   {"Address_1", &TfrmSettings::txtAdviserAddress1},
    {"Address_2", &TfrmSettings::txtAdviserAddress2}, {"ContactNumber", &TfrmSettings::txtAdviserPhone},
};

} // namespace

void TfrmSettings::BuildContent()
{
    setupUi(this);
    cmbSkin->addItems(TSkinController::SkinNames());
    cmbSkin->setCurrentText(m_skin);
    // m_adviser holds values in kAdviserFields order, so index i fills field i; it is empty when
    // no file was read.
    for (qsizetype i = 0; i < m_adviser.size(); ++i)
        (this->*kAdviserFields[i].edit)->setText(m_adviser[i]);
    OnSignal(cmbSkin, &QComboBox::currentTextChanged, this, &TfrmSettings::cmbSkinPropertiesChange);
    OnSignal(btnSave, &QPushButton::clicked, this, &TfrmSettings::btnSaveClick);
}

void TfrmSettings::showEvent(QShowEvent *e)
{
    EnsureContentOnShow(this);
    QWidget::showEvent(e);
}

void TfrmSettings::LoadSettings()
{
    const TIniFile ini(AppSettings::SettingsFileName());
    // Without a settings file the page keeps whatever it had.
    if (!ini.FileExists())
        return;
    if (!ContentBuilt()) {
        m_adviser.clear();
        for (const TAdviserField &f : kAdviserFields)
            m_adviser << ini.ReadString(kAdviserSection, QString::fromLatin1(f.key));
        const QString skin = ini.ReadString(kSkinSection, QStringLiteral("Skin"));
        // The skin is applied only when it differs from the one already kept, which starts as
        // Black.
        if (skin != m_skin) {
            m_skin = skin;
            frmMain->skin1->SetSkinName(skin);
        }
        return;
    }
    for (const TAdviserField &f : kAdviserFields)
        (this->*f.edit)->setText(ini.ReadString(kAdviserSection, QString::fromLatin1(f.key)));
    const QString before = cmbSkin->currentText();
    {
        // Blocked so the skin is applied at most once, below, and only when the name actually
        // changed.
        const QSignalBlocker quiet(cmbSkin);
        cmbSkin->setCurrentText(ini.ReadString(kSkinSection, QStringLiteral("Skin")));
    }
    if (cmbSkin->currentText() != before)
        cmbSkinPropertiesChange();
}

void TfrmSettings::cmbSkinPropertiesChange() { frmMain->skin1->SetSkinName(cmbSkin->currentText()); }

void TfrmSettings::btnSaveClick()
{
    TIniFile ini(AppSettings::SettingsFileName());
    for (const TAdviserField &f : kAdviserFields)
        ini.WriteString(kAdviserSection, QString::fromLatin1(f.key), (this->*f.edit)->text());
    ini.WriteString(kSkinSection, QStringLiteral("Skin"), cmbSkin->currentText());
    QString error;
    if (ini.UpdateFile(&error))
        AppUi().ShowMessage(QStringLiteral("The settings file was successfully updated"));
    else
        AppUi().ShowMessage(QStringLiteral("Unfortunatley the settings file was not updated. Please ensure you have "
                                           "read/write access to the installation folder."));
}

