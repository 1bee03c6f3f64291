#pragma once
// What every window must show, looked at as it is drawn: each visible text
// has the room it needs (nothing elided or clipped, no line of a text box cut
// in half, nothing cut at a grid's edge where no scroll bar reaches it) and
// stands out from what is behind it (contrast of 3:1 or more), as does each
// check box's and radio button's mark, ticked or not; a chart's legend names
// only what it draws, each of its axes has a title, money on an axis reads as
// the grids write it and no amount stands bare.
#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

// Whether `w` is in sight, not under a page docked over it.
bool OnTop(const QWidget *w);

// One window as it is on screen: what is wrong in it (each fault named with
// `where`), and its picture.
struct TWindowLook {
    QStringList Faults;
    QImage Picture;
};
TWindowLook LookAt(QWidget *window, const QString &where);

// The charts and painted charts of `window` that are not on screen (a report's
// pictures, drawn on a hidden page), their axes and figures read as LookAt reads them.
QStringList LookAtHiddenCharts(QWidget *window, const QString &where);
