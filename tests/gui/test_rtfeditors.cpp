// The section and report editors with our shipped templates: loading with the
// version marker, preparing the seven sections per report kind, the find /
// replace / paste operations and the report editor's header and contents.
#include "DialogAnswers.h"
#include "Docx.h"
#include "Errors.h"
#include "FormRTF.h"
#include "FormRTFOutput.h"
#include "OoxmlCrypto.h"
#include "RecordingUi.h"
#include "RichDocument.h"
#include "RichEditor.h"
#include "RichTextOps.h"
#include "TemplateMarkup.h"
#include "TestFiles.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolBar>
#include <QUrl>
#include <QtTest>

namespace {

// The folder of the shipped templates, set at build time by a compile definition. cleanup()
// returns to it after every test.
const QString kShipped = QStringLiteral(TALLYRA_TEMPLATES_DIR);
const QString kMarker = QString::fromLatin1(Templates::kVersionMarker);

// Builds a rich document from the markup, optionally appends a 40 by 20 picture at its end, and
// writes it as encrypted .docx with the templates' default password. If the open fails, QVERIFY
// here only returns from this helper, but the failure is still recorded.
void WriteTemplate(const QString &dir, const QString &name, const QString &markup, const QImage &picture = {})
{
    TRichDocument doc;
    TemplateMarkup::Build(markup, doc);
    if (!picture.isNull()) {
        QTextCursor c(doc.Body());
        c.movePosition(QTextCursor::End);
        QTextImageFormat f;
        f.setName(doc.AddImage(picture));
        f.setWidth(40);
        f.setHeight(20);
        c.insertImage(f);
    }
    QFile f(dir + QLatin1Char('/') + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(OoxmlCrypto::EncryptAgile(Docx::Write(doc), QString::fromLatin1(Templates::kDefaultPassword), 1000));
}

// Counts image fragments whose named resource resolves to a real image. An image format that
// refers to no registered image is not counted, so each counted paste must have registered a
// picture of its own.
int CountImages(const QTextDocument *doc)
{
    int n = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QString name = it.fragment().charFormat().toImageFormat().name();
                if (!doc->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>().isNull())
                    ++n;
            }
    return n;
}

// The wizard's seven section editors.
struct TSections {
    // TSections owns the seven forms. Editors hands out raw pointers into the array, and these
    // stay valid only while the TSections object lives.
    std::array<TfrmRTF, 7> forms;
    std::array<TfrmRTF *, 7> Editors()
    {
        std::array<TfrmRTF *, 7> out{};
        for (size_t i = 0; i < 7; ++i)
            out[i] = &forms[i];
        return out;
    }
};

} // namespace

class TestRtfEditors : public QObject {
    Q_OBJECT
private:
    // The folder for the templates written in initTestCase. It is deleted with the test object.
    QTemporaryDir own;

private Q_SLOTS:
    void initTestCase();
    // Runs after every test function. Tests that switch to their own or a temporary folder
    // therefore leave the shipped folder in place for the next one.
    void cleanup() { Templates::SetFolder(kShipped); }
    void everyTemplateLoadsIntoAnEditor_data();
    void everyTemplateLoadsIntoAnEditor();
    void versionMarker_data();
    void versionMarker();
    void prepareTemplates_data();
    void prepareTemplates();
    void aFailedLoadSkipsTheRest();
    void pasteOperations();
    void aSavedSectionKeepsEachRunsSizeAndUnderline();
    void reportEditor();
    void aLongDocumentShowsItsPageWhereverItIsScrolled_data();
    void aLongDocumentShowsItsPageWhereverItIsScrolled();
};

// Writes four templates: one without the marker, one the tests treat as holding it twice, a
// section with the <<Piece>> and <<Name1>> placeholders, and a piece with a picture appended after
// its marker.
void TestRtfEditors::initTestCase()
{
    Templates::SetFolder(kShipped);
    WriteTemplate(own.path(), QStringLiteral("NoMarker.dhs"), QStringLiteral("An old template <<SOADate>>\n"));
    WriteTemplate(own.path(), QStringLiteral("TwoMarkers.dhs"),
                  kMarker + QStringLiteral("\nText <<SOADate>>\nversion 0.1 ALPHA\n"));
    WriteTemplate(own.path(), QStringLiteral("Section.dhs"),
                  QStringLiteral("# Heading\n*Client text: <<Piece>>*\nand <<Name1>>\n") + kMarker + QStringLiteral("\n"));
    WriteTemplate(own.path(), QStringLiteral("Picture.dhs"),
                  QStringLiteral("## Chart piece\nSee the chart ") + QStringLiteral("\n") + kMarker + QStringLiteral("\n"),
                  [] {
                      QImage img(40, 20, QImage::Format_RGB32);
                      img.fill(Qt::darkGreen);
                      return img;
                  }());
}

