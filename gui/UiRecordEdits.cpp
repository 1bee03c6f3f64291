#include "UiRecordEdits.h"

#include "NumberFormat.h"
#include "UiDialogs.h"
#include "UiWidgets.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QRadioButton>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString grouped(double v, int decimals)
{
    return DisplayLocale().toString(v, 'f', decimals);
}

} // namespace

TValueEdit::TValueEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("$99,999,999")) + 12); // a client's wealth shown whole
    // No key is filtered out: what cannot be read is shown as typed and refused.
    connect(this, &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(this, &QLineEdit::editingFinished, this, &TValueEdit::commitTyped);
    SetValue(0);
}

void TValueEdit::SetKind(int kind)
{
    m_kind = kind;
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
    case Percent: return DisplayLocale().toString(v, 'f', 1) + QLatin1Char('%');
    default: {
        QLocale l = DisplayLocale();
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l.toString(v, 'g', 10);
    }
    }
}

bool TValueEdit::ParseTyped(const QString &text, double &value) { return ReadTypedNumber(text, value); }

QString TValueEdit::Problem() const
{
    double v = 0;
    if ((!m_typed && !m_bad) || ParseTyped(text(), v))
        return QString();
    return QStringLiteral("%1: \"%2\" is not a number.")
        .arg(m_fieldName.isEmpty() ? QStringLiteral("Number") : m_fieldName, text());
}

void TValueEdit::commitTyped()
{
    if (!m_typed)
        return;
    double v = 0;
    m_typed = false;
    if (!ParseTyped(text(), v)) {
        m_bad = true;
        MarkRefused(this, Problem());
        TellAboutFieldSoon(this, [this] { return Problem(); });
        return;
    }
    m_value = v;
    m_bad = false;
    MarkRefused(this, QString());
    setText(Shown(m_value));
    Q_EMIT ValueTyped();
}

double TValueEdit::Value() const
{
    double v = 0;
    if (m_typed && ParseTyped(text(), v))
        return v;
    return m_value;
}

void TValueEdit::SetValue(double value)
{
    m_value = value;
    m_typed = false;
    if (m_bad) {
        m_bad = false;
        MarkRefused(this, QString());
    }
    setText(Shown(value));
}

TKeepSpin::TKeepSpin(QWidget *parent) : QSpinBox(parent)
{
    connect(lineEdit(), &QLineEdit::textEdited, this, &TKeepSpin::typed);
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        if (m_typedOutside)
            TellAboutFieldSoon(this, [this] { return Problem(); });
    });
}

void TKeepSpin::SetValue(int v)
{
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
    if (!box->prefix().isEmpty() && text.startsWith(box->prefix()))
        text.remove(0, box->prefix().size());
    if (!box->suffix().isEmpty() && text.endsWith(box->suffix()))
        text.chop(box->suffix().size());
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
    if (wholeNumber(this, input, n))
        return QValidator::Acceptable;
    return QSpinBox::validate(input, pos);
}

void TKeepSpin::typed(const QString &text)
{
    int n = 0;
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
        setValue(target);
        lineEdit()->setText(prefix() + textFromValue(target) + suffix());
        Q_EMIT valueChanged(target);
        return;
    }
    QSpinBox::stepBy(steps);
}

QString TKeepSpin::textFromValue(int v) const
{
    return QSpinBox::textFromValue(m_held ? m_heldValue : v);
}

TKeepCombo::TKeepCombo(QWidget *parent) : QComboBox(parent)
{
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (m_heldIndex >= 0 && i != m_heldIndex) {
            const int held = m_heldIndex;
            m_heldIndex = -1;
            removeItem(held);
        }
    });
}

void TKeepCombo::SetText(const QString &text)
{
    if (m_heldIndex >= 0) {
        removeItem(m_heldIndex);
        m_heldIndex = -1;
    }
    const int i = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0) {
        setCurrentIndex(i);
        return;
    }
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
    m_holding = code != QLatin1String("I") && code != QLatin1String("R") && code != QLatin1String("S");
    SetItemIndex(code == QLatin1String("R") ? 1 : code == QLatin1String("S") ? 2 : 0);
}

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

int TYearTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

int TYearTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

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
    const QString stored = Text(index.row() + 1, index.column());
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? stored : Shown(stored);
    if (role == Qt::EditRole)
        return Shown(stored);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

bool TYearTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() == 0)
        return false;
    const QString typed = value.toString();
    // An unchanged cell keeps its stored value (and its cents).
    if (typed == Shown(Text(index.row() + 1, index.column())))
        return false;
    double v = 0;
    if (!TValueEdit::ParseTyped(typed, v) || (m_positiveOnly && v < 0))
        return false;
    SetText(index.row() + 1, index.column(), FloatToFixed(v, 3));
    return true;
}

Qt::ItemFlags TYearTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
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
    // The value below the last visible row is always part of the store.
    while (m_cells.size() < m_rows + 1)
        m_cells.append(QStringList());
}

QString TYearTableModel::Text(int row, int col) const
{
    if (row < 1 || row > m_cells.size())
        return QString();
    return m_cells.at(row - 1).value(col);
}

void TYearTableModel::SetText(int row, int col, const QString &text)
{
    if (row < 1 || col < 0 || col >= m_headers.size())
        return;
    while (m_cells.size() < row)
        m_cells.append(QStringList());
    QStringList &r = m_cells[row - 1];
    while (r.size() <= col)
        r.append(QString());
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
    for (QStringList &r : m_cells)
        r.clear();
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, int(m_headers.size()) - 1));
    Q_EMIT CellsChanged();
}

TYearTable::TYearTable(QWidget *parent) : QTableView(parent), m_model(new TYearTableModel({}, this))
{
    setModel(m_model);
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    horizontalHeader()->setDefaultSectionSize(130);
    horizontalHeader()->setStretchLastSection(true);
}

void TYearTable::SetHeaders(const QStringList &headers)
{
    auto *m = new TYearTableModel(headers, this);
    setModel(m);
    delete m_model;
    m_model = m;
}

int TYearTable::SelectedColumn() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : 0;
}

int TYearTable::SelectedRow() const
{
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
