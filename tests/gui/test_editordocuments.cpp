// The free editor's documents: a .docx saved and opened again, tables or
// content controls nested too deep refused on opening and on pasting, a long
// key derivation cancelled; protection with or without a password, travelling
// with the .docx and turned off again; and where its file dialogs start.
#include "Docx.h"
#include "DocxPackage.h"
#include "FormMain.h"
#include "FormReport.h"
#include "OoxmlCrypto.h"
#include "PageLayout.h"
#include "ReportEditorsFixture.h"
#include "RichTables.h"
#include "TemplateSet.h"
#include "UiWizard.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextTable>
#include <QWindow>

#include <functional>
#include <optional>

namespace {

QTextTable *FirstTable(QTextDocument *doc)
{
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (QTextTable *t = QTextCursor(b).currentTable())
            return t;
    return nullptr;
}

// Counts the keys that reach a widget.
class TKeyCounter : public QObject {
public:
    explicit TKeyCounter(QWidget *w) { w->installEventFilter(this); }
    int Keys = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        Keys += e->type() == QEvent::KeyPress;
        return false;
    }
};

} // namespace

class TestEditorDocuments : public TReportEditorsTest {
    Q_OBJECT

private:
    // "Protect Document" with a password (none when empty), as an adviser answers its dialog.
    void Protect(const QString &password)
    {
        const TModalAnswer ask(nullptr, [&](QWidget *d) {
            QCOMPARE(d->objectName(), QStringLiteral("dlgProtect"));
            d->findChild<QLineEdit *>(QStringLiteral("edtPassword"))->setText(password);
            d->findChild<QLineEdit *>(QStringLiteral("edtConfirm"))->setText(password);
            QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }, QStringLiteral("the password to protect with"));
        Click(Final(), QStringLiteral("actProtect"));
        QVERIFY2(ask.Answered(), qPrintable(ask.Failure()));
    }

    // The free editor with "Kept advice" in it, saved as kept.docx.
    TRichEditor *KeptAdvice()
    {
        TRichEditor *editor = Free();
        Type(editor, QStringLiteral("Kept advice"));
        app->files.Next(dir.filePath(QStringLiteral("kept.docx")));
        Click(frmReport, QStringLiteral("actSaveAs"));
        return editor;
    }
    // The editor holds kept.docx as it was saved.
    void StillKept(TRichEditor *editor)
    {
        QCOMPARE(editor->Body()->toPlainText(), QStringLiteral("Kept advice"));
        QCOMPARE(editor->FileName(), dir.filePath(QStringLiteral("kept.docx")));
        QVERIFY(!editor->Body()->isModified());
    }
    // A notice cancelled with its one button, "Cancel", after `meanwhile` (what
    // the adviser does while it is up); its name kept in `seen`.
    static std::function<void(QWidget *)> CancelNotice(QString &seen, std::function<void()> meanwhile = {})
    {
        return [&seen, meanwhile](QWidget *n) {
            seen = n->objectName();
            if (meanwhile)
                meanwhile();
            auto *cancel = n->findChild<QPushButton *>();
            QVERIFY(cancel);
            QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
            QTest::mouseClick(cancel, Qt::LeftButton);
        };
    }
    // `bytes` written to `path`, the file the next file dialog answers with.
    bool Offer(const QString &path, const QByteArray &bytes)
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return false;
        app->files.Next(path);
        return true;
    }

