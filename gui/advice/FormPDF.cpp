/*
 * A modal PDF viewer whose controls are built when first needed: BuildContent sets up the ribbon
 * of actions and then asks a module entry for a viewer engine. With an engine, its widget fills
 * the window and every action is wired to engine calls. Without one, an error label takes its
 * place and every action is disabled. The engine reports changes through OnChanged, which runs
 * UpdateTools to enable actions, sync the zoom box and tool checks and refresh the find result.
 * searched_ holds the normalised text whose hits are shown, so Find can tell a new search from a
 * step to the next hit.
 */
#include "FormPDF.h"

#include "Modules.h"
#include "PdfViewerEngine.h"
#include "UiDialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

// The shared dialog instance; it stays null until something assigns it.
TfrmPDF *frmPDF = nullptr;

namespace {
// The fixed zoom steps, from 10 % upward.
const QList<int> ZoomSteps = {10, 25, 50, 75, 100, 125, 150, 200, 300, 400};
} // namespace

// Only names the dialog; the ribbon, the viewer and the connections wait for BuildContent.
TfrmPDF::TfrmPDF(QWidget *parent) : QDialog(parent), Ui::TfrmPDF()
{
    setObjectName(QStringLiteral("frmPDF"));
}

TfrmPDF::~TfrmPDF() = default;

// Null whenever no engine was obtained; otherwise whatever the engine holds.
QPdfDocument *TfrmPDF::Document() const { return engine_ ? engine_->Document() : nullptr; }

