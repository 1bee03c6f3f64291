/*
 * Builds one fixed 200 by 221 tile of labels, a button and a lower panel, then fills it and keeps
 * it current. The constructor lays out every child once at absolute pixel positions. CreateTile
 * takes the heading, description and drawn icon for one action type from a nine-entry table,
 * records the couple and single-entry flags and clears the four value strings. UpdateTile then
 * works out every visible value, caption, button image and the lower panel's visibility from those
 * strings and flags. Callers that change a value string must call UpdateTile afterwards, because
 * nothing refreshes the labels on its own.
 */
#include "FrameTile.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {

// Four texts per action: name becomes the tile's object name and icon becomes the icon label's
// object name.
struct TTileText {
    const char *name, *heading, *description, *icon;
};

// CreateTile indexes this table directly by TTileTypes, so its order must follow the enum and tt
// must lie in 0 to 8; the marks and colours in tileIcon are in the same order.
const TTileText kTiles[] = {
    {"frmTileNRA", "Retirement Age", "Age when client retires", "imgNRA"},
    {"frmTileSave", "Savings", "$ Amount saved per month", "imgSave"},
    {"frmTileAgePension", "Age Pension Allowance", "Rate age pension escalates", "imgAgePension"},
    {"frmTileWorkAfter", "Post retirement work", "Years worked after retiring", "imgWork"},
    {"frmTileInvestStrategy", "Investment Strategy", "Allocation to growth assets", "imgInvStrat"},
    {"frmTileSuper", "Superannuation Funds", "Specify where invested", "imgSuper"},
    {"frmTileHome", "Home Equity Release", "Downsize home", "imgHome"},
    {"frmTileDisc", "Discretionary Spending", "Alter amount spent", "imgDiscSpend"},
    {"frmTileBequest", "Bequest", "Alter planned bequests", "imgBequest"},
};

// Our own icons: a coloured disc with a short mark of the action.
QPixmap tileIcon(TTileTypes tt)
{
    // Both tables are indexed by tt like kTiles and have nine entries each; the mark is centred on
    // a 34-pixel disc inside a transparent 36-pixel square, the same size as the imgIcon label.
    static const char *const marks[] = {"65", "$", "AP", "W", "%", "S", "H", "D", "B"};
    static const QColor colours[] = {QColor(0x2f, 0x6f, 0xb5), QColor(0xe0, 0x8a, 0x1e), QColor(0x3a, 0x9a, 0x4a),
                                     QColor(0x7a, 0x5a, 0x2e), QColor(0x8a, 0x3f, 0xa0), QColor(0x60, 0x60, 0x60),
                                     QColor(0x1f, 0x3f, 0x8f), QColor(0x1a, 0xa0, 0xa0), QColor(0xb0, 0x40, 0x40)};
    QPixmap pm(36, 36);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colours[tt]);
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 34, 34);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    // The two tiles named here get a 13-pixel mark instead of 17.
    f.setPixelSize(tt == ttAgePension || tt == ttNRA ? 13 : 17);
    p.setFont(f);
    p.drawText(QRect(0, 0, 36, 36), Qt::AlignCenter, QLatin1String(marks[tt]));
    return pm;
}

// The button's two images: a tick once changed, a pencil otherwise.
QIcon buttonImage(int index)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Index 0 draws a green tick and any other index a pencil stroke; UpdateTile passes m_image,
    // which is 0 when a value changed and 1 when not.
    if (index == 0) {
        p.setPen(QPen(QColor(0x2e, 0x9d, 0x3e), 2.5));
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    } else {
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
        p.drawLine(QPointF(4, 12), QPointF(12, 4));
        p.drawLine(QPointF(3, 13), QPointF(5, 13));
    }
    return QIcon(pm);
}

// Plain-text format makes a value string that happens to contain markup show literally instead of
// as rich text.
QLabel *label(QWidget *parent, const char *name, const QRect &geometry, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A sunken panel, created before the labels it frames because Qt stacks later-created siblings
// above earlier ones; created afterwards, it would cover them.
QFrame *bevel(QWidget *parent, const QRect &geometry)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Sunken);
    f->setGeometry(geometry);
    return f;
}

} // namespace

