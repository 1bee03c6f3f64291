#pragma once
// The chart menu of the result windows: copy a chart to the clipboard as a
// bitmap or as a vector picture (SVG), or edit its titles, axes and series.
#include <QColor>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QVector>

#include <functional>

class QChart;
class QChartView;
class QDoubleSpinBox;
class QLineEdit;
class QTableWidget;
class QCheckBox;

// A chart painted by hand: its title and the parts it draws (bars, markers,
// lines, labels) are what "Edit chart properties..." edits on it.
class TPaintedChart {
public:
    struct TPart {
        QString name;  // as the picture writes it (a legend entry, a bar's label)
        QColor colour; // invalid: the part has no colour of its own
        bool visible = true;
        bool written = true; // false: the picture does not write the name, so it stays
        friend bool operator==(const TPart &, const TPart &) = default;
    };
    virtual ~TPaintedChart() = default;
    virtual QString ChartTitle() const = 0;
    virtual void SetChartTitle(const QString &title) = 0;
    // In the order the dialog lists them; SetParts takes them back in that order.
    virtual QVector<TPart> Parts() const = 0;
    virtual void SetParts(const QVector<TPart> &parts) = 0;
};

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
    // A chart painted by hand; nullptr for any other widget.
    static TPaintedChart *PaintedOf(QWidget *w);
    static void CopyChartAsBitmap(QWidget *chart);
    static void CopyChartAsMetafile(QWidget *chart);

private:
    QPointer<QWidget> m_target;
};

// "Edit chart properties...": titles, axis ranges, and each series' (or each
// painted part's) name, visibility and colour.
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
    // The colour row `row` takes, as its colour button would set it.
    void SetColour(int row, const QColor &colour);

private:
    void pickColour(int row);
    QPointer<QWidget> m_chart;
    QVector<TPaintedChart::TPart> m_parts; // as the chart had them
    QList<QColor> m_colours;
};

// Routes every chart's right click to `show` (nullptr: no menu).
void SetChartMenu(std::function<void(QWidget *chart, const QPoint &globalPos)> show);
// A chart view built by hand offers the same menu.
void AttachChartMenu(QChartView *view);
// So does a chart painted by hand; the dialog edits it when it is a TPaintedChart.
void AttachChartMenu(QWidget *chart);
