#pragma once
// A step of a test that says what went wrong, or "": the test function stops
// at the first that does, saying why.
#include <QString>
#include <QTest>

#define STEP(call)                                                                                                     \
    do {                                                                                                               \
        const QString why_ = (call);                                                                                   \
        QVERIFY2(why_.isEmpty(), qPrintable(why_));                                                                    \
    } while (false)
