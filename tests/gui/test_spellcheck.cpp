// The report editors' spell checker: British English words, marks as the
// adviser types (not before the dictionaries have loaded in the background),
// suggestions and the user dictionary in the context menu, kept safe when it
// cannot be read or saved whole, auto-correction.
#include "DataHome.h"
#include "RecordingUi.h"
#include "SpellChecker.h"
#include "TestRuns.h"
#include "TextMarks.h"
#include "Unprivileged.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTemporaryDir>

namespace {

// The viewport point in the middle of the first occurrence of `word`.
QPoint pointOf(QTextEdit *edit, const QString &word)
{
    QTextCursor c = edit->document()->find(word);
    c.setPosition(c.selectionStart() + 1);
    return edit->cursorRect(c).center();
}

QAction *action(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

class TestSpellCheck : public QObject {
    Q_OBJECT

    std::unique_ptr<TSpellChecker> checker;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QFile::remove(TSpellChecker::UserDictionaryPath());
        checker = std::make_unique<TSpellChecker>();
    }
    void cleanupTestCase()
    {
        checker.reset();
        QFile::remove(TSpellChecker::UserDictionaryPath());
    }

    // First, while the dictionaries are still loading.
    void marksAppearOnceLoadedInTheBackground()
    {
        QTextEdit edit;
        edit.setPlainText(QStringLiteral("Your clinet's <<Surnme>> has 3abc savings."));
        edit.show();
        QSignalSpy ready(checker.get(), &TSpellChecker::Ready);
        checker->Attach(&edit);
        checker->Load();
        QVERIFY(!checker->IsReady()); // the loader thread hands over through the event loop
        QVERIFY(SpellingMarks(&edit).isEmpty());
        QVERIFY(ready.wait(kLongestWaitMs));
        QVERIFY(checker->LoadError().isEmpty());
        // Placeholders and tokens with digits are no words.
        QCOMPARE(SpellingMarks(&edit), QStringList{QStringLiteral("clinet's")});
    }

    void words_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("correct");
        QTest::newRow("British spelling") << "organise" << true;
        QTest::newRow("colour") << "colour" << true;
        QTest::newRow("superannuation") << "superannuation" << true;
        QTest::newRow("curly apostrophe") << QStringLiteral("client\u2019s") << true;
        QTest::newRow("capitalised") << "Retirement" << true;
        QTest::newRow("slip") << "recieve" << false;
        QTest::newRow("no word") << "qzxvbn" << false;
    }
    void words()
    {
        QFETCH(QString, word);
        QFETCH(bool, correct);
        checker->WaitUntilLoaded();
        QCOMPARE(checker->IsCorrect(word), correct);
    }

    void typingMarksTheNewWord()
    {
        checker->WaitUntilLoaded();
        QTextEdit edit;
        edit.show();
        checker->Attach(&edit);
        QTest::keyClicks(&edit, QStringLiteral("Plans for retirment"));
        QCOMPARE(SpellingMarks(&edit), QStringList{QStringLiteral("retirment")});
        // A new document given to the editor is checked when handed over again.
        edit.setDocument(new QTextDocument(QStringLiteral("A new documnt"), &edit));
        checker->Attach(&edit);
        QCOMPARE(SpellingMarks(&edit), QStringList{QStringLiteral("documnt")});
    }

    void suggestionReplacesTheWord()
    {
        checker->WaitUntilLoaded();
        QTextEdit edit;
        edit.setPlainText(QStringLiteral("We have recieved your form."));
        edit.resize(400, 200);
        edit.show();
        checker->Attach(&edit);
        std::unique_ptr<QMenu> menu(checker->CreateContextMenu(&edit, pointOf(&edit, QStringLiteral("recieved"))));
        QAction *fix = action(menu.get(), QStringLiteral("received"));
        QVERIFY(fix);
        // The suggestions lead the menu, then the dictionary's items, then the editor's own.
        const QStringList suggested = checker->Suggestions(QStringLiteral("recieved"));
        QVERIFY(suggested.contains(menu->actions().first()->text()));
        QVERIFY(menu->actions().indexOf(fix) < menu->actions().indexOf(action(menu.get(), QStringLiteral("Add to Dictionary"))));
        QVERIFY(menu->actions().indexOf(action(menu.get(), QStringLiteral("Add to Dictionary")))
                < menu->actions().indexOf(menu->findChild<QAction *>(QStringLiteral("edit-copy"))));
        fix->trigger();
        QCOMPARE(edit.toPlainText(), QStringLiteral("We have received your form."));
        QVERIFY(SpellingMarks(&edit).isEmpty());
        // A correct word gets only the editor's own menu.
        std::unique_ptr<QMenu> plain(checker->CreateContextMenu(&edit, pointOf(&edit, QStringLiteral("form"))));
        QVERIFY(!action(plain.get(), QStringLiteral("Add to Dictionary")));
    }

    void userDictionaryIsKeptForTheNextSession()
    {
        checker->WaitUntilLoaded();
        QTextEdit edit;
        edit.setPlainText(QStringLiteral("Prepared with Tallyra and Qwertyx."));
        edit.resize(400, 200);
        edit.show();
        checker->Attach(&edit);
        QCOMPARE(SpellingMarks(&edit), (QStringList{QStringLiteral("Tallyra"), QStringLiteral("Qwertyx")}));
        std::unique_ptr<QMenu> menu(checker->CreateContextMenu(&edit, pointOf(&edit, QStringLiteral("Tallyra"))));
        action(menu.get(), QStringLiteral("Add to Dictionary"))->trigger();
        std::unique_ptr<QMenu> menu2(checker->CreateContextMenu(&edit, pointOf(&edit, QStringLiteral("Qwertyx"))));
        action(menu2.get(), QStringLiteral("Ignore All"))->trigger();
        QVERIFY(SpellingMarks(&edit).isEmpty());

        // Another session reads the added word, not the ignored one.
        TSpellChecker next;
        next.Load();
        next.WaitUntilLoaded();
        QVERIFY(next.IsCorrect(QStringLiteral("Tallyra")));
        QVERIFY(!next.IsCorrect(QStringLiteral("Qwertyx")));
    }

