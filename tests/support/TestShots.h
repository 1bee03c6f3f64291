#pragma once
// Pictures of what a window test shows, for a person to look at.
#include <QString>
#include <QTest>
#include <QWidget>

// Saves a picture of `w` as NAME.png in the folder TALLYRA_SHOTS names; with
// the variable unset it does nothing, so that a test never depends on it.
inline void SaveShot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("TALLYRA_SHOTS");
    if (dir.isEmpty())
        return;
    QTest::qWait(200); // for the last change to paint
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
