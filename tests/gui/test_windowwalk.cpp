// Every window and page at the program's own size, and the main window's
// pages maximised on a large screen, in a light and a dark skin, looked at as
// WindowChecks.h says a window must show; a picture of each window goes to
// the build tree's screens folder for a person to look at.
#include "AppFixture.h"
#include "CalcServer.h"
#include "ColourContrast.h"
#include "ClientRecords.h"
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
#include "TemplateSet.h"
#include "UiChartMenu.h"
#include "UiPaintedText.h"
#include "UiResultWidgets.h"
#include "UiSkin.h"
#include "UiWizard.h"
#include "WindowChecks.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

#include <functional>

namespace {

// Names given to SetSkinName; look() calls pictures "dark" only when the current skin equals
// kDark, so any other skin is filed as light.
const QString kLight = QStringLiteral("Office2007Silver");
const QString kDark = QStringLiteral("DarkRoom");

// Every tab of every tab widget in `w`, one after the other (and the tabs inside them).
void eachTab(QWidget *w, const std::function<void(const QString &)> &look, const QString &path = QString())
{
    // Gathers tab widgets that are visible, whose tab bar is visible and that pass OnTop.
    QList<QTabWidget *> tabs;
    for (QTabWidget *t : w->findChildren<QTabWidget *>())
        if (t->isVisible() && t->tabBar()->isVisible() && OnTop(t->tabBar()))
            tabs << t;
    // Only the outermost ones here; the inner ones as their page is shown.
    QList<QTabWidget *> outer;
    // A tab widget counts as inner when any widget between it and `w` is itself in the list; the
    // recursion into its outer page reaches it, so walking it here too would take its pictures
    // twice.
    for (QTabWidget *t : tabs) {
        bool inner = false;
        for (QWidget *p = t->parentWidget(); p && p != w; p = p->parentWidget())
            if (tabs.contains(qobject_cast<QTabWidget *>(p)))
                inner = true;
        if (!inner)
            outer << t;
    }
    // With no tabs to walk, `look` runs once with the path built so far; for a window without tabs
    // that path is empty.
    if (outer.isEmpty()) {
        look(path);
        return;
    }
    for (QTabWidget *t : outer) {
        // The index is put back after the walk, so the window is left on the tab it showed and the
        // next row does not start on its last tab.
        const int was = t->currentIndex();
        for (int i = 0; i < t->count(); ++i) {
            if (!t->isTabVisible(i))
                continue;
            t->setCurrentIndex(i);
            // The short wait lets the newly shown page handle its show and paint events before the
            // recursion looks at it.
            QTest::qWait(20);
            // For example, a tab text "&Cash Flow " becomes "Cash Flow", then "cash flow", then
            // "cash_flow"; under an outer tab named "assets" the path becomes "assets-cash_flow".
            const QString name = t->tabText(i).remove(QLatin1Char('&')).trimmed().toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
            // Inside the page, the tab widgets that were inner here become the outermost ones, so
            // nesting of any depth is walked one level per call.
            eachTab(t->widget(i), look, path.isEmpty() ? name : path + QLatin1Char('-') + name);
        }
        t->setCurrentIndex(was);
    }
}

// Scans arClientSummaries in order and returns the first ID whose surname matches exactly; if
// several clients share a surname, the later ones are never found, and with no match the result is
// an empty string, which initTestCase checks for.
QString clientNamed(const QString &surname)
{
    for (const TClientSummary &e : std::as_const(arClientSummaries))
        if (e.Surname == surname)
            return e.ID;
    return QString();
}

} // namespace

class TestWindowWalk : public QObject {
    Q_OBJECT

    std::unique_ptr<TAppFixture> app;
    // ID of the Patel client, set in initTestCase; switchClient always comes back to it.
    QString couple;
    QSize m_size;   // the main window's, this pass
    QString m_pass; // in the pictures' names: "" at the program's own size

    // Resets the simulation details to their defaults and sets annual consumption to 55000 before
    // filling the parameters from the current client, so each wizard run starts from the same
    // figures whatever an earlier row left behind.
    TProjectionParams params()
    {
        TdmAPI::SetDefaultSimDetails(dmAPI->SimDetails);
        dmAPI->SimDetails.AnnualConsumption = 55000;
        TProjectionParams PP;
        dmAPI->UpdateTProjectionParams(dmAPI->ClientID, dmAPI->SavedClientInfo, dmAPI->SimDetails, PP);
        return PP;
    }

