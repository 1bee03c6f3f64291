#pragma once
// Files under the source tree's tests/data folder.
#include <QString>

// The text of a file under the source tree's tests/data folder.
QString TestDataText(const QString &relativePath);
QString TestDataPath(const QString &relativePath);
