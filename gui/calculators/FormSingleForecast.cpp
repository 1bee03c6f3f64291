#include "FormSingleForecast.h"

#include "ReplyLog.h"

TfrmSingleForecast *frmSingleForecast = nullptr;

TfrmSingleForecast::TfrmSingleForecast(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    IO().SingleForecastRunTarget = this;
}

TfrmSingleForecast::~TfrmSingleForecast()
{
    if (IO().SingleForecastRunTarget == this)
        IO().SingleForecastRunTarget = nullptr;
}
