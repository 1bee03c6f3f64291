#pragma once
// A forecast's audit table as the server sent it, read by the names of its
// heading line: what tests work their expected figures out from.
#include <QString>
#include <QStringList>
#include <QtNumeric>

class TAuditTable {
public:
    explicit TAuditTable(const QString &audit)
    {
        for (QString line : audit.split(QLatin1Char('\n'))) {
            line = line.trimmed();
            if (!line.isEmpty())
                m_rows << line.split(QLatin1Char(','));
        }
        if (!m_rows.isEmpty())
            m_head = m_rows.takeFirst();
    }
    int Years() const { return int(m_rows.size()); }
    int Columns() const { return int(m_head.size()); }
    QString Text(int year, const char *name) const { return m_rows.value(year - 1).value(m_head.indexOf(QLatin1String(name))); }
    // NaN when the table has no such column.
    double Field(int year, const char *name) const
    {
        return m_head.contains(QLatin1String(name)) ? Text(year, name).toDouble() : qQNaN();
    }
    // The price index at the end of the year before `year` (today's is 1); 1 where it is 0 or below.
    double IndexBefore(int year) const
    {
        const double k = year <= 1 ? 1 : Field(year - 1, "PriceIndex");
        return k > 0 ? k : 1;
    }
    // The household's net wealth at the start of `year`: every balance less its
    // debt, personal assets included; in today's dollars when `real`.
    double StartNetWealth(int year, bool real) const
    {
        const double nominal = Field(year, "HomeStart") - Field(year, "MortgageStart") + Field(year, "InvPropStart")
            - Field(year, "InvPropDebtStart") + Field(year, "SharesStart") - Field(year, "MarginStart")
            + Field(year, "CashStart") - Field(year, "CardStart") + Field(year, "PersonalAssetsStart")
            + Field(year, "SuperStart1") + Field(year, "SuperStart2");
        return real ? nominal / IndexBefore(year) : nominal;
    }

private:
    QStringList m_head;
    QList<QStringList> m_rows;
};
