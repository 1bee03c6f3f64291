/*
 * Input widgets that keep what the adviser typed when it cannot be taken, instead of dropping or
 * correcting it. TValueEdit shows a number as money, a percentage or plain, and refuses unreadable
 * text; TKeepSpin holds a whole number typed outside its range; TKeepCombo shows a text missing
 * from its list as a temporary item; TFundGroup keeps a code that none of its buttons stands for.
 * TYearTableModel stores yearly cells as text and keeps refused entries beside the stored value,
 * and TYearTable tells the adviser about them. Refusals are marked through MarkRefused and
 * reported after the event through TellAboutFieldSoon.
 */
#include "UiRecordEdits.h"

#include "NumberFormat.h"
#include "UiDialogs.h"
#include "UiWidgets.h"

#include <QButtonGroup>
#include <QColor>
#include <QHeaderView>
#include <QRadioButton>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString grouped(double v, int decimals)
{
    // Uses the display locale's group separator, so 1234567 with 0 decimals is written with its
    // thousands grouped.
    return DisplayLocale().toString(v, 'f', decimals);
}

} // namespace

TValueEdit::TValueEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for an eight-digit dollar amount, plus a margin.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("$99,999,999")) + 12); // a client's wealth shown whole
    // No key is filtered out: what cannot be read is shown as typed and refused.
    connect(this, &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(this, &QLineEdit::editingFinished, this, &TValueEdit::commitTyped);
    SelectAllOnClickFocus(this);
    // The box starts out showing zero in the current kind.
    SetValue(0);
}

void TValueEdit::SetKind(int kind)
{
    m_kind = kind;
    // Shows the stored value in the new kind; an uncommitted typed text is replaced, since
    // SetValue clears m_typed.
    SetValue(m_value);
}

QString TValueEdit::Shown(double v) const
{
    switch (m_kind) {
    case Money: {
        // "$#,###,##0": whole dollars, the sign before the symbol.
        const double r = std::round(v);
        const QString digits = grouped(std::fabs(r), 0);
        return (r < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + digits;
    }
    // One decimal: 12.345 shows "12.3%".
    case Percent: return DisplayLocale().toString(v, 'f', 1) + QLatin1Char('%');
    default: {
        QLocale l = DisplayLocale();
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        // Ten significant digits and no grouping, so 1234.5 shows "1234.5".
        return l.toString(v, 'g', 10);
    }
    }
}

bool TValueEdit::ParseTyped(const QString &text, double &value, const QString &symbols)
{
    return ReadTypedNumber(text, value, symbols);
}

QString TValueEdit::Symbols() const
{
    // The symbol shown for the kind is handed to the reader along with the typed text.
    return m_kind == Money ? QStringLiteral("$") : m_kind == Percent ? QStringLiteral("%") : QString();
}

QString TValueEdit::Problem() const
{
    double v = 0;
    // Nothing to report for a box that is untouched or whose text reads as a number.
    if ((!m_typed && !m_bad) || ParseTyped(text(), v, Symbols()))
        return QString();
    return QStringLiteral("%1: \"%2\" is not a number.")
        .arg(m_fieldName.isEmpty() ? QStringLiteral("Number") : m_fieldName, text());
}

void TValueEdit::commitTyped()
{
    if (!m_typed)
        return;
    double v = 0;
    // m_typed is cleared first, so Problem() reports a refused text through m_bad, and a second
    // editingFinished does nothing.
    m_typed = false;
    if (!ParseTyped(text(), v, Symbols())) {
        m_bad = true;
        MarkRefused(this, Problem());
        TellAboutFieldSoon(this, [this] { return Problem(); });
        return;
    }
    m_value = v;
    m_bad = false;
    MarkRefused(this, QString());
    setText(Shown(m_value));
    // Emitted only for a value the adviser typed and that was accepted, never from SetValue.
    Q_EMIT ValueTyped();
}

double TValueEdit::Value() const
{
    double v = 0;
    // While typing, a readable text already counts; otherwise the last accepted value is returned.
    if (m_typed && ParseTyped(text(), v, Symbols()))
        return v;
    return m_value;
}

void TValueEdit::SetValue(double value)
{
    m_value = value;
    m_typed = false;
    // The refusal mark is removed only when one is set.
    if (m_bad) {
        m_bad = false;
        MarkRefused(this, QString());
    }
    setText(Shown(value));
}

TKeepSpin::TKeepSpin(QWidget *parent) : QSpinBox(parent)
{
    SelectAllOnClickFocus(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TKeepSpin::typed);
    // A message is due only when the number typed was outside the range.
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        if (m_typedOutside)
            TellAboutFieldSoon(this, [this] { return Problem(); });
    });
}