// Every section and outline of the table loads: marker gone, zoom 75 %, and its
// paragraphs justified without spacing unless a paragraph sets its own.
void TestRtfEditors::everyTemplateLoadsIntoAnEditor_data()
{
    // Every section and outline file named by any kind, single or couple, becomes one row. Empty
    // names, for sections a kind does not use, are skipped, and a file shared by several plans is
    // listed once.
    QTest::addColumn<QString>("file");
    QStringList seen;
    for (TReports kind : {rLifeExp, rSustainableConsumption, rWhatIf})
        for (bool couple : {false, true}) {
            const Templates::TPlan plan = Templates::Plan(kind, couple);
            QStringList files(plan.Sections.begin(), plan.Sections.end());
            files << plan.Outline;
            for (const QString &f : files)
                if (!f.isEmpty() && !seen.contains(f)) {
                    seen << f;
                    QTest::newRow(qPrintable(f)) << f;
                }
        }
}

void TestRtfEditors::everyTemplateLoadsIntoAnEditor()
{
    QFETCH(QString, file);
    // Collects the messages the code raises, in place of showing them. An empty list means the
    // load complained of nothing.
    TRecordingUi ui;
    TfrmRTF form;
    LoadEncryptedDocument(form.Editor(), file);
    QVERIFY(ui.messages.isEmpty());
    QTextDocument *body = form.Editor()->Body();
    // Loading removes the version marker from the body.
    QVERIFY(RichText::FindAll(body, kMarker).isEmpty());
    QVERIFY(!body->toPlainText().trimmed().isEmpty());
    QCOMPARE(form.Editor()->Zoom(), 0.75);
    // Every paragraph without an alignment of its own (the title page has only
    // such) is justified by its style.
    bool sawText = false;
    for (QTextBlock b = body->begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        sawText = sawText || !b.text().isEmpty();
        // Paragraphs with an alignment set on themselves, and empty ones, are exempt. Every other
        // paragraph must be justified with zero top and bottom margins.
        if (f.property(RichProperty::DirectAlignment).toBool() || b.text().isEmpty())
            continue;
        QVERIFY2((f.alignment() & Qt::AlignHorizontal_Mask) == Qt::AlignJustify, qPrintable(b.text()));
        QCOMPARE(f.topMargin(), 0.0);
        QCOMPARE(f.bottomMargin(), 0.0);
    }
    // Proves that the loop above actually checked some text, not only empty blocks.
    QVERIFY(sawText);
    for (const TParagraphStyle &s : form.Editor()->Document()->Styles)
        QCOMPARE(s.Block.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
}

// A template without the marker is refused with the two messages and closes the
// wizard; one with the marker twice keeps no copy; a piece keeps its marker
// until it is pasted.
void TestRtfEditors::versionMarker_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("loads");
    QTest::newRow("missing") << "NoMarker.dhs" << false;
    QTest::newRow("present twice") << "TwoMarkers.dhs" << true;
}

void TestRtfEditors::versionMarker()
{
    QFETCH(QString, file);
    QFETCH(bool, loads);
    Templates::SetFolder(own.path());
    TRecordingUi ui;
    TfrmRTF form;
    // Text left from before the load, so the failing case can show that a refused template leaves
    // the editor as it was.
    form.Editor()->Body()->setPlainText(QStringLiteral("previous section"));
    int closed = 0;
    TTemplateHooks hooks;
    hooks.CloseWizard = [&] { ++closed; };
    bool failed = false;
    // A refused template raises EError. The test records that instead of failing on the exception.
    try {
        LoadEncryptedDocument(form.Editor(), file, hooks);
    } catch (const EError &) {
        failed = true;
    }
    QCOMPARE(failed, !loads);
    if (loads) {
        QVERIFY(RichText::FindAll(form.Editor()->Body(), kMarker).isEmpty());
        QVERIFY(ui.messages.isEmpty());
        QCOMPARE(closed, 0);
    } else {
        // The two messages must be exactly these and in this order. CloseWizard must have been
        // called once.
        QCOMPARE(ui.messages, (QStringList{
            QStringLiteral("unfortunately this is no longer the correct template version. Please update the template .dhs files"),
            QStringLiteral("This wizard will cease to work until the template files have been updated")}));
        QCOMPARE(closed, 1);
        QCOMPARE(form.Editor()->Body()->toPlainText(), QStringLiteral("previous section"));
    }
    // Read as a piece, the file keeps its markers: two for the file with two, none for the file
    // without.
    const TRichFragment piece = GetEncryptedDocumentAsString(file);
    QCOMPARE(RichText::FindAll(piece->Body(), kMarker).size(), loads ? 2 : 0);
}

