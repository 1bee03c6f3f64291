#pragma once
// The main window: the shell that docks the pages into its client panel, with
// the basic mode (home menu and button strip), the advanced mode (navigation
// bar), the status bar and the splash screen of the start-up.
#include "CalcRecords.h"
#include "ui_FormMain.h"

#include <QLabel>
#include <QMainWindow>

class QStackedLayout;
class TSplash;
class TSkinController;

class TfrmMain : public QMainWindow, public Ui::TfrmMain {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The yearly consumption chosen for the current client; the home menu's calculations use it.
    float ConsumptionPA = 0;
    // A goal above it opens the calculations that spend it; from it the label shows the amount.
    static constexpr float kConsumptionThreshold = 15000;

    TSplash *splash1 = nullptr;
    TSkinController *skin1 = nullptr;

    // Status-bar panel 0..7.
    QLabel *Panel(int index) const;

    void HideAllForms();
    void EnableBasicMenuButtons();
    void SetConsumptionLabel();
    void navitmNavLogInClick();

    // The home menu follows the current client (caption, consumption, buttons);
    // when the client is another one than before, ClientSwitched is emitted so
    // that every window drops the results it shows for the previous client.
    void CurrentClientChanged();
    // Another adviser has signed in: nothing of the previous session stays in
    // any window or in the server client (replies, client list, current
    // client, results, what was typed or picked in the editor, the tools and
    // the calculators), before the new session's first request.
    void EndSession();

    // Hides all pages, then shows `page` over the whole client panel.
    void DockPage(QWidget *page);

    // Handlers (public so that other windows can press them, as the pages do).
    void FormShow();
    void btnHomeClick();
    void btnAdvancedClick();
    void btnHelpClick();
    void navitmNavHelpClick();
    void navitmNavBarProfileClick();
    void navitmSettingsClick();
    void navitmNavClientDetailsClick();
    void navitmNavLifeExpectancyClick();
    void btn1Click();
    void dxNavnavBasicClick();
    void lblClientNameClick();
    void lblConsumptionClick();
    void btnBestEstimateClick();
    void btnEfficacyClick();
    void btnSusConsClick();
    void btnWhatIfClick();
    // Builds the what-if statement of advice for the current client in the docked final editor.
    void btnReportClick();
    void navitmAdminClick();
    void navitmNavSingleForecastClick();
    void navitmNavEfficacyClick();
    void navitmNavSusConsClick();
    void navitmSoAClick();
    void img1DblClick();

Q_SIGNALS:
    void ClientSwitched();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    // The parameters of the home menu's calculations: the saved client, the
    // default settings and the consumption chosen here.
    void FillProjectionParams(TProjectionParams &PP);

    QString m_shownClientID;
    QStackedLayout *m_dock = nullptr;
    void ensurePanels();
    QList<QLabel *> m_panels;
    bool m_shown = false;
};

extern TfrmMain *frmMain;
