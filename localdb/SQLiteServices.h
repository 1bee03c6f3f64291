#pragma once
// Backup, validation and password services on an SQLite database file,
// encrypted or not. A password is the file's encryption key; an empty one
// means a plain file. Every service raises EError with a message fit to show
// (never holding a password), and leaves the files as they were when it fails.
#include <QString>

#include <functional>

class TSQLiteBackup {
public:
    QString Database;     // source file
    QString Password;     // its password
    QString Catalog = QStringLiteral("MAIN");
    QString DestDatabase; // the copy; an existing one is replaced
    QString DestPassword; // the copy's password ("" for a plain copy)
    QString DestCatalog = QStringLiteral("MAIN");
    // Writes the copy beside its destination and renames it over it: a failed
    // backup leaves the old copy whole. Refuses to write over the source.
    void Backup();
};

class TSQLiteValidate {
public:
    QString Database;
    QString Password;
    // Each problem found, one line at a time.
    std::function<void(const QString &)> OnProgress;
    void Analyze();
    // True when the file opens with the password and passes the integrity
    // check. An unreadable file, a wrong password or a damaged page gives
    // false with the reason reported: it raises nothing.
    bool CheckOnly();
    void Sweep();
};

class TSQLiteSecurity {
public:
    QString Database;
    QString Password;   // the current password
    QString ToPassword; // the new one
    // Each writes the file anew under its new key beside the old one and
    // renames it over it.
    void SetPassword();    // plain file -> ToPassword
    void RemovePassword(); // Password -> plain
    void ChangePassword(); // Password -> ToPassword
};

// The encryption library's version ("" when the engine cannot encrypt).
QString SQLiteCipherVersion();

// Makes a new database file (refusing to replace one) from the statements,
// under `password` ("" for a plain file).
void CreateDatabaseFile(const QString &path, const QString &password, const QStringList &statements);
