/*
 * Defines the local database's tables as field lists on the global data module, builds CREATE
 * TABLE statements from them, and gives the client table its record handling: a check before
 * posting, calculated ages and retirement text, and defaults for new records. Connection settings
 * are name=value strings looked up ignoring case. Calculated fields get no column in the generated
 * SQL and are filled per record by tblClientsCalcFields.
 */
#include "LocalDatabase.h"

#include "UserProfile.h"
#include "WindowHooks.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>

#include <cmath>

// Starts null.
TdmDB *dmDB = nullptr;

QString TDBConnection::ParamValue(const QString &name) const
{
    // The first entry whose name matches ignoring case wins: "database=x" answers "Database" with
    // "x"; no match gives an empty string.
    const QString prefix = name + QLatin1Char('=');
    for (const QString &p : Params)
        if (p.startsWith(prefix, Qt::CaseInsensitive))
            return p.mid(prefix.size());
    return QString();
}

void TDBConnection::SetParamValue(const QString &name, const QString &value)
{
    const QString prefix = name + QLatin1Char('=');
    for (QString &p : Params)
        if (p.startsWith(prefix, Qt::CaseInsensitive)) {
            // The first match is rewritten with the name as given here; with no match a new entry
            // is appended.
            p = prefix + value;
            return;
        }
    Params << prefix + value;
}

