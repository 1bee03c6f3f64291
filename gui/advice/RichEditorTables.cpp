// The "Table Layout", "Table Design" and "Format" tabs: rows and columns,
// table styles, borders and shading, and the size of a picture.
#include "RichEditorParts.h"

#include "RichTables.h"
#include "RichTextOps.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTextTable>
#include <QToolButton>
#include <QUrl>

#include <optional>

using namespace EditorTools;

namespace {

// The cells the tools work on: the selected block of cells, or the cell at the caret.
struct TCellBlock {
    // Defaults to a single cell at row 0, column 0. CellsAt overwrites it with the caret's cell or
    // the selected block.
    int row = 0, column = 0, rows = 1, columns = 1;
};

// With a block of cells selected, Qt fills in the first row, the row count, the first column and
// the column count. Selecting B2:C3, for example, gives row 1, rows 2, column 1, columns 2.
// Otherwise the block is the single cell under the caret, with rows and columns left at 1.
TCellBlock CellsAt(const QTextCursor &c, QTextTable *t)
{
    TCellBlock b;
    if (c.hasComplexSelection()) {
        c.selectedTableCells(&b.row, &b.rows, &b.column, &b.columns);
    } else {
        const QTextTableCell cell = t->cellAt(c);
        b.row = cell.row();
        b.column = cell.column();
    }
    return b;
}

// Layout units are those of a 96-dpi device.
double UnitsToCm(double units) { return units / RichText::kLayoutDpi * 2.54; }
// The inverse of UnitsToCm: 2.54 cm gives kLayoutDpi units, one inch.
double CmToUnits(double cm) { return cm / 2.54 * RichText::kLayoutDpi; }

// The picture at the caret: the one selected, else the one just after or before the caret.
std::optional<int> PictureAt(const QTextCursor &caret)
{
    QTextDocument *doc = caret.document();
    // A position holds a picture when the one-character span starting there has an image format.
    // The last position, characterCount - 1, is the closing paragraph separator, so it is rejected
    // along with anything past it and before 0.
    const auto isPicture = [doc](int at) {
        if (at < 0 || at >= doc->characterCount() - 1)
            return false;
        QTextCursor c(doc);
        c.setPosition(at);
        c.setPosition(at + 1, QTextCursor::KeepAnchor);
        return c.charFormat().isImageFormat();
    };
    // With a selection, only a selection exactly one character long that is a picture counts. A
    // wider selection gives no picture even when it contains one.
    if (caret.hasSelection())
        return caret.selectionEnd() - caret.selectionStart() == 1 && isPicture(caret.selectionStart())
                   ? std::optional<int>(caret.selectionStart())
                   : std::nullopt;
    // Without a selection, the character just after the caret is preferred over the one just
    // before it.
    if (isPicture(caret.position()))
        return caret.position();
    if (isPicture(caret.position() - 1))
        return caret.position() - 1;
    return std::nullopt;
}

// Reads the image format of the one character at `at`. Callers pass a position that PictureAt
// returned.
QTextImageFormat PictureFormat(QTextDocument *doc, int at)
{
    QTextCursor c(doc);
    c.setPosition(at);
    c.setPosition(at + 1, QTextCursor::KeepAnchor);
    return c.charFormat().toImageFormat();
}

// The picture's size as the page shows it, in layout units.
QSizeF PictureSize(QTextDocument *doc, const QTextImageFormat &f)
{
    const QImage image = doc->resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
    // An image the document cannot resolve falls back to 100 x 100, so the proportion arithmetic
    // below has a non-zero base.
    const QSizeF natural = image.isNull() ? QSizeF(100, 100) : QSizeF(image.size());
    // When both width and height are set in the format, they are used as they are. When only one
    // is set, the other follows the natural proportions: width 200 on a 400 x 300 image gives 200
    // x 150. When neither is set, the natural size is used.
    if (f.width() > 0 && f.height() > 0)
        return QSizeF(f.width(), f.height());
    if (f.width() > 0)
        return QSizeF(f.width(), f.width() * natural.height() / natural.width());
    if (f.height() > 0)
        return QSizeF(f.height() * natural.width() / natural.height(), f.height());
    return natural;
}

// Writes both dimensions. From then on PictureSize takes the stored size rather than deriving one
// side from the image.
void SetPictureSize(QTextDocument *doc, int at, const QSizeF &size)
{
    QTextCursor c(doc);
    c.setPosition(at);
    c.setPosition(at + 1, QTextCursor::KeepAnchor);
    QTextImageFormat f = c.charFormat().toImageFormat();
    f.setWidth(size.width());
    f.setHeight(size.height());
    c.setCharFormat(f);
}

} // namespace

