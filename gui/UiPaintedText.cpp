#include "UiPaintedText.h"

#include <QPainter>

void TPaintedTexts::PaintText(QPainter &p, const QRectF &room, int flags, const QString &text)
{
    p.drawText(room, flags, text);
    m_painted << TPaintedText{text, p.transform().mapRect(room), flags, p.font()};
}
