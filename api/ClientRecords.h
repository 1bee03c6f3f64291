#pragma once
// Client records: the full record the server keeps, the adviser's client list
// and the calculation view of one client, with the requests that read and
// write them.
#include "Utilities.h"

#include <QDate>
#include <QString>
#include <QVector>

struct TClient {
    QString tblClientID;
    QString tblAdviserID;
    QString Title;
    QString Name;
    QString Surname;
    QString Gender;
    QString Health;
    QString PartnerTitle;
    QString PartnerName;
    QString PartnerSurname;
    QString PartnerGender;
    QString PartnerHealth;
    QDate DOB;
    QDate PartnerDOB;
    int NRA = 0;
    int PartnerNRA = 0;
    bool Couple = false;
    float Cash = 0;
    float Home = 0;
    float InvProperties = 0;
    float Shares = 0;
    float NonFinAssets = 0;
    float Super1 = 0;
    float Super2 = 0;
    float OwnBusiness = 0;
    float CreditCard = 0;
    float Mortgage = 0;
    float InvPropDebt = 0;
    float MarginAcc = 0;
    float BusinessDebt = 0;
    int CreditCardRepay = 0;
    int MortgageRepay = 0;
    int InvPropRepay = 0;
    int MarginRepay = 0;
    int BusinessDebtRepay = 0;
    float RentIncome = 0;
    float SuperGrowthNow = 0;
    float SuperGrowthNRA = 0;
    float SuperGrowth85 = 0;
    float NonSuperGrowthNow = 0;
    float NonSuperGrowthNRA = 0;
    int MonthsLiquidity = 0;
    QString ClientSuperFund;
    QString PartnerSuperFund;
    float SAAR_Death_Now_1 = 0;
    float SAAR_Death_NRA_1 = 0;
    float SAAR_TPD_Now_1 = 0;
    float SAAR_TPD_NRA_1 = 0;
    float SAAR_Death_Now_2 = 0;
    float SAAR_Death_NRA_2 = 0;
    float SAAR_TPD_Now_2 = 0;
    float SAAR_TPD_NRA_2 = 0;
    float Salary1 = 0;
    float Salary2 = 0;
    QString TimeWorked1;
    QString TimeWorked2;
    QString SavingsPerc1;
    QString SavingsPerc2;
    QString RxIncome1;
    QString RxIncome2;
    QString RxIncomeJoint;
    QString DiscSpendInRx;
    float PostRxWork1 = 0;
    float PostRxWorkSavings1 = 0;
    float PostRxWork2 = 0;
    float PostRxWorkSavings2 = 0;
    int PostRxWorkYrs1 = 0;
    int PostRxWorkYrs2 = 0;
    float QxBenFixed1 = 0;
    float QxBenHomePerc1 = 0;
    float QxBenInvPropPerc1 = 0;
    float QxBenOtherPerc1 = 0;
    float QxBenFixed2 = 0;
    float QxBenHomePerc2 = 0;
    float QxBenInvPropPerc2 = 0;
    float QxBenOtherPerc2 = 0;
    // Derived by DeriveClientArrays; never sent.
    float Age1 = 0;
    float Age2 = 0;
    TArray1To50Ofsingle arWorkPropn1;
    TArray1To50Ofsingle arWorkPropn2;
    TArray1To50Ofsingle arSavings1;
    TArray1To50Ofsingle arSavings2;
    TArray1To20Ofsingle arRxIncome1;
    TArray1To20Ofsingle arRxIncome2;
    TArray1To20Ofsingle arRxIncomeJoint;
    TArray1To20Ofsingle arDiscSpendInRx;
};

struct TClientSummary {
    QString ID;
    QString AdviserID;
    QString AdviserName;
    QString AdviserToken;
    QString Title;
    QString Name;
    QString Surname;
    QString Gender;
    QString DisplayedName;
    float fAge1 = 0;
    bool bolCouple = false;
    bool bolDownloadedDetails = false;
    TClient Details;
};

struct TClientInfo {
    float Age = 0;
    QString Gender;
    int NRA1 = 0;
    int NRA2 = 0;
    QString sSavings1;
    QString sSavings2;
    QString sTimeWorked1;
    QString sTimeWorked2;
    QString sSuper1;
    QString sSuper2;
    TArray1To50Ofsingle arSavings1;
    TArray1To50Ofsingle arSavings2;
    TArray1To50Ofsingle arHours1;
    TArray1To50Ofsingle arHours2;
    bool bolUpdate = false;
    int gNow = 0;
    int gNRA = 0;
    int g85 = 0;
    float PostRxWork1 = 0;
    float PostRxWorkSavings1 = 0;
    float PostRxWork2 = 0;
    float PostRxWorkSavings2 = 0;
    int PostRxWorkYrs1 = 0;
    int PostRxWorkYrs2 = 0;
};

// The signed-in adviser's clients, in the order the server sent them.
extern QVector<TClientSummary> arClientSummaries;

// Each returns true when the request and its reply went through; on failure
// the routine has shown "Error processing request " with the reason. The three
// writes show the server's reply text either way, and return false when the
// server refused (status 400 or above): nothing was saved.
bool LoadClientList();
int ReadClient(const QString &ClientID, const QString &AdviserID, const QString &AdviserToken);
bool UpdateClient(const TClient &C, const QString &AdviserToken);
bool CreateClient(const TClient &C);
bool DeleteClient(const TClient &C, const QString &AdviserToken);
void InitialiseClient(TClient &C);
void DeriveClientArrays(TClient &C);
void BuildClientInfo(int Index, TClientInfo &Info);
int FindClientIndexByID(const QString &ClientID);
// Title, name and surname as the grids show them; every load of the list sets
// each entry's DisplayedName to it.
QString DisplayedNameOf(const TClientSummary &e);
// (now - date) / 365.25 in years, the time of day counted as a fraction; 0 for no date.
float AgeInYears(const QDate &date);
int FindClientIndex(const QString &ClientID);
// The ID of the first entry whose displayed name is exactly `DisplayedName`, or "".
QString FindClientIDByDisplayedName(const QString &DisplayedName);
int GenderCode(const QString &Gender);
int HealthCode(const QString &Health);
