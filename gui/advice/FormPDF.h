#pragma once
// The PDF viewer of a statement of advice.
#include "UiLazy.h"
#include "ui_FormPDF.h"

#include <QDialog>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPdfDocument;
class QTabWidget;
class TPdfViewerEngine;

class TfrmPDF : public QDialog, public TLazyContent, public Ui::TfrmPDF {
    Q_OBJECT
public:
    explicit TfrmPDF(QWidget *parent = nullptr);
    ~TfrmPDF() override;

    // Loads a PDF file; false (and the viewer empty) when it cannot be read,
    // or when the viewer itself could not be loaded (its window then says why).
    bool LoadFromFile(const QString &fileName);
    // Empties the viewer.
    void Clear();
    // Shows the file modally, or an empty viewer when `fileName` is empty (a
    // cancelled save): never a file shown earlier, which may be another client's.
    void ShowFile(const QString &fileName);

    // The document shown; null until the viewer is first used.
    QPdfDocument *Document() const;
    // The view behind `pdf1`; null without the viewer's module.
    TPdfViewerEngine *Engine() const { return engine_.get(); }
    QString FileName() const { return fileName_; }
    int CurrentPage() const;

    // The viewer control and the ribbon's "Home" tab, built when first needed.
    // Without the viewer's module `pdf1` stays null and `lblViewerError` says why.
    QWidget *pdf1 = nullptr;
    QLabel *lblViewerError = nullptr;
    QTabWidget *ribbon = nullptr;
    QWidget *tabHome = nullptr;
    QAction *actOpen = nullptr, *actClose = nullptr, *actPrint = nullptr;
    QLineEdit *edtFind = nullptr;
    QAction *actFindNext = nullptr, *actFindPrevious = nullptr;
    QLabel *lblFindResult = nullptr;
    QAction *actSelectTool = nullptr, *actHandTool = nullptr, *actSelectAll = nullptr;
    QAction *actCopy = nullptr; // the view's menu and Ctrl+C
    QAction *actFirstPage = nullptr, *actPreviousPage = nullptr, *actNextPage = nullptr, *actLastPage = nullptr;
    QAction *actPreviousView = nullptr, *actNextView = nullptr;
    QAction *actRotateClockwise = nullptr, *actRotateCounterclockwise = nullptr;
    QAction *actZoomIn = nullptr, *actZoomOut = nullptr;
    QComboBox *cmbZoom = nullptr;

protected:
    void BuildContent() override;
    void showEvent(QShowEvent *event) override;

private:
    void GoToPage(int page);
    void SetZoom(double factor);
    void StepZoom(bool in);
    void BuildRibbon();
    void Find(bool backwards);
    void ShowFindResult();
    void Print();
    void UpdateTools();

    std::unique_ptr<TPdfViewerEngine> engine_;
    QString fileName_;
    QString searched_; // what the hits shown are hits of
};

extern TfrmPDF *frmPDF;
