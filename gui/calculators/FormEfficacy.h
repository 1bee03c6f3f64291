#pragma once
// The efficacy result view: shortfall statistics, the success gauge, bequest
// and market figures, wealth and super bands over time and wealth at retirement.
#include "ResultMath.h"
#include "ResultRecords.h"
#include "UiLazy.h"
#include "ui_FormEfficacy.h"

#include <QWidget>

class TfrmEfficacy : public QWidget, public Ui::TfrmEfficacy, public TEfficacyData, public TLazyContent {
    Q_OBJECT
public:
    explicit TfrmEfficacy(QWidget *parent = nullptr);
    ~TfrmEfficacy() override;

    // Draws everything from the result fields.
    void UpdateForm();
    // The gauge colour of a success percentage; the sustainable-consumption view uses it too.
    static TColor Success2Colour(float prob);
    // The wealth-at-retirement panel shows only while the client is before the
    // retirement age the run used.
    void FormShow();
    void btnCalculateClick();
    // Drops the result of the previous client and shows an empty view.
    void ClearResult();

protected:
    void BuildContent() override;
    void showEvent(QShowEvent *e) override;

private:
    // No result: the notice, and no figure that reads as a result of nothing.
    void ShowEmpty();
    void UpdateWealthCharts();
    void UpdateWealthAtRetirement();
};

extern TfrmEfficacy *frmEfficacy;
