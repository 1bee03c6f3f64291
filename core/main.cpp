/*
 * Starts the application: installs the widget UI hooks, creates and shows the forms, runs the
 * event loop, then undoes each step in reverse order.
 */
#include "FormMain.h"
#include "UiApp.h"
#include "UiDialogs.h"
#include "UiStartup.h"

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TWidgetUiHooks hooks;
    SetAppUi(&hooks);
    CreateApplicationForms();
    frmMain->show();
    const int rc = app.exec();
    DestroyApplicationForms();
    SetAppUi(nullptr);
    return rc;
}