// A ribbon of one tab, "Home": groups of small buttons in columns of three,
// each group captioned underneath. Nothing folds away, so the window is never
// narrower than the ribbon.
void TfrmPDF::BuildRibbon()
{
    ribbon = new QTabWidget(this);
    ribbon->setObjectName(QStringLiteral("ribbon"));
    ribbon->setDocumentMode(true);
    ribbon->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    tabHome = new QWidget(ribbon);
    tabHome->setObjectName(QStringLiteral("tabHome"));
    ribbon->addTab(tabHome, QStringLiteral("Home"));
    auto *groups = new QHBoxLayout(tabHome);
    groups->setContentsMargins(4, 4, 4, 2);
    groups->setSpacing(6);

    // Adds one captioned group and returns its grid for buttons. Every group but the first is
    // preceded by a sunken vertical line. The stretch above the caption keeps all captions on the
    // bottom edge whatever the number of rows.
    auto group = [this, groups](const char *name, const QString &caption) {
        if (groups->count() > 0) {
            auto *line = new QFrame(tabHome);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            groups->addWidget(line);
        }
        auto *box = new QWidget(tabHome);
        box->setObjectName(QLatin1String(name));
        auto *lay = new QVBoxLayout(box);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(2);
        auto *grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(2);
        grid->setVerticalSpacing(1);
        lay->addLayout(grid);
        lay->addStretch(1);
        auto *label = new QLabel(caption, box);
        label->setAlignment(Qt::AlignHCenter);
        lay->addWidget(label);
        groups->addWidget(box);
        return grid;
    };
    auto action = [this](const char *name, const QString &text, const QKeySequence &keys = {}) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        if (!keys.isEmpty())
            a->setShortcut(keys);
        addAction(a); // its shortcut works wherever the focus is in the window
        return a;
    };
    auto button = [this](QGridLayout *grid, QAction *a, int row, int column) {
        auto *b = new QToolButton(tabHome);
        // The button's name is the action's name with "act" replaced by "btn", e.g. "actOpen"
        // gives "btnOpen".
        b->setObjectName(QStringLiteral("btn") + a->objectName().mid(3));
        b->setDefaultAction(a);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Expanding lets the buttons in one column share the widest one's width.
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        grid->addWidget(b, row, column);
    };

    QGridLayout *file = group("grpFile", QStringLiteral("File"));
    actOpen = action("actOpen", QStringLiteral("Open"), QKeySequence::Open);
    actClose = action("actClose", QStringLiteral("Close"), QKeySequence::Close);
    actPrint = action("actPrint", QStringLiteral("Print"), QKeySequence::Print);
    button(file, actOpen, 0, 0);
    button(file, actClose, 1, 0);
    button(file, actPrint, 2, 0);

    QGridLayout *find = group("grpFind", QStringLiteral("Find"));
    edtFind = new QLineEdit(tabHome);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setPlaceholderText(QStringLiteral("Find"));
    edtFind->setClearButtonEnabled(true);
    edtFind->setMinimumWidth(170);
    // The edit spans both columns of row 0, Next and Previous share row 1, and the result label
    // spans row 2.
    find->addWidget(edtFind, 0, 0, 1, 2);
    actFindNext = action("actFindNext", QStringLiteral("Find Next"), QKeySequence::FindNext);
    actFindPrevious = action("actFindPrevious", QStringLiteral("Find Previous"), QKeySequence::FindPrevious);
    button(find, actFindNext, 1, 0);
    button(find, actFindPrevious, 1, 1);
    lblFindResult = new QLabel(tabHome);
    lblFindResult->setObjectName(QStringLiteral("lblFindResult"));
    lblFindResult->setTextFormat(Qt::PlainText);
    lblFindResult->setAlignment(Qt::AlignCenter);
    find->addWidget(lblFindResult, 2, 0, 1, 2);

    QGridLayout *tools = group("grpTools", QStringLiteral("Tools"));
    actSelectTool = action("actSelectTool", QStringLiteral("Select"));
    actHandTool = action("actHandTool", QStringLiteral("Hand"));
    // A QActionGroup is exclusive by default, so checking one tool unchecks the other.
    auto *toolGroup = new QActionGroup(this);
    for (QAction *a : {actSelectTool, actHandTool}) {
        a->setCheckable(true);
        toolGroup->addAction(a);
    }
    actSelectTool->setChecked(true);
    actSelectAll = action("actSelectAll", QStringLiteral("Select All"), QKeySequence::SelectAll);
    button(tools, actSelectTool, 0, 0);
    button(tools, actHandTool, 1, 0);
    button(tools, actSelectAll, 2, 0);
    // Copy has no button: BuildContent adds it to the view, which gives it the view's menu and
    // Ctrl+C.
    actCopy = action("actCopy", QStringLiteral("Copy"), QKeySequence::Copy);

    QGridLayout *nav = group("grpNavigation", QStringLiteral("Navigation"));
    actFirstPage = action("actFirstPage", QStringLiteral("First Page"), Qt::Key_Home);
    actPreviousPage = action("actPreviousPage", QStringLiteral("Previous Page"), Qt::Key_PageUp);
    actNextPage = action("actNextPage", QStringLiteral("Next Page"), Qt::Key_PageDown);
    actLastPage = action("actLastPage", QStringLiteral("Last Page"), Qt::Key_End);
    actPreviousView = action("actPreviousView", QStringLiteral("Previous View"), QKeySequence::Back);
    actNextView = action("actNextView", QStringLiteral("Next View"), QKeySequence::Forward);
    actRotateClockwise = action("actRotateClockwise", QStringLiteral("Rotate Clockwise"),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus));
    actRotateCounterclockwise = action("actRotateCounterclockwise", QStringLiteral("Rotate Counterclockwise"),
                                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Minus));
    button(nav, actFirstPage, 0, 0);
    button(nav, actPreviousPage, 1, 0);
    button(nav, actNextPage, 2, 0);
    button(nav, actLastPage, 0, 1);
    button(nav, actPreviousView, 1, 1);
    button(nav, actNextView, 2, 1);
    button(nav, actRotateClockwise, 0, 2);
    button(nav, actRotateCounterclockwise, 1, 2);

    QGridLayout *zoom = group("grpZoom", QStringLiteral("Zoom"));
    actZoomIn = action("actZoomIn", QStringLiteral("Zoom In"), QKeySequence::ZoomIn);
    actZoomOut = action("actZoomOut", QStringLiteral("Zoom Out"), QKeySequence::ZoomOut);
    button(zoom, actZoomIn, 0, 0);
    button(zoom, actZoomOut, 1, 0);
    cmbZoom = new QComboBox(tabHome);
    cmbZoom->setObjectName(QStringLiteral("cmbZoom"));
    cmbZoom->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Items 0 and 1 are the fit modes and items 2 onward are the steps. The activated handler and
    // UpdateTools both depend on this order.
    cmbZoom->addItem(QStringLiteral("Page Width"));
    cmbZoom->addItem(QStringLiteral("Whole Page"));
    for (int step : ZoomSteps)
        cmbZoom->addItem(QStringLiteral("%1%").arg(step), step);
    zoom->addWidget(cmbZoom, 2, 0);
    // The trailing stretch keeps the groups packed to the left.
    groups->addStretch(1);
}

