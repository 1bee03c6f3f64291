#pragma once
// Result fields of the single-forecast, efficacy and sustainable-consumption
// windows. The windows inherit these records, so the fields are theirs; the
// reply parsers fill them.
#include "Utilities.h"

#include <QVector>

// One audited forecast of an efficacy run.
struct TSingleForecastResult {
    int InvSimNo = 0;
    int Yr1Dies = 0;
    int Yr2Dies = 0;
    int YrShortfall = 0;
    int NoYrsInShortfall = 0;
    int YrHomeEqRelease = 0;
    int YrSellInvProp = 0;
    int YrSellNonSuper = 0;
    int YrSellSuper = 0;
    bool bolRuin = false;
};

using TSingleArray = QVector<float>;

struct TSingleForecastData {
    int Yr1Dead = 0;
    int Yr2Dead = 0;
    int YrRetired = 0;
    int YrShortfall = 0;
    int YrHomeEqRelease = 0;
    int YrSellHome = 0;
    int YrSellInvProp = 0;
    int YrSellSuper = 0;
    int YrSellNonSuper = 0;
    TSingleArray arCPI_Indx;
    TSingleArray arHome, arMortgage, arInvProp, arInvPropDebt, arNonSuper, arMargin, arSuper1, arSuper2,
        arCash, arCC, arNonFin;
    TSingleArray arNetWealth;
    TSingleArray arEmpInc, arAgePens, arInterest, arRent, arIntPaid, arTax, arSuperConts, arExtraSavings;
    TSingleArray arMinNeeds, arDiscDesires, arConsAmt, arConsDesire, arAnnuityIncome;
    QVector<int> arAge1, arAge2;
    QStringList arStatus1, arStatus2;
    bool bolRuin = false;
    int NoYrsRuin = 0;
    float WxNRA_House = 0;
    float WxNRA_Shares = 0;
    float WxNRA_Super = 0;
    float WxNRA_Cash = 0;
    float WxNRA_InvProp = 0;
    float WxNRA_Other = 0;
    float Bequest_Total = 0;
    float Bequest_Super = 0;
    float Bequest_Home = 0;
    float ProbCapitalLoss = 0;
    float AvgSizeOfMarketLoss = 0;
    float MarketVol = 0;
};

struct TEfficacyData {
    float ProbRuin = 0;
    float AvgYrsInRuin = 0;
    float AvgPropnRxInRuin = 0;
    float AvgBequestPerc = 0;
    float AvgBequestSuperPerc = 0;
    float AvgBequestHomePerc = 0;
    float AvgBequestVal = 0;
    float AvgBequestSuperVal = 0;
    float AvgBequestHomeVal = 0;
    float ProbCapitalLoss = 0;
    float AvgSizeOfMarketLoss = 0;
    float MarketVol = 0;
    int LongestTimeHorizon = 0;
    QVector<TSingleArray> arWealthOverTime; // [path 0..4][year]
    QVector<TSingleArray> arSuperOverTime;
    TStats WealthAtNRA_Total;
    TStats WealthAtNRA_Super;
    TStats WealthAtNRA_Home;
    TStats WealthAtNRA_InvProp;
    TStats WealthAtNRA_Shares;
    TStats WealthAtNRA_Cash;
    QVector<TSingleForecastResult> arSFR;
    // What the run was made with: its client and the client's retirement age.
    QString RunClientID;
    int RunNRA = 0;
};

// One tested consumption amount of a sustainable-consumption reply.
struct TSusConsResults {
    float ConsAmt = 0;
    float ProbRuin = 0; // a percentage 0..100
    float AvgYrsInRuin = 0;
    float AvgPropnRxInRuin = 0;
    float IntensityRuin = 0;
    float AvgBequestPerc = 0;
    float AvgBequestSuperPerc = 0;
    float AvgBequestHomePerc = 0;
    float AvgBequestVal = 0;
    float AvgBequestSuperVal = 0;
    float AvgBequestHomeVal = 0;
    QVector<TSingleArray> arWxTotal; // [year][path 0..4]
    QVector<TSingleArray> arWxSuper;
};

using TArray0To10OfTSusCons = TFixedArray<TSusConsResults, 0, 10>;
