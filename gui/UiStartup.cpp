/*
 * Builds the program's global windows and modules one by one into their global pointers, logging
 * each creation and moving the splash screen between steps, and deletes them again in reverse
 * order. frmMain is created first because the progress, line and refresh helpers reach the splash
 * through frmMain->splash1. RunProgram ties this together: it installs the UI hooks, creates the
 * forms, shows the main window and runs the event loop, then tears everything down and clears the
 * hooks.
 */
#include "UiStartup.h"

#include "CalcServer.h"
#include "LocalDatabase.h"
#include "FormAdmin.h"
#include "FormAudit.h"
#include "FormCalcLifeExp.h"
#include "FormClientDetails.h"
#include "FormEfficacy.h"
#include "FormHelp.h"
#include "FormIO.h"
#include "FormMain.h"
#include "FormModal.h"
#include "FormPDF.h"
#include "FormProfile.h"
#include "FormRTF.h"
#include "FormRTFOutput.h"
#include "FormReport.h"
#include "FormSelectClient.h"
#include "FormSetConsumption.h"
#include "FormSettings.h"
#include "FormSingleForecast.h"
#include "FormSusConsumption.h"
#include "FormWelcome.h"
#include "FormWizard.h"
#include "FormWizardSoA.h"
#include "FormWzdWhatIf.h"
#include "UiApp.h"
#include "UiDialogs.h"
#include "UiSplash.h"

#include <QTimer>

namespace {

// Stores the new object in the global pointer the caller passes and logs "create NAME"; the name
// serves only the log.
template <typename T>
void create(T *&global, const char *name)
{
    global = new T;
    StartupLog() << QStringLiteral("create ") + QLatin1String(name);
}

// These three helpers need frmMain to exist already, since they dereference frmMain->splash1
// without a check.
void progress(int position) { frmMain->splash1->SetProgress(position); }
void line(const char *text) { frmMain->splash1->AddLine(QString::fromLatin1(text)); }
void refresh() { frmMain->splash1->Refresh(); }

} // namespace

void CreateApplicationForms()
{
    // Cleared so that the log holds only this run's entries.
    StartupLog().clear();
    create(frmMain, "frmMain");
    create(dmDB, "dmDB");
    create(dmAPI, "dmAPI");
    create(frmWzdWhatIf, "frmWzdWhatIf");
    create(frmHelp, "frmHelp");
    create(frmSetConsumption, "frmSetConsumption");
    progress(10);
    create(frmIO, "frmIO");
    progress(12);
    create(frmProfile, "frmProfile");
    progress(14);
    create(frmReport, "frmReport");
    progress(16);
    create(frmCalcLifeExp, "frmCalcLifeExp");
    progress(18);
    create(frmClients, "frmClients");
    progress(20);
    create(frmSingleForecast, "frmSingleForecast");
    progress(22);
    line("Loaded main page");
    // The progress values are fixed steps, not measured times; calls with no work between them
    // just advance the bar.
    progress(24);
    progress(26);
    progress(28);
    line("Loaded life expectancy calculator");
    progress(30);
    create(frmSusCons, "frmSusCons");
    progress(32);
    line("Loaded sustainable consumption calculator");
    create(frmWelcome, "frmWelcome");
    progress(34);
    progress(36);
    progress(38);
    line("Loaded user profile");
    create(frmAudit, "frmAudit");
    progress(40);
    create(frmSelectClient, "frmSelectClient");
    line("Loaded client database");
    progress(42);
    create(frmAdmin, "frmAdmin");
    progress(44);
    create(frmModal, "frmModal");
    progress(46);
    progress(48);
    create(frmEfficacy, "frmEfficacy");
    progress(50);
    create(frmSettings, "frmSettings");
    progress(52);
    create(frmPDF, "frmPDF");
    progress(54);
    create(frmRTF, "frmRTF");
    progress(56);
    create(frmRTFOutput, "frmRTFOutput");
    progress(58);
    refresh();
    progress(60);
    refresh();
    progress(62);
    create(frmWizard, "frmWizard");
    // The bar jumps from 62 to 80 across this one creation.
    progress(80);
    create(frmWizardSoA, "frmWizardSoA");
    // The dialogs run on their own belong to the main window. A window manager
    // hands the keyboard to a message over a dialog only when that dialog is
    // some window's: over one of no window the manager and Qt pass the keyboard
    // to and fro for ever, and the message is never painted.
    for (QDialog *d : std::initializer_list<QDialog *>{frmSelectClient, frmSetConsumption, frmPDF, frmWizard, frmWizardSoA})
        d->setParent(frmMain, d->windowFlags());
    // The bar ends back at 0 after the last creation; the refresh paints that if the splash is
    // visible.
    progress(0);
    refresh();
}

namespace {
// Deletes the object and nulls the global, so a second call on the same pointer deletes nothing.
template <typename T>
void destroy(T *&global)
{
    delete global;
    global = nullptr;
}
} // namespace

void DestroyApplicationForms()
{
    // Pages docked into the main window are its children by now: take them out first.
    destroy(frmWizardSoA);
    destroy(frmWizard);
    destroy(frmRTFOutput);
    destroy(frmRTF);
    destroy(frmPDF);
    destroy(frmSettings);
    destroy(frmEfficacy);
    destroy(frmModal);
    destroy(frmAdmin);
    destroy(frmSelectClient);
    destroy(frmAudit);
    destroy(frmWelcome);
    destroy(frmSusCons);
    destroy(frmSingleForecast);
    destroy(frmClients);
    destroy(frmCalcLifeExp);
    destroy(frmReport);
    destroy(frmProfile);
    destroy(frmIO);
    destroy(frmSetConsumption);
    destroy(frmHelp);
    destroy(frmWzdWhatIf);
    destroy(dmAPI);
    destroy(dmDB);
    // The main window goes last. The dialogs reparented to it are deleted before it, and a deleted
    // child leaves its Qt parent, so deleting frmMain does not reach them again.
    destroy(frmMain);
}

int RunProgram(int argc, char **argv, const std::function<void()> &onShown)
{
    // The application object lives on the stack for the whole run, so every form is created after
    // it and destroyed before it.
    TApplication app(argc, argv);
    TWidgetUiHooks hooks;
    // The hooks are in place from before the first form is created until after the last one is
    // deleted.
    SetAppUi(&hooks);
    CreateApplicationForms();
    frmMain->show();
    if (onShown)
        QTimer::singleShot(0, &app, onShown);
    const int rc = app.exec();
    DestroyApplicationForms();
    SetAppUi(nullptr);
    return rc;
}