void TKeepSpin::SetValue(int v)
{
    // A value from code outside the range is held: the spin box stores the value cut to the range,
    // but textFromValue shows the held value. With range 0–120, SetValue(150) gives value() 120
    // and text "150", and no refusal mark, since m_typedOutside is false.
    m_held = v < minimum() || v > maximum();
    m_typedOutside = false;
    m_heldValue = v;
    setValue(qBound(minimum(), v, maximum()));
    lineEdit()->setText(prefix() + textFromValue(value()) + suffix());
    markRefused();
}

namespace {
// The whole number of a spin box's text (prefix and suffix aside), if it is one.
bool wholeNumber(const QSpinBox *box, QString text, int &n)
{
    // The prefix and suffix are removed before the number is matched.
    if (!box->prefix().isEmpty() && text.startsWith(box->prefix()))
        text.remove(0, box->prefix().size());
    if (!box->suffix().isEmpty() && text.endsWith(box->suffix()))
        text.chop(box->suffix().size());
    // At most nine digits, so toInt cannot overflow an int.
    static const QRegularExpression whole(QStringLiteral("^\\s*[-+]?\\d{1,9}\\s*$"));
    if (!whole.match(text).hasMatch())
        return false;
    bool ok = false;
    n = text.trimmed().toInt(&ok);
    return ok;
}
} // namespace

// A typed whole number outside the range is held as typed (and refused), not
// dropped key by key or put back to the previous value on leaving.
QValidator::State TKeepSpin::validate(QString &input, int &pos) const
{
    int n = 0;
    // Any whole number is accepted whatever the range, so an out-of-range entry is neither blocked
    // key by key nor undone on leaving; anything else gets QSpinBox's usual checks.
    if (wholeNumber(this, input, n))
        return QValidator::Acceptable;
    return QSpinBox::validate(input, pos);
}

void TKeepSpin::typed(const QString &text)
{
    int n = 0;
    // With range 18–75, typing "90" holds 90 and marks it refused; typing "40" clears the hold.
    m_typedOutside = wholeNumber(this, text, n) && (n < minimum() || n > maximum());
    m_held = m_typedOutside;
    if (m_held)
        m_heldValue = n;
    markRefused();
}

QString TKeepSpin::Problem() const
{
    if (!m_typedOutside)
        return QString();
    return QStringLiteral("%1: must be a whole number from %2 to %3 (%4 was typed).")
        .arg(m_fieldName.isEmpty() ? QStringLiteral("Number") : m_fieldName)
        .arg(minimum())
        .arg(maximum())
        .arg(m_heldValue);
}

void TKeepSpin::markRefused() { MarkRefused(lineEdit(), Problem()); }

void TKeepSpin::stepBy(int steps)
{
    if (m_held) {
        // From the stored value towards the range: the first step lands on its nearest end.
        const int target = qBound(minimum(), m_heldValue, maximum());
        m_held = false;
        m_typedOutside = false;
        markRefused();
        // The explicit signal covers the case where the spin box already held the value at the
        // range's end, when setValue emits nothing. With range 18–75 and 90 held, either step key
        // lands on 75.
        setValue(target);
        lineEdit()->setText(prefix() + textFromValue(target) + suffix());
        Q_EMIT valueChanged(target);
        return;
    }
    QSpinBox::stepBy(steps);
}

