// The what-if run through the real wizard against the stand-in: how many
// sustainable-consumption requests it sends for 0, 1, 5 and 9 changed actions,
// and a nine-action run against ten requests sent and parsed by TdmAPI alone.
#include "AppFixture.h"
#include "Bench.h"
#include "CalcServer.h"
#include "ClientRecords.h"
#include "FormMain.h"
#include "FormSusConsumption.h"
#include "FormWzdWhatIf.h"
#include "ReplyLog.h"
#include "UiWizard.h"

#include <QGroupBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace {

// Changes the first `n` actions in step order through their controls.
void changeActions(TfrmWzdWhatIf *w, int n)
{
    w->ResetAllControls();
    const std::function<void()> actions[9] = {
        [w] { w->trkNRA1->setValue(w->sNRA1 + 1); },
        [w] { w->txtSavings1->setValue(200); },
        [w] { SetRadioGroupIndex(w->rdgpAgePension, 3); },
        [w] {
            w->trkEarningsYrs1->setValue(2);
            w->txtEarningsAmt1->setValue(20000);
        },
        [w] { w->trkGrowth85->setValue(int(w->sGrowth85) + 10); },
        [w] { SetRadioGroupIndex(w->rdgpSuper1, 2); },
        [w] { w->trkHome->setValue(20); },
        [w] { w->trkDiscSpend->setValue(-30); },
        [w] { w->trkBequest->setValue(-50); },
    };
    for (int i = 0; i < n; ++i)
        actions[i]();
}

TBenchRegistrar whatif("whatif", 60, [](TBenchContext &c) {
    TAppFixture app;
    if (!app.StartAndSignIn() || !LoadClientList())
        return;
    QString id;
    for (const TClientSummary &e : std::as_const(arClientSummaries))
        if (e.Surname == QLatin1String("Smith"))
            id = e.ID;
    if (id.isEmpty() || !dmAPI->LoadClientInfo(id))
        return;
    frmMain->resize(1280, 900);
    frmMain->show();
    frmMain->btnHome->click();
    frmMain->btnWhatIf->click();
    TfrmWzdWhatIf *w = frmWzdWhatIf;

    for (int n : {0, 1, 5, 9}) {
        changeActions(w, n);
        app.Standin().clearLog();
        w->btnCalculate->click();
        app.TakeMessages();
        const int sent = int(app.Standin().requests(QStringLiteral("projection/suscon")).size());
        c.Report(QStringLiteral("whatif_requests_%1").arg(n), sent, QStringLiteral("requests"),
                 QStringLiteral("== %1").arg(n + 1));
    }

    changeActions(w, 9);
    const double wizard = BestSeconds(3, [&] {
        w->wiz1->SetActivePage(w->pgActions);
        w->btnCalculate->click();
        app.TakeMessages();
    });
    TProjectionParams PP;
    TdmAPI::SetDefaultSimDetails(dmAPI->SimDetails);
    dmAPI->UpdateTProjectionParams(dmAPI->ClientID, dmAPI->SavedClientInfo, dmAPI->SimDetails, PP);
    // What the run asks of the server: the ten steps, and the chance of the goal with every action.
    TProjectionParams goal = w->AllActions;
    goal.AnnualConsumption = float(w->txtConsumption->Value());
    const double alone = BestSeconds(3, [&] {
        for (int k = 0; k < 10; ++k)
            dmAPI->RunSusConsCalculator(PP, IO().memSusCons, frmSusCons->arSusCons);
        TEfficacyData atGoal;
        dmAPI->RunEfficacy(goal, atGoal);
    });
    c.Report(QStringLiteral("whatif_run"), wizard / alone, QStringLiteral("ratio"), QStringLiteral("<= 1.2"));
    c.Info(QStringLiteral("whatif_run_ms"), wizard * 1000, QStringLiteral("ms"));
    c.Info(QStringLiteral("whatif_ten_requests_ms"), alone * 1000, QStringLiteral("ms"));
});

} // namespace