private Q_SLOTS:
    // A free document with a heading, a designed table, a picture and a
    // landscape section, saved as .docx, emptied and opened again.
    void freeDocumentSavedAsDocxOpensAgain()
    {
        TRichEditor *editor = Free();
        Type(editor, QStringLiteral("Retirement plan"));
        ChooseInCombo(Tool<QComboBox>(frmReport, QStringLiteral("cmbQuickStyles")), QStringLiteral("heading 1"));
        QTextCursor end = editor->TextCursor();
        end.movePosition(QTextCursor::End);
        end.insertBlock();
        editor->SetTextCursor(end);
        {
            const TModalAnswer size(nullptr, [](QWidget *d) {
                d->findChild<QSpinBox *>(QStringLiteral("spnRows"))->setValue(2);
                d->findChild<QSpinBox *>(QStringLiteral("spnColumns"))->setValue(3);
                static_cast<QDialog *>(d)->accept();
            }, QStringLiteral("the table's size"));
            Click(frmReport, QStringLiteral("actInsertTable"));
            QVERIFY2(size.Answered(), qPrintable(size.Failure()));
        }
        Type(editor, QStringLiteral("Asset"));
        ChooseInCombo(Tool<QComboBox>(frmReport, QStringLiteral("cmbTableStyle")), QStringLiteral("Header Row"));
        QImage picture(300, 150, QImage::Format_RGB32);
        picture.fill(QColor(0x2E, 0x7D, 0x32));
        const QString png = dir.filePath(QStringLiteral("chart.png"));
        QVERIFY(picture.save(png));
        end = editor->TextCursor();
        end.movePosition(QTextCursor::End);
        editor->SetTextCursor(end);
        app->files.Next(png);
        Click(frmReport, QStringLiteral("actInsertPicture"));
        Click(frmReport, QStringLiteral("actSectionBreak"));
        Type(editor, QStringLiteral("Wide appendix"));
        Click(frmReport, QStringLiteral("actLandscape"));
        const QString text = editor->Body()->toPlainText();

        const QString docx = dir.filePath(QStringLiteral("plan.docx"));
        app->files.Next(docx);
        Click(frmReport, QStringLiteral("actSaveAs"));
        QVERIFY(QFileInfo::exists(docx));
        Click(frmReport, QStringLiteral("actNew")); // saved: nothing to ask
        QVERIFY(editor->Body()->toPlainText().isEmpty());
        app->files.Next(docx);
        Click(frmReport, QStringLiteral("actOpen"));
        QCOMPARE(app->TakeMessages(), QStringList());

        QCOMPARE(editor->FileName(), docx);
        QCOMPARE(editor->Body()->toPlainText(), text);
        QCOMPARE(editor->Body()->begin().blockFormat().headingLevel(), 1);
        QTextTable *table = FirstTable(editor->Body());
        QVERIFY(table);
        QCOMPARE(table->columns(), 3);
        QCOMPARE(RichTables::ShadingOf(table, 0, 0), QColor(0x1F, 0x3A, 0x5F));
        const QList<PageLayout::TSection> sections = PageLayout::Sections(*editor->Document());
        QCOMPARE(sections.size(), 2);
        QVERIFY(!sections[0].Page.Landscape());
        QVERIFY(sections[1].Page.Landscape());
        int pictures = 0;
        for (QTextBlock b = editor->Body()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat()) {
                    ++pictures;
                    QCOMPARE(qRound(it.fragment().charFormat().toImageFormat().width()), 300);
                }
        QCOMPARE(pictures, 1);

        // An edit, then New: asked first, and kept when the adviser cancels.
        Type(editor, QStringLiteral("x"));
        app->answers << mbCancel;
        Click(frmReport, QStringLiteral("actNew"));
        QCOMPARE(app->TakeMessages(), QStringList{QStringLiteral("Do you want to save the changes to the document?")});
        QVERIFY(editor->Body()->toPlainText().contains(QStringLiteral("Retirement plan")));
    }

    // A .docx from elsewhere with tables nested deeper than the PDF can lay out
    // in time, or content controls nested deep enough to run the reader out of
    // stack, is refused on opening, with the limit named; the editor keeps the
    // document it had.
    void aDocumentNestedTooDeepIsRefused_data()
    {
        QTest::addColumn<QString>("nesting");
        QTest::addColumn<QString>("limit");
        QTest::newRow("tables 9 deep") << "tables" << "tables nested more than 8 deep";
        QTest::newRow("content controls 100000 deep") << "content controls" << "nested more than 256 levels deep";
    }

    void aDocumentNestedTooDeepIsRefused()
    {
        QFETCH(QString, nesting);
        QFETCH(QString, limit);
        TRichEditor *editor = KeptAdvice();
        QByteArray bytes;
        if (nesting == u"tables") {
            TRichDocument deep;
            QTextCursor c(deep.Body());
            for (int level = 1; level <= 9; ++level) {
                c = c.insertTable(1, 1, StandardTableFormat())->cellAt(0, 0).firstCursorPosition();
                c.insertText(QStringLiteral("Level%1").arg(level));
            }
            bytes = Docx::Write(deep);
        } else {
            // Each level numbered, so that the package packs no smaller than real documents do.
            QByteArray body;
            for (quint32 level = 0; level < 100000; ++level)
                body += "<w:sdt w:rsidR=\"" + QByteArray::number(level * 2654435761u, 16) + "\"><w:sdtContent>";
            body += "<w:p><w:r><w:t>Deep words</w:t></w:r></w:p>";
            for (int level = 0; level < 100000; ++level)
                body += "</w:sdtContent></w:sdt>";
            bytes = Docx::Zip({{QStringLiteral("word/document.xml"),
                                "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
                                    + body + "</w:body></w:document>"}});
        }
        const QString docx = dir.filePath(QStringLiteral("deep.docx"));
        QVERIFY(Offer(docx, bytes));
        Click(frmReport, QStringLiteral("actOpen"));
        const QStringList messages = app->TakeMessages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(limit), qPrintable(messages[0]));
        StillKept(editor);
    }

    // HTML pasted from elsewhere with tables nested deeper than a document may
    // hold, counted from the table the caret stands in, is refused with the
    // limit named and the document left as it was, however the nesting is
    // written (deep enough, its import alone froze the window for minutes);
    // tables nested to the limit come in whole, and text without tables comes
    // into tables built deeper by hand.
    void aPasteNestedTooDeepIsRefused_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("depth");   // of the pasted tables
        QTest::addColumn<int>("caretIn"); // tables around the caret
        QTest::addColumn<QString>("level"); // one table, "%1" its number and "%2" the next level
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("inHeader"); // pasted into the page header
        const QString plain = QStringLiteral("<table><tr><td>Level%1%2</td></tr></table>");
        QTest::newRow("8 deep") << "text/html" << 8 << 0 << plain << false << false;
        QTest::newRow("9 deep") << "text/html" << 9 << 0 << plain << true << false;
        QTest::newRow("5 deep into a cell 3 deep") << "text/html" << 5 << 3 << plain << false << false;
        QTest::newRow("6 deep into a cell 3 deep") << "text/html" << 6 << 3 << plain << true << false;
        QTest::newRow("20000 deep") << "text/html" << 20000 << 0 << plain << true << false;
        QTest::newRow("20000 deep, a closing tag in each table's quoted attribute")
            << "text/html" << 20000 << 0 << QStringLiteral("<table title='1>0</table>'><tr><td>Level%1%2</td></tr></table>")
            << true << false;
        QTest::newRow("20000 deep, closing tags in comments")
            << "text/html" << 20000 << 0 << QStringLiteral("<table><!-- 1>0 </table> --><tr><td>Level%1%2</td></tr></table>") << true << false;
        QTest::newRow("9 deep in Markdown") << "text/markdown" << 9 << 0 << plain << true << false;
        QTest::newRow("no table into a cell 9 deep") << "text/html" << 0 << 9 << plain << false << false;
        QTest::newRow("9 deep into the page header") << "text/html" << 9 << 0 << plain << true << true;
    }

    void aPasteNestedTooDeepIsRefused()
    {
        QFETCH(QString, format);
        QFETCH(int, depth);
        QFETCH(int, caretIn);
        QFETCH(QString, level);
        QFETCH(bool, refused);
        QFETCH(bool, inHeader);
        TRichEditor *editor = Free();
        Type(editor, QStringLiteral("Kept advice"));
        editor->SetHeaderVisible(inHeader);
        QTextCursor c = editor->TextCursor();
        for (int i = 0; i < caretIn; ++i) {
            c = c.insertTable(1, 1, StandardTableFormat())->cellAt(0, 0).firstCursorPosition();
            c.insertText(QStringLiteral("Cell%1").arg(i + 1));
        }
        editor->SetTextCursor(c);
        const QString before = editor->Body()->toHtml() + editor->Document()->Header()->toHtml();
        const QString head = level.section(QStringLiteral("%2"), 0, 0), tail = level.section(QStringLiteral("%2"), 1);
        QString html;
        for (int i = 1; i <= depth; ++i)
            html += head.arg(i);
        for (int i = 0; i < depth; ++i)
            html += tail;
        if (depth == 0)
            html = QStringLiteral("<p><b>Bold words</b></p>");
        auto *mime = new QMimeData;
        if (format == u"text/html")
            mime->setHtml(html);
        else
            mime->setData(format, html.toUtf8());
        mime->setText(QStringLiteral("as plain text"));
        QGuiApplication::clipboard()->setMimeData(mime);

        if (inHeader) {
            editor->HeaderEdit()->setFocus();
            QTest::keyClick(editor->HeaderEdit(), Qt::Key_V, Qt::ControlModifier);
        } else {
            Click(frmReport, QStringLiteral("actPaste"));
        }
        if (!refused) {
            QCOMPARE(app->TakeMessages(), QStringList());
            QCOMPARE(RichTables::Nesting(*editor->Body()), caretIn + depth);
            const QString text = editor->Body()->toPlainText();
            for (int i = 1; i <= depth; ++i)
                QVERIFY2(text.contains(QStringLiteral("Level%1").arg(i)), qPrintable(text));
            if (depth == 0)
                QVERIFY2(text.contains(QStringLiteral("Cell9Bold words")), qPrintable(text));
            return;
        }
        const QStringList messages = app->TakeMessages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("tables nested more than 8 deep")), qPrintable(messages[0]));
        QCOMPARE(editor->Body()->toHtml() + editor->Document()->Header()->toHtml(), before);
    }

    // An encrypted .docx from elsewhere asking for the most rounds of key
    // derivation its format allows, seconds of work, is opened while the
    // window goes on: a notice comes up that cancels the opening, and the
    // editor keeps what it had, with no word of a wrong password. One asking
    // for the usual count opens with its text.
    void aLongKeyDerivationCanBeCancelled_data()
    {
        QTest::addColumn<int>("rounds");
        QTest::newRow("ten million rounds") << 10000000;
        QTest::newRow("a hundred thousand rounds") << 100000;
    }

    void aLongKeyDerivationCanBeCancelled()
    {
        QFETCH(int, rounds);
        TRichEditor *editor = KeptAdvice();
        TRichDocument theirs;
        QTextCursor(theirs.Body()).insertText(QStringLiteral("Their advice"));
        QByteArray bytes;
        if (rounds == 100000) {
            bytes = OoxmlCrypto::EncryptAgile(Docx::Write(theirs), Templates::Password(), rounds);
        } else {
            // Encrypted with few rounds and made to ask for more: the count is
            // all the opening reads before it derives the key.
            OoxmlCrypto::TContainer c = OoxmlCrypto::ReadContainer(
                OoxmlCrypto::EncryptAgile(Docx::Write(theirs), Templates::Password(), 1000));
            QVERIFY(c.EncryptionInfo.contains("spinCount=\"1000\""));
            c.EncryptionInfo.replace("spinCount=\"1000\"", "spinCount=\"" + QByteArray::number(rounds) + "\"");
            bytes = OoxmlCrypto::WriteContainer(c);
        }
        const QString docx = dir.filePath(QStringLiteral("theirs.docx"));
        QVERIFY(Offer(docx, bytes));
        if (rounds == 100000) {
            Click(frmReport, QStringLiteral("actOpen"));
            QCOMPARE(app->TakeMessages(), QStringList());
            QCOMPARE(editor->Body()->toPlainText(), QStringLiteral("Their advice"));
            QCOMPARE(editor->FileName(), docx);
            return;
        }
        QString seen;
        const TModalAnswer notice(nullptr, CancelNotice(seen), QStringLiteral("the notice of the opening"));
        Click(frmReport, QStringLiteral("actOpen"));
        QVERIFY2(notice.Answered(), qPrintable(notice.Failure()));
        QCOMPARE(seen, QStringLiteral("dlgOpeningDocument"));
        QCOMPARE(app->TakeMessages(), QStringList());
        StillKept(editor);
    }

    // A protected document takes no typing and its editing tools are off;
    // unprotected it takes both again. The protection stays with the file;
    // without a password "Unprotect Document" asks for none.
    void protectedDocumentRefusesEdits()
    {
        frmMain->DockPage(Final());
        TRichEditor *editor = Final()->Editor();
        editor->NewDocument();
        Type(editor, QStringLiteral("Agreed advice"));
        Protect(QString());
        Type(editor, QStringLiteral(" changed"));
        QCOMPARE(editor->Body()->toPlainText(), QStringLiteral("Agreed advice"));
        QVERIFY(!Action(Final(), QStringLiteral("actBold"))->isEnabled());
        QVERIFY(!Action(Final(), QStringLiteral("actInsertTable"))->isEnabled());
        QVERIFY(!Action(Final(), QStringLiteral("actProtect"))->isEnabled());

        const QString docx = dir.filePath(QStringLiteral("protected.docx"));
        app->files.Next(docx);
        Click(Final(), QStringLiteral("actSaveAs"));
        editor->NewDocument();
        app->files.Next(docx);
        Click(Final(), QStringLiteral("actOpen"));
        QVERIFY(editor->IsProtected());
        QVERIFY(!editor->Document()->ProtectedByPassword());
        Type(editor, QStringLiteral(" again"));
        QCOMPARE(editor->Body()->toPlainText(), QStringLiteral("Agreed advice"));

        Click(Final(), QStringLiteral("actUnprotect"));
        QTextCursor end(editor->Body());
        end.movePosition(QTextCursor::End);
        editor->SetTextCursor(end);
        Type(editor, QStringLiteral(" now"));
        QCOMPARE(editor->Body()->toPlainText(), QStringLiteral("Agreed advice now"));
        QVERIFY(Action(Final(), QStringLiteral("actBold"))->isEnabled());
        QCOMPARE(app->TakeMessages(), QStringList());
    }

    // A password typed twice alike protects the document (two that differ are
    // asked for again); saved as .docx and opened again, a wrong password
    // leaves it protected and the right one unprotects it.
    void passwordProtectionTravelsWithTheDocx()
    {
        frmMain->DockPage(Final());
        TRichEditor *editor = Final()->Editor();
        editor->NewDocument();
        Type(editor, QStringLiteral("Signed advice"));
        {
            int tries = 0;
            const TModalAnswer ask(nullptr, [&](QWidget *d) {
                auto *first = d->findChild<QLineEdit *>(QStringLiteral("edtPassword"));
                auto *again = d->findChild<QLineEdit *>(QStringLiteral("edtConfirm"));
                QVERIFY(first && again);
                QCOMPARE(first->echoMode(), QLineEdit::Password);
                for (const QString &confirm : {QStringLiteral("Rosella-7"), QStringLiteral("Rosella-8")}) {
                    first->setText(QStringLiteral("Rosella-8"));
                    again->setText(confirm);
                    ++tries;
                    QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
                    if (!d->isVisible())
                        break;
                }
            }, QStringLiteral("the password to protect with"));
            Click(Final(), QStringLiteral("actProtect"));
            QVERIFY2(ask.Answered(), qPrintable(ask.Failure()));
            QCOMPARE(tries, 2);
        }
        QCOMPARE(app->TakeMessages(), QStringList{QStringLiteral("The password confirmation does not match.")});
        QVERIFY(editor->IsProtected());
        QCOMPARE(editor->Document()->Protection.value(QStringLiteral("algorithmName")), QStringLiteral("SHA-512"));

        const QString docx = dir.filePath(QStringLiteral("password.docx"));
        app->files.Next(docx);
        Click(Final(), QStringLiteral("actSaveAs"));
        editor->NewDocument();
        app->files.Next(docx);
        Click(Final(), QStringLiteral("actOpen"));
        QVERIFY(editor->Document()->ProtectedByPassword());

        const auto unprotectWith = [&](const QString &password) {
            const TModalAnswer ask(nullptr, [&](QWidget *d) {
                QCOMPARE(d->objectName(), QStringLiteral("dlgUnprotect"));
                d->findChild<QLineEdit *>(QStringLiteral("edtPassword"))->setText(password);
                QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            }, QStringLiteral("the password to unprotect with"));
            Click(Final(), QStringLiteral("actUnprotect"));
            QVERIFY2(ask.Answered(), qPrintable(ask.Failure()));
        };
        unprotectWith(QStringLiteral("rosella-8"));
        QCOMPARE(app->TakeMessages(), QStringList{QStringLiteral("The password is incorrect: the document stays protected.")});
        QVERIFY(editor->IsProtected());
        Type(editor, QStringLiteral("x"));
        QCOMPARE(editor->Body()->toPlainText(), QStringLiteral("Signed advice"));

        unprotectWith(QStringLiteral("Rosella-8"));
        QCOMPARE(app->TakeMessages(), QStringList());
        QVERIFY(!editor->IsProtected());
        QTextCursor end(editor->Body());
        end.movePosition(QTextCursor::End);
        editor->SetTextCursor(end);
        Type(editor, QStringLiteral(" and dated"));
        QCOMPARE(editor->Body()->toPlainText(), QStringLiteral("Signed advice and dated"));

        // A hash we do not compute: said so at once, and the document stays protected.
        TRichDocument theirs;
        theirs.Protection = {{QStringLiteral("edit"), QStringLiteral("readOnly")}, {QStringLiteral("enforcement"), QStringLiteral("1")},
                             {QStringLiteral("cryptAlgorithmSid"), QStringLiteral("2")},
                             {QStringLiteral("hash"), QString::fromLatin1(QByteArray(16, 'x').toBase64())},
                             {QStringLiteral("salt"), QString::fromLatin1(QByteArray(16, 'y').toBase64())}};
        editor->SetDocument(theirs);
        Click(Final(), QStringLiteral("actUnprotect"));
        QCOMPARE(app->TakeMessages(),
                 QStringList{QStringLiteral("This document's password is kept in a form this program cannot check: it stays protected.")});
        QVERIFY(editor->IsProtected());
    }

    // A protection asking for the most rounds of hashing the format allows,
    // seconds of work, is checked while the window goes on: a notice comes up
    // that cancels the check and takes the keys meanwhile, none reaching the
    // editor, and the document stays protected, with no word of a wrong password.
    void aLongPasswordCheckCanBeCancelled()
    {
        frmMain->DockPage(Final());
        TRichEditor *editor = Final()->Editor();
        TRichDocument theirs;
        QTextCursor(theirs.Body()).insertText(QStringLiteral("Their advice"));
        theirs.Protection = {{QStringLiteral("edit"), QStringLiteral("readOnly")}, {QStringLiteral("enforcement"), QStringLiteral("1")},
                             {QStringLiteral("algorithmName"), QStringLiteral("SHA-512")},
                             {QStringLiteral("spinCount"), QStringLiteral("10000000")},
                             {QStringLiteral("hashValue"), QString::fromLatin1(QByteArray(64, 'x').toBase64())},
                             {QStringLiteral("saltValue"), QString::fromLatin1(QByteArray(16, 'y').toBase64())}};
        editor->SetDocument(theirs);
        // Keys as the window system hands them to the editor's window: they
        // reach the editor, read-only as it is, until the check.
        QWindow *window = editor->window()->windowHandle();
        QVERIFY(window);
        editor->window()->activateWindow();
        QTRY_COMPARE(QGuiApplication::focusWindow(), window);
        editor->TextEdit()->setFocus();
        const TKeyCounter keys(editor->TextEdit());
        QTest::keyClick(window, Qt::Key_X);
        QCOMPARE(keys.Keys, 1);
        std::optional<TModalAnswer> notice;
        QString seen;
        const TModalAnswer ask(nullptr, [&](QWidget *d) {
            QCOMPARE(d->objectName(), QStringLiteral("dlgUnprotect"));
            d->findChild<QLineEdit *>(QStringLiteral("edtPassword"))->setText(QStringLiteral("a guess"));
            notice.emplace(nullptr,
                           CancelNotice(seen,
                                        [&] {
                                            for (const char c : {'t', 'y', 'p', 'e', 'd'})
                                                QTest::keyClick(window, c);
                                        }),
                           QStringLiteral("the notice of the password check"));
            QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }, QStringLiteral("the password to unprotect with"));
        Click(Final(), QStringLiteral("actUnprotect"));
        QVERIFY2(ask.Answered(), qPrintable(ask.Failure()));
        QVERIFY(notice);
        QVERIFY2(notice->Answered(), qPrintable(notice->Failure()));
        QCOMPARE(seen, QStringLiteral("dlgCheckingPassword"));
        QCOMPARE(keys.Keys, 1);
        QCOMPARE(app->TakeMessages(), QStringList());
        QVERIFY(editor->IsProtected());
        Type(editor, QStringLiteral("x"));
        QCOMPARE(editor->Body()->toPlainText(), QStringLiteral("Their advice"));
    }

    // A .docx whose protection is turned off opens for editing, asks for no
    // password nobody set, and keeps that protection, still off, when saved.
    void protectionTurnedOffLeavesTheDocumentEditable()
    {
        frmMain->DockPage(Final());
        TRichEditor *editor = Final()->Editor();
        editor->NewDocument();
        TRichDocument theirs;
        QTextCursor(theirs.Body()).insertText(QStringLiteral("Their advice"));
        theirs.Protection = OoxmlCrypto::PasswordProtection(QStringLiteral("nobody knows"), 1000);
        theirs.Protection.insert(QStringLiteral("enforcement"), QStringLiteral("false"));
        const QString docx = dir.filePath(QStringLiteral("turned-off.docx"));
        QVERIFY(Offer(docx, Docx::Write(theirs)));
        Click(Final(), QStringLiteral("actOpen"));
        QVERIFY(!editor->IsProtected());
        QVERIFY(!Action(Final(), QStringLiteral("actUnprotect"))->isEnabled());
        QVERIFY(Action(Final(), QStringLiteral("actProtect"))->isEnabled());
        QVERIFY(Action(Final(), QStringLiteral("actBold"))->isEnabled());
        QTextCursor end(editor->Body());
        end.movePosition(QTextCursor::End);
        editor->SetTextCursor(end);
        Type(editor, QStringLiteral(" as edited"));
        QCOMPARE(editor->Body()->toPlainText(), QStringLiteral("Their advice as edited"));

        TRichDocument saved;
        SaveAsAndReadBack(Final(), docx, saved);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(saved.Body()->toPlainText(), QStringLiteral("Their advice as edited"));
        QCOMPARE(saved.Protection, theirs.Protection);
    }

    // "Save As", "Save as PDF" and "Open" of the free editor start with the
    // reports beside the program (made when missing) for a new document, and
    // beside its file once it has one; a PDF is proposed under the document's name.
    void fileDialogsStartWithTheReports()
    {
        const QString reports = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("reports"));
        QDir().rmdir(reports);
        Free();
        const auto ask = [&](const char *action) {
            app->files.Next(QString()); // cancelled
            Click(frmReport, QLatin1String(action));
            return app->files.Last();
        };
        for (const char *action : {"actSavePdf", "actSaveAs", "actOpen"}) {
            const TFileDialogSeen seen = ask(action);
            QVERIFY2(QFileInfo(reports).isDir(), action);
            QCOMPARE(QDir(seen.Directory).canonicalPath(), QDir(reports).canonicalPath());
        }
        const QString canonicalReports = QDir(reports).canonicalPath();

        const QString docx = dir.filePath(QStringLiteral("Retirement plan.docx"));
        app->files.Next(docx);
        Click(frmReport, QStringLiteral("actSaveAs"));
        QVERIFY(QFileInfo::exists(docx));
        TFileDialogSeen seen = ask("actSavePdf");
        QCOMPARE(QDir(seen.Directory).canonicalPath(), canonicalReports);
        QCOMPARE(QFileInfo(seen.Proposed).fileName(), QStringLiteral("Retirement plan.pdf"));
        seen = ask("actSaveAs");
        QCOMPARE(QDir(seen.Directory).canonicalPath(), QDir(dir.path()).canonicalPath());
        QCOMPARE(QFileInfo(seen.Proposed).fileName(), QStringLiteral("Retirement plan.docx"));
        seen = ask("actOpen");
        QCOMPARE(QDir(seen.Directory).canonicalPath(), QDir(dir.path()).canonicalPath());
        QCOMPARE(app->files.unanswered, 0);
        QCOMPARE(app->TakeMessages(), QStringList());
    }
};

QTEST_MAIN(TestEditorDocuments)
#include "test_editordocuments.moc"
