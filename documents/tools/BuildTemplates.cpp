// Builds the program's templates: every "NAME.txt" of the source folder becomes
// "NAME.dhs" in the output folder, a word-processing document encrypted with
// the templates' default password.
//   tallyra-build-templates SOURCE_DIR OUTPUT_DIR
#include "Docx.h"
#include "Errors.h"
#include "OoxmlCrypto.h"
#include "RichDocument.h"
#include "SaveFile.h"
#include "TemplateMarkup.h"
#include "TemplateSet.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    // Set before QGuiApplication is built, so text layout can run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    // Exit status is 2 for wrong usage, 1 for any failure, and 0 on success.
    if (args.size() != 3) {
        err << "usage: tallyra-build-templates SOURCE_DIR OUTPUT_DIR\n";
        return 2;
    }
    const QDir source(args[1]);
    QDir().mkpath(args[2]);
    const QDir output(args[2]);
    // Files only, sorted by name. The first failure stops the run, and outputs already written
    // stay.
    const QStringList sources = source.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    if (sources.isEmpty()) {
        err << "no template sources in " << args[1] << "\n";
        return 1;
    }
    try {
        for (const QString &name : sources) {
            QFile in(source.filePath(name));
            if (!in.open(QIODevice::ReadOnly)) {
                err << "cannot read " << in.fileName() << "\n";
                return 1;
            }
            TRichDocument doc;
            TemplateMarkup::Build(QString::fromUtf8(in.readAll()), doc);
            // Uses the same default constant that Templates::Password falls back to, so the
            // program opens these files without a password setting.
            const QByteArray file = OoxmlCrypto::EncryptAgile(Docx::Write(doc), QString::fromLatin1(Templates::kDefaultPassword));
            // chopped(4) drops ".txt", so "Risks.txt" becomes "Risks.dhs".
            const QString target = output.filePath(name.chopped(4) + QStringLiteral(".dhs"));
            if (const QString why = WriteFileWhole(target, file); !why.isEmpty()) {
                err << "cannot write " << target << ": " << why << "\n";
                return 1;
            }
        }
    } catch (const EError &e) {
        err << e.message() << "\n";
        return 1;
    }
    return 0;
}