QString TKeepSpin::textFromValue(int v) const
{
    // While a value is held, it is shown instead of the value cut to the range.
    return QSpinBox::textFromValue(m_held ? m_heldValue : v);
}

TKeepCombo::TKeepCombo(QWidget *parent) : QComboBox(parent)
{
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        // activated fires only for the adviser's own pick; choosing any other item removes the
        // temporary one.
        if (m_heldIndex >= 0 && i != m_heldIndex) {
            const int held = m_heldIndex;
            m_heldIndex = -1;
            removeItem(held);
        }
    });
}

void TKeepCombo::SetText(const QString &text)
{
    // A previous temporary item is removed before the text is looked up, so at most one exists.
    if (m_heldIndex >= 0) {
        removeItem(m_heldIndex);
        m_heldIndex = -1;
    }
    const int i = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0) {
        setCurrentIndex(i);
        return;
    }
    // A text not in the list is appended, selected and remembered as the temporary item.
    addItem(text);
    m_heldIndex = count() - 1;
    setCurrentIndex(m_heldIndex);
}

TFundGroup::TFundGroup(QWidget *parent) : QGroupBox(parent), m_group(new QButtonGroup(this))
{
    auto *lay = new QVBoxLayout(this);
    const QStringList items = {QStringLiteral("Industry/Corporate Fund"), QStringLiteral("Retail Fund"),
                               QStringLiteral("SMSF")};
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        b->setObjectName(QStringLiteral("item%1").arg(i));
        m_group->addButton(b, i);
        lay->addWidget(b);
    }
    // A click by the adviser drops the held code, so Code() follows the checked button from then
    // on.
    connect(m_group, &QButtonGroup::buttonClicked, this, [this] { m_holding = false; });
}

QString TFundGroup::Code() const
{
    if (m_holding)
        return m_held;
    switch (m_group->checkedId()) {
    case 0: return QStringLiteral("I");
    case 1: return QStringLiteral("R");
    case 2: return QStringLiteral("S");
    default: return m_held; // no item selected: no code is set
    }
}

void TFundGroup::SetCode(const QString &code)
{
    m_held = code;
    // A code outside I, R and S, such as "" or "X", is held and returned by Code() until a click.
    // The first button is still checked for it.
    m_holding = code != QLatin1String("I") && code != QLatin1String("R") && code != QLatin1String("S");
    SetItemIndex(code == QLatin1String("R") ? 1 : code == QLatin1String("S") ? 2 : 0);
}

// -1 when no button is checked.
int TFundGroup::ItemIndex() const { return m_group->checkedId(); }

void TFundGroup::SetItemIndex(int i)
{
    if (QAbstractButton *b = m_group->button(i))
        b->setChecked(true);
}

TYearTableModel::TYearTableModel(const QStringList &headers, QObject *parent)
    : QAbstractTableModel(parent), m_headers(headers)
{
}

// A flat table: no index has children.
int TYearTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

int TYearTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

// A stored text that is not a number is shown as it stands. "1234.567" shows as "1,235" when
// WholeGrouped, otherwise as "1234.57".
QString TYearTableModel::Shown(const QString &stored) const
{
    if (stored.isEmpty())
        return QString();
    bool ok = false;
    const double v = TextToFloat(stored, &ok);
    if (!ok)
        return stored;
    if (m_display == WholeGrouped)
        return grouped(v, 0);
    QLocale l = DisplayLocale();
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(v, 'f', 2);
}

QVariant TYearTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // View rows count from 0, but Text, SetText and the refused map count rows from 1.
    const int row = index.row() + 1, col = index.column();
    const auto refused = m_refused.constFind({row, col});
    // A refused entry is shown and edited as typed, in red, with its reason as the tooltip.
    if (refused != m_refused.cend()) {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return *refused;
        if (role == Qt::ForegroundRole)
            return QColor(0xC0, 0, 0); // as a refused edit
        if (role == Qt::ToolTipRole)
            return Refusal(row, col);
    }
    const QString stored = Text(row, col);
    if (role == Qt::DisplayRole)
        return col == 0 ? stored : Shown(stored);
    if (role == Qt::EditRole)
        return Shown(stored);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