TfrmTile::TfrmTile(QWidget *parent) : QFrame(parent)
{
    // The fixed size matches the absolute child geometries below, since no layout manages them.
    setFixedSize(200, 221);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    // Nine tiles share the strip: a compact face keeps each text on its tile.
    QFont face = font();
    face.setPointSizeF(face.pointSizeF() * 0.85);
    setFont(face);

    bevel(this, QRect(4, 4, 192, 50));
    // Labels made without text here are filled in by CreateTile and UpdateTile.
    lblHeading = label(this, "lblHeading", QRect(10, 8, 138, 18));
    QFont bold = lblHeading->font();
    bold.setBold(true);
    lblHeading->setFont(bold);
    lblDescription = label(this, "lblDescription", QRect(10, 27, 138, 26)); // two lines of the compact face
    lblDescription->setWordWrap(true);
    imgIcon = label(this, "imgIcon", QRect(150, 8, 36, 36));

    label(this, "lblSavedCaption", QRect(8, 58, 120, 16), QStringLiteral("Saved Value"));
    bevel(this, QRect(4, 74, 192, 44));
    lblClient = label(this, "lblClient", QRect(10, 78, 50, 16), QStringLiteral("Client:"));
    lblPartner = label(this, "lblPartner", QRect(10, 97, 50, 16), QStringLiteral("Partner:"));
    lblClientValue = label(this, "lblClientValue", QRect(60, 78, 132, 16));
    lblPartnerValue = label(this, "lblPartnerValue", QRect(60, 97, 132, 16));

    btnUpdate = new QPushButton(QStringLiteral("Update"), this);
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    btnUpdate->setGeometry(7, 122, 185, 26);

    // The Updated Value section is its own child widget so UpdateTile can show or hide it as one
    // piece; its children use coordinates relative to it, which starts at tile y 150.
    pnlUpdatedValues = new QWidget(this);
    pnlUpdatedValues->setObjectName(QStringLiteral("pnlUpdatedValues"));
    pnlUpdatedValues->setGeometry(0, 150, 200, 70);
    label(pnlUpdatedValues, "lblUpdatedCaption", QRect(8, 2, 120, 16), QStringLiteral("Updated Value"));
    bevel(pnlUpdatedValues, QRect(4, 18, 192, 44));
    lblClientUpdate = label(pnlUpdatedValues, "lblClientUpdate", QRect(10, 22, 50, 16), QStringLiteral("Client:"));
    lblPartnerUpdate = label(pnlUpdatedValues, "lblPartnerUpdate", QRect(10, 41, 50, 16), QStringLiteral("Partner:"));
    lblNewClientValue = label(pnlUpdatedValues, "lblNewClientValue", QRect(60, 22, 132, 16));
    lblNewPartnerValue = label(pnlUpdatedValues, "lblNewPartnerValue", QRect(60, 41, 132, 16));
}

void TfrmTile::CreateTile(TTileTypes tt, bool bolCouple, bool bolSingleItem)
{
    // Clearing all four strings means the UpdateTile call at the end finds nothing changed: the
    // lower panel hides and the button shows the pencil and reads Update.
    Couple = bolCouple;
    SingleEntry = bolSingleItem;
    ClientSavedValue.clear();
    ClientNewValue.clear();
    PartnerSavedValue.clear();
    PartnerNewValue.clear();
    const TTileText &t = kTiles[tt];
    setObjectName(QLatin1String(t.name));
    lblHeading->setText(QLatin1String(t.heading));
    lblDescription->setText(QLatin1String(t.description));
    imgIcon->setObjectName(QLatin1String(t.icon));
    imgIcon->setPixmap(tileIcon(tt));
    imgIcon->setGeometry(150, 8, 36, 36);
    imgIcon->setVisible(true);
    // Stores a one-based action number on the button under the property tag, so the first action
    // carries 1 rather than 0.
    btnUpdate->setProperty("tag", int(tt) + 1);
    UpdateTile();
}

void TfrmTile::UpdateTile()
{
    // Partner captions show only for a couple, and the single-entry branch clears them again, so
    // these steps must stay in this order.
    lblPartner->setText(Couple ? QStringLiteral("Partner:") : QString());
    lblPartnerUpdate->setText(Couple ? QStringLiteral("Partner:") : QString());
    if (SingleEntry) {
        for (QLabel *l : {lblClient, lblPartner, lblClientUpdate, lblPartnerUpdate})
            l->clear();
        // One wide value for the household, wrapped.
        for (QLabel *l : {lblClientValue, lblNewClientValue}) {
            // Keeps each label's y but widens it to 180 by 40 pixels from x 10, over where the
            // captions were, and wraps its text.
            l->setGeometry(10, l->y(), 180, 40);
            l->setWordWrap(true);
        }
    }
    // A partner difference counts only for a couple. Example: single, saved 65 and new 67 gives
    // changed, so the panel shows, the image is 0 and the button reads Updated; a couple with
    // equal client values but partner 60 against 62 is also changed.
    const bool changed = ClientSavedValue != ClientNewValue || (Couple && PartnerSavedValue != PartnerNewValue);
    pnlUpdatedValues->setVisible(changed);
    m_image = changed ? 0 : 1;
    btnUpdate->setIcon(buttonImage(m_image));
    btnUpdate->setText(changed ? QStringLiteral("Updated") : QStringLiteral("Update"));
    lblClientValue->setText(ClientSavedValue);
    // Equal strings show Unchanged instead of repeating the saved value.
    lblNewClientValue->setText(ClientNewValue != ClientSavedValue ? ClientNewValue : QStringLiteral("Unchanged"));
    if (Couple) {
        lblPartnerValue->setText(PartnerSavedValue);
        lblNewPartnerValue->setText(PartnerNewValue != PartnerSavedValue ? PartnerNewValue : QStringLiteral("Unchanged"));
    } else {
        lblPartnerValue->clear();
        lblNewPartnerValue->clear();
    }
    // Single entry holds one household value, so the partner's new value stays blank even for a
    // couple.
    if (SingleEntry)
        lblNewPartnerValue->clear();
}
