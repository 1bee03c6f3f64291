#include "UiPaintedText.h"

#include <QPainter>
#include <QWidget>

void TPaintedTexts::PaintText(QPainter &p, const QRectF &room, int flags, const QString &text)
{
    p.drawText(room, flags, text);
    QRectF at = p.transform().mapRect(room);
    // A painter on a part of the widget (a scroll area's viewport) notes the room in the widget's terms.
    const auto *self = dynamic_cast<const QWidget *>(this);
    const auto *device = dynamic_cast<const QWidget *>(p.device());
    if (self && device && self != device && self->isAncestorOf(device))
        at.translate(device->mapTo(self, QPoint(0, 0)));
    m_painted << TPaintedText{text, at, flags, p.font()};
}
