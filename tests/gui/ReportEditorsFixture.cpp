/*
 * Helpers that drive the report editors through their ribbons the way a user would, plus the
 * set-up shared by their tests. Click finds the named action on the ribbon and then the tool
 * button bound to it. It makes the ribbon page holding that button current and clicks it. Choose
 * triggers the action itself, for menu items that have no button. initTestCase starts the program
 * and logs in once, and cleanup restores the skin and drains messages after each test.
 * SaveAsAndReadBack gives the file answer before clicking Save As, because the save dialog opens
 * during the click.
 */
#include "ReportEditorsFixture.h"

#include "FormMain.h"
#include "FormReport.h"
#include "FormWizardSoA.h"
#include "CalcServer.h"
#include "Docx.h"
#include "TemplateSet.h"
#include "TestFiles.h"
#include "UiSkin.h"
#include "UiWizard.h"

#include <QAction>
#include <QFile>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

namespace fixture {

TfrmRTFOutput *Final() { return frmWizardSoA->frmRTF_Final; }

QTabWidget *RibbonOf(QWidget *form) { return form->findChild<QTabWidget *>(QStringLiteral("Ribbon")); }

void Click(QWidget *form, const QString &action)
{
    QTabWidget *ribbon = RibbonOf(form);
    QVERIFY2(ribbon, qPrintable(form->objectName()));
    auto *a = ribbon->findChild<QAction *>(action);
    QVERIFY2(a, qPrintable(action));
    // Only a tool button whose default action is this one counts. An action with no such button
    // falls through to the failure below.
    for (QToolButton *b : ribbon->findChildren<QToolButton *>())
        if (b->defaultAction() == a) {
            // This climbs from the button to the widget that is a page of the ribbon. indexOf is
            // -1 for anything nested deeper, so only that page becomes current, and the button can
            // then pass the visibility check.
            for (QWidget *tab = b; tab; tab = tab->parentWidget())
                if (ribbon->indexOf(tab) >= 0)
                    ribbon->setCurrentWidget(tab);
            QVERIFY2(b->isVisible() && b->isEnabled(), qPrintable(action));
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    // This is reached only when no button carries the action.
    QVERIFY2(false, qPrintable(action + QStringLiteral(" has no button")));
}

void Choose(QWidget *form, const QString &action)
{
    auto *a = RibbonOf(form)->findChild<QAction *>(action);
    QVERIFY2(a && a->isEnabled(), qPrintable(action));
    a->trigger();
}

QAction *Action(QWidget *form, const QString &name) { return RibbonOf(form)->findChild<QAction *>(name); }

void ChooseInCombo(QComboBox *combo, const QString &text)
{
    const int i = combo->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    combo->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt emits only for a user's choice. Emitting
    // it here makes the slots connected to it run.
    Q_EMIT combo->activated(i);
}

// With "-" as the output file, pdftotext writes the text to standard output instead of to a file.
QString PdfText(const QString &pdf) { return RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}); }

} // namespace fixture

TRichEditor *TReportEditorsTest::Free()
{
    frmMain->DockPage(frmReport);
    frmReport->RICH1->NewDocument();
    frmReport->RICH1->TextEdit()->setFocus();
    return frmReport->RICH1;
}

void TReportEditorsTest::Type(TRichEditor *editor, const QString &text)
{
    editor->TextEdit()->setFocus();
    QTest::keyClicks(editor->TextEdit(), text);
}

void TReportEditorsTest::SaveAsAndReadBack(QWidget *form, const QString &docx, TRichDocument &saved)
{
    app->files.Next(docx);
    Click(form, QStringLiteral("actSaveAs"));
    // Any message raised while saving fails the test.
    QCOMPARE(app->TakeMessages(), QStringList());
    QFile file(docx);
    QVERIFY(file.open(QIODevice::ReadOnly));
    Docx::Read(file.readAll(), saved);
}

void TReportEditorsTest::PickClient(const QString &name)
{
    frmWizardSoA->show();
    frmWizardSoA->wzdSoA->SetActivePage(frmWizardSoA->pgClient);
    QTableWidget *grid = frmWizardSoA->strgrdClients;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0) && grid->item(r, 0)->text() == name)
            frmWizardSoA->strgrdClientsClickCell(r + 1);
    frmWizardSoA->hide();
    QCOMPARE(dmAPI->ClientName, name);
}

void TReportEditorsTest::initTestCase()
{
    Templates::SetFolder(QStringLiteral(TALLYRA_TEMPLATES_DIR));
    app = std::make_unique<TAppFixture>();
    QVERIFY(app->StartAndLogIn());
    frmMain->resize(1200, 820);
    frmMain->btnAdvancedClick();
    // Messages from start-up are dropped so that the first test's comparison starts empty.
    app->TakeMessages();
}

void TReportEditorsTest::cleanupTestCase() { app.reset(); }

void TReportEditorsTest::cleanup()
{
    // This restores the skin, which a test may have changed.
    frmMain->skin1->SetSkinName(QStringLiteral("Office2007Silver"));
    app->TakeMessages();
}
