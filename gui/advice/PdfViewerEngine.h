#pragma once
// The PDF view behind the PDF viewer window: Qt's PDF and printing modules, in
// the module "pdfview", loaded when the viewer is first opened.
#include <QRectF>
#include <QString>
#include <QVector>

#include <functional>

class QPdfDocument;
class QWidget;

class TPdfViewerEngine {
public:
    enum class TZoom { PageWidth, WholePage, Custom };
    // What a left-button drag on a page does: select text, or move the view.
    enum class TTool { Select, Hand };

    virtual ~TPdfViewerEngine() = default;
    // The view control, a child of the window it was made for.
    virtual QWidget *Widget() = 0;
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
    virtual TZoom ZoomMode() = 0;
    virtual double ZoomFactor() = 0;
    // A custom zoom of `factor`.
    virtual void SetZoomFactor(double factor) = 0;
    // Turns every page a quarter clockwise (`quarters` > 0) or anticlockwise.
    virtual void Rotate(int quarters) = 0;
    // Degrees clockwise: 0, 90, 180 or 270.
    virtual int Rotation() = 0;

    virtual void SetTool(TTool tool) = 0;
    virtual TTool Tool() = 0;
    virtual void SelectAll() = 0;
    virtual void ClearSelection() = 0;
    virtual QString SelectedText() = 0;
    // Puts the selected text on the clipboard; false when nothing is selected.
    virtual bool CopySelection() = 0;

    // Highlights every hit of `text` (letter case and line breaks ignored) and
    // shows the first one from the current page on; the number of hits.
    virtual int Find(const QString &text) = 0;
    // To the next (or previous) hit, round the end of the document; the hit's
    // number from 0, or -1 without hits.
    virtual int FindNext(bool backwards) = 0;
    virtual int HitCount() = 0;
    virtual int CurrentHit() = 0;
    virtual void ClearFind() = 0;

    // Where the view draws a page, and the hits it highlights on it, in the
    // view's viewport; empty for a page it does not lay out.
    virtual QRect PageRect(int page) = 0;
    virtual QVector<QRectF> HitRects(int page) = 0;

    virtual QString PageText(int page) = 0;
    // Asks for a printer and prints every page on it.
    virtual void Print(QWidget *dialogParent) = 0;

    // Runs when the page, the history of views, the page count, the selection,
    // the tool or the hits change.
    std::function<void()> OnChanged;
};

namespace PdfViewerEngine {
constexpr char Module[] = "pdfview";
using OpenFn = TPdfViewerEngine *(*)(QWidget *parent);
constexpr char OpenEntry[] = "tallyra_pdfview_open";
} // namespace PdfViewerEngine
