// The audit workbook export of the stand-in's 100-year single forecast into a
// new .xlsx, against libxlsxwriter writing the same cells and sheet settings
// (a write-only floor: it cannot edit a workbook), both synced to the disk as a
// safe save must be. The building and packing times are shown apart. Leaves what it exported in
// build/bench: audit.xlsx, audit.xlsm (into a workbook with a macro project and
// a sheet of the user's own) and audit.xls.
#include "AuditExport.h"
#include "Bench.h"
#include "Models.h"
#include "ReplyLog.h"
#include "WorkbookFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char *why)
{
    std::fprintf(stderr, "audit_export: %s\n", why);
    std::exit(1);
}

TSingleForecastRun sampleRun()
{
    QTemporaryDir dir;
    if (!dir.isValid() || DumpSampleReplies(dir.path().toStdString()) != 0)
        fail("cannot write the sample replies");
    QFile f(dir.filePath(QStringLiteral("singleforecast.json")));
    if (!f.open(QIODevice::ReadOnly))
        fail("no sample single forecast");
    TSingleForecastRun run;
    TReplyLog::ParseSingleForecastText(QString::fromUtf8(f.readAll()), run, run.Audit, run.ClientDetails);
    run.Params.ClientID = QStringLiteral("bench");
    run.bolCouple = true;
    TClient &c = run.Entry.Details;
    c.Couple = true;
    c.DOB = QDate(1975, 3, 1);
    c.PartnerDOB = QDate(1977, 8, 9);
    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty << QString::number(1000 + 10 * i);
    c.RxIncome1 = c.RxIncome2 = c.RxIncomeJoint = twenty.join(QLatin1Char(','));
    run.ClientInfo.Age = 50.6f;
    run.ClientInfo.NRA1 = 67;
    run.ClientInfo.NRA2 = 65;
    run.ClientInfo.arHours1.Fill(100);
    run.ClientInfo.arSavings1.Fill(9.5f);
    run.SimDetails.InvSimType = QStringLiteral("D");
    run.SimDetails.DemSimType = QStringLiteral("D");
    if (run.Yr1Dead <= 0)
        run.Yr1Dead = 40;
    return run;
}

struct TCell {
    int row, col;
    QString value; // as TXlsxWorkbook::CellText gives it
};

// The floor: the same cells and the sheets' view and page settings, written new.
void writeWithLibxlsxwriter(const QString &path, const QStringList &sheetNames, const QList<QList<TCell>> &cells, int last)
{
    lxw_workbook *wb = workbook_new(path.toLocal8Bit().constData());
    for (int s = 0; s < sheetNames.size(); ++s) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, sheetNames[s].toUtf8().constData());
        worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);
        worksheet_set_margins(ws, 0.75, 0.75, 1, 1);
        worksheet_set_paper(ws, s == 2 ? 9 : 1);
        if (s == 1)
            worksheet_freeze_panes(ws, 12, 6);
        for (const TCell &c : cells[s]) {
            const QByteArray v = c.value.mid(2).toUtf8();
            switch (c.value.at(0).toLatin1()) {
            case 'n': worksheet_write_number(ws, c.row - 1, c.col - 1, std::strtod(v.constData(), nullptr), nullptr); break;
            case 'b': worksheet_write_boolean(ws, c.row - 1, c.col - 1, v == "1", nullptr); break;
            case 'f': worksheet_write_formula(ws, c.row - 1, c.col - 1, v.constData(), nullptr); break;
            default: worksheet_write_string(ws, c.row - 1, c.col - 1, v.constData(), nullptr); break;
            }
        }
        lxw_row_col_options hidden = {1, 0, 0};
        if (s == 1 || s == 2)
            for (int r = last + (s == 1 ? 13 : 7); r <= (s == 1 ? 112 : 106); ++r)
                worksheet_set_row_opt(ws, r - 1, LXW_DEF_ROW_HEIGHT, nullptr, &hidden);
    }
    if (workbook_close(wb) != LXW_NO_ERROR)
        fail("libxlsxwriter could not write its file");
    // Our save reaches the disk before it replaces the old file; so does the floor's.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0)
        fail("cannot sync the floor's file");
    ::close(fd);
}

