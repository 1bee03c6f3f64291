// Qt's PDF document and view behind the PDF viewer's engine interface.
#include "PdfViewerEngine.h"

#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPainter>
#include <QPdfView>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <type_traits>

namespace {

class TQtPdfEngine final : public TPdfViewerEngine {
public:
    explicit TQtPdfEngine(QWidget *parent) : m_view(new QPdfView(parent))
    {
        m_document = new QPdfDocument(m_view); // goes with the view
        m_view->setDocument(m_document);
        m_view->setPageMode(QPdfView::PageMode::MultiPage);
        m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        auto changed = [this] {
            if (OnChanged)
                OnChanged();
        };
        QPdfPageNavigator *nav = m_view->pageNavigator();
        QObject::connect(nav, &QPdfPageNavigator::currentPageChanged, m_view, changed);
        QObject::connect(nav, &QPdfPageNavigator::backAvailableChanged, m_view, changed);
        QObject::connect(nav, &QPdfPageNavigator::forwardAvailableChanged, m_view, changed);
        QObject::connect(m_document, &QPdfDocument::pageCountChanged, m_view, changed);
    }
    ~TQtPdfEngine() override
    {
        if (m_view)
            QObject::disconnect(m_view->pageNavigator(), nullptr, m_view, nullptr);
        if (m_document)
            QObject::disconnect(m_document, nullptr, m_view, nullptr);
    }

    QPdfView *View() override { return m_view; }
    QWidget *Widget() override { return m_view; }
    QPdfDocument *Document() override { return m_document; }

    bool Load(const QString &fileName) override
    {
        Close();
        if (m_document->load(fileName) != QPdfDocument::Error::None) {
            m_document->close();
            return false;
        }
        ClearHistory();
        GoToPage(0);
        return true;
    }
    void Close() override { m_document->close(); }
    int PageCount() override { return m_document->pageCount(); }

    int CurrentPage() override { return m_view->pageNavigator()->currentPage(); }
    void GoToPage(int page) override
    {
        const int count = PageCount();
        if (count <= 0)
            return;
        QPdfPageNavigator *nav = m_view->pageNavigator();
        nav->jump(std::clamp(page, 0, count - 1), {}, nav->currentZoom());
    }
    void ClearHistory() override { m_view->pageNavigator()->clear(); }
    void Back() override { m_view->pageNavigator()->back(); }
    void Forward() override { m_view->pageNavigator()->forward(); }
    bool BackAvailable() override { return m_view->pageNavigator()->backAvailable(); }
    bool ForwardAvailable() override { return m_view->pageNavigator()->forwardAvailable(); }

    void SetZoomMode(TZoom mode) override
    {
        m_view->setZoomMode(mode == TZoom::PageWidth   ? QPdfView::ZoomMode::FitToWidth
                            : mode == TZoom::WholePage ? QPdfView::ZoomMode::FitInView
                                                       : QPdfView::ZoomMode::Custom);
    }
    double ZoomFactor() override { return m_view->zoomFactor(); }
    void SetZoomFactor(double factor) override
    {
        m_view->setZoomMode(QPdfView::ZoomMode::Custom);
        m_view->setZoomFactor(factor);
    }

    QString PageText(int page) override { return m_document->getAllText(page).text(); }

    void Print(QWidget *dialogParent) override
    {
        const int count = PageCount();
        if (count <= 0)
            return;
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer, dialogParent);
        if (dialog.exec() != QDialog::Accepted)
            return;
        QPainter painter(&printer);
        const int dpi = std::min(printer.resolution(), 300);
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                printer.newPage();
            const QSizeF points = m_document->pagePointSize(i);
            const QImage page = m_document->render(i, (points * dpi / 72.0).toSize());
            const QRect target = painter.viewport();
            painter.drawImage(QRect(target.topLeft(), page.size().scaled(target.size(), Qt::KeepAspectRatio)), page);
        }
    }

private:
    QPointer<QPdfView> m_view;
    QPointer<QPdfDocument> m_document;
};

} // namespace

extern "C" Q_DECL_EXPORT TPdfViewerEngine *tallyra_pdfview_open(QWidget *parent) { return new TQtPdfEngine(parent); }

static_assert(std::is_same_v<decltype(&tallyra_pdfview_open), PdfViewerEngine::OpenFn>);
