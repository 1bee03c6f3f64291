// Pictures of the client details editor for a person to look at, not a test:
// one of the main window per tab of a couple's record, one of the client list
// and one of a new record, against the stand-in.
//   gui_screenshots FOLDER   (scripts/screenshots.sh builds and runs it)
#include "AppFixture.h"
#include "CalcServer.h"
#include "ClientRecords.h"
#include "CoreSession.h"
#include "FormClientDetails.h"
#include "FormIO.h"
#include "FormMain.h"
#include "UiClientGrids.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <cstdio>

namespace {

// Says what went wrong, or "".
QString shoot(TAppFixture &app, const QDir &dir)
{
    if (!app.StartStandin())
        return QStringLiteral("the stand-in did not start");
    dmAPI->client1.BaseURL = app.Standin().baseUrl();
    if (!SignInThroughApi(*dmAPI, *frmIO, app.Standin().options().demoEmail, app.Standin().options().demoPassword))
        return QStringLiteral("the demo adviser could not sign in");
    dmAPI->ClearCurrentClient();
    if (!LoadClientList())
        return QStringLiteral("the client list did not load");
    RefreshClientGrids();
    frmMain->navitmNavClientDetailsClick();
    frmMain->resize(1400, 900);

    TfrmClients *w = frmClients;
    int row = -1;
    for (int r = 0; r < w->strgrdClients->rowCount(); ++r)
        if (auto *it = w->strgrdClients->item(r, 0); it && it->text() == QLatin1String("Mrs Priya Patel"))
            row = r;
    if (row < 0)
        return QStringLiteral("no row shows Mrs Priya Patel");
    w->strgrdClients->cellDoubleClicked(row, 0);
    if (w->pgctrl1->currentWidget() != w->tabMember)
        return QStringLiteral("Mrs Priya Patel's record did not open");

    QString failed;
    const auto save = [&](const QString &name) {
        QTest::qWait(150); // for the tab to paint
        const QString path = dir.filePath(name);
        if (!frmMain->grab().save(path) && failed.isEmpty())
            failed = QStringLiteral("could not write ") + path;
    };
    for (int i = 0; i < w->pgctrl2->count(); ++i) {
        w->pgctrl2->setCurrentIndex(i);
        save(QStringLiteral("tab%1.png").arg(i + 1));
    }
    w->pgctrl1->setCurrentIndex(0);
    save(QStringLiteral("select.png"));
    w->btnCreateNew->click();
    w->pgctrl2->setCurrentIndex(0);
    save(QStringLiteral("create.png"));
    w->btnCancel->click();
    return failed;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    QString why;
    {
        TAppFixture app;
        why = shoot(app, dir);
    }
    if (!why.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    std::printf("pictures in %s\n", qPrintable(dir.absolutePath()));
    return 0;
}
