// Qt's SVG generator behind the vector pictures of widgets.
#include "VectorPicture.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>
#include <QWidget>

#include <type_traits>

// Paints a widget into an SVG document held in memory and returns its bytes, with canvas and view
// box the widget's size in pixels and title as the SVG title.
extern "C" Q_DECL_EXPORT QByteArray tallyra_vectorpicture_render(QWidget *widget, const QString &title)
{
    QBuffer svg;
    svg.open(QIODevice::WriteOnly);
    QSvgGenerator gen;
    gen.setOutputDevice(&svg);
    gen.setSize(widget->size());
    gen.setViewBox(QRect(QPoint(0, 0), widget->size()));
    gen.setTitle(title);
    {
        // The painter's scope closes before the buffer is read, so the generator has finished the
        // document.
        QPainter p(&gen);
        widget->render(&p);
    }
    return svg.data();
}

static_assert(std::is_same_v<decltype(&tallyra_vectorpicture_render), VectorPicture::RenderFn>);
