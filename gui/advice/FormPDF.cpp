#include "FormPDF.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>

#include <algorithm>

TfrmPDF *frmPDF = nullptr;

namespace {
// The fixed zoom steps, from 10 % upward.
const QList<int> ZoomSteps = {10, 25, 50, 75, 100, 125, 150, 200, 300, 400};
} // namespace

TfrmPDF::TfrmPDF(QWidget *parent) : QDialog(parent), Ui::TfrmPDF(), document_(new QPdfDocument(this))
{
    setObjectName(QStringLiteral("frmPDF"));
}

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

    pdf1 = new QPdfView(this);
    pdf1->setObjectName(QStringLiteral("pdf1"));
    pdf1->setDocument(document_);
    pdf1->setPageMode(QPdfView::PageMode::MultiPage);
    pdf1->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    layMain->addWidget(barHome);
    layMain->addWidget(pdf1, 1);

    connect(actOpen, &QAction::triggered, this, [this] {
        const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Open a PDF document"), QString(),
                                                          QStringLiteral("pdf files (*.pdf)"));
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
    connect(actLastPage, &QAction::triggered, this, [this] { GoToPage(document_->pageCount() - 1); });
    connect(actPreviousView, &QAction::triggered, pdf1->pageNavigator(), &QPdfPageNavigator::back);
    connect(actNextView, &QAction::triggered, pdf1->pageNavigator(), &QPdfPageNavigator::forward);
    connect(actZoomIn, &QAction::triggered, this, [this] { SetZoom(pdf1->zoomFactor() * 1.25); });
    connect(actZoomOut, &QAction::triggered, this, [this] { SetZoom(pdf1->zoomFactor() / 1.25); });
    connect(cmbZoom, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            pdf1->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        else if (index == 1)
            pdf1->setZoomMode(QPdfView::ZoomMode::FitInView);
        else
            SetZoom(cmbZoom->itemData(index).toInt() / 100.0);
    });
    auto *nav = pdf1->pageNavigator();
    connect(nav, &QPdfPageNavigator::currentPageChanged, this, &TfrmPDF::UpdateTools);
    connect(nav, &QPdfPageNavigator::backAvailableChanged, this, &TfrmPDF::UpdateTools);
    connect(nav, &QPdfPageNavigator::forwardAvailableChanged, this, &TfrmPDF::UpdateTools);
    connect(document_, &QPdfDocument::pageCountChanged, this, &TfrmPDF::UpdateTools);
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
    if (document_->load(fileName) != QPdfDocument::Error::None) {
        document_->close();
        return false;
    }
    fileName_ = fileName;
    pdf1->pageNavigator()->clear();
    GoToPage(0);
    UpdateTools();
    return true;
}

void TfrmPDF::Clear()
{
    EnsureContent();
    document_->close();
    fileName_.clear();
    edtFind->clear();
    pdf1->pageNavigator()->clear();
    UpdateTools();
}

void TfrmPDF::ShowFile(const QString &fileName)
{
    if (fileName.isEmpty() || !LoadFromFile(fileName))
        Clear();
    exec();
}

int TfrmPDF::CurrentPage() const { return pdf1 ? pdf1->pageNavigator()->currentPage() : 0; }

void TfrmPDF::GoToPage(int page)
{
    const int count = document_->pageCount();
    if (count <= 0)
        return;
    pdf1->pageNavigator()->jump(std::clamp(page, 0, count - 1), {}, pdf1->pageNavigator()->currentZoom());
}

void TfrmPDF::SetZoom(double factor)
{
    pdf1->setZoomMode(QPdfView::ZoomMode::Custom);
    pdf1->setZoomFactor(std::clamp(factor, ZoomSteps.first() / 100.0, ZoomSteps.last() / 100.0));
}

// Shows the next page holding the text, letter case ignored (the view cannot
// highlight it). Qt's search model drops hits whose letter case differs.
void TfrmPDF::FindNext()
{
    const QString text = edtFind->text().simplified();
    const int count = document_->pageCount();
    if (text.isEmpty() || count <= 0)
        return;
    for (int step = 1; step <= count; ++step) {
        const int page = (CurrentPage() + step) % count;
        if (document_->getAllText(page).text().simplified().contains(text, Qt::CaseInsensitive)) {
            GoToPage(page);
            return;
        }
    }
}

void TfrmPDF::Print()
{
    const int count = document_->pageCount();
    if (count <= 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter(&printer);
    const int dpi = std::min(printer.resolution(), 300);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            printer.newPage();
        const QSizeF points = document_->pagePointSize(i);
        const QImage page = document_->render(i, (points * dpi / 72.0).toSize());
        const QRect target = painter.viewport();
        painter.drawImage(QRect(target.topLeft(), page.size().scaled(target.size(), Qt::KeepAspectRatio)), page);
    }
}

void TfrmPDF::UpdateTools()
{
    if (!pdf1)
        return;
    const int count = document_->pageCount();
    const int page = CurrentPage();
    actClose->setEnabled(count > 0);
    actPrint->setEnabled(count > 0);
    actFirstPage->setEnabled(count > 0 && page > 0);
    actPreviousPage->setEnabled(count > 0 && page > 0);
    actNextPage->setEnabled(page + 1 < count);
    actLastPage->setEnabled(page + 1 < count);
    actPreviousView->setEnabled(pdf1->pageNavigator()->backAvailable());
    actNextView->setEnabled(pdf1->pageNavigator()->forwardAvailable());
}
