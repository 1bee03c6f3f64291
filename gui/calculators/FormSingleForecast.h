#pragma once
// The single-forecast result view.
#include "ForecastRun.h"
#include "ui_FormSingleForecast.h"

#include <QWidget>

class TfrmSingleForecast : public QWidget, public Ui::TfrmSingleForecast, public TSingleForecastRun {
    Q_OBJECT
public:
    explicit TfrmSingleForecast(QWidget *parent = nullptr);
    ~TfrmSingleForecast() override;
};

extern TfrmSingleForecast *frmSingleForecast;
