// The wizards' frame: page order, hidden pages, the refusing hook, buttons,
// and a wizard dialog that declines to open.
#include "TestRuns.h"
#include "UiWizard.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Four plain widgets become the wizard's pages, each carrying "title" and "description" properties
// that the header is expected to show. A QLabel child is added as well, and the first test expects
// Pages() to list only the four widgets, so that label must not be taken as a page.
struct TFourPages {
    TWizardControl wzd;
    QList<QWidget *> pages;
    TFourPages()
    {
        for (int i = 0; i < 4; ++i) {
            auto *p = new QWidget(&wzd);
            p->setObjectName(QStringLiteral("pg%1").arg(i));
            p->setProperty("title", QStringLiteral("Title %1").arg(i));
            p->setProperty("description", QStringLiteral("Description %1").arg(i));
            pages << p;
        }
        new QLabel(QStringLiteral("not a page"), &wzd);
        // Setup runs after every child exists, so it sees all four pages and the label.
        wzd.Setup();
    }
    // The header labels are found by object name, and findChild returns null when no such child
    // exists, so these helpers rely on Setup having created both labels.
    QString headerTitle() const { return wzd.findChild<QLabel *>(QStringLiteral("wizardTitle"))->text(); }
    QString headerText() const { return wzd.findChild<QLabel *>(QStringLiteral("wizardDescription"))->text(); }
};

// CanOpen always refuses and counts each time it is asked; the last test expects exec to ask
// exactly once.
class TRefusingWizard : public TWizardDialog {
public:
    int asked = 0;

protected:
    bool CanOpen() override
    {
        ++asked;
        return false;
    }
};

} // namespace

class TestWizardFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // On the first page Back is off and Next is on. One Next click moves to the second page and
    // the header follows it. SetPageTitle on the active page changes the header at once.
    void pagesInOrderWithTheirHeader()
    {
        TFourPages f;
        QCOMPARE(f.wzd.Pages(), f.pages);
        QCOMPARE(f.wzd.ActivePage(), f.pages[0]);
        QCOMPARE(f.headerTitle(), QStringLiteral("Title 0"));
        QVERIFY(!f.wzd.Button(TWizardButton::Back)->isEnabled());
        QVERIFY(f.wzd.Button(TWizardButton::Next)->isEnabled());
        f.wzd.Button(TWizardButton::Next)->click();
        QCOMPARE(f.wzd.ActivePage(), f.pages[1]);
        QCOMPARE(f.headerText(), QStringLiteral("Description 1"));
        f.wzd.SetPageTitle(f.pages[1], QStringLiteral("Renamed"));
        QCOMPARE(f.headerTitle(), QStringLiteral("Renamed"));
    }

    // With pages 1 and 2 hidden, one Next click goes from page 0 straight to page 3 with a single
    // PageChanged, not one per skipped page, and Back returns to page 0. Once page 3 is hidden
    // too, page 0 is the only visible page, so Next is off.
    void hiddenPagesAreSkippedBothWays()
    {
        TFourPages f;
        f.wzd.SetPageVisible(f.pages[1], false);
        f.wzd.SetPageVisible(f.pages[2], false);
        QSignalSpy changed(&f.wzd, &TWizardControl::PageChanged);
        f.wzd.Button(TWizardButton::Next)->click();
        QCOMPARE(f.wzd.ActivePage(), f.pages[3]);
        QCOMPARE(changed.count(), 1);
        // The last visible page: nowhere further to go.
        QVERIFY(!f.wzd.Button(TWizardButton::Next)->isEnabled());
        // GoNext returns false when no visible page follows the active one, as the disabled Next
        // shows.
        QVERIFY(!f.wzd.GoNext());
        f.wzd.Button(TWizardButton::Back)->click();
        QCOMPARE(f.wzd.ActivePage(), f.pages[0]);
        f.wzd.SetPageVisible(f.pages[3], false);
        QVERIFY(!f.wzd.Button(TWizardButton::Next)->isEnabled());
    }

    void theHookCanRefuseEitherWay()
    {
        TFourPages f;
        QList<QPair<QWidget *, QWidget *>> asked;
        bool allow = true;
        // The hook is asked with (from, to) before each move. Trace: two allowed GoNext calls
        // record (0,1) and (1,2). With allow false, GoBack records (2,1) and
        // SetActivePage(pages[3]) records (2,3), and both return false. That gives four entries,
        // two PageChanged signals, and page 2 still active.
        f.wzd.PageChanging = [&](QWidget *from, QWidget *to) {
            asked << qMakePair(from, to);
            return allow;
        };
        QSignalSpy changed(&f.wzd, &TWizardControl::PageChanged);
        QVERIFY(f.wzd.GoNext());
        QVERIFY(f.wzd.GoNext());
        allow = false;
        QVERIFY(!f.wzd.GoBack());
        QVERIFY(!f.wzd.SetActivePage(f.pages[3]));
        QCOMPARE(f.wzd.ActivePage(), f.pages[2]);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(asked.size(), 4);
        QCOMPARE(asked[2], qMakePair(f.pages[2], f.pages[1]));
        // Going to the page already shown is no change.
        QVERIFY(f.wzd.SetActivePage(f.pages[2]));
        // Setting the page that is already active returns true without asking the hook, so the
        // count stays at four.
        QCOMPARE(asked.size(), 4);
    }

    void ownerEnablingAndCustomButtons()
    {
        TFourPages f;
        // Custom buttons are numbered in the order they are added: "First" is 0 and "Run" is 1.
        QPushButton *first = f.wzd.AddCustomButton(QStringLiteral("First"));
        QPushButton *run = f.wzd.AddCustomButton(QStringLiteral("Run"));
        QCOMPARE(f.wzd.CustomButton(1), run);
        QSignalSpy clicks(&f.wzd, &TWizardControl::ButtonClicked);
        run->click();
        first->click();
        f.wzd.Button(TWizardButton::Finish)->click();
        // ButtonClicked carries the button kind as argument 0 and the custom index as argument 1,
        // in click order. So Run (1) comes before First (0), and the Finish click still leaves the
        // first page active.
        QCOMPARE(clicks.count(), 3);
        QCOMPARE(clicks[0][1].toInt(), 1);
        QCOMPARE(clicks[1][1].toInt(), 0);
        QCOMPARE(clicks[2][0].value<TWizardButton>(), TWizardButton::Finish);
        QCOMPARE(f.wzd.ActivePage(), f.pages[0]);

        // SetButtonEnabled changes only the button's state, as the next lines show.
        f.wzd.SetButtonEnabled(TWizardButton::Next, false);
        QVERIFY(!f.wzd.Button(TWizardButton::Next)->isEnabled());
        QVERIFY(f.wzd.GoNext()); // the owner's switch covers the button, not the routine
        QCOMPARE(f.wzd.ActivePage(), f.pages[1]);
        f.wzd.SetButtonEnabled(TWizardButton::Next, true);
        QVERIFY(f.wzd.Button(TWizardButton::Next)->isEnabled());
    }

    void aDialogThatDeclinesNeverStartsItsLoop()
    {
        TRefusingWizard w;
        // Posted before exec: it runs inside the dialog's loop if one starts
        // (and closes the dialog so that the test goes on), else after exec.
        bool fired = false, modalSeen = false;
        QTimer::singleShot(0, &w, [&] {
            fired = true;
            if (QWidget *modal = QApplication::activeModalWidget()) {
                modalSeen = true;
                modal->close();
            }
        });
        // exec must return Rejected, with CanOpen asked once and the dialog never shown.
        QCOMPARE(w.exec(), int(QDialog::Rejected));
        QCOMPARE(w.asked, 1);
        QVERIFY(!w.isVisible());
        // If no modal loop started, the zero-delay timer runs only when events are next processed,
        // so the test waits for it. modalSeen staying false then shows that no modal widget
        // existed when it fired.
        QTRY_VERIFY_WITH_TIMEOUT(fired, kLongestWaitMs);
        QVERIFY(!modalSeen);
    }

    // AddPanel returns indices from 0, and its third argument makes the panel bold. The image
    // index starts at -1. Text past the last panel gives an empty string, and Clear removes every
    // panel.
    void panelBarTextsMarksAndClear()
    {
        TPanelBar bar;
        QCOMPARE(bar.AddPanel(QStringLiteral("Caption"), 160), 0);
        QCOMPARE(bar.AddPanel(QStringLiteral("Value"), 75, true), 1);
        QVERIFY(bar.Bold(1) && !bar.Bold(0));
        QCOMPARE(bar.ImageIndex(1), -1);
        bar.SetImageIndex(1, 0);
        QCOMPARE(bar.ImageIndex(1), 0);
        bar.SetText(1, QStringLiteral("New"));
        QCOMPARE(bar.Text(1), QStringLiteral("New"));
        QCOMPARE(bar.Text(5), QString());
        bar.Clear();
        QCOMPARE(bar.PanelCount(), 0);
    }
};

// QTEST_MAIN supplies main and the application object that these widget tests need.
QTEST_MAIN(TestWizardFrame)
#include "test_wizardframe.moc"
