#pragma once
// The editors of the client details page. Each keeps the value it was given
// until the adviser changes it: a money edit keeps its cents while it shows
// whole dollars, a spin box or drop-down keeps a stored value it cannot offer,
// and a yearly table keeps values below its visible rows and in hidden
// columns. Nothing reads a value back from what is shown.
#include <QAbstractTableModel>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>

#include <QMap>
#include <QPair>

#include <functional>

class QButtonGroup;

// The most any amount of money on the page may be.
inline constexpr double kMostMoney = 1e9;

// A number edit: money ("$#,###,##0"), a percentage ("0.0%") or a plain number.
// A typed text that is no number stays as typed, marked, and the adviser is
// told; the edit keeps its value meanwhile.
class TValueEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int kind READ Kind WRITE SetKind)
    Q_PROPERTY(QString fieldName READ FieldName WRITE SetFieldName)
public:
    enum { Money = 0, Percent = 1, Plain = 2 };
    explicit TValueEdit(QWidget *parent = nullptr);

    int Kind() const { return m_kind; }
    void SetKind(int kind);
    void setKind(int kind) { SetKind(kind); } // the layout file's setter
    double Value() const;
    void SetValue(double value);
    // What the edit shows for `value`.
    QString Shown(double value) const;
    // A typed text as a number, "$" and "%" where `symbols` allows them; false
    // when it is none (the edit then keeps its value).
    static bool ParseTyped(const QString &text, double &value, const QString &symbols = QStringLiteral("$%"));
    // What this edit's kind may carry besides the number: "$" for money, "%" for a share.
    QString Symbols() const;
    // What the messages call the edit.
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name) { m_fieldName = name; }
    // What is wrong with the text the edit holds; "" when it is a number.
    QString Problem() const;

Q_SIGNALS:
    // The adviser typed a value and left the edit.
    void ValueTyped();

private:
    void commitTyped();
    int m_kind = Money;
    double m_value = 0;
    bool m_typed = false;
    bool m_bad = false;
    QString m_fieldName;
};

// A whole-number spin box that keeps a stored value outside its range (shown
// as stored) until the adviser steps or types a new one. A whole number typed
// outside the range is kept as typed too, but refused: the adviser is told.
class TKeepSpin : public QSpinBox {
    Q_OBJECT
    Q_PROPERTY(QString fieldName READ FieldName WRITE SetFieldName)
public:
    explicit TKeepSpin(QWidget *parent = nullptr);
    int Value() const { return m_held ? m_heldValue : value(); }
    void SetValue(int v);
    bool IsHolding() const { return m_held; }
    void stepBy(int steps) override;
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name) { m_fieldName = name; }
    // What is wrong with a typed number; "" when it is in the range (or stored).
    QString Problem() const;

protected:
    QString textFromValue(int v) const override;
    QValidator::State validate(QString &input, int &pos) const override;

private:
    void typed(const QString &text);
    void markRefused();
    bool m_held = false;
    bool m_typedOutside = false;
    int m_heldValue = 0;
    QString m_fieldName;
};

// A drop-down list that shows a stored text it does not offer as an extra
// item, kept until the adviser picks one of the list's own.
class TKeepCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TKeepCombo(QWidget *parent = nullptr);
    QString Text() const { return currentText(); }
    void SetText(const QString &text);
    bool IsHolding() const { return m_heldIndex >= 0; }

private:
    int m_heldIndex = -1;
};

// The super-fund radio group: "Industry/Corporate Fund", "Retail Fund", "SMSF"
// for "I", "R", "S". A stored code of none of these is kept until a click.
class TFundGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TFundGroup(QWidget *parent = nullptr);
    QString Code() const;
    void SetCode(const QString &code);
    int ItemIndex() const;
    void SetItemIndex(int i);

private:
    QButtonGroup *m_group = nullptr;
    QString m_held;
    bool m_holding = false;
};

// A yearly table: column 0 labels the rows (ages or years), the other columns
// hold numbers as text. Row i (1-based) is the i-th data row, as the page
// counts them; rows past DataRows() are not shown but keep what was written
// to them. The display of a number is chosen per table; edits must be numbers
// within the table's limit. A typed text that is none is shown as typed,
// marked and refused; the cell keeps its stored value meanwhile.
class TYearTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TYearTableModel(const QStringList &headers, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int DataRows() const { return m_rows; }
    void SetDataRows(int n);
    // The stored text of a cell, also below the visible rows; "" when never written.
    QString Text(int row, int col) const;
    void SetText(int row, int col, const QString &text);
    // Empties every cell of every row, shown or not.
    void ClearAll();

    // How a stored number is shown: "%.2f" or whole with thousands separators.
    enum TDisplay { TwoDecimals, WholeGrouped };
    void SetDisplay(TDisplay d) { m_display = d; }
    // What a typed number may be: a share from 0 to 100, or an amount from 0 to kMostMoney.
    enum TLimit { AnyNumber, Share, Amount };
    void SetLimit(TLimit l) { m_limit = l; }
    QString Shown(const QString &stored) const;
    // Rows of the store (at least DataRows() + 1 and every row ever written).
    int StoredRows() const { return int(m_cells.size()); }

    // Cells (row, column) holding a refused text, in row order.
    QList<QPair<int, int>> RefusedCells() const { return m_refused.keys(); }
    // What is wrong with the text a cell holds; "" when it holds its stored value.
    QString Refusal(int row, int col) const;

Q_SIGNALS:
    void CellsChanged();
    // The adviser typed into a cell what it cannot take.
    void CellRefused(int row, int col);

private:
    QStringList m_headers;
    QVector<QStringList> m_cells; // index 0 is row 1
    int m_rows = 0;
    TDisplay m_display = TwoDecimals;
    TLimit m_limit = AnyNumber;
    QMap<QPair<int, int>, QString> m_refused; // what was typed, by (row, column)
    bool forget(int row, int col);
    // What a typed number may carry: "%" for shares, "$" for amounts.
    QString symbols() const;
};

// The view of a yearly table; the model is created with it.
class TYearTable : public QTableView {
    Q_OBJECT
public:
    explicit TYearTable(QWidget *parent = nullptr);
    TYearTableModel *Model() const { return m_model; }
    // Sets the headers (column 0 first); the store is emptied.
    void SetHeaders(const QStringList &headers);
    // The page's row count: the header row plus the data rows.
    int RowCount() const { return m_model->DataRows() + 1; }
    // The column of the selected cell and its first selected row (1-based), or 0 / 1.
    int SelectedColumn() const;
    int SelectedRow() const;

    // What the messages call the table, and a row of it ("age", "year").
    void SetFieldName(const QString &name, const QString &rowName);
    QString FieldName() const { return m_fieldName; }
    // What is wrong with a cell, naming the table, the row and the column; "" when nothing.
    QString CellProblem(int row, int col) const;
    // The first refused cell among the rows and columns shown; "" when none.
    QString Problem() const;
    // Makes the first refused cell shown the current one.
    void GoToRefused();

private:
    void adopt(TYearTableModel *m);
    QPair<int, int> firstRefused() const;
    TYearTableModel *m_model = nullptr;
    QString m_fieldName, m_rowName;
};
