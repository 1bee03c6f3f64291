/*
 * Maps a skin name to one of a few colour looks, turns that look into the application palette, and
 * installs a Fusion-based proxy style that redraws check box and radio button edges so they stand
 * out. SetSkinName is the entry point. It installs the style when the current one is not already a
 * TSkinStyle, then sets the palette. The style works out its edge colour at paint time from each
 * option's palette, so a later palette change also moves the edges. Luminance and Contrast supply
 * the contrast ratio that both the disabled-text blend and the edge search aim at.
 */
#include "UiSkin.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace {

// Only seven colours are fixed per look; paletteOf derives the alternate base and the disabled
// text from them.
struct TLook {
    QColor window, base, text, button, highlight, highlightedText, link;
};

// A handful of looks; every skin name maps to one of them.
const TLook &lookOf(const QString &name)
{
    static const TLook light{QColor(0xf3, 0xf4, 0xf6), Qt::white, QColor(0x1d, 0x1d, 0x1f), QColor(0xe9, 0xea, 0xee),
                             QColor(0x2f, 0x6f, 0xb3), Qt::white, QColor(0x1f, 0x5f, 0xa8)};
    static const TLook silver{QColor(0xe6, 0xe9, 0xee), Qt::white, QColor(0x1e, 0x1e, 0x22), QColor(0xd9, 0xde, 0xe5),
                              QColor(0x4a, 0x78, 0xb5), Qt::white, QColor(0x2a, 0x5a, 0x9a)};
    static const TLook blue{QColor(0xdb, 0xe7, 0xf5), Qt::white, QColor(0x10, 0x20, 0x40), QColor(0xc9, 0xdc, 0xf2),
                            QColor(0x2b, 0x6c, 0xb0), Qt::white, QColor(0x1a, 0x4f, 0x8f)};
    static const TLook dark{QColor(0x2d, 0x2f, 0x33), QColor(0x1f, 0x21, 0x24), QColor(0xe8, 0xe8, 0xe8),
                            QColor(0x3a, 0x3d, 0x42), QColor(0x3d, 0x7b, 0xd9), Qt::white, QColor(0x8a, 0xb8, 0xff)};
    static const TLook contrast{Qt::black, Qt::black, Qt::white, Qt::black, Qt::yellow, Qt::black, Qt::cyan};
    static const TLook warm{QColor(0xf4, 0xed, 0xe4), QColor(0xff, 0xfd, 0xf9), QColor(0x3b, 0x2a, 0x1a),
                            QColor(0xea, 0xdf, 0xce), QColor(0xb5, 0x65, 0x1d), Qt::white, QColor(0x8a, 0x4a, 0x10)};

    // Matching ignores case, and the checks run in order, so the first group that matches wins.
    // For example, "MetropolisDark" holds both "dark" and "metropolis" and becomes dark. A name
    // that matches no group, the empty one included, falls through to light.
    const QString n = name.toLower();
    auto any = [&n](std::initializer_list<const char *> words) {
        for (const char *w : words)
            if (n.contains(QLatin1String(w)))
                return true;
        return false;
    };
    // Compared whole, not by substring, so only this exact name (in any case) gets the black and
    // yellow look.
    if (n == QLatin1String("highcontrast"))
        return contrast;
    if (any({"dark", "black", "sharp", "asphalt"}))
        return dark;
    if (any({"blue", "ocean", "sky", "seven", "metropolis", "whiteprint"}))
        return blue;
    if (any({"caramel", "coffee", "pumpkin", "valentine", "spring", "summer", "pink", "green", "lilian",
             "stardust", "xmas", "mcskin", "moneytwins", "imaginary", "colorful"}))
        return warm;
    if (any({"silver", "sillver", "gray", "foggy", "vs2010"}))
        return silver;
    return light;
}

QPalette paletteOf(const TLook &l)
{
    QPalette p;
    p.setColor(QPalette::Window, l.window);
    p.setColor(QPalette::WindowText, l.text);
    p.setColor(QPalette::Base, l.base);
    // darker(105) dims the base by about 5%, enough to tell alternating rows apart.
    p.setColor(QPalette::AlternateBase, l.base.darker(105));
    p.setColor(QPalette::Text, l.text);
    p.setColor(QPalette::Button, l.button);
    p.setColor(QPalette::ButtonText, l.text);
    p.setColor(QPalette::Highlight, l.highlight);
    p.setColor(QPalette::HighlightedText, l.highlightedText);
    p.setColor(QPalette::ToolTipBase, l.base);
    p.setColor(QPalette::ToolTipText, l.text);
    p.setColor(QPalette::PlaceholderText, QColor(128, 128, 128));
    p.setColor(QPalette::Link, l.link);
    // Greyed text still reads (3:1) on the look's own buttons, light or dark.
    const QColor disabled(int(l.text.red() * 0.65 + l.button.red() * 0.35), int(l.text.green() * 0.65 + l.button.green() * 0.35),
                          int(l.text.blue() * 0.65 + l.button.blue() * 0.35));
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    return p;
}

