// The worksheet reader over hostile sheets: the input becomes the sheet of a
// blank workbook, which is read cell by cell, written to and saved again.
#include "Xlsx.h"
#include "ZipPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const TZipEntries blank = UnpackZip(TXlsxWorkbook::New(1)->SaveToBytes(false),
                                               TZipLimits{1 << 20, 1 << 20, 1000});
    TZipEntries entries = blank;
    for (auto &[name, bytes] : entries)
        if (name == QLatin1String("xl/worksheets/sheet1.xml"))
            bytes = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        auto wb = TXlsxWorkbook::FromBytes(PackZip(entries, 1), QStringLiteral("fuzz.xlsx"));
        int cells = 0;
        wb->ForEachCell([&](int, int, const QString &) { ++cells; });
        wb->SetText(3, 2, QStringLiteral("x"));
        wb->SetColWidth(1, 3, 12);
        wb->SaveToBytes(false);
    } catch (const EWorkbookError &) {
    }
    return 0;
}
