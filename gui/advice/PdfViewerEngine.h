#pragma once
// The PDF view behind the PDF viewer window: Qt's PDF and printing modules, in
// the module "pdfview", loaded when the viewer is first opened.
#include <QString>

#include <functional>

class QPdfDocument;
class QPdfView;
class QWidget;

class TPdfViewerEngine {
public:
    enum class TZoom { PageWidth, WholePage, Custom };

    virtual ~TPdfViewerEngine() = default;
    // The view control, a child of the window it was made for, with its document.
    virtual QPdfView *View() = 0;
    virtual QWidget *Widget() = 0; // the same control
    virtual QPdfDocument *Document() = 0;

    // False (and the view empty) when the file cannot be read.
    virtual bool Load(const QString &fileName) = 0;
    virtual void Close() = 0;
    virtual int PageCount() = 0;

    virtual int CurrentPage() = 0;
    // To the page, within the document, keeping the zoom.
    virtual void GoToPage(int page) = 0;
    virtual void ClearHistory() = 0;
    virtual void Back() = 0;
    virtual void Forward() = 0;
    virtual bool BackAvailable() = 0;
    virtual bool ForwardAvailable() = 0;

    virtual void SetZoomMode(TZoom mode) = 0;
    virtual double ZoomFactor() = 0;
    // A custom zoom of `factor`.
    virtual void SetZoomFactor(double factor) = 0;

    virtual QString PageText(int page) = 0;
    // Asks for a printer and prints every page on it.
    virtual void Print(QWidget *dialogParent) = 0;

    // Runs when the page, the history of views or the page count changes.
    std::function<void()> OnChanged;
};

namespace PdfViewerEngine {
constexpr char Module[] = "pdfview";
using OpenFn = TPdfViewerEngine *(*)(QWidget *parent);
constexpr char OpenEntry[] = "tallyra_pdfview_open";
} // namespace PdfViewerEngine