    // Until the window's layout holds still: the texts a page just took ask for
    // room through layout requests, and on a busy machine a short pause can end
    // before they are all handled, when a label still has the width it had.
    static void settle(QWidget *window)
    {
        // One rectangle for the window, then one per child in findChildren order; a child hidden
        // from the window contributes an empty rectangle, so a child showing or hiding also
        // changes the list.
        auto shape = [window] {
            QList<QRect> g{window->geometry()};
            for (const QWidget *w : window->findChildren<QWidget *>())
                g << (w->isVisibleTo(window) ? w->geometry() : QRect());
            return g;
        };
        QList<QRect> before = shape();
        // Pass 0 only records a shape, so at least two rounds run; the loop returns once two
        // rounds in a row give the same shapes and gives up after 50.
        for (int pass = 0; pass < 50; ++pass) {
            // Layout requests are sent before the other events are processed, so the label sizes
            // they settle are in place when the shape is taken again.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            const QList<QRect> now = shape();
            if (pass > 0 && now == before)
                return;
            before = now;
        }
        // QFAIL returns only from settle; the rest of the row still runs, and walkWindow's check
        // of currentTestFailed keeps judge from running on a half-laid-out window.
        QFAIL(qPrintable(QStringLiteral("the layout of %1 never held still").arg(window->objectName())));
    }

    // Looks at `window` on each of its tabs; the picture of each goes to the screens folder.
    QStringList look(QWidget *window, const QString &name)
    {
        QStringList faults;
        settle(window);
        // Picture names begin with the skin and, in the maximised pass, "-max", for example
        // "dark-max-home-assets.png" for the home window's assets tab.
        QString skin = frmMain->skin1->SkinName() == kDark ? QStringLiteral("dark") : QStringLiteral("light");
        if (!m_pass.isEmpty())
            skin += QLatin1Char('-') + m_pass;
        eachTab(window, [&](const QString &page) {
            const QString where = name + (page.isEmpty() ? QString() : QLatin1Char('-') + page);
            const TWindowLook seen = LookAt(window, where);
            faults << seen.Faults;
            // The folder is made on every picture; mkpath succeeds when it already exists.
            QDir().mkpath(QStringLiteral(TALLYRA_SCREENS_DIR));
            seen.Picture.save(QStringLiteral(TALLYRA_SCREENS_DIR "/%1-%2.png").arg(skin, where));
        });
        return faults;
    }

    // Another client becomes current (the views drop what they showed), then this one again.
    void switchClient()
    {
        QVERIFY(dmAPI->LoadClientInfo(clientNamed(QStringLiteral("Smith"))));
        frmMain->CurrentClientChanged();
        QVERIFY(dmAPI->LoadClientInfo(couple));
        frmMain->CurrentClientChanged();
        app->TakeMessages();
    }