void TfrmPDF::BuildContent()
{
    // setupUi must come first because it creates layMain, which receives the ribbon and the view.
    setupUi(this);
    setWindowTitle(QStringLiteral("View a PDF document"));
    BuildRibbon();
    layMain->addWidget(ribbon);

    QString error;
    // On failure the entry lookup yields nothing and fills error; the label below shows that text.
    if (const auto open = ModuleEntry<PdfViewerEngine::OpenFn>(PdfViewerEngine::Module, PdfViewerEngine::OpenEntry,
                                                              &error))
        engine_.reset(open(this));
    if (engine_) {
        pdf1 = engine_->Widget();
        pdf1->setObjectName(QStringLiteral("pdf1"));
        // Select All and Copy are attached to the view as well as to the window.
        pdf1->addAction(actCopy);
        pdf1->addAction(actSelectAll);
        layMain->addWidget(pdf1, 1);
        // Keeps the ribbon in step with changes the engine reports, such as page, zoom or
        // selection moved from inside the view.
        engine_->OnChanged = [this] { UpdateTools(); };
    } else {
        lblViewerError = new QLabel(QStringLiteral("PDF documents cannot be shown: ") + error, this);
        lblViewerError->setObjectName(QStringLiteral("lblViewerError"));
        lblViewerError->setTextFormat(Qt::PlainText);
        lblViewerError->setWordWrap(true);
        lblViewerError->setAlignment(Qt::AlignCenter);
        layMain->addWidget(lblViewerError, 1);
        ribbon->setEnabled(false);
    }
    // Widens the window to at least the ribbon's minimum width, because the ribbon never folds;
    // the height is left as it was.
    resize(std::max(width(), minimumSizeHint().width()), height());
    if (!engine_) { // their shortcuts would still reach them
        for (QAction *a : actions())
            a->setEnabled(false);
        return;
    }

    // A cancelled file dialog yields an empty name, and the document shown stays open.
    connect(actOpen, &QAction::triggered, this, [this] {
        const QString name = AskOpenFileName(this, QStringLiteral("Open a PDF document"), QStringLiteral("pdf files (*.pdf)"));
        if (!name.isEmpty())
            LoadFromFile(name);
    });
    connect(actClose, &QAction::triggered, this, &TfrmPDF::Clear);
    connect(actPrint, &QAction::triggered, this, &TfrmPDF::Print);
    connect(edtFind, &QLineEdit::returnPressed, this, [this] { Find(false); });
    connect(edtFind, &QLineEdit::textChanged, this, [this] {
        // The hits shown are of the text searched; a new text is searched on Enter.
        if (edtFind->text().simplified() != searched_) {
            // Forgetting the searched text makes the next Enter or Find start a new search rather
            // than step through the old hits.
            searched_.clear();
            engine_->ClearFind();
        }
    });
    connect(actFindNext, &QAction::triggered, this, [this] { Find(false); });
    connect(actFindPrevious, &QAction::triggered, this, [this] { Find(true); });
    connect(actSelectTool, &QAction::triggered, this, [this] { engine_->SetTool(TPdfViewerEngine::TTool::Select); });
    connect(actHandTool, &QAction::triggered, this, [this] { engine_->SetTool(TPdfViewerEngine::TTool::Hand); });
    connect(actSelectAll, &QAction::triggered, this, [this] { engine_->SelectAll(); });
    connect(actCopy, &QAction::triggered, this, [this] { engine_->CopySelection(); });
    connect(actFirstPage, &QAction::triggered, this, [this] { GoToPage(0); });
    // UpdateTools enables the previous and next page actions only while such a page exists.
    connect(actPreviousPage, &QAction::triggered, this, [this] { GoToPage(CurrentPage() - 1); });
    connect(actNextPage, &QAction::triggered, this, [this] { GoToPage(CurrentPage() + 1); });
    connect(actLastPage, &QAction::triggered, this, [this] { GoToPage(engine_->PageCount() - 1); });
    connect(actPreviousView, &QAction::triggered, this, [this] { engine_->Back(); });
    connect(actNextView, &QAction::triggered, this, [this] { engine_->Forward(); });
    connect(actRotateClockwise, &QAction::triggered, this, [this] { engine_->Rotate(1); });
    connect(actRotateCounterclockwise, &QAction::triggered, this, [this] { engine_->Rotate(-1); });
    connect(actZoomIn, &QAction::triggered, this, [this] { StepZoom(true); });
    connect(actZoomOut, &QAction::triggered, this, [this] { StepZoom(false); });
    // activated fires only on a user's choice, never on the setCurrentIndex calls in UpdateTools,
    // so syncing the box does not call back into the engine.
    connect(cmbZoom, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            engine_->SetZoomMode(TPdfViewerEngine::TZoom::PageWidth);
        else if (index == 1)
            engine_->SetZoomMode(TPdfViewerEngine::TZoom::WholePage);
        else
            SetZoom(cmbZoom->itemData(index).toInt() / 100.0);
    });
    // Sets the starting enabled and checked state before any document is loaded.
    UpdateTools();
}

