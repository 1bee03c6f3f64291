#include "ChartPicture.h"

#include "FormRTF.h"
#include "RichTextOps.h"
#include "UiResultWidgets.h"

#include <QChart>
#include <QCoreApplication>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>

namespace {

constexpr qreal kScale = 2.0; // pixels of the picture per pixel of the chart

QImage blankPicture(QSize size)
{
    QImage image(size * kScale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kScale);
    image.fill(Qt::white);
    return image;
}

// A chart view's drawing laid out at `size` and drawn from its scene. The view
// itself may never have been shown (its size is then Qt's default), so the
// chart is sized directly and given back its geometry afterwards.
QImage chartViewPicture(QChartView *view, QSize size)
{
    // Axes replaced while the chart was redrawn leave their items in the scene
    // until the event loop deletes them; drawn now, they would show as a small
    // stale chart in a corner.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QChart *chart = view->chart();
    QImage image = blankPicture(size);
    const QRectF old = chart->geometry();
    const QRectF target(QPointF(0, 0), QSizeF(size));
    chart->setGeometry(target);
    if (chart->layout())
        chart->layout()->activate();
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        chart->scene()->render(&p, target, chart->mapRectToScene(chart->boundingRect()));
    }
    chart->setGeometry(old);
    if (chart->layout())
        chart->layout()->activate();
    return image;
}

// A widget painted by hand, resized to `size` for the drawing and back after.
QImage widgetPicture(QWidget *w, QSize size)
{
    QImage image = blankPicture(size);
    const QSize old = w->size();
    w->resize(size);
    w->ensurePolished();
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        w->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    w->resize(old);
    return image;
}

} // namespace

QImage ChartPicture(QWidget *chart, QSize size)
{
    if (!chart || size.isEmpty())
        return {};
    if (auto *rc = qobject_cast<TResultChart *>(chart)) {
        rc->Chart(); // built now when it never was shown
        if (auto *view = rc->findChild<QChartView *>())
            return chartViewPicture(view, size);
    }
    if (auto *view = qobject_cast<QChartView *>(chart))
        return chartViewPicture(view, size);
    return widgetPicture(chart, size);
}

bool InsertChartPicture(TfrmRTF *section, const QString &placeholder, QWidget *chart, QSize size)
{
    TDocRange hit;
    section->FindAndReplaceFirst(placeholder, QString(), hit);
    if (hit.IsNull())
        return false;
    const QImage picture = ChartPicture(chart, size);
    // At 96 dpi a pixel is three quarters of a point.
    RichText::InsertImage(*section->Editor()->Document(), hit.End, picture, QSizeF(size) * 0.75);
    return true;
}