void AddTableLayoutTab(TToolContext &ctx, TRibbonTab *tab)
{
    // The context is captured by pointer in the callbacks, so it must outlive the tab's actions.
    TToolContext *c = &ctx;
    // Turns a table operation into a parameterless tool callback. The table and the caret are
    // looked up when the tool is clicked, and nothing happens outside a table.
    const auto inTable = [c](const std::function<void(QTextTable *, const QTextCursor &)> &work) {
        return [c, work] {
            if (QTextTable *t = c->Table())
                work(t, c->Editor->TextCursor());
        };
    };
    QList<QAction *> tools;
    TRibbonGroup *rows = tab->AddGroup(QObject::tr("Rows & Columns"));
    // Inserting at the caret's row index puts the new row above it, and +1 puts it below. With the
    // caret in row 2, the row goes in at index 2 or 3; columns work the same way.
    tools << rows->Add(QStringLiteral("actRowAbove"), QObject::tr("Insert Row Above"), QObject::tr("A row above the caret's"),
                       inTable([](QTextTable *t, const QTextCursor &k) { t->insertRows(t->cellAt(k).row(), 1); }));
    tools << rows->Add(QStringLiteral("actColumnLeft"), QObject::tr("Insert Column Left"), QObject::tr("A column left of the caret's"),
                       inTable([](QTextTable *t, const QTextCursor &k) { t->insertColumns(t->cellAt(k).column(), 1); }));
    rows->NextRow();
    tools << rows->Add(QStringLiteral("actRowBelow"), QObject::tr("Insert Row Below"), QObject::tr("A row below the caret's"),
                       inTable([](QTextTable *t, const QTextCursor &k) { t->insertRows(t->cellAt(k).row() + 1, 1); }));
    tools << rows->Add(QStringLiteral("actColumnRight"), QObject::tr("Insert Column Right"), QObject::tr("A column right of the caret's"),
                       inTable([](QTextTable *t, const QTextCursor &k) { t->insertColumns(t->cellAt(k).column() + 1, 1); }));
    TRibbonGroup *remove = tab->AddGroup(QObject::tr("Delete"));
    tools << remove->Add(QStringLiteral("actDeleteRow"), QObject::tr("Delete Row"), QObject::tr("Delete the rows of the selected cells"),
                         inTable([](QTextTable *t, const QTextCursor &k) {
                             // Removes every row that the selected block spans, or just the
                             // caret's row when no cells are selected.
                             const TCellBlock b = CellsAt(k, t);
                             t->removeRows(b.row, b.rows);
                         }));
    tools << remove->Add(QStringLiteral("actDeleteColumn"), QObject::tr("Delete Column"), QObject::tr("Delete the columns of the selected cells"),
                         inTable([](QTextTable *t, const QTextCursor &k) {
                             const TCellBlock b = CellsAt(k, t);
                             t->removeColumns(b.column, b.columns);
                         }));
    remove->NextRow();
    tools << remove->Add(QStringLiteral("actDeleteTable"), QObject::tr("Delete Table"), QObject::tr("Delete the whole table"),
                         inTable([](QTextTable *t, const QTextCursor &) { t->removeRows(0, t->rows()); }));
    TRibbonGroup *merge = tab->AddGroup(QObject::tr("Merge"));
    tools << merge->Add(QStringLiteral("actMergeCells"), QObject::tr("Merge Cells"), QObject::tr("Join the selected cells into one"),
                        inTable([](QTextTable *t, const QTextCursor &k) { t->mergeCells(k); }));
    tools << merge->Add(QStringLiteral("actSplitCells"), QObject::tr("Split Cells"), QObject::tr("Split a merged cell again"),
                        inTable([](QTextTable *t, const QTextCursor &k) {
                            const QTextTableCell cell = t->cellAt(k);
                            // Resizes the cell at the caret back to one row by one column, so the
                            // cells a merge covered return.
                            t->splitCell(cell.row(), cell.column(), 1, 1);
                        }));
    // The callback given to Follow enables these tools only when the document is editable and the
    // caret is in a table.
    ctx.Follow([c, tools] {
        for (QAction *a : tools)
            a->setEnabled(c->Editable() && c->Table());
    });
}