void TfrmPDF::showEvent(QShowEvent *event)
{
    // The content is built before the base show, so the first layout already includes the ribbon
    // and the view.
    EnsureContentOnShow(this);
    QDialog::showEvent(event);
    // Centred on the window it was opened from.
    if (QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr)
        move(owner->geometry().center() - rect().center());
}

bool TfrmPDF::LoadFromFile(const QString &fileName)
{
    // Must run before Clear, which uses edtFind.
    EnsureContent();
    // Clearing first means a failed load leaves an empty viewer, never the file shown before.
    Clear();
    if (!engine_ || !engine_->Load(fileName))
        return false;
    // fileName_ is set only after a successful load.
    fileName_ = fileName;
    UpdateTools();
    return true;
}

void TfrmPDF::Clear()
{
    EnsureContent();
    fileName_.clear();
    edtFind->clear();
    searched_.clear();
    if (engine_) {
        // Dropping the history as well leaves Back and Forward with no views of the closed
        // document.
        engine_->Close();
        engine_->ClearHistory();
    }
    UpdateTools();
}

void TfrmPDF::ShowFile(const QString &fileName)
{
    // An empty name or a failed load both end in an empty viewer. exec then blocks until the
    // dialog closes.
    if (fileName.isEmpty() || !LoadFromFile(fileName))
        Clear();
    exec();
}

// Falls back to page 0 when there is no engine.
int TfrmPDF::CurrentPage() const { return engine_ ? engine_->CurrentPage() : 0; }

void TfrmPDF::GoToPage(int page) { engine_->GoToPage(page); }

void TfrmPDF::SetZoom(double factor)
{
    // For example, a factor of 5.0 is set as 4.0 and 0.05 as 0.1; UpdateTools then selects the
    // matching zoom item.
    engine_->SetZoomFactor(std::clamp(factor, ZoomSteps.first() / 100.0, ZoomSteps.last() / 100.0));
    UpdateTools();
}

