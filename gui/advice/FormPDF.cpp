#include "FormPDF.h"

#include "Modules.h"
#include "PdfViewerEngine.h"
#include "UiDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

#include <algorithm>

TfrmPDF *frmPDF = nullptr;

namespace {
// The fixed zoom steps, from 10 % upward.
const QList<int> ZoomSteps = {10, 25, 50, 75, 100, 125, 150, 200, 300, 400};
} // namespace

TfrmPDF::TfrmPDF(QWidget *parent) : QDialog(parent), Ui::TfrmPDF()
{
    setObjectName(QStringLiteral("frmPDF"));
}

TfrmPDF::~TfrmPDF() = default;

QPdfDocument *TfrmPDF::Document() const { return engine_ ? engine_->Document() : nullptr; }

void TfrmPDF::BuildContent()
{
    setupUi(this);
    setWindowTitle(QStringLiteral("View a PDF document"));

    barHome = new QToolBar(QStringLiteral("Home"), this);
    barHome->setObjectName(QStringLiteral("barHome"));
    auto group = [this](const QString &title) {
        if (!barHome->actions().isEmpty())
            barHome->addSeparator();
        auto *label = new QLabel(title + QStringLiteral(": "), barHome);
        barHome->addWidget(label);
    };
    auto action = [this](const char *name, const QString &text, const QKeySequence &keys = {}) {
        QAction *a = barHome->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!keys.isEmpty())
            a->setShortcut(keys);
        return a;
    };

    group(QStringLiteral("File"));
    actOpen = action("actOpen", QStringLiteral("Open"), QKeySequence::Open);
    actClose = action("actClose", QStringLiteral("Close"), QKeySequence::Close);
    actPrint = action("actPrint", QStringLiteral("Print"), QKeySequence::Print);

    group(QStringLiteral("Find"));
    edtFind = new QLineEdit(barHome);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setPlaceholderText(QStringLiteral("Find"));
    edtFind->setMaximumWidth(180);
    barHome->addWidget(edtFind);
    actFindNext = action("actFindNext", QStringLiteral("Find Next"), QKeySequence::FindNext);

    group(QStringLiteral("Navigation"));
    actFirstPage = action("actFirstPage", QStringLiteral("First Page"), Qt::Key_Home);
    actPreviousPage = action("actPreviousPage", QStringLiteral("Previous Page"), Qt::Key_PageUp);
    actNextPage = action("actNextPage", QStringLiteral("Next Page"), Qt::Key_PageDown);
    actLastPage = action("actLastPage", QStringLiteral("Last Page"), Qt::Key_End);
    actPreviousView = action("actPreviousView", QStringLiteral("Previous View"), QKeySequence::Back);
    actNextView = action("actNextView", QStringLiteral("Next View"), QKeySequence::Forward);

    group(QStringLiteral("Zoom"));
    actZoomIn = action("actZoomIn", QStringLiteral("Zoom In"), QKeySequence::ZoomIn);
    actZoomOut = action("actZoomOut", QStringLiteral("Zoom Out"), QKeySequence::ZoomOut);
    cmbZoom = new QComboBox(barHome);
    cmbZoom->setObjectName(QStringLiteral("cmbZoom"));
    cmbZoom->addItem(QStringLiteral("Page Width"));
    cmbZoom->addItem(QStringLiteral("Whole Page"));
    for (int step : ZoomSteps)
        cmbZoom->addItem(QStringLiteral("%1%").arg(step), step);
    barHome->addWidget(cmbZoom);

    layMain->addWidget(barHome);
    QString error;
    if (const auto open = ModuleEntry<PdfViewerEngine::OpenFn>(PdfViewerEngine::Module, PdfViewerEngine::OpenEntry,
                                                              &error))
        engine_.reset(open(this));
    if (engine_) {
        pdf1 = engine_->View();
        engine_->Widget()->setObjectName(QStringLiteral("pdf1"));
        layMain->addWidget(engine_->Widget(), 1);
        engine_->OnChanged = [this] { UpdateTools(); };
    } else {
        lblViewerError = new QLabel(QStringLiteral("PDF documents cannot be shown: ") + error, this);
        lblViewerError->setObjectName(QStringLiteral("lblViewerError"));
        lblViewerError->setTextFormat(Qt::PlainText);
        lblViewerError->setWordWrap(true);
        lblViewerError->setAlignment(Qt::AlignCenter);
        layMain->addWidget(lblViewerError, 1);
        barHome->setEnabled(false);
    }
    if (!engine_) { // their shortcuts would still reach them
        for (QAction *a : barHome->actions())
            a->setEnabled(false);
        return;
    }

    connect(actOpen, &QAction::triggered, this, [this] {
        const QString name = AskOpenFileName(this, QStringLiteral("Open a PDF document"), QStringLiteral("pdf files (*.pdf)"));
        if (!name.isEmpty())
            LoadFromFile(name);
    });
    connect(actClose, &QAction::triggered, this, &TfrmPDF::Clear);
    connect(actPrint, &QAction::triggered, this, &TfrmPDF::Print);
    connect(edtFind, &QLineEdit::returnPressed, this, &TfrmPDF::FindNext);
    connect(actFindNext, &QAction::triggered, this, &TfrmPDF::FindNext);
    connect(actFirstPage, &QAction::triggered, this, [this] { GoToPage(0); });
    connect(actPreviousPage, &QAction::triggered, this, [this] { GoToPage(CurrentPage() - 1); });
    connect(actNextPage, &QAction::triggered, this, [this] { GoToPage(CurrentPage() + 1); });
    connect(actLastPage, &QAction::triggered, this, [this] { GoToPage(engine_->PageCount() - 1); });
    connect(actPreviousView, &QAction::triggered, this, [this] { engine_->Back(); });
    connect(actNextView, &QAction::triggered, this, [this] { engine_->Forward(); });
    connect(actZoomIn, &QAction::triggered, this, [this] { SetZoom(engine_->ZoomFactor() * 1.25); });
    connect(actZoomOut, &QAction::triggered, this, [this] { SetZoom(engine_->ZoomFactor() / 1.25); });
    connect(cmbZoom, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            engine_->SetZoomMode(TPdfViewerEngine::TZoom::PageWidth);
        else if (index == 1)
            engine_->SetZoomMode(TPdfViewerEngine::TZoom::WholePage);
        else
            SetZoom(cmbZoom->itemData(index).toInt() / 100.0);
    });
    UpdateTools();
}