void AddTableDesignTab(TToolContext &ctx, TRibbonTab *tab)
{
    TToolContext *c = &ctx;
    TRibbonGroup *styles = tab->AddGroup(QObject::tr("Table Styles"));
    auto *style = new QComboBox;
    style->setObjectName(QStringLiteral("cmbTableStyle"));
    // The combo entries follow the order of Styles(), so index i maps back to Styles().at(i) when
    // a style is applied.
    for (const RichTables::TTableStyle &s : RichTables::Styles())
        style->addItem(s.Name);
    styles->AddWidget(style);
    // activated fires only on a user's choice. The setCurrentIndex call in the Follow callback
    // therefore does not reapply a style, and it is also signal-blocked there.
    QObject::connect(style, &QComboBox::activated, style, [c](int i) {
        // [&] captures i and c by reference, and Run calls the work immediately, before the slot
        // returns.
        TRibbon::Run([&] {
            if (QTextTable *t = c->Table())
                RichTables::ApplyStyle(t, RichTables::Styles().at(i));
        });
    });

    TRibbonGroup *borders = tab->AddGroup(QObject::tr("Borders"));
    auto *width = new QComboBox;
    width->setObjectName(QStringLiteral("cmbBorderWidth"));
    // Each entry's data is its width in points. Index 1 makes 0.5 pt the starting choice.
    for (double pt : {0.25, 0.5, 0.75, 1.0, 1.5, 2.25, 3.0})
        width->addItem(QObject::tr("%1 pt").arg(pt), pt);
    width->setCurrentIndex(1);
    borders->AddWidget(width);
    // The pen colour lives in a shared pointer. The colour menu writes it, and every border action
    // reads it at click time. It starts black.
    auto colour = std::make_shared<QColor>(Qt::black);
    QMenu *colourMenu = nullptr;
    borders->AddMenu(QStringLiteral("btnBorderColour"), QObject::tr("Pen Colour"), QObject::tr("The colour of the borders set next"), &colourMenu);
    FillColourMenu(colourMenu, QStringLiteral("actBorderColour"), false, [colour](const QColor &picked) { *colour = picked; });
    borders->NextRow();
    QMenu *sets = nullptr;
    borders->AddMenu(QStringLiteral("btnBorders"), QObject::tr("Borders"), QObject::tr("Which borders the table draws"), &sets);
    const std::pair<const char *, RichTables::TBorderSet> kinds[] = {{"All Borders", RichTables::TBorderSet::All},
                                                                      {"Outside Borders", RichTables::TBorderSet::Outside},
                                                                      {"Inside Borders", RichTables::TBorderSet::Inside},
                                                                      {"No Border", RichTables::TBorderSet::None}};
    for (const auto &[text, set] : kinds) {
        QAction *a = sets->addAction(QObject::tr(text));
        // The object name is "actBorders" plus the English text without spaces. For example, "All
        // Borders" gives "actBordersAllBorders".
        a->setObjectName(QStringLiteral("actBorders") + QString::fromLatin1(text).remove(QLatin1Char(' ')));
        // A plain copy, because before C++20 a lambda cannot capture a structured binding.
        const RichTables::TBorderSet kind = set;
        QObject::connect(a, &QAction::triggered, sets, [c, kind, width, colour] {
            TRibbon::Run([&] {
                if (QTextTable *t = c->Table())
                    RichTables::ApplyBorderSet(t, kind, width->currentData().toDouble(), *colour);
            });
        });
    }

    TRibbonGroup *shading = tab->AddGroup(QObject::tr("Shading"));
    QMenu *fills = nullptr;
    shading->AddMenu(QStringLiteral("btnShading"), QObject::tr("Shading"), QObject::tr("The background of the selected cells"), &fills);
    FillColourMenu(fills, QStringLiteral("actShading"), true, [c](const QColor &fill) {
        if (QTextTable *t = c->Table()) {
            // Shades the selected block of cells, or the single cell at the caret.
            const TCellBlock b = CellsAt(c->Editor->TextCursor(), t);
            RichTables::Shade(t, b.row, b.column, b.rows, b.columns, fill);
        }
    });

    // The menu buttons are looked up by object name, since AddMenu's return values were not kept.
    // They are disabled together with the combos outside a table or in a read-only document.
    const QList<QWidget *> tools = {style, width, borders->findChild<QToolButton *>(QStringLiteral("btnBorders")),
                                    borders->findChild<QToolButton *>(QStringLiteral("btnBorderColour")),
                                    shading->findChild<QToolButton *>(QStringLiteral("btnShading"))};
    ctx.Follow([c, tools, style] {
        QTextTable *t = c->Table();
        for (QWidget *w : tools)
            w->setEnabled(c->Editable() && t);
        if (t) {
            // Signals are blocked so that showing the table's style does not apply it again.
            const QSignalBlocker quiet(style);
            // An unknown style name makes findText return -1. std::max turns this into 0, the
            // first entry.
            style->setCurrentIndex(std::max(0, style->findText(RichTables::StyleOf(t))));
        }
    });
}

