#pragma once
// Widgets that paint their own texts note each one as they draw it (what it
// says, the room it was given in the widget's own coordinates, the font), so
// that the texts can be read back like those of ordinary widgets.
#include <QFont>
#include <QRectF>
#include <QString>
#include <QVector>

class QPainter;

struct TPaintedText {
    QString text;
    QRectF room;
    int flags = 0;
    QFont font;
};

class TPaintedTexts {
public:
    virtual ~TPaintedTexts() = default;
    // The texts of the last paint.
    const QVector<TPaintedText> &PaintedTexts() const { return m_painted; }

protected:
    // Call at the start of each paint.
    void ForgetPaintedTexts() { m_painted.clear(); }
    // Draws `text` in `room` with the painter's font and pen, and notes it.
    void PaintText(QPainter &p, const QRectF &room, int flags, const QString &text);

private:
    QVector<TPaintedText> m_painted;
};
