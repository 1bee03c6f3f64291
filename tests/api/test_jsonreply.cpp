// The JSON reply reader against Qt's own: every text Qt reads as an object is
// read the same, member by member, and every text Qt refuses is refused.
#include "ReplyRead.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Each row is read both by QJsonDocument and by TJsonReply; the test passes when both accept a
// text with equal members, or when both refuse it.
class TestJsonReply : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAsQtReads_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty object") << QStringLiteral("{}");
        QTest::newRow("blanks and a byte-order mark") << QStringLiteral("\uFEFF \r\n{ \"a\" : 1 , \"b\":\"x\" }\n");
        QTest::newRow("numbers") << QStringLiteral("{\"i\":42,\"n\":-7,\"z\":-0,\"f\":12.5,\"e\":1E+2,\"g\":2.5e-3,\"big\":123456789012345678901,\"max\":9223372036854775807}");
        QTest::newRow("lenient numbers") << QStringLiteral("{\"a\":1.,\"b\":.5,\"c\":-.25}");
        QTest::newRow("literals") << QStringLiteral("{\"t\":true,\"f\":false,\"n\":null}");
        QTest::newRow("escapes") << QStringLiteral("{\"q\":\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\",\"u\":\"\\u00e9\\u20AC\\ud83d\\ude00\",\"x\":\"\\x\"}");
        QTest::newRow("escaped name") << QStringLiteral("{\"na\\u006de\":\"v\",\"n\\\"q\":1}");
        QTest::newRow("control characters") << QStringLiteral("{\"a\":\"x\ty\nz\"}");
        // Qt keeps one member per name, and the keys and values compared below must show that
        // TJsonReply keeps the same one.
        QTest::newRow("duplicate names: the last wins") << QStringLiteral("{\"a\":1,\"b\":2,\"a\":\"three\"}");
        QTest::newRow("duplicate names with escaped texts")
            << QStringLiteral("{\"a\":\"x\\ny\",\"b\":\"\\u00e9\",\"a\":\"z\\tw\",\"b\":\"plain\",\"c\":1,\"c\":\"t\\\"u\"}");
        QTest::newRow("nested values") << QStringLiteral("{\"0\":[{\"ID\":\"x\",\"Age\":453}],\"o\":{\"p\":1},\"s\":\"t\"}");
        QTest::newRow("numbers as text") << QStringLiteral("{\"a\":\"12.5\",\"b\":\" 7 \",\"c\":\"true\",\"d\":\"-1\"}");
        // One followed by 120 zeros is far past the int and 64-bit ranges; ToNumber, ToInt and
        // ToText are compared on it like any other value.
        QTest::newRow("long number") << QStringLiteral("{\"a\":1") + QString(120, QLatin1Char('0')) + QStringLiteral("}");
        // Refused by both.
        QTest::newRow("not JSON") << QStringLiteral("<html><body>500</body></html>");
        QTest::newRow("empty") << QString();
        QTest::newRow("an array") << QStringLiteral("[1,2]");
        QTest::newRow("garbage after") << QStringLiteral("{\"a\":1} x");
        QTest::newRow("trailing comma") << QStringLiteral("{\"a\":1,}");
        QTest::newRow("missing colon") << QStringLiteral("{\"a\" 1}");
        QTest::newRow("leading zero") << QStringLiteral("{\"a\":01}");
        QTest::newRow("lone minus") << QStringLiteral("{\"a\":-}");
        QTest::newRow("overflow") << QStringLiteral("{\"a\":1e400}");
        QTest::newRow("upper-case literal") << QStringLiteral("{\"a\":TRUE}");
        QTest::newRow("unterminated string") << QStringLiteral("{\"a\":\"abc");
        QTest::newRow("bad unicode escape") << QStringLiteral("{\"a\":\"\\u12G4\"}");
        QTest::newRow("unclosed") << QStringLiteral("{\"a\":1");
        // A backslash followed by a non-ASCII character is not an escape in the JSON grammar.
        QTest::newRow("escaped non-ASCII character") << QStringLiteral("{\"a\":\"x\\\u00e9\"}");
    }
    void readsAsQtReads()
    {
        QFETCH(QString, text);
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        // Qt counts as reading a text only when it parses without error and gives an object, so an
        // array such as [1,2] counts as refused.
        const bool qtReads = error.error == QJsonParseError::NoError && doc.isObject();
        bool oursReads = true;
        try {
            // The constructor throws EParseError on text it refuses; its second argument names the
            // reply in the message, as the prefix check below shows.
            const TJsonReply reply(text, QStringLiteral("test"));
            const QJsonObject qt = doc.object();
            // QJsonObject keys come sorted and each name appears once, so equal key lists also
            // show that duplicate names collapse the same way.
            QCOMPARE(reply.Object().keys(), qt.keys());
            for (const QString &key : qt.keys()) {
                // Each accessor is checked against the matching static converter applied to Qt's
                // value, which pins both the lookup by name and the conversion to Qt's parse.
                QCOMPARE(reply.Text(key), TJsonReply::ToText(qt.value(key)));
                QString scratch;
                // scratch stays in scope while the returned view is copied with toString.
                QCOMPARE(reply.TextView(key, scratch).toString(), TJsonReply::ToText(qt.value(key)));
                QCOMPARE(reply.Number(key), TJsonReply::ToNumber(qt.value(key)));
                QCOMPARE(reply.Int(key), TJsonReply::ToInt(qt.value(key)));
                QCOMPARE(reply.Bool(key), TJsonReply::ToBool(qt.value(key)));
                // Value is looked up with a QLatin1String built from the key and must give a value
                // of the same JSON type as Qt's.
                QCOMPARE(reply.Value(QLatin1String(key.toLatin1())).type(), qt.value(key).type());
            }
            // A name the reply lacks gives empty text and an int of 0, not an error.
            QCOMPARE(reply.Text(QStringLiteral("absent")), QString());
            QCOMPARE(reply.Int(QLatin1String("absent")), 0);
        } catch (const EParseError &e) {
            oursReads = false;
            QVERIFY(e.message().startsWith(QStringLiteral("The test reply could not be read: ")));
        }
        // A failed QCOMPARE inside the try returns at once, so this line is reached only when
        // every member matched or the reader threw.
        QCOMPARE(oursReads, qtReads);
    }
};

QTEST_GUILESS_MAIN(TestJsonReply)
#include "test_jsonreply.moc"