void AddFormatTab(TToolContext &ctx, TRibbonTab *tab)
{
    // Two spin boxes show and set the size of the picture at the caret in centimetres, keeping its
    // proportions. A button restores the image's own pixel size.
    TRichEditor *editor = ctx.Editor;
    TRibbonGroup *size = tab->AddGroup(QObject::tr("Size (proportions kept)"));
    // Adds a label and then its spin box to the group's current row. The range is 0.1 to 100 cm in
    // steps of 0.5.
    const auto spin = [&](const char *name, const QString &label) {
        size->AddWidget(new QLabel(label));
        auto *s = new QDoubleSpinBox;
        s->setObjectName(QLatin1String(name));
        s->setSuffix(QStringLiteral(" cm"));
        s->setDecimals(2);
        s->setRange(0.1, 100);
        s->setSingleStep(0.5);
        s->setKeyboardTracking(false); // a change applies when typed in whole, not at each key
        size->AddWidget(s);
        return s;
    };
    // Height goes in the first row and width in the second.
    QDoubleSpinBox *height = spin("spnPictureHeight", QObject::tr("Height:"));
    size->NextRow();
    QDoubleSpinBox *width = spin("spnPictureWidth", QObject::tr("Width:"));
    TRibbonGroup *reset = tab->AddGroup(QObject::tr("Picture"));
    QAction *original = reset->Add(QStringLiteral("actPictureResetSize"), QObject::tr("Reset Size"),
                                   QObject::tr("The picture at its own size"), [editor] {
                                       // The image's pixel size becomes the layout size. A picture
                                       // whose image the document cannot resolve is left
                                       // unchanged.
                                       if (const std::optional<int> at = PictureAt(editor->TextCursor())) {
                                           const QTextImageFormat f = PictureFormat(editor->Body(), *at);
                                           const QImage image = editor->Body()->resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
                                           if (!image.isNull())
                                               SetPictureSize(editor->Body(), *at, QSizeF(image.size()));
                                       }
                                   });
    // A new width gives the height that keeps the picture's proportions, and the other way round.
    const auto resize = [editor](bool byWidth, double cm) {
        const std::optional<int> at = PictureAt(editor->TextCursor());
        if (!at)
            return;
        const QSizeF now = PictureSize(editor->Body(), PictureFormat(editor->Body(), *at));
        const double ratio = now.height() / now.width();
        const QSizeF next = byWidth ? QSizeF(CmToUnits(cm), CmToUnits(cm) * ratio) : QSizeF(CmToUnits(cm) / ratio, CmToUnits(cm));
        // When both sides are within half a unit of the current size, the change is treated as
        // none and the format is not rewritten.
        if (std::abs(next.width() - now.width()) < 0.5 && std::abs(next.height() - now.height()) < 0.5)
            return; // the spin box showing the size it has
        SetPictureSize(editor->Body(), *at, next);
    };
    // The editor is the context object, so these connections end when the editor is destroyed.
    // With keyboard tracking off, valueChanged comes from arrows, finished typing or setValue, and
    // setValue is signal-blocked in show.
    QObject::connect(width, &QDoubleSpinBox::valueChanged, editor, [resize](double cm) { TRibbon::Run([&] { resize(true, cm); }); });
    QObject::connect(height, &QDoubleSpinBox::valueChanged, editor, [resize](double cm) { TRibbon::Run([&] { resize(false, cm); }); });
    TToolContext *c = &ctx;
    // Enables the size tools and Reset Size only when there is a picture at the caret in an
    // editable document. It then loads the picture's size in centimetres.
    const auto show = [c, editor, width, height, original] {
        const std::optional<int> at = PictureAt(editor->TextCursor());
        for (QWidget *w : {static_cast<QWidget *>(width), static_cast<QWidget *>(height)})
            w->setEnabled(at && c->Editable());
        original->setEnabled(at && c->Editable());
        if (!at)
            return;
        const QSizeF now = PictureSize(editor->Body(), PictureFormat(editor->Body(), *at));
        // Blocked, so showing the size does not feed back into resize.
        const QSignalBlocker quietWidth(width), quietHeight(height);
        width->setValue(UnitsToCm(now.width()));
        height->setValue(UnitsToCm(now.height()));
    };
    ctx.Follow(show);
    // A size set here changes the format, not the caret: show it again.
    QObject::connect(editor->Body(), &QTextDocument::contentsChanged, width, show);
}