// Each kind loads its files (couple or single life expectancy whatever the kind),
// leaves the sections it does not use empty, writes its titles and fills fields.
void TestRtfEditors::prepareTemplates_data()
{
    // empty lists the indices of sections that must end up blank. closes marks a run that must
    // close the wizard.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("couple");
    QTest::addColumn<double>("consumption");
    QTest::addColumn<QString>("title2");
    QTest::addColumn<QList<int>>("empty");
    QTest::addColumn<bool>("closes");
    QTest::newRow("life expectancy, single") << int(rLifeExp) << false << 0.0 << "Report on your Life Expectancy"
                                             << QList<int>{4, 5} << false;
    QTest::newRow("life expectancy, couple") << int(rLifeExp) << true << 0.0 << "Report on your Life Expectancy"
                                             << QList<int>{4, 5} << false;
    QTest::newRow("sustainable consumption") << int(rSustainableConsumption) << false << 0.0
                                             << "Sustainable Consumption in Retirement Report" << QList<int>{5} << false;
    QTest::newRow("what-if, couple") << int(rWhatIf) << true << 60000.0
                                     << "Actions you can take to meet your retirement goals" << QList<int>{} << false;
    // A what-if report with a consumption of 0 has no spending goal. It must raise the one message
    // and close the wizard.
    QTest::newRow("what-if without a spending goal") << int(rWhatIf) << false << 0.0
                                                     << "Actions you can take to meet your retirement goals"
                                                     << QList<int>{} << true;
}

