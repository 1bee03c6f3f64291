/*
 * Result-view tests run the efficacy and sustainable-consumption calculations for the current
 * client and dock the form drawn from the run. params builds each run from the loaded client, so
 * init loads clientA before every test.
 */
#include "ResultsFixture.h"

#include "CalcServer.h"
#include "ClientRecords.h"
#include "FormEfficacy.h"
#include "FormMain.h"
#include "FormSusConsumption.h"

#include <QTest>

TProjectionParams TResultsTest::params()
{
    TProjectionParams PP;
    dmAPI->UpdateTProjectionParams(dmAPI->ClientID, dmAPI->ClientInfo, dmAPI->SimDetails, PP);
    // This overrides whatever the client's details gave, so every run aims at 55,000.
    PP.AnnualConsumption = 55000;
    return PP;
}

void TResultsTest::runEfficacy()
{
    dmAPI->RunEfficacy(params());
    frmEfficacy->UpdateForm();
    frmMain->DockPage(frmEfficacy);
}

void TResultsTest::runSusCons()
{
    QVERIFY(dmAPI->RunSusConsCalculator(params(), IO().memSusCons, frmSusCons->arSusCons));
    frmSusCons->UpdateForm();
    frmMain->DockPage(frmSusCons);
}

void TResultsTest::initTestCase()
{
    app = std::make_unique<TAppFixture>();
    QVERIFY(app->StartAndSignIn());
    QVERIFY(LoadClientList());
    // Both clientA and clientB need an entry.
    QVERIFY(arClientSummaries.size() >= 2);
    clientA = arClientSummaries.at(0).ID;
    clientB = arClientSummaries.at(1).ID;
    TdmAPI::SetDefaultSimDetails(dmAPI->SimDetails);
    frmMain->resize(1280, 860);
}

void TResultsTest::cleanupTestCase() { app.reset(); }

void TResultsTest::init()
{
    QVERIFY(dmAPI->LoadClientInfo(clientA));
    app->TakeMessages();
}