namespace {
QString moneyShown(double v)
{
    const double r = std::round(v);
    return (r < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + grouped(std::fabs(r), 0);
}
} // namespace

QString TYearTableModel::Refusal(int row, int col) const
{
    const auto refused = m_refused.constFind({row, col});
    if (refused == m_refused.cend())
        return QString();
    const QString typed = *refused;
    double v = 0;
    // The typed text is read again to tell unreadable text from a number outside the limits.
    if (!TValueEdit::ParseTyped(typed, v, symbols()))
        return QStringLiteral("\"%1\" is not a number.").arg(typed);
    if (m_limit == Share) {
        QLocale l = DisplayLocale();
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return QStringLiteral("the share must be from 0% to 100% (%1%).").arg(l.toString(v, 'f', 2));
    }
    if (v < 0)
        return QStringLiteral("the amount cannot be negative (%1).").arg(moneyShown(v));
    return QStringLiteral("the amount must be at most %1 (%2).").arg(moneyShown(kMostMoney), moneyShown(v));
}

QString TYearTableModel::symbols() const
{
    // A share allows "%", an amount "$", and a column with neither limit allows both.
    return m_limit == Share ? QStringLiteral("%") : m_limit == Amount ? QStringLiteral("$") : QStringLiteral("$%");
}

bool TYearTableModel::forget(int row, int col)
{
    // Returns whether a refused entry was dropped; only a row in view gets dataChanged.
    if (!m_refused.remove({row, col}))
        return false;
    if (row <= m_rows) {
        const QModelIndex i = index(row - 1, col);
        Q_EMIT dataChanged(i, i);
    }
    return true;
}

bool TYearTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() == 0)
        return false;
    const int row = index.row() + 1, col = index.column();
    const QString typed = value.toString();
    // An unchanged cell keeps its stored value (and its cents).
    if (typed == Shown(Text(row, col))) {
        forget(row, col);
        return false;
    }
    double v = 0;
    const bool number = TValueEdit::ParseTyped(typed, v, symbols());
    // A share must be 0–100 and an amount 0–kMostMoney; a column with neither limit takes any
    // number.
    const bool within = m_limit == Share    ? v >= 0 && v <= 100
                        : m_limit == Amount ? v >= 0 && v <= kMostMoney
                                            : true;
    if (!number || !within) {
        // Kept as typed for the adviser to mend; the stored value stays.
        m_refused.insert({row, col}, typed);
        Q_EMIT dataChanged(index, index);
        Q_EMIT CellRefused(row, col);
        return false;
    }
    forget(row, col);
    // Stored as text through FloatToFixed, not in the shown form.
    SetText(row, col, FloatToFixed(v, 3));
    return true;
}

Qt::ItemFlags TYearTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Column 0 cannot be edited, and setData also refuses it.
    if (index.column() > 0)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TYearTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
        return m_headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TYearTableModel::SetDataRows(int n)
{
    // Only the number of rows shown changes; stored rows beyond it are kept.
    n = std::max(0, n);
    if (n == m_rows)
        return;
    if (n > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, n - 1);
        m_rows = n;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), n, m_rows - 1);
        m_rows = n;
        endRemoveRows();
    }
    // A refused text in a row no longer shown is dropped: the row keeps its stored value.
    for (auto it = m_refused.begin(); it != m_refused.end();)
        it = it.key().first > m_rows ? m_refused.erase(it) : std::next(it);
    // The value below the last visible row is always part of the store.
    while (m_cells.size() < m_rows + 1)
        m_cells.append(QStringList());
}

QString TYearTableModel::Text(int row, int col) const
{
    // A row outside the store reads as empty.
    if (row < 1 || row > m_cells.size())
        return QString();
    return m_cells.at(row - 1).value(col);
}