void TestRtfEditors::prepareTemplates()
{
    QFETCH(int, kind);
    QFETCH(bool, couple);
    QFETCH(double, consumption);
    QFETCH(QString, title2);
    QFETCH(QList<int>, empty);
    QFETCH(bool, closes);
    TRecordingUi ui;
    TSections owned;
    const std::array<TfrmRTF *, 7> sections = owned.Editors();
    // Every section is pre-filled, so the checks below prove that each one was overwritten or
    // cleared.
    for (TfrmRTF *s : sections)
        s->Editor()->Body()->setPlainText(QStringLiteral("left from the last report"));
    int closed = 0;
    QStringList pages;
    QList<int> filled;
    TTemplateHooks hooks;
    hooks.CloseWizard = [&] { ++closed; };
    // Each page change is recorded as its name plus '+' when shown or '-' when hidden.
    hooks.ShowPage = [&](const QString &page, bool visible) { pages << page + (visible ? u'+' : u'-'); };
    hooks.FillClientDetailsFields = [&](int i) { filled << i; };
    PrepareTemplates(sections, TReports(kind), couple, consumption, hooks);

    QCOMPARE(closed, closes ? 1 : 0);
    if (closes)
        QCOMPARE(ui.messages, QStringList{QStringLiteral("In order to generate this report we need to know how much your "
                                                         "client wishes to spend each year.\nPlease specify this amount before running this wizard.")});
    else
        QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.join(u'\n')));
    // The client-details fill runs for all seven sections in order, even in the case that closes
    // the wizard.
    QCOMPARE(filled, (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    // pgWhatIf is shown only for the what-if kind. pgSusCons is hidden only for life expectancy.
    QCOMPARE(pages, (QStringList{kind == rWhatIf ? QStringLiteral("pgWhatIf+") : QStringLiteral("pgWhatIf-"),
                                 kind == rLifeExp ? QStringLiteral("pgSusCons-") : QStringLiteral("pgSusCons+")}));
    for (int i = 0; i < 7; ++i) {
        const QString text = sections[size_t(i)]->Editor()->Body()->toPlainText();
        QVERIFY2(!text.contains(QStringLiteral("left from the last report")), qPrintable(QString::number(i)));
        // A section is blank exactly when its index is in the row's empty list.
        QCOMPARE(text.trimmed().isEmpty(), empty.contains(i));
        QVERIFY(!text.contains(kMarker, Qt::CaseInsensitive));
    }
    const QString cover = sections[0]->Editor()->Body()->toPlainText();
    QVERIFY(!cover.contains(QStringLiteral("<<ReportTitle")));
    // The cover's <<ReportTitle placeholders are replaced by the kind's main title and by the
    // row's second title.
    QVERIFY(cover.contains(Templates::ReportTitle(TReports(kind))));
    QVERIFY(cover.contains(title2));
    // Section 3 keeps the <<eoxy>> field only when the couple's file was loaded.
    QCOMPARE(sections[3]->Editor()->Body()->toPlainText().contains(QStringLiteral("<<eoxy>>")), couple);
    // an empty section's styles are justified and unspaced too
    for (int i : empty)
        for (const TParagraphStyle &s : sections[size_t(i)]->Editor()->Document()->Styles) {
            QCOMPARE(s.Block.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
            QCOMPARE(s.Block.bottomMargin(), 0.0);
        }
}

void TestRtfEditors::aFailedLoadSkipsTheRest()
{
    // A folder with the covering page and life expectancy but no scope.
    QTemporaryDir dir;
    // Only three files are copied into the folder, so the load of the scope file fails.
    for (const QString &name : {QStringLiteral("CoveringPage.dhs"), QStringLiteral("LifeExpectancy Single.dhs"),
                                QStringLiteral("Details_e0x.dhs")})
        QVERIFY(QFile::copy(kShipped + QLatin1Char('/') + name, dir.filePath(name)));
    Templates::SetFolder(dir.path());
    TRecordingUi ui;
    TSections owned;
    const std::array<TfrmRTF *, 7> sections = owned.Editors();
    int filled = 0;
    TTemplateHooks hooks;
    hooks.FillClientDetailsFields = [&](int) { ++filled; };
    PrepareTemplates(sections, rLifeExp, false, 0, hooks);
    // One message reports the failure, starting with the missing file's name.
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY2(ui.messages[0].startsWith(QStringLiteral("Error loading encrypted templates The template Scope_e0x.dhs")),
             qPrintable(ui.messages[0]));
    // Section 3 was filled before the failure, and the cover still got its title.
    QVERIFY(!sections[3]->Editor()->Body()->isEmpty());
    QVERIFY(sections[2]->Editor()->Body()->toPlainText().isEmpty()); // after the failure: not loaded
    QVERIFY(sections[0]->Editor()->Body()->toPlainText().contains(QStringLiteral("Report on your Life Expectancy")));
    // The fill hook still runs for all seven sections after the failure.
    QCOMPARE(filled, 7);
}

void TestRtfEditors::pasteOperations()
{
    Templates::SetFolder(own.path());
    TRecordingUi ui;
    TfrmRTF form;
    LoadEncryptedDocument(form.Editor(), QStringLiteral("Section.dhs"));
    QTextDocument *body = form.Editor()->Body();
    const TRichFragment piece = GetEncryptedDocumentAsString(QStringLiteral("Picture.dhs"));

    // No placeholder: nothing happens, nothing fails.
    const QString before = body->toPlainText();
    // A placeholder that is absent leaves the text unchanged and raises nothing.
    form.FindAndPasteRTF(QStringLiteral("<<Absent>>"), piece);
    QCOMPARE(body->toPlainText(), before);

    // The lower-case search finds "<<Piece>>", so the search ignores case.
    form.FindAndPasteRTF(QStringLiteral("<<piece>>"), piece);
    QVERIFY(!body->toPlainText().contains(QStringLiteral("<<Piece>>")));
    QVERIFY(body->toPlainText().contains(QStringLiteral("Chart piece")));
    QCOMPARE(CountImages(body), 1);
    // The piece's own marker is not pasted, and the piece itself still holds it.
    QVERIFY(RichText::FindAll(body, kMarker).isEmpty()); // the piece's marker stayed out
    QCOMPARE(RichText::FindAll(piece->Body(), kMarker).size(), 1);
    // Pasted a second time elsewhere: a second picture of its own.
    form.FindAndReplaceAll(QStringLiteral("<<Name1>>"), QStringLiteral("<<Again>>"));
    form.FindAndPasteRTF(QStringLiteral("<<Again>>"), piece);
    // The second paste adds a second counted image instead of sharing the first.
    QCOMPARE(CountImages(body), 2);

    TDocRange pos;
    // pos covers the new text, not the old. "Heading" has 7 letters but "Title" has 5, so pos runs
    // from 0 to 5.
    form.FindAndReplaceFirst(QStringLiteral("HEADING"), QStringLiteral("Title"), pos);
    QCOMPARE(pos.Start, 0);
    QCOMPARE(pos.End, 5);
    // With no match, pos is left null.
    form.FindAndReplaceFirst(QStringLiteral("<<gone>>"), QStringLiteral("x"), pos);
    QVERIFY(pos.IsNull());
    // The case-insensitive find selects the text in its original case.
    QVERIFY(form.FindFirstAndSelect(QStringLiteral("chart piece")));
    QCOMPARE(form.Editor()->TextCursor().selectedText(), QStringLiteral("Chart piece"));
    QVERIFY(!form.FindFirstAndSelect(QStringLiteral("<<gone>>")));

    // The edited section saves and reads back.
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("section.docx"));
    form.Editor()->SaveDocumentFile(saved);
    TfrmRTF other;
    other.LoadRTF(saved);
    QCOMPARE(other.Editor()->Body()->toPlainText(), body->toPlainText());
    QCOMPARE(CountImages(other.Editor()->Body()), 2);
}

// Sizes and underlines set with the editor's tools survive a save as .docx:
// python-docx reads each run's size and underline as the adviser set them.
void TestRtfEditors::aSavedSectionKeepsEachRunsSizeAndUnderline()
{
    TRecordingUi ui;
    TFileAnswers files;
    TfrmRTF form;
    TRichEditor *editor = form.Editor();
    editor->NewDocument();
    QTextEdit *e = editor->TextEdit();
    // The text runs "plain " (0–5), "sized" (6–11), "under" (12–17) and "both" (18–22). The
    // selections below use these positions.
    QTextCursor(e->document()).insertText(QStringLiteral("plain sized under both"));
    const auto select = [e](int from, int to) {
        QTextCursor c(e->document());
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        e->setTextCursor(c);
    };
    auto *size = form.findChild<QComboBox *>(QStringLiteral("cmbFontSize"));
    QAction *underline = form.findChild<QAction *>(QStringLiteral("actUnderline"));
    QVERIFY(size && underline);
    select(6, 11);
    // Emitting textActivated acts as if the user chose that size in the combo box.
    Q_EMIT size->textActivated(QStringLiteral("16"));
    select(12, 17);
    underline->trigger();
    select(18, 22);
    Q_EMIT size->textActivated(QStringLiteral("9"));
    underline->trigger();

    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("section.docx"));
    // Queues the file name that the save dialog will answer. files.seen shows that the dialog was
    // asked exactly once.
    files.Next(saved);
    form.findChild<QAction *>(QStringLiteral("actSave"))->trigger();
    QCOMPARE(files.seen.size(), 1);
    QVERIFY(ui.messages.isEmpty());
    // python-docx prints each run of the first paragraph: its text, its size in points or None,
    // and its underline as a bool.
    const QString runs = RunTool(QStringLiteral("/usr/bin/python3"),
                                 {QStringLiteral("-c"),
                                  QStringLiteral("import sys, docx\n"
                                                 "for r in docx.Document(sys.argv[1]).paragraphs[0].runs:\n"
                                                 "    print(repr(r.text), r.font.size.pt if r.font.size else None, bool(r.underline))\n"),
                                  saved});
    // The unformatted gaps between words stay separate runs with no size. Each formatted word
    // keeps exactly what was set on it.
    const QStringList expected = {QStringLiteral("'plain ' None False"), QStringLiteral("'sized' 16.0 False"),
                                  QStringLiteral("' ' None False"), QStringLiteral("'under' None True"),
                                  QStringLiteral("' ' None False"), QStringLiteral("'both' 9.0 True")};
    QCOMPARE(runs.trimmed().split(QLatin1Char('\n')), expected);
}