// The edge of a check box or radio button: the window's colour moved towards
// its text until it stands out at 3.5:1 from each colour a box sits on or is
// filled with: the window, the box's own fill, and a tab page (the button
// colour lightened). Fusion draws it a shade darker than the window, which
// vanishes in a dark look and reads at 2:1 in a light one.
QColor indicatorEdge(const QPalette &pal, QPalette::ColorGroup group)
{
    const QColor window = pal.color(group, QPalette::Window), text = pal.color(group, QPalette::WindowText);
    // The third ground stands for a tab page: the button colour lightened by 25% with
    // lighter(125).
    const QColor grounds[] = {window, pal.color(group, QPalette::Base),
                              pal.color(group, QPalette::Button).lighter(125)};
    QColor edge = text;
    // t runs from 0.3 to 1.0 in steps of 0.05. The first blend that reaches 3.5 against all three
    // grounds is used. At step 20 the blend equals the text, so if nothing passes the edge stays
    // the plain text colour.
    for (int step = 6; step <= 20; ++step) {
        const double t = step / 20.0;
        const QColor c(int(window.red() + (text.red() - window.red()) * t),
                       int(window.green() + (text.green() - window.green()) * t),
                       int(window.blue() + (text.blue() - window.blue()) * t));
        if (std::all_of(std::begin(grounds), std::end(grounds),
                        [&c](const QColor &g) { return Contrast(c, g) >= 3.5; })) {
            edge = c;
            break;
        }
    }
    return edge;
}

// Fusion with indicators whose edge reads in every look.
class TSkinStyle : public QProxyStyle {
public:
    TSkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        // Fusion draws the whole indicator first, and only its outline is painted over afterwards.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton)
            return;
        // A keyboard focus keeps Fusion's highlighted edge.
        if ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange))
            return;
        // A disabled indicator takes its window and text from the Disabled group, so its edge
        // follows the greyed palette.
        const QPalette::ColorGroup group = (option->state & State_Enabled) ? QPalette::Active : QPalette::Disabled;
        // save and restore keep the antialiasing, pen and translation from leaking into whatever
        // the caller paints next.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setBrush(Qt::NoBrush);
        const QColor edge = indicatorEdge(option->palette, group);
        const QRect r = option->rect;
        if (element == PE_IndicatorCheckBox) {
            // Over the square Fusion drew, on the same half-pixel grid.
            painter->setPen(QPen(edge, 1));
            painter->translate(0.5, 0.5);
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        } else {
            // Over Fusion's circle; a hairline circle smooths to a blend of its
            // neighbours, so it is drawn a half pixel wider to keep its colour.
            painter->setPen(QPen(edge, 1.5));
            const QPointF centre = r.center() + QPoint(1, 1);
            // For an even width, one is added before halving, so a width of 14 gives (14 + 1) / 2
            // - 1 = 6.5, and a width of 13 gives 5.5.
            const qreal radius = (r.width() + (r.width() + 1) % 2) / 2.0 - 1;
            painter->drawEllipse(centre, radius, radius);
        }
        painter->restore();
    }
};

} // namespace

double Luminance(const QColor &c)
{
    // Turns a 0..1 sRGB channel into linear light: a straight line below 0.03928 and a 2.4 power
    // curve above it.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    // The weights favour green; black gives 0 and white gives 1.
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(const QColor &a, const QColor &b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // The result does not depend on argument order and ranges from 1 (equal colours) to 21 (black
    // against white: 1.05 / 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TSkinController::TSkinController(const QString &skinName) { SetSkinName(skinName); }

void TSkinController::SetSkinName(const QString &name)
{
    m_name = name;
    // Without a QApplication there are no widgets to style, so only the name is stored.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // The style is replaced only when it is not already ours; later calls change the palette
    // alone. QApplication takes ownership of the new style.
    if (!dynamic_cast<TSkinStyle *>(QApplication::style()))
        QApplication::setStyle(new TSkinStyle);
    QApplication::setPalette(paletteOf(lookOf(name)));
}

const QStringList &TSkinController::SkinNames()
{
    // Built once on first call. Each name reaches a look only through lookOf's substring rules, so
    // names such as "DevExpressStyle" or "DefaultPainters" get the light look.
    static const QStringList names = {
        QStringLiteral("Black"), QStringLiteral("Blue"), QStringLiteral("Blueprint"), QStringLiteral("Caramel"),
        QStringLiteral("Coffee"), QStringLiteral("DarkRoom"), QStringLiteral("DarkSide"),
        QStringLiteral("DevExpressDarkStyle"), QStringLiteral("DevExpressStyle"), QStringLiteral("Foggy"),
        QStringLiteral("GlassOceans"), QStringLiteral("HighContrast"), QStringLiteral("iMaginary"),
        QStringLiteral("Lilian"), QStringLiteral("LiquidSky"), QStringLiteral("LondonLiquidSky"),
        QStringLiteral("McSkin"), QStringLiteral("Metropolis"), QStringLiteral("MetropolisDark"),
        QStringLiteral("MoneyTwins"), QStringLiteral("Office2007Black"), QStringLiteral("Office2007Blue"),
        QStringLiteral("Office2007Green"), QStringLiteral("Office2007Pink"), QStringLiteral("Office2007Silver"),
        QStringLiteral("Office2010Black"), QStringLiteral("Office2010Blue"), QStringLiteral("Office2010Silver"),
        QStringLiteral("Office2013DarkGray"), QStringLiteral("Office2013LightGray"), QStringLiteral("Office2013White"),
        QStringLiteral("SkinOffice2016Colorful"), QStringLiteral("SkinOffice2016Dark"), QStringLiteral("Pumpkin"),
        QStringLiteral("Seven"), QStringLiteral("SevenClassic"), QStringLiteral("Sharp"), QStringLiteral("SharpPlus"),
        QStringLiteral("Sillver"), QStringLiteral("SpringTime"), QStringLiteral("Stardust"),
        QStringLiteral("Summer2008"), QStringLiteral("TheAsphaltWorld"), QStringLiteral("DefaultPainters"),
        QStringLiteral("Valentine"), QStringLiteral("VisualStudio2013Blue"), QStringLiteral("VisualStudio2013Dark"),
        QStringLiteral("VisualStudio2013Light"), QStringLiteral("VS2010"), QStringLiteral("Whiteprint"),
        QStringLiteral("Xmas2008Blue")};
    return names;
}
