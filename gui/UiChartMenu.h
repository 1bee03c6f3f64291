#pragma once
// The chart menu of the result windows: copy a chart to the clipboard as a
// bitmap or as a vector picture (SVG), or edit its titles, axes and series.
#include <QDialog>
#include <QMenu>
#include <QPointer>

#include <functional>

class QChart;
class QChartView;
class QDoubleSpinBox;
class QLineEdit;
class QTableWidget;
class QCheckBox;

// The menu and what it acts on: the chart it was opened on.
class TChartMenu : public QMenu {
    Q_OBJECT
public:
    explicit TChartMenu(QWidget *parent = nullptr);

    QMenu *mnuExport = nullptr;
    QAction *AsaEMHfile1 = nullptr;
    QAction *AsaBMPfile1 = nullptr;
    QAction *menEdit1 = nullptr;

    // Opens the menu for `chart` (a result chart or a chart view) at `globalPos`.
    void Popup(QWidget *chart, const QPoint &globalPos);
    QWidget *Target() const { return m_target; }

    void AsaEMHfile1Click();
    void AsaBMPfile1Click();
    void menEdit1Click();

    // The drawing of a chart widget; nullptr for any other widget.
    static QChart *ChartOf(QWidget *w);
    static void CopyChartAsBitmap(QWidget *chart);
    static void CopyChartAsMetafile(QWidget *chart);

private:
    QPointer<QWidget> m_target;
};

// "Edit chart properties...": titles, axis ranges, and each series' visibility and colour.
class TChartEditDialog : public QDialog {
    Q_OBJECT
public:
    TChartEditDialog(QWidget *chart, QWidget *parent = nullptr);

    QLineEdit *txtTitle = nullptr;
    QLineEdit *txtXTitle = nullptr;
    QLineEdit *txtYTitle = nullptr;
    QCheckBox *chkXAuto = nullptr;
    QCheckBox *chkYAuto = nullptr;
    QDoubleSpinBox *spnXMin = nullptr, *spnXMax = nullptr, *spnYMin = nullptr, *spnYMax = nullptr;
    QTableWidget *grdSeries = nullptr;

    // Writes what the dialog shows into the chart.
    void Apply();

private:
    void pickColour(int row);
    QPointer<QWidget> m_chart;
    QList<QColor> m_colours;
};

// Routes every chart's right click to `show` (nullptr: no menu).
void SetChartMenu(std::function<void(QWidget *chart, const QPoint &globalPos)> show);
// A chart view built by hand offers the same menu.
void AttachChartMenu(QChartView *view);
// So does a chart painted by hand: it is copied like the others, but has no
// drawing whose properties the dialog could edit.
void AttachChartMenu(QWidget *chart);