void TestRtfEditors::reportEditor()
{
    TRecordingUi ui;
    TfrmRTFOutput form;
    LoadEncryptedDocument(form.Editor(), QStringLiteral("Outline_WhatIf.dhs"));
    TRichDocument *doc = form.Editor()->Document();
    // The outline loads protected, so its text edit is read-only.
    QVERIFY(doc->IsProtected());
    QVERIFY(form.Editor()->TextEdit()->isReadOnly());

    // The header replacements fill the header line only. The body must not gain the client's name.
    form.FindAndReplaceHeader(QStringLiteral("<<clientname>>"), QStringLiteral("Jo Citizen"));
    form.FindAndReplaceHeader(QStringLiteral("<<SoADate>>"), QStringLiteral("2026 Jul 01"));
    QCOMPARE(doc->Header()->toPlainText(), QStringLiteral("Statement of advice for Jo Citizen - 2026 Jul 01"));
    QVERIFY(!doc->Body()->toPlainText().contains(QStringLiteral("Jo Citizen")));

    // Sections placed, then the table of contents where "<<TOC>>" stood.
    TRichDocument section;
    TemplateMarkup::Build(QStringLiteral("# Scope of this advice\nText\n"), section);
    TDocRange pos;
    // With an empty replacement, pos.End is where <<Scope>> stood. The section is inserted there.
    form.FindAndReplaceFirst(QStringLiteral("<<Scope>>"), QString(), pos);
    form.InsertRTFText(std::make_shared<TRichDocument>(), pos.End); // an empty piece changes nothing
    auto piece = std::make_shared<TRichDocument>();
    // Assign copies the built section into a shared document, which InsertRTFText takes.
    piece->Assign(section);
    form.InsertRTFText(piece, pos.End);
    // The caret is placed where <<TOC>> stood, because InsertTOC inserts at the editor's cursor.
    form.FindAndReplaceFirst(QStringLiteral("<<TOC>>"), QString(), pos);
    QTextCursor caret(doc->Body());
    caret.setPosition(pos.End);
    form.Editor()->SetTextCursor(caret);
    form.InsertTOC();
    QStringList entries;
    for (QTextBlock b = doc->Body()->begin(); b.isValid(); b = b.next())
        if (b.blockFormat().property(RichProperty::TocEntry).toBool())
            entries << b.text().section(u'\t', 0, 0);
    QCOMPARE(entries, QStringList{QStringLiteral("Scope of this advice")});

    // The page shows the dots that lead to the number, as the PDF prints them:
    // ink all along the room the tab leaves, and none where there is no tab.
    QTextEdit *edit = form.Editor()->TextEdit();
    const QImage shown = edit->grab().toImage();
    // Counts the pixels darker than grey 160 inside a rectangle of the grabbed image.
    const auto inkIn = [&shown](const QRectF &r) {
        int n = 0;
        for (int y = int(r.top()); y < int(r.bottom()); ++y)
            for (int x = int(r.left()); x < int(r.right()); ++x)
                n += qGray(shown.pixel(x, y)) < 160;
        return n;
    };
    for (QTextBlock b = doc->Body()->begin(); b.isValid(); b = b.next()) {
        if (!b.blockFormat().property(RichProperty::TocEntry).toBool())
            continue;
        const int tab = int(b.text().indexOf(u'\t'));
        const QTextLine line = b.layout()->lineForTextPosition(tab);
        // Converts the block's document position to the grabbed image. It adds the viewport's
        // offset in the widget and subtracts the scroll bars' values.
        const QPointF at = doc->Body()->documentLayout()->blockBoundingRect(b).topLeft() + edit->viewport()->pos()
                           - QPointF(edit->horizontalScrollBar()->value(), edit->verticalScrollBar()->value());
        // from and to are the x positions where the tab starts and ends. The gap must be wider
        // than 200 px.
        const double from = at.x() + line.cursorToX(tab), to = at.x() + line.cursorToX(tab + 1);
        QVERIFY2(to - from > 200, qPrintable(b.text()));
        const double top = at.y() + line.y(), bottom = top + line.height();
        const double third = (to - from) / 3;
        // Both the first and the last third of the tab's gap, kept 2 px in from its edges, must
        // hold more than five dark pixels.
        QVERIFY2(inkIn(QRectF(QPointF(from + 2, top), QPointF(from + third, bottom))) > 5, qPrintable(b.text()));
        QVERIFY2(inkIn(QRectF(QPointF(to - third, top), QPointF(to - 2, bottom))) > 5, qPrintable(b.text()));
        // The strip from 30 px past the tab's end to the image's right edge must hold no dark
        // pixel.
        QCOMPARE(inkIn(QRectF(QPointF(to + 30, top), QPointF(shown.width() - 1, bottom))), 0);
    }

    // The report editor's tabs.
    auto *ribbon = form.findChild<QTabWidget *>(QStringLiteral("Ribbon"));
    QVERIFY(ribbon);
    QStringList tabs;
    for (int i = 0; i < ribbon->count(); ++i)
        tabs << ribbon->tabText(i);
    // "&&" is how a literal ampersand is written in a tab's text, where a single & would mark a
    // shortcut key.
    QCOMPARE(tabs, (QStringList{QStringLiteral("File"), QStringLiteral("Home"), QStringLiteral("Insert"),
                                QStringLiteral("Page Layout"), QStringLiteral("References"), QStringLiteral("Mail Merge"),
                                QStringLiteral("Review"), QStringLiteral("View"), QStringLiteral("Header && Footer Design"),
                                QStringLiteral("Table Layout"), QStringLiteral("Table Design"), QStringLiteral("Format")}));
}

