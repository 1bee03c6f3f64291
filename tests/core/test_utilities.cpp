// The shared small routines and the wire number format.
#include "NumberFormat.h"
#include "Utilities.h"
#include "IniFile.h"
#include "Modules.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <limits>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Creates or truncates the file at path with four bytes of content and stops the whole test run
// through qFatal if opening or writing fails, so callers may take it that the file exists. It
// returns the same path, so a call can be used inline as a value.
QString writeFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write("data") != 4)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Copies the elements from Low to High inclusive into a list. This lets QCOMPARE check the whole
// array in one step and print both lists when they differ.
QList<float> valuesOf(const TArray1To20Ofsingle &a)
{
    QList<float> v;
    for (int i = a.Low; i <= a.High; ++i)
        v << a[i];
    return v;
}

// Pads head by appending copies of its last element until it has length entries. For example, {1,
// 2, 3} with length 20 gives 1, 2, 3 and then seventeen more 3s. A non-empty head is needed
// whenever it is shorter than length, because last() is read.
QList<float> repeated(QList<float> head, int length)
{
    while (head.size() < length)
        head << head.last();
    return head;
}

} // namespace

// QtTest runs each private slot as one test function. A slot named X_data adds rows, and slot X
// reads each row through QFETCH and runs once per row, reporting the row name on failure.
class TestUtilities : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dateToISOText()
    {
        // The result is a four-digit year, a two-digit month and a two-digit day joined by
        // hyphens, with leading zeros kept.
        QCOMPARE(DateToISOText(QDate(1958, 3, 5)), QStringLiteral("1958-03-05"));
        QCOMPARE(DateToISOText(QDate(2031, 12, 31)), QStringLiteral("2031-12-31"));
        QCOMPARE(DateToISOText(QDate()), QString()); // no date, never "0-00-00"
        // February 30 gives an invalid QDate, which formats as an empty string just as a null date
        // does.
        QCOMPARE(DateToISOText(QDate(2023, 2, 30)), QString());
    }

    void isValidEMail_data()
    {
        // Each row pairs a text with whether IsValidEMail must accept it.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << QStringLiteral("anna.smith@example.com") << true;
        QTest::newRow("display name") << QStringLiteral("Anna Smith <anna.smith@example.com>") << true;
        QTest::newRow("quoted display name") << QStringLiteral("\"Smith, Anna\" <anna@example.com>") << true;
        QTest::newRow("quoted local part") << QStringLiteral("\"anna smith\"@example.com") << true;
        QTest::newRow("IPv4 literal") << QStringLiteral("anna@[192.168.0.1]") << true;
        // A bracketed address literal is checked part by part, and 256 is outside the 0 to 255
        // range of each part.
        QTest::newRow("IPv4 literal out of range") << QStringLiteral("anna@[256.1.1.1]") << false;
        QTest::newRow("tagged literal") << QStringLiteral("anna@[IPv6:2001:db8::1]") << true;
        // The question mark and hash are accepted before the at sign but not in the domain. A lone
        // question mark fails because there is no at sign.
        QTest::newRow("? and # in the local part") << QStringLiteral("a?b#c@example.com") << true;
        QTest::newRow("? alone") << QStringLiteral("?") << false;
        QTest::newRow("# in the domain") << QStringLiteral("anna@exa#mple.com") << false;
        // Surrounding whitespace is not trimmed away, so the address must end exactly at its last
        // character.
        QTest::newRow("trailing newline") << QStringLiteral("anna@example.com\n") << false;
        // Angle brackets are accepted only as a matched pair around the address.
        QTest::newRow("opening angle only") << QStringLiteral("Anna <anna@example.com") << false;
        QTest::newRow("closing angle only") << QStringLiteral("anna@example.com>") << false;
        QTest::newRow("no at sign") << QStringLiteral("anna.example.com") << false;
        QTest::newRow("leading dot") << QStringLiteral(".anna@example.com") << false;
        QTest::newRow("two dots") << QStringLiteral("anna..smith@example.com") << false;
        // The last domain label needs at least two letters.
        QTest::newRow("one-letter top level") << QStringLiteral("anna@example.c") << false;
        QTest::newRow("hyphen starts a label") << QStringLiteral("anna@-example.com") << false;
        // Only ASCII text is accepted, so one accented letter in the local part makes the address
        // invalid.
        QTest::newRow("non-ASCII") << QStringLiteral("j\u00f6rg@example.com") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void isValidEMail()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidEMail(text), valid);
    }

    void splitCommaList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("fields");
        // Each row pairs a text with the exact list of fields it must split into.
        QTest::newRow("three") << QStringLiteral("a,b,c") << QStringList{"a", "b", "c"};
        QTest::newRow("empty field keeps its place") << QStringLiteral("a,,b") << QStringList{"a", "", "b"};
        // A single empty field after the final comma is dropped. By the same rule, three commas
        // give three empty fields rather than four.
        QTest::newRow("trailing comma") << QStringLiteral("a,b,") << QStringList{"a", "b"};
        QTest::newRow("leading comma") << QStringLiteral(",a") << QStringList{"", "a"};
        QTest::newRow("only commas") << QStringLiteral(",,,") << QStringList{"", "", ""};
        // Empty text still yields one empty field, not an empty list.
        QTest::newRow("empty text") << QString() << QStringList{""};
        // Fields are not trimmed, so the blanks stay.
        QTest::newRow("no comma") << QStringLiteral(" 12.5 ") << QStringList{" 12.5 "};
    }
    void splitCommaList()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, fields);
        QCOMPARE(SplitCommaList(text), fields);
    }

    // The joined text holds 1200 fields numbered 0 to 1199. Only the first 1001 are kept, so the
    // last kept field is "1000".
    void splitCommaListStopsAt1001Fields()
    {
        QStringList many;
        for (int i = 0; i < 1200; ++i)
            many << QString::number(i);
        const QStringList fields = SplitCommaList(many.join(QLatin1Char(',')));
        QCOMPARE(fields.size(), 1001);
        QCOMPARE(fields.last(), QStringLiteral("1000"));
    }

    void commaListToSingles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<float>>("values");
        // Fewer than 20 values fill the rest of the array with the last value read.
        QTest::newRow("padded with the last") << QStringLiteral("1,2,3") << repeated({1, 2, 3}, 20);
        QTest::newRow("empty field reads 0 in its column") << QStringLiteral("1,,3") << repeated({1, 0, 3}, 20);
        // Two commas give two empty fields after the final one is dropped. Both read as 0, and the
        // padding repeats that 0.
        QTest::newRow("only commas") << QStringLiteral(",,") << repeated({0}, 20);
        // The decimal point is a period, and a blank before a number does not stop it from being
        // read.
        QTest::newRow("point decimals and blanks") << QStringLiteral("1.5, 2.25") << repeated({1.5f, 2.25f}, 20);
        QTest::newRow("no number reads 0") << QStringLiteral("7,x") << repeated({7, 0}, 20);
        QList<float> longer;
        QStringList texts;
        for (int i = 1; i <= 25; ++i) {
            texts << QString::number(i);
            if (i <= 20)
                longer << float(i);
        }
        // With 25 numbers, only the first 20 are stored and the remaining five are ignored.
        QTest::newRow("longer list cut") << texts.join(QLatin1Char(',')) << longer;
    }
    void commaListToSingles()
    {
        QFETCH(QString, text);
        QFETCH(QList<float>, values);
        TArray1To20Ofsingle a;
        // Every slot starts at 99, so a slot the call did not write would show up in the
        // comparison.
        a.Fill(99);
        CommaListTo20Singles(text, a);
        QCOMPARE(valuesOf(a), values);
    }

    void commaListTo50Singles()
    {
        TArray1To50Ofsingle a;
        a.Fill(99);
        CommaListTo50Singles(QStringLiteral("4,5"), a);
        QCOMPARE(a[1], 4.0f);
        QCOMPARE(a[2], 5.0f);
        // The 50-slot form pads the same way: with two values, slots 3 to 50 all hold the last
        // value, 5.
        QCOMPARE(a[50], 5.0f);
    }

    void isTruthyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("truthy");
        // The row name keeps the leading blank so that the report shows that blanks before a word
        // are accepted. Matching ignores case, and both 1 and -1 count as true.
        QTest::newRow(" yes") << QStringLiteral(" yes") << true;
        QTest::newRow("True") << QStringLiteral("True") << true;
        QTest::newRow("1") << QStringLiteral("1") << true;
        QTest::newRow("-1") << QStringLiteral("-1") << true;
        QTest::newRow("No") << QStringLiteral("No") << false;
        QTest::newRow("0") << QStringLiteral("0") << false;
        QTest::newRow("false") << QStringLiteral("false") << false;
        QTest::newRow("empty") << QString() << false;
        // Text of blanks alone is false, just like empty text.
        QTest::newRow("blanks") << QStringLiteral("  ") << false;
    }
    void isTruthyText()
    {
        QFETCH(QString, text);
        QFETCH(bool, truthy);
        QCOMPARE(IsTruthyText(text), truthy);
    }

    void percentileLabel()
    {
        const QStringList labels{"5P", "25P", "Median", "75P", "95"};
        for (int i = 0; i < labels.size(); ++i)
            QCOMPARE(PercentileLabel(i), labels[i]);
        // Any index outside 0 to 4, above or below, falls back to "Median".
        QCOMPARE(PercentileLabel(7), QStringLiteral("Median"));
        QCOMPARE(PercentileLabel(-1), QStringLiteral("Median"));
    }

    void parseStatsText()
    {
        QStringList values;
        // The values are 0, 10, ..., 250, so each one shows its own position times ten.
        for (int i = 0; i < 26; ++i)
            values << QString::number(i * 10);
        TStats s;
        ParseStatsText(values.join(QLatin1Char(',')), s);
        // The first five values go to p5 through p95 in order. The next ten fill arValues[1..10],
        // with 50 at index 5 and 140 at index 14. The ten after that fill arFreq[1..10], with 150
        // at index 15 and 240 at index 24. That makes 25 values consumed, and the 26th value, 250,
        // is not used by these checks.
        QCOMPARE(s.p5, 0.0f);
        QCOMPARE(s.p25, 10.0f);
        QCOMPARE(s.p50, 20.0f);
        QCOMPARE(s.p75, 30.0f);
        QCOMPARE(s.p95, 40.0f);
        QCOMPARE(s.arValues[1], 50.0f);
        QCOMPARE(s.arValues[10], 140.0f);
        QCOMPARE(s.arFreq[1], 150.0f);
        QCOMPARE(s.arFreq[10], 240.0f);
    }

    // Too few values (empty fields at the end are none) raise and leave every
    // field as it was.
    void parseStatsTextTooShortLeavesStatsAlone_data()
    {
        QTest::addColumn<QString>("text");
        // 24 values is one short of the 25 the parse consumes. The ", ," row shows that a field
        // holding only a blank at the end also adds nothing.
        const QString ones = QStringList(24, QStringLiteral("1")).join(QLatin1Char(','));
        QTest::newRow("24 values") << ones;
        QTest::newRow("24 values and a final comma") << ones + ",";
        QTest::newRow("24 values and ,,") << ones + ",,";
        QTest::newRow("24 values and , ,") << ones + ", ,";
        QTest::newRow("nothing") << QString();
    }
    void parseStatsTextTooShortLeavesStatsAlone()
    {
        QFETCH(QString, text);
        TStats s;
        // Every target starts at -7, a value none of these texts contains, so any partial write
        // would show.
        s.p5 = s.p25 = s.p50 = s.p75 = s.p95 = -7;
        s.arValues.Fill(-7);
        s.arFreq.Fill(-7);
        // A copy of the arrays is kept so they can be compared whole after the exception.
        const TStats before = s;
        QVERIFY_THROWS_EXCEPTION(ERangeError, ParseStatsText(text, s));
        for (float v : {s.p5, s.p25, s.p50, s.p75, s.p95})
            QCOMPARE(v, -7.0f);
        QVERIFY(s.arValues == before.arValues);
        QVERIFY(s.arFreq == before.arFreq);
    }

    void parseStatsTextTakes25AndAnEmptyInteriorField()
    {
        QStringList values;
        for (int i = 0; i < 25; ++i)
            values << QString::number(i + 1);
        // Index 3 is the fourth value, which feeds p75, so p75 must read 0. The fifth value, 5,
        // goes to p95, and the 25th value, 25, lands in arFreq[10].
        values[3].clear(); // an interior empty field is a value: 0
        TStats s;
        // The two trailing commas after 25 values do not make the parse throw.
        ParseStatsText(values.join(QLatin1Char(',')) + QStringLiteral(",,"), s);
        QCOMPARE(s.p75, 0.0f);
        QCOMPARE(s.p95, 5.0f);
        QCOMPARE(s.arFreq[10], 25.0f);
    }

    // A file that cannot be opened for writing counts as in use; root opens
    // anything, so the file's write bits count as well.
    void isFileInUseOfAReadOnlyFile()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir.filePath(QStringLiteral("Audit.xlsx")));
        // With no write bit for anyone, the file counts as in use even though no lock is held.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(IsFileInUse(path));
        // Giving the owner write access again makes it free, which shows that the result follows
        // the permission bits.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(!IsFileInUse(path));
    }

    void isFileInUse()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A path that does not exist is reported as not in use.
        QVERIFY(!IsFileInUse(dir.filePath(QStringLiteral("missing.xlsx"))));
        const QString path = writeFile(dir.filePath(QStringLiteral("Audit.xlsx")));
        QVERIFY(!IsFileInUse(path));
        QVERIFY(!IsFileInUse(path)); // the test itself leaves no lock behind

        // flock from another open of the file
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
        QVERIFY(fd >= 0);
        // LOCK_NB makes flock fail at once instead of waiting. It must succeed here, since no
        // other open of the file holds a lock.
        QVERIFY(::flock(fd, LOCK_EX | LOCK_NB) == 0);
        // The exclusive flock held through a separate descriptor makes the file count as in use.
        QVERIFY(IsFileInUse(path));
        ::flock(fd, LOCK_UN);
        // After LOCK_UN the file is free again, even though the descriptor is still open.
        QVERIFY(!IsFileInUse(path));
        ::close(fd);
    }

    void isFileInUseRecordLockOfAnotherProcess()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir.filePath(QStringLiteral("Audit.xlsx")));
        const QByteArray name = QFile::encodeName(path);
        // locked carries the child's one-byte report to the parent. release holds the child, and
        // its lock, until the parent closes its write end.
        int locked[2], release[2];
        QVERIFY(::pipe(locked) == 0 && ::pipe(release) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Holds a write lock on the whole file until the parent closes the pipe.
            const int fd = ::open(name.constData(), O_RDWR);
            // A zeroed struct flock with SEEK_SET starts at offset 0 with length 0, which locks
            // the whole file.
            struct flock lock = {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            // The report is 'y' only when both the open and F_SETLK succeed. F_SETLK fails at once
            // rather than blocking.
            const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
            (void)!::write(locked[1], &ok, 1);
            // The child closes its own copy of the release write end first. Its read then returns
            // end-of-file as soon as the parent closes the last copy, instead of blocking forever.
            char c;
            ::close(release[1]);
            (void)!::read(release[0], &c, 1);
            ::_exit(0);
        }
        ::close(release[0]);
        char ok = 0;
        // This read blocks until the child writes its report, so the check below runs only after
        // the lock is in place.
        QCOMPARE(::read(locked[0], &ok, 1), ssize_t(1));
        QCOMPARE(ok, 'y');
        // The result is stored rather than checked at once, so that a failed check cannot return
        // before the child is released and reaped.
        const bool inUse = IsFileInUse(path);
        ::close(release[1]);
        // waitpid ensures the child has exited and its record lock is gone before the final check.
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(locked[0]);
        ::close(locked[1]);
        QVERIFY(inUse);
        QVERIFY(!IsFileInUse(path));
    }

    void isFileInUseOfficeLockFile_data()
    {
        // Each row names a lock file that office programs create beside a document they have open.
        QTest::addColumn<QString>("lockName");
        QTest::newRow("LibreOffice") << QStringLiteral(".~lock.Audit.xlsx#");
        QTest::newRow("Microsoft Office") << QStringLiteral("~$Audit.xlsx");
    }
    void isFileInUseOfficeLockFile()
    {
        QFETCH(QString, lockName);
        QTemporaryDir dir;
        const QString path = writeFile(dir.filePath(QStringLiteral("Audit.xlsx")));
        // Other.xlsx has no lock file beside it, so a lock file marks only the document whose name
        // it carries.
        writeFile(dir.filePath(QStringLiteral("Other.xlsx")));
        writeFile(dir.filePath(lockName));
        QVERIFY(IsFileInUse(path));
        QVERIFY(!IsFileInUse(dir.filePath(QStringLiteral("Other.xlsx"))));
    }

    void floatToFixed_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        // A tie rounds away from zero: 0.125 gives 0.13, and -2.5 gives -3.
        QTest::newRow("tie up") << 0.125 << 2 << "0.13";
        QTest::newRow("tie up, no decimals") << 2.5 << 0 << "3";
        QTest::newRow("single 1234.5") << double(1234.5f) << 2 << "1234.50";
        QTest::newRow("integer") << 50000.0 << 0 << "50000";
        QTest::newRow("zeros filled") << 70.0 << 2 << "70.00";
        // The float nearest to 59.99 is not exactly 59.99, yet it still prints as "59.99" at two
        // decimals.
        QTest::newRow("single 59.99") << double(59.99f) << 2 << "59.99";
        QTest::newRow("single 0.1") << double(0.1f) << 2 << "0.10";
        QTest::newRow("negative tie") << -0.125 << 2 << "-0.13";
        QTest::newRow("negative tie, no decimals") << -2.5 << 0 << "-3";
        QTest::newRow("negative") << -1234.567 << 2 << "-1234.57";
        // A negative value that rounds to zero prints without a minus sign.
        QTest::newRow("negative rounds to zero") << -0.004 << 2 << "0.00";
        QTest::newRow("nine digits") << 999999999.0 << 2 << "999999999.00";
        // Up to nine digits before the point print in fixed form. Ten digits switch to an exponent
        // with eight decimals and a signed two-digit power, so 1234567890 becomes 1.23456789E+09.
        QTest::newRow("ten digits") << 1234567890.0 << 2 << "1.23456789E+09";
        QTest::newRow("ten digits, negative") << -1e10 << 2 << "-1.00000000E+10";
    }
    void floatToFixed()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(FloatToFixed(value, decimals), text);
    }

    void textToFloat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("isNumber");
        // Blanks around a number are ignored, a comma in any role makes the text not a number,
        // exponents are read, and both empty text and "inf" give 0 with ok false.
        QTest::newRow("blanks around") << " 12.5 " << 12.5 << true;
        QTest::newRow("group separator") << "1,234" << 0.0 << false;
        QTest::newRow("decimal comma") << "12,5" << 0.0 << false;
        QTest::newRow("negative exponent") << "-1.5e-3" << -0.0015 << true;
        QTest::newRow("empty") << "" << 0.0 << false;
        QTest::newRow("infinite") << "inf" << 0.0 << false;
    }
    // Lines the writer does not change keep their bytes, in the encoding the
    // file was read in; the changed line is written in that encoding too.
    void iniKeepsWhatItDoesNotChange_data()
    {
        // Each row gives the file's bytes, a key to write under [Server] with its value, the bytes
        // expected after saving, and the Name value as read.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("name"); // [AdviserDetails] Name as read
        QTest::newRow("code page 1252")
            << QByteArray("[AdviserDetails]\r\nName=Jos\xE9 M\xFCller\r\n[Server]\r\nPort=1060\r\n") << "Port"
            << "8080" << QByteArray("[AdviserDetails]\r\nName=Jos\xE9 M\xFCller\r\n[Server]\r\nPort=8080\r\n")
            << QStringLiteral("José Müller");
        // The new value is stored in the file's own encoding, not in UTF-8.
        QTest::newRow("code page 1252, a new value in it")
            << QByteArray("[AdviserDetails]\r\nName=Jos\xE9\r\n[Server]\r\nPort=1060\r\n") << "Port"
            << QStringLiteral("Zürich") << QByteArray("[AdviserDetails]\r\nName=Jos\xE9\r\n[Server]\r\nPort=Z\xFCrich\r\n")
            << QStringLiteral("José");
        QTest::newRow("UTF-8")
            << QByteArray("[AdviserDetails]\nName=Jos\xC3\xA9\n[Server]\nPort=1060\n") << "Port" << QStringLiteral("Zürich")
            << QByteArray("[AdviserDetails]\nName=Jos\xC3\xA9\n[Server]\nPort=Z\xC3\xBCrich\n") << QStringLiteral("José");
        // Server is a new key, so it is appended after Port. The last line, which had no break,
        // gains a CRLF, and so does the new line. Every other line keeps its spacing and breaks,
        // while the read Name is the value without the blanks around it.
        QTest::newRow("odd spacing, comments, mixed breaks, no final break")
            << QByteArray("; mine\r\n[AdviserDetails]\n  Name =  Ann  \r\n\n[Server]\r\nPort=1060") << "Server"
            << "host" << QByteArray("; mine\r\n[AdviserDetails]\n  Name =  Ann  \r\n\n[Server]\r\nPort=1060\r\nServer=host\r\n")
            << QStringLiteral("Ann");
        // The byte order mark at the start is written back unchanged.
        QTest::newRow("byte order mark")
            << QByteArray("\xEF\xBB\xBF[AdviserDetails]\nName=Ann\n[Server]\nPort=1\n") << "Port" << "2"
            << QByteArray("\xEF\xBB\xBF[AdviserDetails]\nName=Ann\n[Server]\nPort=2\n") << QStringLiteral("Ann");
    }
    void iniKeepsWhatItDoesNotChange()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tallyra.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
        // f is closed here so the same object can reopen the file for reading after the save.
        f.close();
        TIniFile ini(path);
        QCOMPARE(ini.ReadString(QStringLiteral("AdviserDetails"), QStringLiteral("Name")), name);
        ini.WriteString(QStringLiteral("Server"), key, value);
        // The file is read back only after UpdateFile reports success.
        QVERIFY(ini.UpdateFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), after);
        // A fresh reader checks that the rewritten bytes decode to the same Name and to the new
        // value.
        const TIniFile again(path);
        QCOMPARE(again.ReadString(QStringLiteral("AdviserDetails"), QStringLiteral("Name")), name);
        QCOMPARE(again.ReadString(QStringLiteral("Server"), key), value);
    }

    // What is written is what is read after a save and a reopen, blanks and quotes included.
    void iniValuesReadBackExactly_data()
    {
        // The values mix blanks at either end, quote characters, an equals sign, commas, a single
        // blank and an empty string, all of which a reader could trim or unquote.
        QTest::addColumn<QString>("value");
        for (const char *v : {"  blanks either side  ", " leading", "trailing ", "\"quoted\"", "'single'", "\"",
                              "\"half", "a \"middle\" b", "=", "a,b,c", " ", "", "\"\""})
            QTest::newRow(v) << QString::fromLatin1(v);
    }
    void iniValuesReadBackExactly()
    {
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tallyra.ini"));
        {
            // The writer lives in an inner block, so it is destroyed before the file is reopened.
            TIniFile ini(path);
            ini.WriteString(QStringLiteral("AdviserDetails"), QStringLiteral("Name"), value);
            // A second key follows Name, so a value that swallowed its line end or the next line
            // would break the After check.
            ini.WriteString(QStringLiteral("AdviserDetails"), QStringLiteral("After"), QStringLiteral("x"));
            QVERIFY(ini.UpdateFile());
        }
        const TIniFile reopened(path);
        QCOMPARE(reopened.ReadString(QStringLiteral("AdviserDetails"), QStringLiteral("Name")), value);
        QCOMPARE(reopened.ReadString(QStringLiteral("AdviserDetails"), QStringLiteral("After")), QStringLiteral("x"));
    }

    // A settings file its user cannot read is never replaced by what little was
    // read. Root reads any file, so the case runs as an unprivileged user.
    void anUnreadableSettingsFileIsNeverSavedOver()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));
        const QString path = dir.filePath(QStringLiteral("tallyra.ini"));
        // This content is what the save must leave untouched.
        const QByteArray content = "[Server]\nServer=mine\n[username]\nuser=ann@example.com\n";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
        f.close();
        // Writable by all (so that only the reading fails), readable by none.
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
        // Each nonzero code marks a different failure: 11 when loading worked, 12 when the save
        // went through, and 13 for a refusal with another message. Only 0 means the load failed
        // and the save was refused because the file could not be read.
        const int code = ExitCodeAsNobody([&] {
            TIniFile ini(path);
            if (ini.LoadError().isEmpty())
                return 11; // the user could read it after all
            ini.WriteString(QStringLiteral("Server"), QStringLiteral("Port"), QStringLiteral("1"));
            QString error;
            return ini.UpdateFile(&error) ? 12 : error.contains(QLatin1String("could not be read")) ? 0 : 13;
        });
        QCOMPARE(code, 0);
        // Read permission is restored so the test itself can check that the bytes are unchanged.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
        // Only the settings file remains, with no temporary or backup file left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("tallyra.ini")});
    }

    // A settings file the disk takes only part of (full, or a limit on the
    // size of files) is not written: the save says so and the old file stays
    // whole, with no new file left beside it.
    void aSettingsFileTheDiskTakesOnlyPartOfStaysWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tallyra.ini"));
        // This content is 31 bytes, so the limit set below is 71 bytes.
        const QByteArray content = "[Server]\nServer=mine\nPort=8080\n";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
        f.close();
        const int code = ExitCodeInChild([&] {
            TIniFile ini(path);
            // The 200-letter name makes the new file far longer than 71 bytes, so only part of it
            // fits.
            ini.WriteString(QStringLiteral("AdviserDetails"), QStringLiteral("Name"), QString(200, QLatin1Char('A')));
            if (!LimitFileSizeTo(content.size() + 40)) // room for part of the new file only
                return 9;
            QString error;
            // 0 is returned only when the save fails with the message about an incomplete write.
            // 12 means it wrongly succeeded, and 13 means another message was given.
            return ini.UpdateFile(&error)                                            ? 12
                   : error.contains(QLatin1String("not all of it could be written")) ? 0
                                                                                     : 13;
        });
        QCOMPARE(code, 0);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
        // No partly written file is left beside the original.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("tallyra.ini")});
    }

    void textToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("isNumber");
        // The whole int range is accepted, and one past the maximum is rejected with value 0.
        QTest::newRow("int max") << "2147483647" << 2147483647 << true;
        QTest::newRow("int min") << "-2147483648" << int(-2147483647 - 1) << true;
        QTest::newRow("one past int max") << "2147483648" << 0 << false;
        QTest::newRow("ten nines") << "9999999999" << 0 << false;
        QTest::newRow("nine nines") << "999999999" << 999999999 << true;
        QTest::newRow("decimal") << "12.5" << 0 << false;
        QTest::newRow("empty") << "" << 0 << false;
        QTest::newRow("blanks around") << " 42 " << 42 << true;
    }
    void textToInt()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(bool, isNumber);
        // ok starts opposite to the expected result, so the check proves that TextToInt sets it in
        // both directions.
        bool ok = !isNumber;
        QCOMPARE(TextToInt(text, &ok), value);
        QCOMPARE(ok, isNumber);
    }

    // Outside the Single range a reply's number reads as 0, as an integer does.
    void toSingle_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<float>("single");
        // Values beyond the float maximum, along with infinity and NaN, read as 0. The maximum
        // itself and 1e38 pass through.
        QTest::newRow("1e39") << 1e39 << 0.0f;
        QTest::newRow("-1e39") << -1e39 << 0.0f;
        QTest::newRow("1e300") << 1e300 << 0.0f;
        QTest::newRow("largest single") << double(std::numeric_limits<float>::max())
                                        << std::numeric_limits<float>::max();
        QTest::newRow("1e38") << 1e38 << 1e38f;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 0.0f;
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0.0f;
        // 62500.4 becomes the nearest float, which is compared against the float literal.
        QTest::newRow("62500.4") << 62500.4 << 62500.4f;
    }
    void toSingle()
    {
        QFETCH(double, value);
        QFETCH(float, single);
        QCOMPARE(ToSingle(value), single);
    }

    void textToFloat()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(bool, isNumber);
        // As with TextToInt, ok starts inverted so that both outcomes must be written.
        bool ok = !isNumber;
        QCOMPARE(TextToFloat(text, &ok), value);
        QCOMPARE(ok, isNumber);
    }

    // A module that is missing or lacks its entry gives a message, never a crash.
    void moduleEntries_data()
    {
        QTest::addColumn<QByteArray>("module");
        QTest::addColumn<QByteArray>("symbol");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("message");
        // The expected messages quote a library file name built from the module name, so
        // "nosuchpart" shows up in the name of the missing file.
        QTest::newRow("present") << QByteArray("compoundfile") << QByteArray("tallyra_compound_read") << true << QString();
        QTest::newRow("no such module") << QByteArray("nosuchpart") << QByteArray("tallyra_compound_read") << false
                                        << QStringLiteral("\"libtallyra_nosuchpart.so\" could not be loaded");
        QTest::newRow("no such entry") << QByteArray("compoundfile") << QByteArray("tallyra_nosuchentry") << false
                                       << QStringLiteral("\"libtallyra_compoundfile.so\" is damaged or of another version");
    }
    void moduleEntries()
    {
        QFETCH(QByteArray, module);
        QFETCH(QByteArray, symbol);
        QFETCH(bool, found);
        QFETCH(QString, message);
        QString error;
        for (int twice = 0; twice < 2; ++twice) { // a module loads once and stays
            error.clear();
            // The second pass shows that a module already loaded, or already failed, gives the
            // same result and message again.
            QCOMPARE(ResolveModuleEntry(module.constData(), symbol.constData(), &error) != nullptr, found);
            // QVERIFY2 prints the actual error text when the check fails.
            QVERIFY2(message.isEmpty() ? error.isEmpty() : error.contains(message), qPrintable(error));
        }
    }
};

// QTEST_GUILESS_MAIN builds main with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestUtilities)
#include "test_utilities.moc"