const TDBField *TDBTable::Field(const QString &fieldName) const
{
    // Matched ignoring case; the pointer points into fields and lasts only while that list is
    // unchanged.
    for (const TDBField &f : fields)
        if (f.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QString TDBTable::CreateSQL() const
{
    QStringList columns;
    for (const TDBField &f : fields) {
        // Calculated fields are filled per record and get no column.
        if (f.calculated)
            continue;
        QString type;
        switch (f.kind) {
        // The auto-increment field becomes the table's primary key.
        case TDBFieldKind::AutoInc: type = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"); break;
        case TDBFieldKind::Integer: type = QStringLiteral("INTEGER"); break;
        case TDBFieldKind::Float: type = QStringLiteral("FLOAT"); break;
        case TDBFieldKind::Boolean: type = QStringLiteral("BOOLEAN"); break;
        case TDBFieldKind::Date: type = QStringLiteral("DATE"); break;
        case TDBFieldKind::Text: type = QStringLiteral("VARCHAR(%1)").arg(f.size); break;
        }
        // Names are double-quoted: Text("Name", 100) gives "Name" VARCHAR(100).
        columns << QStringLiteral("\"%1\" %2").arg(f.name, type);
    }
    return QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(name, columns.join(QStringLiteral(", ")));
}

namespace {

TDBField Text(const QString &name, int size) { return {name, TDBFieldKind::Text, size}; }

TDBField Calculated(const QString &name, TDBFieldKind kind, int size = 0)
{
    TDBField f{name, kind, size};
    f.calculated = true;
    // Calculated Float fields show two decimals.
    if (kind == TDBFieldKind::Float)
        f.displayFormat = QStringLiteral("0.00");
    return f;
}

TDBField Money(const QString &name, TDBFieldKind kind)
{
    TDBField f{name, kind};
    f.displayFormat = QStringLiteral("$#,###");
    f.centred = true;
    return f;
}

// Day 1 of the date's month.
QDate FirstOfMonth(const QDate &d) { return QDate(d.year(), d.month(), 1); }

// Milliseconds in a day.
constexpr qint64 kMsPerDay = 86400000;

} // namespace

TdmDB::TdmDB()
{
    // The database file defaults to the per-user path from DefaultDatabaseFile.
    con1.Params = {QStringLiteral("LockingMode=Normal"), QStringLiteral("SharedCache=False"),
                   QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + DefaultDatabaseFile(),
                   QStringLiteral("Encrypt=No")};
    con1.LoginPrompt = false;

    tblAdvisers.name = QStringLiteral("tblAdvisers");
    tblAdvisers.fields = {{QStringLiteral("tblAdviserID"), TDBFieldKind::Integer}, Text(QStringLiteral("Name"), 100),
                          Text(QStringLiteral("Surname"), 150), Text(QStringLiteral("SecretToken"), 100)};

    tblClients.name = QStringLiteral("tblClients");
    tblClients.indexField = QStringLiteral("tblClientID");
    TDBField id{QStringLiteral("tblClientID"), TDBFieldKind::AutoInc};
    // Read-only because the database assigns the auto-increment value.
    id.readOnly = true;
    TDBField health = Text(QStringLiteral("Health"), 20);
    health.displayWidth = 150;
    TDBField partnerHealth = Text(QStringLiteral("PartnerHealth"), 20);
    partnerHealth.displayWidth = 150;
    TDBField partnerNRA{QStringLiteral("PartnerNRA"), TDBFieldKind::Integer};
    partnerNRA.displayFormat = QStringLiteral("0.00");
    TDBField nra{QStringLiteral("NRA"), TDBFieldKind::Float};
    nra.displayFormat = QStringLiteral("0.00");
    nra.centred = true;
    tblClients.fields = {id,
                         {QStringLiteral("tblAdviserID"), TDBFieldKind::Integer},
                         Text(QStringLiteral("Title"), 20),
                         Text(QStringLiteral("Name"), 500),
                         Text(QStringLiteral("Surname"), 500),
                         Text(QStringLiteral("Gender"), 10),
                         {QStringLiteral("DOB"), TDBFieldKind::Date},
                         health,
                         {QStringLiteral("Couple"), TDBFieldKind::Boolean},
                         Text(QStringLiteral("PartnerTitle"), 20),
                         Text(QStringLiteral("PartnerName"), 500),
                         Text(QStringLiteral("PartnerSurname"), 500),
                         Text(QStringLiteral("PartnerGender"), 10),
                         {QStringLiteral("PartnerDOB"), TDBFieldKind::Date},
                         partnerHealth,
                         partnerNRA,
                         Calculated(QStringLiteral("RawName"), TDBFieldKind::Text, 20),
                         Calculated(QStringLiteral("RawSurname"), TDBFieldKind::Text, 20),
                         nra,
                         Calculated(QStringLiteral("Age"), TDBFieldKind::Float),
                         Calculated(QStringLiteral("PartnerAge"), TDBFieldKind::Float),
                         Calculated(QStringLiteral("RetireIn"), TDBFieldKind::Text, 150),
                         Calculated(QStringLiteral("PartnerRetireIn"), TDBFieldKind::Text, 150)};
    // Amounts held as Float, each shown with the money format and centred.
    for (const char *name : {"Cash", "Home", "InvProperties", "Shares", "NonFinAssets", "Super1", "Super2",
                             "OwnBusiness", "CreditCard", "Mortgage", "InvPropDebt", "MarginAcc", "BusinessDebt",
                             "RentIncome"})
        tblClients.fields << Money(QLatin1String(name), TDBFieldKind::Float);
    // Repayments held as Integer, with the same money format.
    for (const char *name : {"CreditCardRepay", "MortgageRepay", "InvPropRepay", "MarginRepay", "BusinessDebtRepay"})
        tblClients.fields << Money(QLatin1String(name), TDBFieldKind::Integer);

    backup1.Catalog = QStringLiteral("MAIN");
    backup1.DestCatalog = QStringLiteral("MAIN");
}

QString TdmDB::DefaultDatabaseFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // When no app-data folder is known, the file goes in the home folder.
    return QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(QStringLiteral("Tallyra.db"));
}

void TdmDB::AgeAndRetirementText(const QDate &dob, double retirementAge, double &age, QString &text) const
{
    // Age in years of 365.25 days from midnight of the date of birth to Now(); with a retirement
    // age of 67, an age of 60.24 reads "Retires in 6.8 years", the number in the current locale.
    age = double(QDateTime(dob, QTime(0, 0)).msecsTo(Now())) / kMsPerDay / 365.25;
    if (age >= retirementAge)
        text = QStringLiteral("Has already retired");
    else
        text = QStringLiteral("Retires in ") + QLocale().toString(retirementAge - age, 'f', 1) +
               QStringLiteral(" years");
}

bool TdmDB::tblClientsBeforePost(const TDBRecord &record)
{
    // A surname under two characters is refused with a message, and false stops the post.
    if (record.value(QStringLiteral("Surname")).toString().size() < 2) {
        AppUi().ShowMessage(QStringLiteral("Please ensure that you input a valid surname for your client"));
        return false;
    }
    return true;
}

void TdmDB::tblClientsCalcFields(TDBRecord &record) const
{
    // A record without a date of birth has no age to show.
    const auto calc = [&](const char *dobField, const char *nraField, const char *ageField, const char *textField) {
        const QDate dob = record.value(QLatin1String(dobField)).toDate();
        if (!dob.isValid()) {
            // Removing the values keeps a stale age from an earlier date of birth off the record.
            record.remove(QLatin1String(ageField));
            record.remove(QLatin1String(textField));
            return;
        }
        double age = 0;
        QString text;
        AgeAndRetirementText(dob, record.value(QLatin1String(nraField)).toDouble(), age, text);
        record.insert(QLatin1String(ageField), age);
        record.insert(QLatin1String(textField), text);
    };
    // Run once for the client and once for the partner, with the same rule each time.
    calc("DOB", "NRA", "Age", "RetireIn");
    calc("PartnerDOB", "PartnerNRA", "PartnerAge", "PartnerRetireIn");
}

void TdmDB::tblClientsNewRecord(TDBRecord &record) const
{
    const QDateTime now = Now();
    const auto yearsBefore = [&](double days) {
        // Days back from now, rounded to whole milliseconds, then moved to the first of that
        // month: 67 × 365.25 is 24471.75 days.
        return FirstOfMonth(now.addMSecs(-qint64(std::llround(days * kMsPerDay))).date());
    };
    record.insert(QStringLiteral("tblAdviserID"), UserProfile.tblAdviserID);
    record.insert(QStringLiteral("DOB"), yearsBefore(67 * 365.25));
    record.insert(QStringLiteral("NRA"), 67.0);
    record.insert(QStringLiteral("Title"), QStringLiteral("Mr"));
    record.insert(QStringLiteral("Name"), QStringLiteral("FirstName"));
    record.insert(QStringLiteral("Surname"), QStringLiteral("Surname"));
    record.insert(QStringLiteral("Gender"), QStringLiteral("Male"));
    record.insert(QStringLiteral("Health"), QStringLiteral("Average"));
    record.insert(QStringLiteral("Couple"), false);
    record.insert(QStringLiteral("PartnerDOB"), yearsBefore(65 * 365.25));
    record.insert(QStringLiteral("PartnerNRA"), 67);
    record.insert(QStringLiteral("PartnerTitle"), QStringLiteral("Mr"));
    record.insert(QStringLiteral("PartnerName"), QStringLiteral("FirstName"));
    record.insert(QStringLiteral("PartnerSurname"), QStringLiteral("Surname"));
    record.insert(QStringLiteral("PartnerGender"), QStringLiteral("Female"));
    record.insert(QStringLiteral("PartnerHealth"), QStringLiteral("Average"));
}

void TdmDB::CreateDatabase(const QString &file, const QString &password) const
{
    // Both tables are created from their field lists, calculated fields left out.
    CreateDatabaseFile(file, password,
                       {tblAdvisers.CreateSQL(), tblClients.CreateSQL()});
}
