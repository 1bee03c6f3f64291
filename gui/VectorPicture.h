#pragma once
// Vector pictures of widgets (SVG), for the clipboard: Qt's SVG module, in the
// module "vectorpicture", loaded when a chart is first copied as a picture.
#include <QByteArray>
#include <QString>

class QWidget;

namespace VectorPicture {
constexpr char Module[] = "vectorpicture";
// The widget as it paints itself, as an SVG document titled `title`.
using RenderFn = QByteArray (*)(QWidget *widget, const QString &title);
constexpr char RenderEntry[] = "tallyra_vectorpicture_render";
} // namespace VectorPicture
