#pragma once
// The single-forecast result view: time line, balance sheet, cash flows,
// consumption and summary of one forecast, in real or nominal dollars. It draws
// from its own run (the result fields with what they were run with), never
// from the client or settings that are current later.
#include "ForecastRun.h"
#include "UiLazy.h"
#include "ui_FormSingleForecast.h"

#include <QWidget>

class QChart;
class QChartView;
class QLabel;

class TfrmSingleForecast : public QWidget,
                           public Ui::TfrmSingleForecast,
                           public TSingleForecastRun,
                           public TLazyContent {
    Q_OBJECT
public:
    explicit TfrmSingleForecast(QWidget *parent = nullptr);
    ~TfrmSingleForecast() override;

    // Built with the view's content.
    QChart *chtNetWealth = nullptr;
    QChart *chtCashflow = nullptr;
    QChart *chtConsumption = nullptr;
    QLabel *lblNetWealthGrid = nullptr; // the balance-sheet grid's title

    void ClearFormData();
    void UpdateTimeline();
    void UpdateSummary();
    void UpdateBalanceSheet();
    void UpdateCashflows();
    // Draws the consumption of this view's run on `chart` and fills this view's grid.
    void UpdateConsumption(QChart *chart);
    // This view's balance-sheet values on `chart` (no grid, no net wealth).
    void UpdateBalanceSheetChart(QChart *chart, bool bolReal);

    // The same two charts drawn from a run of the caller's own (the statement
    // of advice runs its own forecast); no grid or field of this view changes.
    // The consumption follows this view's real/nominal choice.
    void UpdateConsumption(QChart *chart, const TSingleForecastRun &run) const;
    static void UpdateBalanceSheetChart(QChart *chart, bool bolReal, const TSingleForecastRun &run);

    static QString StatusCodeToText(bool couple, const QString &status1, const QString &status2);
    QString ChartYearLabel(int year) const;

    // Forgets the forecast and empties every tab (another client was made current).
    void ClearForecast();
    // Another adviser has signed in: no forecast, and real dollars as a fresh start shows them.
    void ForgetSession();

public Q_SLOTS:
    void rbRealClick();
    void btnViewDetailsClick();
    void btnCalculateClick();
    // Writes this view's forecast into the audit workbook named in txtFilename.
    void btnAuditClick();
    // Picks the workbook's name with a save dialog.
    void txtFilenameBrowse();

protected:
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    // The widgets, the grids' headers and the charts, built when the view is first shown or drawn.
    void BuildContent() override;

private:
    void FormCreate();
    void LayGridHeaders();
    // A grid's columns as wide as its figures and headers need, and the room
    // the grid has beyond them shared among its amounts.
    void FitGridColumns(TStringGrid *g);
    void SpreadGridColumns(TStringGrid *g);
    // The details panel closed (its first line in sight) or open (several lines), whole lines either way.
    void ShowDetails(bool open);
    bool m_detailsOpen = false;
    // Real dollars until the view exists and the adviser picks otherwise.
    bool Real() const { return !rbReal || rbReal->isChecked(); }
    QChartView *m_netWealthView = nullptr;
    QChartView *m_cashflowView = nullptr;
    QChartView *m_consumptionView = nullptr;
};

extern TfrmSingleForecast *frmSingleForecast;
