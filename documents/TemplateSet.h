#pragma once
// The statement-of-advice templates: where they live, their password, their
// version marker, which file goes into which section, and loading one.
#include <QString>
#include <QStringList>

#include <array>

class QTextDocument;
class TRichDocument;

enum TReports { rLifeExp, rSustainableConsumption, rWhatIf };

namespace Templates {

// Every section and outline carries it; it never reaches a client's document.
inline constexpr const char *kVersionMarker = "VERSION 0.1 alpha";

// The document password of the templates: setting "Password" of section
// "Templates", with this default (the template build tool uses the same).
inline constexpr const char *kSettingsSection = "Templates";
inline constexpr const char *kDefaultPassword = "38K52";
QString Password();

// The "Templates" folder beside the program, and a file in it.
QString Folder();
// Points the program at another folder (tests); empty restores the default.
void SetFolder(const QString &folder);
QString PathOf(const QString &fileName);

// The files of each section (0 to 6; empty: the section stays empty) and the outline.
struct TPlan {
    std::array<QString, 7> Sections;
    QString Outline;
};
TPlan Plan(TReports kind, bool couple);
// The report titles written into the covering page.
QString ReportTitle(TReports kind);
QString ReportTitle2(TReports kind);

// Every file the program loads, sections, outlines and pieces.
QStringList AllFiles();

// Every paragraph style of the document and its default paragraph: justified, no space before or after.
void JustifyStyles(TRichDocument &doc);

// Reads an encrypted template into the document (password, format, styles justified).
// Throws EDocumentError (EPasswordError for a wrong password) and leaves the document unchanged.
// Decrypted templates are kept in memory for the session, by file, modification time and password.
void LoadFile(TRichDocument &doc, const QString &path, const QString &password);
// Forgets the decrypted templates.
void ClearCache();

// Removes every copy of the version marker; returns how many there were.
int RemoveVersionMarkers(QTextDocument *doc);

} // namespace Templates
