#pragma once
// The single-forecast result view.
#include "ResultRecords.h"
#include "ui_FormSingleForecast.h"

#include <QWidget>

class TfrmSingleForecast : public QWidget, public Ui::TfrmSingleForecast, public TSingleForecastData {
    Q_OBJECT
public:
    explicit TfrmSingleForecast(QWidget *parent = nullptr);
    ~TfrmSingleForecast() override;
};

extern TfrmSingleForecast *frmSingleForecast;