// To the next fixed step above (or below) the zoom shown, which a fitted page
// may have put between two steps.
void TfrmPDF::StepZoom(bool in)
{
    // The current zoom in percent; a fitted page can give a value between steps, such as 137.
    const double now = engine_->ZoomFactor() * 100;
    // Starts at the extreme step, which is kept when nothing lies beyond the current zoom; at 400
    // %, zooming in stays at 400.
    int step = in ? ZoomSteps.last() : ZoomSteps.first();
    for (int s : ZoomSteps)
        if (in ? s > now + 0.5 && s < step : s < now - 0.5 && s > step)
            step = s;
    SetZoom(step / 100.0);
}

// A new text is searched from the current page on; the same text again steps
// to its next (or previous) hit.
void TfrmPDF::Find(bool backwards)
{
    // simplified trims the text and collapses inner whitespace, so " a  b " and "a b" count as the
    // same search.
    const QString text = edtFind->text().simplified();
    // Does nothing without an engine, with empty text, or with no pages.
    if (!engine_ || text.isEmpty() || engine_->PageCount() <= 0)
        return;
    if (text != searched_) {
        searched_ = text;
        // When a new search finds hits and the direction is backwards, one FindNext(true) moves
        // back from the hit the search starts on.
        if (engine_->Find(text) > 0 && backwards)
            engine_->FindNext(true);
    } else {
        engine_->FindNext(backwards);
    }
    ShowFindResult();
}

void TfrmPDF::ShowFindResult()
{
    if (searched_.isEmpty())
        lblFindResult->clear();
    else if (engine_->HitCount() == 0)
        lblFindResult->setText(QStringLiteral("Not found"));
    else
        lblFindResult->setText(QStringLiteral("%1 of %2").arg(engine_->CurrentHit() + 1).arg(engine_->HitCount()));
}

void TfrmPDF::Print()
{
    if (engine_)
        engine_->Print(this);
}

void TfrmPDF::UpdateTools()
{
    // Without an engine, BuildContent has already disabled every action, so there is nothing to
    // keep in step.
    if (!engine_)
        return;
    const int count = engine_->PageCount();
    const int page = CurrentPage();
    actClose->setEnabled(count > 0);
    actPrint->setEnabled(count > 0);
    // With no document, count is 0, so the first and previous page actions are off even though
    // page is 0.
    actFirstPage->setEnabled(count > 0 && page > 0);
    actPreviousPage->setEnabled(count > 0 && page > 0);
    // On the last page of three, page is 2 and 3 < 3 fails, so the next and last page actions are
    // off.
    actNextPage->setEnabled(page + 1 < count);
    actLastPage->setEnabled(page + 1 < count);
    actPreviousView->setEnabled(engine_->BackAvailable());
    actNextView->setEnabled(engine_->ForwardAvailable());
    for (QAction *a : {actFindNext, actFindPrevious, actSelectAll, actRotateClockwise, actRotateCounterclockwise})
        a->setEnabled(count > 0);
    actCopy->setEnabled(!engine_->SelectedText().isEmpty());
    const TPdfViewerEngine::TZoom zoom = engine_->ZoomMode();
    // findData gives -1 when the factor is not a step (e.g. 137 %), and index -1 leaves no item
    // selected.
    cmbZoom->setCurrentIndex(zoom == TPdfViewerEngine::TZoom::PageWidth   ? 0
                             : zoom == TPdfViewerEngine::TZoom::WholePage ? 1
                                                                           : cmbZoom->findData(qRound(engine_->ZoomFactor() * 100)));
    // The checks follow the engine's tool rather than the last button pressed.
    const bool hand = engine_->Tool() == TPdfViewerEngine::TTool::Hand;
    actHandTool->setChecked(hand);
    actSelectTool->setChecked(!hand);
    ShowFindResult();
}
