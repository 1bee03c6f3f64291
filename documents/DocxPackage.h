#pragma once
// The zip package under a .docx, shared by its reader and writer.
#include <QByteArray>
#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace Docx {

using Parts = std::map<QString, QByteArray>;

[[noreturn]] void NotAPackage();

// The package's parts by name, within the limits a document may unpack to;
// throws EDocumentError for anything but a whole zip.
Parts Unzip(const QByteArray &bytes);
QByteArray Zip(const std::vector<std::pair<QString, QByteArray>> &parts);

} // namespace Docx
