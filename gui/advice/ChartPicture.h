#pragma once
// Charts as pictures in a report section: drawn offscreen at a fixed size,
// whether or not the chart was ever shown, and put straight into the document.
#include <QImage>
#include <QSize>
#include <QString>

class QWidget;
class TfrmRTF;

// The size a report chart is drawn at, in pixels of 96 dpi (6.25 by 3.75
// inches, most of the width of the text on an A4 page).
inline constexpr QSize kReportChartSize{600, 360};

// A picture of a chart widget (a result chart, a chart view or a chart painted
// by hand) at `size`, drawn at twice the resolution for print. The widget keeps
// its own size; one never laid out draws at `size` all the same.
QImage ChartPicture(QWidget *chart, QSize size = kReportChartSize);

// Replaces the first hit of `placeholder` in the section by the chart's picture
// (`size` in pixels, shown at 96 dpi: a pixel to a unit of the document).
// False, and nothing inserted, when the section has no such placeholder.
bool InsertChartPicture(TfrmRTF *section, const QString &placeholder, QWidget *chart, QSize size = kReportChartSize);
