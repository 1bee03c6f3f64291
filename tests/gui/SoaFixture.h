#pragma once
// What the tests of the statement-of-advice wizard share: the program logged in
// with the shipped templates, the wizard on its client page with a client
// picked, its sections prepared, Create PDF answered, and a report read back
// from its PDF as poppler reads it.
#include "AppFixture.h"
#include "FormWizardSoA.h"
#include "TemplateSet.h"

#include <QScopeGuard>
#include <QString>
#include <QStringList>

#include <memory>

namespace fixture {

// The wizard.
TfrmWizardSoA *W();

// The text of each page, as poppler reads it.
QStringList pdfPages(const QString &pdf);

// What Create PDF showed: the save dialog as it opened, and the viewer.
struct TPdfRun {
    bool DialogSeen = false;
    QString Title, Filter, Suffix, Proposed, Folder;
    bool ViewerShown = false;
    QString ViewerFile;
    QStringList OtherModals;
};

// Presses "Create PDF", answers the save dialog with `path` (empty: cancel) and closes the viewer.
TPdfRun createPdf(TFileAnswers &files, const QString &path);

// Today as a report writes its date.
QString today();

// The row (from 1) of the client page's grid that shows `name`; -1 when none does.
int rowOf(const QString &name);

// The shipped templates again when the scope ends, also when a check fails before.
[[nodiscard]] inline auto shippedTemplatesAtScopeEnd()
{
    return qScopeGuard([] { Templates::SetFolder(QStringLiteral(TALLYRA_TEMPLATES_DIR)); });
}

// Clicks Next until `page` shows; false when it did not come within the wizard's pages.
bool nextUntil(QWidget *page);

} // namespace fixture

using namespace fixture;

// The program logged in as the demo adviser, with the shipped templates; the
// wizard hidden and the messages taken after each test.
class TSoaTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<TAppFixture> app;

    // The wizard shown on its client page, the search cleared.
    void openOnClientPage();
    // The client of that name picked on the client page: the current client.
    void pick(const QString &name);
    // The client picked and the sections of a report kind prepared.
    void prepare(const QString &name, TReports kind);
    // The text of section `i` of the report.
    static QString sectionText(int i);
    // Whether the section charts and labels hold anything.
    static bool chartsHoldFigures();
    // The main window's Generate Report for the current client, then saved as
    // PDF from the wizard as an adviser does: the report's text on one line.
    QString generatedReportText();
    // The report the final editor holds, saved as PDF from the wizard and read back.
    QString savedReportText(const QString &client);

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
};
