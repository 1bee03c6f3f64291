#pragma once
// The local database module: a model of a local database of advisers and
// clients, and the owner of the database services the developer tools drive.
// The running program keeps its clients on the server and never opens this
// connection or its tables.
#include "SQLiteServices.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantHash>

#include <functional>
#include <utility>

// The connection's parameters, as "Name=Value" lines.
struct TDBConnection {
    QStringList Params;
    bool LoginPrompt = false;
    bool Connected = false; // nothing connects it
    QString ParamValue(const QString &name) const;
    void SetParamValue(const QString &name, const QString &value);
};

enum class TDBFieldKind { AutoInc, Integer, Float, Boolean, Date, Text };

struct TDBField {
    TDBField(QString fieldName, TDBFieldKind fieldKind, int textSize = 0)
        : name(std::move(fieldName)), kind(fieldKind), size(textSize)
    {
    }
    QString name;
    TDBFieldKind kind;
    int size = 0;            // text fields
    bool calculated = false; // filled by the table's calculation, not stored
    bool readOnly = false;
    QString displayFormat;
    int displayWidth = 0;
    bool centred = false;
};

struct TDBTable {
    QString name;
    QList<TDBField> fields;
    QString indexField;
    const TDBField *Field(const QString &fieldName) const;
    // The stored fields as a table of the database.
    QString CreateSQL() const;
};

// One row of a table, by field name.
using TDBRecord = QVariantHash;

class TdmDB {
public:
    TdmDB();

    TDBConnection con1;
    TDBTable tblAdvisers;
    TDBTable tblClients;
    TSQLiteBackup backup1;
    TSQLiteValidate validate1;
    TSQLiteSecurity security1;

    // The local database's own file in the user's data folder.
    static QString DefaultDatabaseFile();

    void DataModuleCreate() {}
    // False (with a message shown) when the record must stay in edit.
    bool tblClientsBeforePost(const TDBRecord &record);
    void tblClientsCalcFields(TDBRecord &record) const;
    void tblClientsNewRecord(TDBRecord &record) const;

    // Makes a new database file holding the module's tables ("" password: plain).
    void CreateDatabase(const QString &file, const QString &password = QString()) const;

    // The clock of the calculated fields and new-record defaults.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

private:
    void AgeAndRetirementText(const QDate &dob, double retirementAge, double &age, QString &text) const;
};

extern TdmDB *dmDB;
