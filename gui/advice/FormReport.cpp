#include "FormReport.h"

#include <QAction>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>

TfrmReport *frmReport = nullptr;

TfrmReport::TfrmReport(QWidget *parent) : QWidget(parent), Ui::TfrmReport()
{
    setWindowFlag(Qt::FramelessWindowHint);
}

void TfrmReport::BuildContent()
{
    setupUi(this);
    RICH1 = new QTextEdit(this);
    RICH1->setObjectName(QStringLiteral("RICH1"));
    RICH1->setAcceptRichText(true);

    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabRibbon"));
    tabs->setDocumentMode(true);
    barHome = new QToolBar(tabs);
    barHome->setObjectName(QStringLiteral("barHome"));
    barView = new QToolBar(tabs);
    barView->setObjectName(QStringLiteral("barView"));
    tabs->addTab(barHome, QStringLiteral("Home"));
    tabs->addTab(barView, QStringLiteral("View"));
    tabs->setMaximumHeight(tabs->sizeHint().height());

    auto add = [](QToolBar *bar, const char *name, const QString &text, const QKeySequence &keys, auto slot) {
        QAction *a = bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(keys);
        QObject::connect(a, &QAction::triggered, slot);
        return a;
    };
    QTextEdit *e = RICH1;
    add(barHome, "actUndo", QStringLiteral("Undo"), QKeySequence::Undo, [e] { e->undo(); });
    add(barHome, "actRedo", QStringLiteral("Redo"), QKeySequence::Redo, [e] { e->redo(); });
    barHome->addSeparator();
    add(barHome, "actCut", QStringLiteral("Cut"), QKeySequence::Cut, [e] { e->cut(); });
    add(barHome, "actCopy", QStringLiteral("Copy"), QKeySequence::Copy, [e] { e->copy(); });
    add(barHome, "actPaste", QStringLiteral("Paste"), QKeySequence::Paste, [e] { e->paste(); });
    barHome->addSeparator();
    add(barHome, "actBold", QStringLiteral("Bold"), QKeySequence::Bold,
        [e] { e->setFontWeight(e->fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold); });
    add(barHome, "actItalic", QStringLiteral("Italic"), QKeySequence::Italic, [e] { e->setFontItalic(!e->fontItalic()); });
    add(barHome, "actUnderline", QStringLiteral("Underline"), QKeySequence::Underline,
        [e] { e->setFontUnderline(!e->fontUnderline()); });
    barHome->addSeparator();
    add(barHome, "actAlignLeft", QStringLiteral("Align Left"), {}, [e] { e->setAlignment(Qt::AlignLeft); });
    add(barHome, "actAlignCenter", QStringLiteral("Center"), {}, [e] { e->setAlignment(Qt::AlignHCenter); });
    add(barHome, "actAlignRight", QStringLiteral("Align Right"), {}, [e] { e->setAlignment(Qt::AlignRight); });
    add(barHome, "actJustify", QStringLiteral("Justify"), {}, [e] { e->setAlignment(Qt::AlignJustify); });
    add(barView, "actZoomIn", QStringLiteral("Zoom In"), QKeySequence::ZoomIn, [e] { e->zoomIn(1); });
    add(barView, "actZoomOut", QStringLiteral("Zoom Out"), QKeySequence::ZoomOut, [e] { e->zoomOut(1); });

    layMain->setContentsMargins(0, 0, 0, 0);
    layMain->addWidget(tabs);
    layMain->addWidget(RICH1, 1);
}

void TfrmReport::showEvent(QShowEvent *event)
{
    EnsureContentOnShow(this);
    QWidget::showEvent(event);
}
