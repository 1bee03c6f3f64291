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
class QPdfView;
class QToolBar;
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
    QString FileName() const { return fileName_; }
    int CurrentPage() const;

    // The viewer control and the tools of the "Home" bar, built when first needed.
    // Without the viewer's module `pdf1` stays null and `lblViewerError` says why.
    QPdfView *pdf1 = nullptr;
    QLabel *lblViewerError = nullptr;
    QToolBar *barHome = nullptr;
    QAction *actOpen = nullptr, *actClose = nullptr, *actPrint = nullptr;
    QLineEdit *edtFind = nullptr;
    QAction *actFindNext = nullptr;
    QAction *actFirstPage = nullptr, *actPreviousPage = nullptr, *actNextPage = nullptr, *actLastPage = nullptr;
    QAction *actPreviousView = nullptr, *actNextView = nullptr;
    QAction *actZoomIn = nullptr, *actZoomOut = nullptr;
    QComboBox *cmbZoom = nullptr;

protected:
    void BuildContent() override;
    void showEvent(QShowEvent *event) override;

private:
    void GoToPage(int page);
    void SetZoom(double factor);
    void FindNext();
    void Print();
    void UpdateTools();

    std::unique_ptr<TPdfViewerEngine> engine_;
    QString fileName_;
};

extern TfrmPDF *frmPDF;
