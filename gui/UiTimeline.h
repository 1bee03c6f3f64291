#pragma once
// A time line of our own: a bar of year divisions over a date range, with
// coloured annotated markers above the bar (financial events) and below it
// (life events). It is a picture on white paper whatever the skin, as the
// charts are.
#include "UiPaintedText.h"

#include <QColor>
#include <QDateTime>
#include <QVector>
#include <QWidget>

struct TTimelineMarker {
    QDateTime At;
    QString Text;
    QColor Annotation;
    QColor TextColour; // invalid: black or white, whichever reads on the annotation
    bool Below = false;
    bool Fixed = true; // the user cannot drag it (markers never move here)
};

class TTimeline : public QWidget, public TPaintedTexts {
    Q_OBJECT
public:
    explicit TTimeline(QWidget *parent = nullptr);

    void BeginUpdate() { ++m_updating; }
    void EndUpdate();
    void SetRange(const QDateTime &from, const QDateTime &to);
    QDateTime RangeFrom() const { return m_from; }
    QDateTime RangeTo() const { return m_to; }
    void ClearMarkers();
    void AddMarker(const TTimelineMarker &m);
    const QVector<TTimelineMarker> &Markers() const { return m_markers; }

    QSize sizeHint() const override { return {900, 360}; }
    QSize minimumSizeHint() const override { return {400, 300}; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void changed();
    double xOf(const QDateTime &t, const QRectF &bar) const;

    QDateTime m_from, m_to;
    QVector<TTimelineMarker> m_markers;
    int m_updating = 0;
};