void TestRtfEditors::aLongDocumentShowsItsPageWhereverItIsScrolled_data()
{
    // Each row's value is a fraction of the scroll range. 0.5 scrolls to half of the maximum.
    QTest::addColumn<double>("at"); // of the scroll range
    QTest::newRow("top") << 0.0;
    QTest::newRow("a third") << 0.33;
    QTest::newRow("the middle") << 0.5;
    QTest::newRow("the end") << 1.0;
}

void TestRtfEditors::aLongDocumentShowsItsPageWhereverItIsScrolled()
{
    QFETCH(double, at);
    TRichEditor editor;
    editor.resize(900, 600);
    editor.show();
    // The editor must be on screen, so that the viewport can be grabbed and the scroll range is
    // set by a real layout.
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // A report's outline (its own, wider page) goes in first, then its sections.
    TRichDocument outline;
    // The outline has margins of its own and goes in first. The appended sections share its page.
    outline.MarginLeft = outline.MarginRight = 36;
    QTextCursor(outline.Body()).insertText(QStringLiteral("Statement of Advice"));
    editor.SetDocument(outline);
    QCoreApplication::processEvents();
    QTextCursor c(editor.Body());
    c.movePosition(QTextCursor::End);
    QImage picture(1200, 720, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::darkCyan);
    for (int i = 0; i < 400; ++i) {
        // Every 40th paragraph starts a new section: a heading forced onto a new page, then a 1200
        // by 720 picture drawn at 450 by 270. This gives 10 sections over 400 paragraphs.
        if (i % 40 == 0) {
            QTextBlockFormat heading;
            heading.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            c.insertBlock(heading);
            c.insertText(QStringLiteral("Section %1").arg(i / 40));
            c.insertBlock(QTextBlockFormat());
            RichText::InsertImage(*editor.Document(), c.position(), picture, QSizeF(450, 270));
            c.movePosition(QTextCursor::End);
        }
        c.insertText(QStringLiteral("Paragraph %1 of a long report that runs over many pages.\n").arg(i));
    }
    QCoreApplication::processEvents();
    QScrollBar *bar = editor.verticalScrollBar();
    // The range must exceed five view heights, so the tested positions land deep in a long
    // document.
    QVERIFY(bar->maximum() > 5 * 600);
    bar->setValue(int(bar->maximum() * at));
    QCoreApplication::processEvents();
    const QImage shown = editor.viewport()->grab().toImage();
    // Down the middle of the view is the page, not the grey desk around it.
    const QRgb desk = editor.backgroundBrush().color().rgb();
    int onDesk = 0;
    for (int y = 0; y < shown.height(); ++y)
        onDesk += shown.pixel(shown.width() / 2 - 100, y) == desk;
    // Fewer than a tenth of the rows may show the desk, for example fewer than about 60 in a 600
    // px view.
    QVERIFY2(onDesk < shown.height() / 10, qPrintable(QStringLiteral("%1 of %2 rows grey").arg(onDesk).arg(shown.height())));
}

// Runs every private slot of TestRtfEditors as a test. The .moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestRtfEditors)
#include "test_rtfeditors.moc"