    // A user dictionary its user cannot read is never saved over with the one
    // word added. Root reads any file, so the case runs as an unprivileged user.
    void anUnreadableUserDictionaryIsNeverSavedOver()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));
        const QString folder = dir.filePath(QCoreApplication::applicationName());
        const QString path = folder + QStringLiteral("/User.dic");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
        const QByteArray content = "Tallyra\nKorrin\nsuperannuant\n";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
        f.close();
        // Writable by all (so that only the reading fails), readable by none.
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
        const int code = ExitCodeAsNobody([&] {
            QStandardPaths::setTestModeEnabled(false);
            qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
            if (TSpellChecker::UserDictionaryPath() != path)
                return 9;
            if (QFile(path).open(QIODevice::ReadOnly))
                return 11; // the user could read it after all
            TSpellChecker session;
            QString error;
            const bool added = session.AddToDictionary(QStringLiteral("Qwertyx"), &error);
            return added ? 12 : error.contains(QLatin1String("could not be read")) ? 0 : 13;
        });
        QCOMPARE(code, 0);
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("User.dic")});
    }

    // A save that cannot write the whole dictionary (a limit on the size of the
    // files the process writes, as a full disk would) fails, saying so, and
    // leaves the dictionary as it was. The limit is set on a child process.
    void aShortWriteLeavesTheDictionaryAsItWas()
    {
        const TTempDataHome home;
        const QString path = TSpellChecker::UserDictionaryPath();
        const QString folder = QFileInfo(path).absolutePath();
        QVERIFY(home.IsValid() && path.startsWith(home.Path()));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray content = "Tallyra\nKorrin\nsuperannuant\n";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
        f.close();
        const int code = ExitCodeInChild([&] {
            if (!LimitFileSizeTo(content.size() + 4)) // short of the dictionary with one word more
                return 9;
            TSpellChecker session;
            QString error;
            const bool added = session.AddToDictionary(QStringLiteral("Qwertyx"), &error);
            return added ? 12 : error.contains(QLatin1String("could not be saved")) ? 0 : 13;
        });
        QCOMPARE(code, 0);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("User.dic")});
    }

    // "Add to Dictionary" of the context menu, when the word cannot be kept on
    // disk (a file stands where the data folder should be), says so, naming
    // the dictionary; the word is taken for this session all the same.
    void aWordThatCannotBeKeptIsSaidSo()
    {
        checker->WaitUntilLoaded();
        TRecordingUi ui;
        const TTempDataHome home;
        QVERIFY(home.BlockAppData());
        const QString path = TSpellChecker::UserDictionaryPath();
        QTextEdit edit;
        edit.setPlainText(QStringLiteral("Prepared by Zyxwab."));
        edit.resize(400, 200);
        edit.show();
        checker->Attach(&edit);
        QCOMPARE(SpellingMarks(&edit), QStringList{QStringLiteral("Zyxwab")});
        std::unique_ptr<QMenu> menu(checker->CreateContextMenu(&edit, pointOf(&edit, QStringLiteral("Zyxwab"))));
        action(menu.get(), QStringLiteral("Add to Dictionary"))->trigger();
        QCOMPARE(ui.messages.size(), 1);
        const QString said =
            QStringLiteral(
                "The word could not be added to the user dictionary. The user dictionary %1 could not be saved: ")
                .arg(path);
        QVERIFY2(ui.messages.first().startsWith(said), qPrintable(ui.messages.first()));
        QVERIFY(SpellingMarks(&edit).isEmpty());
    }

    void missingDictionaryMarksNothing()
    {
        TSpellChecker none(nullptr, QStringLiteral("/nonexistent"));
        none.Load();
        none.WaitUntilLoaded();
        QVERIFY(!none.IsReady());
        QVERIFY(none.LoadError().contains(QStringLiteral("dictionary")));
        QVERIFY(none.IsCorrect(QStringLiteral("qzxvbn")));
    }

    void autoCorrection_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("fixed");
        QTest::newRow("slip") << "teh" << "the";
        QTest::newRow("slip, capitalised") << "Recieve" << "Receive";
        QTest::newRow("slip in capitals is left") << "TEH" << "";
        QTest::newRow("two initial capitals") << "SUperannuation" << "Superannuation";
        QTest::newRow("abbreviation plural") << "IDs" << "";
        QTest::newRow("all capitals") << "SMSF" << "";
        QTest::newRow("correct word") << "the" << "";
    }
    void autoCorrection()
    {
        QFETCH(QString, word);
        QFETCH(QString, fixed);
        QCOMPARE(TSpellChecker::AutoCorrection(word), fixed);
    }

    void autoCorrectionAsTheAdviserTypes()
    {
        QTextEdit edit;
        edit.show();
        checker->Attach(&edit);
        QTest::keyClicks(&edit, QStringLiteral("teh THis plan. Adn IDs acheive"));
        QCOMPARE(edit.toPlainText(), QStringLiteral("the This plan. And IDs acheive")); // the last word is not finished
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(edit.toPlainText(), QStringLiteral("the This plan. And IDs achieve\n"));
    }
};

QTEST_MAIN(TestSpellCheck)
#include "test_spellcheck.moc"