void TYearTableModel::SetText(int row, int col, const QString &text)
{
    // Storage grows on demand; a row written beyond those shown gets no dataChanged but still
    // emits CellsChanged.
    if (row < 1 || col < 0 || col >= m_headers.size())
        return;
    forget(row, col); // what is written replaces what was refused
    while (m_cells.size() < row)
        m_cells.append(QStringList());
    QStringList &r = m_cells[row - 1];
    while (r.size() <= col)
        r.append(QString());
    // Writing the same text emits nothing.
    if (r[col] == text)
        return;
    r[col] = text;
    if (row <= m_rows) {
        const QModelIndex i = index(row - 1, col);
        Q_EMIT dataChanged(i, i);
    }
    Q_EMIT CellsChanged();
}

void TYearTableModel::ClearAll()
{
    // Every row list is emptied, but the row count stays; one dataChanged covers the whole visible
    // area.
    m_refused.clear();
    for (QStringList &r : m_cells)
        r.clear();
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, int(m_headers.size()) - 1));
    Q_EMIT CellsChanged();
}

TYearTable::TYearTable(QWidget *parent) : QTableView(parent)
{
    // Starts with a model that has no headers, so m_model is never null.
    adopt(new TYearTableModel({}, this));
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    horizontalHeader()->setDefaultSectionSize(130);
    horizontalHeader()->setStretchLastSection(true);
}

void TYearTable::SetHeaders(const QStringList &headers)
{
    TYearTableModel *old = m_model;
    adopt(new TYearTableModel(headers, this));
    // The old model is deleted only after the view has switched to the new one.
    delete old;
}

void TYearTable::adopt(TYearTableModel *m)
{
    setModel(m);
    m_model = m;
    // The adviser is told once the cell is left.
    connect(m, &TYearTableModel::CellRefused, this, [this](int row, int col) {
        TellAboutFieldSoon(this, [this, row, col] { return CellProblem(row, col); });
    });
}

void TYearTable::SetFieldName(const QString &name, const QString &rowName)
{
    m_fieldName = name;
    m_rowName = rowName;
}

QString TYearTable::CellProblem(int row, int col) const
{
    const QString why = m_model->Refusal(row, col);
    if (why.isEmpty())
        return QString();
    // The message names the field, the row name, the row's column-0 text and the column header,
    // then the reason.
    return QStringLiteral("%1, %2 %3, %4: %5")
        .arg(m_fieldName.isEmpty() ? QStringLiteral("Table") : m_fieldName, m_rowName, m_model->Text(row, 0),
             m_model->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString(), why);
}

QPair<int, int> TYearTable::firstRefused() const
{
    // The first refused cell, in RefusedCells order, that is in a shown row and a visible column;
    // {0, 0} when there is none.
    for (const QPair<int, int> &cell : m_model->RefusedCells())
        if (cell.first <= m_model->DataRows() && !isColumnHidden(cell.second))
            return cell;
    return {0, 0};
}

QString TYearTable::Problem() const
{
    const QPair<int, int> cell = firstRefused();
    return cell.first > 0 ? CellProblem(cell.first, cell.second) : QString();
}

void TYearTable::GoToRefused()
{
    const QPair<int, int> cell = firstRefused();
    if (cell.first <= 0)
        return;
    const QModelIndex i = m_model->index(cell.first - 1, cell.second);
    setCurrentIndex(i);
    scrollTo(i);
}

int TYearTable::SelectedColumn() const
{
    const QModelIndex i = currentIndex();
    // 0 when there is no current cell.
    return i.isValid() ? i.column() : 0;
}

int TYearTable::SelectedRow() const
{
    // The topmost selected row, else the current row, else the first; returned counted from 1.
    const QModelIndexList sel = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    int first = -1;
    for (const QModelIndex &i : sel)
        if (first < 0 || i.row() < first)
            first = i.row();
    if (first < 0) {
        const QModelIndex i = currentIndex();
        first = i.isValid() ? i.row() : 0;
    }
    return first + 1;
}
