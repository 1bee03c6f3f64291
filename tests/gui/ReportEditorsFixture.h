#pragma once
// What the tests of the report editors share: the program logged in, the main
// window at its own size, the editors' tools clicked or chosen on their ribbon as
// an adviser does, the free editor with a new document, and a PDF's text.
#include "AppFixture.h"
#include "FormRTFOutput.h"
#include "RichEditor.h"

#include <QComboBox>
#include <QString>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

class QAction;

namespace fixture {

// The final editor of the statement-of-advice wizard.
TfrmRTFOutput *Final();

// The ribbon of an editor's form.
QTabWidget *RibbonOf(QWidget *form);

// Clicks the tool of `action` on its tab, as a user would.
void Click(QWidget *form, const QString &action);

// Chooses an item of a tool's menu (or any action of the ribbon that is not a button).
void Choose(QWidget *form, const QString &action);

// The action of that name on the ribbon.
QAction *Action(QWidget *form, const QString &name);

// A control of the ribbon, its tab shown.
template <typename T>
T *Tool(QWidget *form, const QString &name)
{
    T *w = RibbonOf(form)->findChild<T *>(name);
    if (w)
        for (QWidget *tab = w; tab; tab = tab->parentWidget())
            if (RibbonOf(form)->indexOf(tab) >= 0)
                RibbonOf(form)->setCurrentWidget(tab);
    return w;
}

// The item of that text chosen in the box, as a user chooses it.
void ChooseInCombo(QComboBox *combo, const QString &text);

// The text of the PDF, as poppler reads it.
QString PdfText(const QString &pdf);

} // namespace fixture

using namespace fixture;

// The program logged in on the advanced page at 1200 x 820, back in the light
// skin after each test; `dir` a folder for the files a test writes.
class TReportEditorsTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<TAppFixture> app;
    QTemporaryDir dir;

    // The free editor docked in the main window, with a new document.
    TRichEditor *Free();
    // Keys typed into the editor's text.
    void Type(TRichEditor *editor, const QString &text);
    // The current client made so through the wizard's client page, as an adviser does.
    void PickClient(const QString &name);
    // "Save As" on the form's ribbon to `docx` with no message, and the file read back into `saved`.
    void SaveAsAndReadBack(QWidget *form, const QString &docx, TRichDocument &saved);

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
};
