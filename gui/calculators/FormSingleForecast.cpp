#include "FormSingleForecast.h"

#include "ReplyLog.h"

TfrmSingleForecast *frmSingleForecast = nullptr;

TfrmSingleForecast::TfrmSingleForecast(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    IO().SingleForecastTarget = this;
}

TfrmSingleForecast::~TfrmSingleForecast()
{
    if (IO().SingleForecastTarget == this)
        IO().SingleForecastTarget = nullptr;
}
