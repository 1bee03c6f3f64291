/*
 * Plain value records for the calculation requests; numeric fields start at zero and text and date
 * fields start empty, so a default-built record holds only zeros and empty values.
 */
#pragma once
// Records of the calculation requests.
#include <QDate>
#include <QString>

// Simulation settings; the granularity percentages and the escalation rate are carried as text,
// not numbers.
struct TSimulation {
    QString InvSimType;
    QString InvSimGranPerc;
    int InvSim = 0;
    QString DemSimType;
    QString DemSimGranPerc;
    int DemSim = 0;
    int AddLifeExpYrs = 0;
    float AnnualConsumption = 0;
    float HomeEqReleasePerc = 0;
    QString AgePensionEscRate;
    float PropnOfDiscSpendingConsumed = 0;
    float PropnOfDeathBenConsumed = 0;
};

// Projection request: identifiers, fields that come in pairs with suffixes 1 and 2, and most of
// TSimulation's fields again, with the granularities named InvSimGranularity and
// DemSimGranularity.
struct TProjectionParams {
    QString AdviserID;
    QString ClientID;
    QString AdviserToken;
    int NRA1 = 0;
    int NRA2 = 0;
    float SuperGrowthNow = 0;
    float SuperGrowthNRA = 0;
    float SuperGrowth85 = 0;
    QString ClientSuperFund;
    QString PartnerSuperFund;
    QString TimeWorked1;
    QString TimeWorked2;
    QString SavingsPerc1;
    QString SavingsPerc2;
    float PostRxWork1 = 0;
    float PostRxWork2 = 0;
    int PostRxWorkYrs1 = 0;
    int PostRxWorkYrs2 = 0;
    QString InvSimType;
    QString DemSimType;
    QString InvSimGranularity;
    QString DemSimGranularity;
    int InvSim = 0;
    int DemSim = 0;
    int AddLifeExpYrs = 0;
    QString Audit;
    float HomeEqReleasePerc = 0;
    float PropnOfDiscSpendingConsumed = 0;
    float PropnOfDeathBenConsumed = 0;
    float AnnualConsumption = 0;
    QString AgePensionEscRate;
};

// Client update values held entirely as text, except DesiredConsumption, which is a float.
struct TSusConsClientUpdateParams {
    QString sNRA1;
    QString sNRA2;
    QString sAgePension;
    QString sSavings1;
    QString sSavings2;
    QString sPostRxWork1;
    QString sPostRxWork2;
    QString sPostRxWorkYrs1;
    QString sPostRxWorkYrs2;
    QString sHomeEqRelease;
    QString sGrowthNow;
    QString sGrowthNRA;
    QString sGrowth85;
    QString sDiscSpendPerc;
    QString sBequestPerc;
    QString sSuper1;
    QString sSuper2;
    float DesiredConsumption = 0;
};

// Dates of birth, health and gender in c and p pairs, with bolCouple false by default.
struct TLifeExpectancyRecord {
    QDate cDOB;
    QDate pDOB;
    QString c_health;
    QString p_health;
    QString c_gender;
    QString p_gender;
    bool bolCouple = false;
};