TBenchRegistrar auditExportFigure("audit_export", 80, [](TBenchContext &c) {
    const TSingleForecastRun run = sampleRun();
    const QStringList details = run.ClientDetails.split(QStringLiteral("\r\n"));
    const QString out = QCoreApplication::applicationDirPath();
    const QString xlsx = QDir(out).filePath(QStringLiteral("audit.xlsx"));
    auto exportTo = [&](const QString &path) {
        auto wb = TXlsxWorkbook::New(4);
        BuildAuditWorkbook(*wb, false, run, details);
        SaveWorkbookFile(*wb, path);
    };
    try {
        // A new file each time, for both.
        const double ours = BestSeconds(5, [&] {
            QFile::remove(xlsx);
            exportTo(xlsx);
        });

        auto saved = TXlsxWorkbook::Load(xlsx);
        QStringList names;
        QList<QList<TCell>> cells;
        for (int s = 1; s <= saved->SheetCount(); ++s) {
            saved->SelectSheet(s);
            names << saved->SheetName(s);
            cells << QList<TCell>();
            saved->ForEachCell([&](int r, int col, const QString &v) { cells.last().append({r, col, v}); });
        }
        // On the same disk as ours.
        const QString floorPath = QDir(out).filePath(QStringLiteral("floor.xlsx"));
        const double floor = BestSeconds(5, [&] {
            QFile::remove(floorPath);
            writeWithLibxlsxwriter(floorPath, names, cells, AuditLastYear(run));
        });
        QFile::remove(floorPath);
        c.Info(QStringLiteral("audit_export_ms"), ours * 1000, QStringLiteral("ms"));
        {
            std::unique_ptr<TXlsxWorkbook> wb;
            const double build = BestSeconds(5, [&] { wb = TXlsxWorkbook::New(4); BuildAuditWorkbook(*wb, false, run, details); });
            QByteArray bytes;
            const double pack = BestSeconds(5, [&] { wb = TXlsxWorkbook::New(4); BuildAuditWorkbook(*wb, false, run, details); bytes = wb->SaveToBytes(false); });
            c.Info(QStringLiteral("audit_export_build_ms"), build * 1000, QStringLiteral("ms"));
            c.Info(QStringLiteral("audit_export_pack_ms"), (pack - build) * 1000, QStringLiteral("ms"));
            c.Info(QStringLiteral("audit_export_floor_ms"), floor * 1000, QStringLiteral("ms"));
        }
        c.Report("audit_export", ours / floor, "ratio", "<= 2");

        // Into an existing workbook with a macro project and a user's sheet, and as .xls.
        const QString vba = QStringLiteral("/usr/share/doc/python3-xlsxwriter/examples/vbaProject.bin");
        const QString xlsm = QDir(out).filePath(QStringLiteral("audit.xlsm"));
        if (QFile::exists(vba)) {
            QFile::remove(xlsm);
            lxw_workbook *wb = workbook_new(xlsm.toLocal8Bit().constData());
            lxw_worksheet *mine = workbook_add_worksheet(wb, "My notes");
            worksheet_write_string(mine, 0, 0, "A sheet of the user's own", nullptr);
            workbook_add_vba_project(wb, vba.toLocal8Bit().constData());
            if (workbook_close(wb) != LXW_NO_ERROR)
                fail("cannot write the macro workbook");
            auto existing = OpenWorkbookFile(xlsm);
            BuildAuditWorkbook(*existing, true, run, details);
            SaveWorkbookFile(*existing, xlsm);
        } else {
            std::fprintf(stderr, "audit_export: no macro project sample (%s); audit.xlsm not written\n", qPrintable(vba));
        }
        exportTo(QDir(out).filePath(QStringLiteral("audit.xls")));
    } catch (const EError &e) {
        fail(qPrintable(e.message()));
    }
});

} // namespace
