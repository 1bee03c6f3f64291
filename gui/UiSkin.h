#pragma once
// The skin controller: the look of the whole program by skin name. The names
// are the ones the settings store; each maps to one of a few styles and
// palettes of our own.
#include <QColor>
#include <QString>
#include <QStringList>

// Relative luminance and the contrast ratio of two colours, as the accessibility
// guidelines count them (1:1 to 21:1).
double Luminance(const QColor &c);
double Contrast(const QColor &a, const QColor &b);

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
