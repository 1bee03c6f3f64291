#pragma once
// One tile of the what-if strip: an action's heading, its saved value and,
// once changed, its new value, with the button that opens its editor.
#include "WhatIf.h"

#include <QFrame>

class QLabel;
class QPushButton;
class QWidget;

class TfrmTile : public QFrame {
    Q_OBJECT
public:
    explicit TfrmTile(QWidget *parent = nullptr);

    bool Couple = true;
    bool SingleEntry = false;
    QString ClientSavedValue, ClientNewValue, PartnerSavedValue, PartnerNewValue;

    QLabel *lblHeading, *lblDescription, *lblClient, *lblPartner, *lblClientValue, *lblPartnerValue;
    QLabel *lblClientUpdate, *lblPartnerUpdate, *lblNewClientValue, *lblNewPartnerValue;
    QLabel *imgIcon; // the icon of the tile's action
    QPushButton *btnUpdate;
    QWidget *pnlUpdatedValues;

    void CreateTile(TTileTypes tt, bool bolCouple, bool bolSingleItem);
    void UpdateTile();
    // Which button image shows: 0 "Updated", 1 "Update".
    int ButtonImage() const { return m_image; }

private:
    int m_image = 1;
};
