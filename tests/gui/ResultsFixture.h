#pragma once
// What the tests of the result views share: the program signed in with two
// clients, the first one current, and the efficacy and sustainable-consumption
// runs as their views are drawn from them.
#include "AppFixture.h"
#include "CalcRecords.h"

#include <QString>

#include <memory>

// The program signed in, its first two clients as clientA and clientB, the
// first one current at the start of each test.
class TResultsTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<TAppFixture> app;
    QString clientA, clientB;

    // The current client's run, for a goal of 55,000 a year.
    TProjectionParams params();
    // A run shown in its view, docked in the main window.
    void runEfficacy();
    void runSusCons();

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
};