    // Ticks `box` (or unticks it) as an adviser does, with a click on it, so that its window hears of it.
    static void tick(QCheckBox *box, bool on = true)
    {
        // Nothing happens when the box already shows `on`, because a click would flip it the wrong
        // way.
        if (box->isChecked() == on)
            return;
        QStyleOptionButton opt;
        opt.initFrom(box);
        // The click lands at the centre of the indicator rectangle the box's style reports; the
        // QCOMPARE then fails the row if the click did not change the box.
        const QRect mark = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, mark.center());
        QCOMPARE(box->isChecked(), on);
    }

    // One row per skin and window, tagged for example "light home" or, with a suffix, "dark home
    // maximised"; judge matches known faults against these exact tags.
    static void addRows(const QStringList &skins, const QStringList &windows, const QString &suffix = QString())
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("window");
        for (const QString &skin : skins)
            for (const QString &w : windows)
                QTest::newRow(qPrintable((skin == kDark ? QStringLiteral("dark ") : QStringLiteral("light ")) + w + suffix))
                    << skin << w;
    }
    // Each name selects one branch of walkWindow.
    static QStringList everyWindow()
    {
        return {"login", "home", "advanced", "profile", "settings", "help", "clients", "picker", "consumption", "wizard",
                "forecast", "efficacy", "suscons", "whatif", "lifeexp", "audit", "devtools", "admin", "notice", "soa",
                "sections", "final", "free", "pdf"};
    }

    // Opens `window` (and its pages) in `skin` with the main window at `size`, and looks at each.
    void walkWindow(const QString &skin, const QString &window, const QSize &size, const QString &pass)
    {
        // Kept in members because the page lambda and look() read them while the walk runs.
        m_size = size;
        m_pass = pass;
        frmMain->skin1->SetSkinName(skin);
        frmMain->resize(m_size);
        frmMain->show();
        QStringList faults;
        // Docked pages are looked at through their top-level window; the size check then fails the
        // row if showing the page made the main window grow.
        auto page = [&](QWidget *p, const QString &name) {
            faults << look(p->window(), name);
            QCOMPARE(frmMain->size(), m_size);
        };
        // Each dialog is hidden again so the next row does not begin with it open.
        auto dialog = [&](QWidget *d, const QString &name) {
            d->show();
            faults << look(d, name);
            d->hide();
        };

        if (window == "login") {
            frmMain->navitmNavLogInClick();
            page(frmWelcome, window);
        } else if (window == "home") {
            frmMain->btnHome->click();
            page(frmMain, window);
        } else if (window == "advanced") {
            frmMain->btnAdvanced->click();
            page(frmMain, window);
            // Back to the basic navigation, so later rows do not start in the advanced view.
            frmMain->dxNavnavBasic->click();
        } else if (window == "profile") {
            frmMain->navitmNavBarProfileClick();
            page(frmProfile, window);
        } else if (window == "settings") {
            frmMain->navitmSettingsClick();
            page(frmSettings, window);
        } else if (window == "help") {
            frmMain->navitmNavHelpClick();
            page(frmHelp, window);
        } else if (window == "clients") {
            frmMain->navitmNavClientDetailsClick();
            page(frmClients, window);
            TfrmClients *c = frmClients;
            // Double-clicks the row whose first cell reads exactly "Mrs Priya Patel"; the QCOMPARE
            // then requires the member tab to be current.
            for (int r = 0; r < c->strgrdClients->rowCount(); ++r)
                if (auto *it = c->strgrdClients->item(r, 0); it && it->text() == QLatin1String("Mrs Priya Patel"))
                    c->strgrdClients->cellDoubleClicked(r, 0);
            QCOMPARE(c->pgctrl1->currentWidget(), c->tabMember);
            page(c, window + QStringLiteral("-patel"));
            c->btnCreateNew->click();
            page(c, window + QStringLiteral("-new"));
            // Cancel leaves the new-client form, so the clients page is not left half filled.
            c->btnCancel->click();
        } else if (window == "picker") {
            dialog(frmSelectClient, window);
        } else if (window == "consumption") {
            dialog(frmSetConsumption, window);
        } else if (window == "wizard") {
            frmWizard->CalcType = ctSingleForecast;
            frmWizard->show();
            // Every wizard page not marked hidden is made active in turn, and its picture is named
            // after the page's objectName.
            for (QWidget *p : frmWizard->wzd1->Pages()) {
                if (!frmWizard->wzd1->PageVisible(p))
                    continue;
                frmWizard->wzd1->SetActivePage(p);
                faults << look(frmWizard, window + QLatin1Char('-') + p->objectName());
            }
            frmWizard->hide();
        } else if (window == "forecast") {
            // QVERIFY returns from walkWindow when the wizard run fails, so no page is looked at.
            QVERIFY(frmWizard->RunWizardSingleForecast(params()));
            page(frmSingleForecast, window);
        } else if (window == "efficacy") {
            QVERIFY(frmWizard->RunWizardEfficacy(params()));
            page(frmEfficacy, window);
            // The same page is docked again after the client changes away and back, to see what it
            // shows once its views have dropped their contents.
            switchClient();
            frmMain->DockPage(frmEfficacy);
            page(frmEfficacy, window + QStringLiteral("-switched"));
        } else if (window == "suscons") {
            QVERIFY(frmWizard->RunWizardSusCons(params()));
            frmSusCons->UpdateForm();
            page(frmSusCons, window);
        } else if (window == "whatif") {
            frmMain->btnWhatIf->click();
            TfrmWzdWhatIf *w = frmWzdWhatIf;
            page(w, window + QStringLiteral("-actions"));
            // For each tile shown, Update opens a panel; the last visible direct child of
            // pnlDetails is taken as that panel and names the picture, falling back to the tile's
            // name, and the panel's Cancel buttons are clicked so the next tile starts from a
            // closed panel.
            for (TfrmTile *t : w->Tiles()) {
                if (!t->isVisibleTo(w))
                    continue;
                t->btnUpdate->click();
                QWidget *panel = nullptr;
                for (QWidget *c : w->pnlDetails->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                    if (c->isVisible())
                        panel = c;
                page(w, window + QLatin1Char('-') + (panel ? panel->objectName() : t->objectName()));
                if (panel)
                    for (QPushButton *b : panel->findChildren<QPushButton *>())
                        if (b->objectName().startsWith(QLatin1String("btnCancel")))
                            b->click();
            }
            w->btnCalculate->click();
            w->wiz1->SetActivePage(w->pgActions);
            page(w, window + QStringLiteral("-progress"));
            w->wiz1->SetActivePage(w->pgAttributions);
            page(w, window + QStringLiteral("-attributions"));
            // Home is clicked so later rows do not start on the what-if page.
            frmMain->btnHome->click();
        } else if (window == "lifeexp") {
            frmMain->navitmNavLifeExpectancyClick();
            page(frmCalcLifeExp, window + QStringLiteral("-open")); // no run yet, or none for this client
            // Unticking first makes the "-single" picture show the one-person result; ticking
            // again gives the couple's result under the window's plain name.
            tick(frmCalcLifeExp->chkCouple, false);
            frmCalcLifeExp->btnCalculate->click();
            page(frmCalcLifeExp, window + QStringLiteral("-single"));
            tick(frmCalcLifeExp->chkCouple);
            frmCalcLifeExp->btnCalculate->click();
            page(frmCalcLifeExp, window);
            switchClient();
            frmMain->navitmNavLifeExpectancyClick();
            page(frmCalcLifeExp, window + QStringLiteral("-switched"));
        } else if (window == "audit") {
            frmMain->btn1Click();
            // Ticking the couple box does nothing after the first kind; the kind is chosen by its
            // combo box text, so the text must match an item exactly.
            for (const QString &kind : {QStringLiteral("Histogram"), QStringLiteral("Percentiles")}) {
                tick(frmAudit->chkCouple);
                frmAudit->cmbCalcType->setCurrentText(kind);
                frmAudit->btnCalculate->click();
                page(frmAudit, window + QLatin1Char('-') + kind.toLower());
            }
        } else if (window == "devtools") {
            frmMain->DockPage(frmIO);
            page(frmIO, window);
        } else if (window == "admin") {
            frmMain->DockPage(frmAdmin);
            page(frmAdmin, window);
            frmAdmin->hide(); // no page of its own: the next page would be docked over it
        } else if (window == "notice") {
            dialog(frmModal, window);
        } else if (window == "soa" || window == "sections" || window == "final") {
            TfrmWizardSoA *s = frmWizardSoA;
            s->show();
            s->wzdSoA->SetActivePage(s->pgClient);
            if (window == "soa") {
                faults << look(s, window + QStringLiteral("-client"));
                s->wzdSoA->SetActivePage(s->pgReportType);
                faults << look(s, window + QStringLiteral("-type"));
            } else {
                // Rows are counted from 1 for strgrdClientsClickCell while item() counts from 0,
                // hence `r - 1`.
                for (int r = 1; r <= s->strgrdClients->rowCount(); ++r)
                    if (s->strgrdClients->item(r - 1, 0)
                        && s->strgrdClients->item(r - 1, 0)->text() == QLatin1String("Mrs Priya Patel"))
                        s->strgrdClientsClickCell(r);
                // A desired consumption and the what-if report type are set so every page up to
                // the final one has content to show.
                dmAPI->SCUP.DesiredConsumption = 62000;
                SetRadioGroupIndex(s->rdgrpReportType, rWhatIf);
                while (s->wzdSoA->ActivePage() != s->pgFinalSoA) {
                    QWidget *p = s->wzdSoA->ActivePage();
                    // The client and report-type pages are skipped here because the "soa" row
                    // already looks at them.
                    if (window == "sections" && p != s->pgClient && p != s->pgReportType)
                        faults << look(s, window + QLatin1Char('-') + p->objectName());
                    s->wzdSoA->Button(TWizardButton::Next)->click();
                    // Fails the row when Next leaves the wizard on the same page, which would
                    // otherwise make the loop run forever.
                    QVERIFY(s->wzdSoA->ActivePage() != p);
                }
                if (window == "final") {
                    faults << look(s, window);
                    // The final page also has its charts that are not on screen looked at and
                    // pictured.
                    faults << LookAtHiddenCharts(s, window + QStringLiteral("-pictures"));
                }
            }
            s->hide();
        } else if (window == "free") {
            frmMain->DockPage(frmReport);
            page(frmReport, window);
        } else if (window == "pdf") {
            dialog(frmPDF, window);
        }
        // A row that already failed returns before judge, so known faults are never judged against
        // a half-finished walk.
        app->TakeMessages();
        if (QTest::currentTestFailed())
            return;
        judge(faults);
    }

    // Fails on every fault the known ones do not cover, and on a known one no longer seen.
    void judge(const QStringList &faults)
    {
        // All faults are printed, known ones too, so the log lists everything the walk saw.
        if (!faults.isEmpty())
            qWarning().noquote() << faults.join(QLatin1Char('\n'));
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        QStringList unknown, reasons, stale;
        for (const QString &f : faults) {
            // A fault is known when some entry lists this row's tag and its pattern matches; the
            // first such entry wins, and each reason is recorded once.
            auto known = std::find_if(m_knownFaults.cbegin(), m_knownFaults.cend(),
                                      [&](const TKnownFault &k) { return k.rows.contains(row) && k.fault.match(f).hasMatch(); });
            if (known == m_knownFaults.cend())
                unknown << f;
            else if (!reasons.contains(known->reason))
                reasons << known->reason;
        }
        // An entry for this row that matches none of the faults is stale.
        for (const TKnownFault &k : m_knownFaults)
            if (k.rows.contains(row)
                && std::none_of(faults.cbegin(), faults.cend(), [&](const QString &f) { return k.fault.match(f).hasMatch(); }))
                stale << k.reason;
        // Unknown faults fail first, then stale entries; only when every fault is known does the
        // row end as a skip, for example one matched fault and no others gives a skip that names
        // its reason.
        QVERIFY2(unknown.isEmpty(), qPrintable(QString::number(unknown.size()) + QStringLiteral(" texts do not read whole")));
        QVERIFY2(stale.isEmpty(), qPrintable(QStringLiteral("known faults no longer seen (drop them from the list): ") + stale.join(QStringLiteral("; "))));
        if (!reasons.isEmpty())
            QSKIP(qPrintable(QStringLiteral("known, mended elsewhere: ") + reasons.join(QStringLiteral("; "))));
    }

private Q_SLOTS:
    // The templates folder is set before the fixture exists and the size before start-up, so the
    // program starts with both in place; consumption 55000 matches params().
    void initTestCase()
    {
        Templates::SetFolder(QStringLiteral(TALLYRA_TEMPLATES_DIR));
        app = std::make_unique<TAppFixture>();
        frmMain->resize(kOwnSize);
        QVERIFY(app->StartAndLogIn());
        couple = clientNamed(QStringLiteral("Patel"));
        QVERIFY(!couple.isEmpty());
        QVERIFY(dmAPI->LoadClientInfo(couple));
        frmMain->ConsumptionPA = 55000;
        frmMain->CurrentClientChanged();
        app->TakeMessages();
    }
    void cleanupTestCase() { app.reset(); }

    // Run on its own, each skin shows most windows for the first time in it, as an adviser who
    // works in it sees them; one after the other, the dark one shows them after a change of skin.
    void everyWindowReadsWholeInTheLightSkin_data() { addRows({kLight}, everyWindow()); }
    // Each light row opens its window in the light skin at the program's own size.
    void everyWindowReadsWholeInTheLightSkin()
    {
        QFETCH(QString, skin);
        QFETCH(QString, window);
        walkWindow(skin, window, kOwnSize, QString());
    }
    void everyWindowReadsWholeInTheDarkSkin_data() { addRows({kDark}, everyWindow()); }
    // Dark rows run after the light ones, so in a full run they show each window after a change of
    // skin.
    void everyWindowReadsWholeInTheDarkSkin()
    {
        QFETCH(QString, skin);
        QFETCH(QString, window);
        walkWindow(skin, window, kOwnSize, QString());
    }

    // The pages docked in the main window, with the main window maximised on a large screen.
    void dockedPagesReadWholeMaximised_data()
    {
        addRows({kLight, kDark},
                {"login", "home", "advanced", "profile", "settings", "help", "clients", "forecast", "efficacy", "suscons",
                 "whatif", "lifeexp", "audit", "devtools", "admin", "free"},
                QStringLiteral(" maximised"));
    }
    void dockedPagesReadWholeMaximised()
    {
        QFETCH(QString, skin);
        QFETCH(QString, window);
        walkWindow(skin, window, kLargeScreen, QStringLiteral("max"));
        // The main window goes back to its own size so no later row starts maximised.
        frmMain->resize(kOwnSize);
    }

private:
    // The main window's size in the own-size rows, which page() checks is kept.
    static constexpr QSize kOwnSize{1200, 820};
    static constexpr QSize kLargeScreen{1600, 1000};

    // Faults known and being mended in windows of their own: the walk still runs and says what it saw.
    struct TKnownFault {
        // Row tags exactly as addRows builds them, for example "dark home maximised".
        QStringList rows;
        QRegularExpression fault; // what the walk says of it
        QString reason;
    };
    // With the list empty, every fault is unknown, no entry can go stale, and no row is skipped.
    const QVector<TKnownFault> m_knownFaults = {};
};

QTEST_MAIN(TestWindowWalk)
#include "test_windowwalk.moc"
