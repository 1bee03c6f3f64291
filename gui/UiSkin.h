#pragma once
// The skin controller: the look of the whole program by skin name. The names
// are the ones the settings store; each maps to one of a few styles and
// palettes of our own.
#include <QString>
#include <QStringList>

class TSkinController {
public:
    explicit TSkinController(const QString &skinName);
    const QString &SkinName() const { return m_name; }
    // Applies the look of `name` to the whole program (an unknown or empty name gets the default look).
    void SetSkinName(const QString &name);
    // The skin names the settings page offers, in order.
    static const QStringList &SkinNames();

private:
    QString m_name;
};