void TfrmPDF::showEvent(QShowEvent *event)
{
    EnsureContentOnShow(this);
    QDialog::showEvent(event);
    // Centred on the window it was opened from.
    if (QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr)
        move(owner->geometry().center() - rect().center());
}

bool TfrmPDF::LoadFromFile(const QString &fileName)
{
    EnsureContent();
    Clear();
    if (!engine_ || !engine_->Load(fileName))
        return false;
    fileName_ = fileName;
    UpdateTools();
    return true;
}

void TfrmPDF::Clear()
{
    EnsureContent();
    fileName_.clear();
    edtFind->clear();
    if (engine_) {
        engine_->Close();
        engine_->ClearHistory();
    }
    UpdateTools();
}

void TfrmPDF::ShowFile(const QString &fileName)
{
    if (fileName.isEmpty() || !LoadFromFile(fileName))
        Clear();
    exec();
}

int TfrmPDF::CurrentPage() const { return engine_ ? engine_->CurrentPage() : 0; }

void TfrmPDF::GoToPage(int page) { engine_->GoToPage(page); }

void TfrmPDF::SetZoom(double factor)
{
    engine_->SetZoomFactor(std::clamp(factor, ZoomSteps.first() / 100.0, ZoomSteps.last() / 100.0));
}

// Shows the next page holding the text, letter case ignored (the view cannot
// highlight it). Qt's search model drops hits whose letter case differs.
void TfrmPDF::FindNext()
{
    const QString text = edtFind->text().simplified();
    const int count = engine_ ? engine_->PageCount() : 0;
    if (text.isEmpty() || count <= 0)
        return;
    for (int step = 1; step <= count; ++step) {
        const int page = (CurrentPage() + step) % count;
        if (engine_->PageText(page).simplified().contains(text, Qt::CaseInsensitive)) {
            GoToPage(page);
            return;
        }
    }
}

void TfrmPDF::Print()
{
    if (engine_)
        engine_->Print(this);
}

void TfrmPDF::UpdateTools()
{
    if (!engine_)
        return;
    const int count = engine_->PageCount();
    const int page = CurrentPage();
    actClose->setEnabled(count > 0);
    actPrint->setEnabled(count > 0);
    actFirstPage->setEnabled(count > 0 && page > 0);
    actPreviousPage->setEnabled(count > 0 && page > 0);
    actNextPage->setEnabled(page + 1 < count);
    actLastPage->setEnabled(page + 1 < count);
    actPreviousView->setEnabled(engine_->BackAvailable());
    actNextView->setEnabled(engine_->ForwardAvailable());
}
