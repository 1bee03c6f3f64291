// The what-if wizard's nine action editor panels: their controls, the pairs
// of a track bar and an edit kept in step, Update, Cancel and Reset, and the
// two charts of the plan being edited.
#include "FormWzdWhatIf.h"

#include "CalcServer.h"
#include "ClientRecords.h"
#include "FormWizard.h"
#include "UiApp.h"
#include "UiResultWidgets.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Hands back the same pointer with its own type, so a control can be built, named and stored in a
// member in one expression.
template <typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// The range is set before the value, so the value is clamped against lo..hi and not against the
// bar's default range; the fixed minimum width keeps the bars of stacked rows long enough to drag.
QSlider *slider(QWidget *parent, const char *name, int lo, int hi, int value)
{
    auto *s = named(new QSlider(Qt::Horizontal, parent), name);
    s->setRange(lo, hi);
    s->setValue(value);
    s->setMinimumWidth(260);
    return s;
}

// As with slider, the range comes first: QSpinBox starts at 0..99, so setting a value such as -100
// before the range would have been clamped to 0.
QSpinBox *spin(QWidget *parent, const char *name, int lo, int hi, int value)
{
    auto *s = named(new QSpinBox(parent), name);
    s->setRange(lo, hi);
    s->setValue(value);
    s->setMinimumWidth(90);
    return s;
}

// Adds one radio button per item, in the order given, and selects only after all of them exist, so
// `index` counts positions in `items`; for example, 2 in the age pension group picks "constant in
// real terms".
QGroupBox *radioGroup(QWidget *parent, const char *name, const QString &caption, const QStringList &items, int index)
{
    auto *g = named(new QGroupBox(caption, parent), name);
    auto *lay = new QVBoxLayout(g);
    for (const QString &item : items)
        lay->addWidget(new QRadioButton(item, g));
    SetRadioGroupIndex(g, index);
    return g;
}

// Plain text format stops a caption holding characters such as '<' from being read as rich text.
QLabel *caption(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A row of a caption, a track bar and its edit.
QWidget *pairRow(QWidget *parent, const QString &text, QSlider *trk, QWidget *edit, QLabel *extra = nullptr)
{
    // The caption's minimum width of 230 lines up the bars of rows stacked under each other. The
    // optional `extra` label sits between the caption and the bar, and the bar takes the spare
    // width.
    auto *row = new QWidget(parent);
    auto *lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *l = caption(row, text);
    l->setMinimumWidth(230);
    lay->addWidget(l);
    if (extra)
        lay->addWidget(extra);
    if (trk) {
        trk->setParent(row);
        lay->addWidget(trk, 1);
    }
    if (edit) {
        edit->setParent(row);
        lay->addWidget(edit);
    }
    // With no bar, the stretch goes after the edit, so the edit stays beside its caption and the
    // empty space is on the right.
    if (!trk)
        lay->addStretch(1);
    return row;
}

// The bar and the edit follow each other; a value beyond the bar's range ends
// at the bar's limit in both. `after` runs once per change, with both in step.
void pairUp(QSlider *trk, QSpinBox *txt, QObject *ctx, const std::function<void()> &after)
{
    // The blocker keeps the edit's own valueChanged from firing, so the bar is not set back and
    // `after` runs once, not twice.
    QObject::connect(trk, &QSlider::valueChanged, ctx, [=](int v) {
        Guarded([&] {
            {
                const QSignalBlocker block(txt);
                txt->setValue(v);
            }
            if (after)
                after();
        });
    });
    // The edit's range can be wider than the bar's: savings edits go to 25000 while their bars
    // stop at 2000. Typing 3000 sets the bar, which clamps to 2000, and the check below then puts
    // 2000 back in the edit.
    QObject::connect(txt, &QSpinBox::valueChanged, ctx, [=](int v) {
        Guarded([&] {
            {
                const QSignalBlocker block(trk);
                trk->setValue(v);
            }
            // Blocked because this runs inside the edit's own valueChanged, and a second signal
            // would run this handler again.
            if (trk->value() != v) {
                const QSignalBlocker block(txt);
                txt->setValue(trk->value());
            }
            if (after)
                after();
        });
    });
}

} // namespace

// Each `panel` call builds a hidden framed panel inside pnlDetails, with a bold title, a content
// widget and Update, Cancel and Reset buttons. It hands the content back through `c`. Every block
// below adds its controls to the `c` of the panel made just before it, so the blocks must stay in
// this order. Partner controls sit in sub-widgets inside the content, which lets btnUpdateClick
// find them with isAncestorOf and findChildren.
void TfrmWzdWhatIf::buildPanels()
{
    auto panel = [this](const char *name, const QString &title, QWidget *&content, QPushButton *&update,
                        const char *updateName, const QString &updateHint, QPushButton *&cancel,
                        const char *cancelName, QPushButton *&reset, const char *resetName) {
        auto *p = named(new QFrame(pnlDetails), name);
        p->setFrameShape(QFrame::StyledPanel);
        auto *lay = new QVBoxLayout(p);
        auto *t = caption(p, title);
        QFont f = t->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.15);
        t->setFont(f);
        lay->addWidget(t);
        content = new QWidget(p);
        new QVBoxLayout(content);
        content->layout()->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(content, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        update = named(new QPushButton(QStringLiteral("Update"), p), updateName);
        update->setToolTip(updateHint);
        cancel = named(new QPushButton(QStringLiteral("Cancel"), p), cancelName);
        cancel->setToolTip(QStringLiteral("Cancel the update"));
        reset = named(new QPushButton(QStringLiteral("Reset"), p), resetName);
        reset->setToolTip(QStringLiteral("Reset to the saved value"));
        buttons->addWidget(update);
        buttons->addWidget(cancel);
        buttons->addWidget(reset);
        lay->addLayout(buttons);
        pnlDetails->layout()->addWidget(p);
        // Panels start hidden; btnUpdateClick shows one at a time in place of pnlScroll.
        p->hide();
        return p;
    };
    auto add = [](QWidget *content, QWidget *w) { content->layout()->addWidget(w); };
    // A borderless sub-widget for a partner's controls; btnUpdateClick shows it only for a couple.
    auto partner = [](QWidget *content, const char *name) {
        auto *p = named(new QWidget(content), name);
        new QVBoxLayout(p);
        p->layout()->setContentsMargins(0, 0, 0, 0);
        content->layout()->addWidget(p);
        return p;
    };
    QWidget *c = nullptr;

    pnlNRA = panel("pnlNRA", QStringLiteral("Update Retirement Age"), c, btnUpdateNRA, "btnUpdateNRA",
                   QStringLiteral("Update Retirement Age"), btnCancelRetirementAge, "btnCancelRetirementAge",
                   btnResetRetirementAge, "btnResetRetirementAge");
    // Retirement ages run from 50 to 80 on both the bar and the edit, starting at 67, so pairUp
    // never has to clamp them.
    trkNRA1 = slider(c, "trkNRA1", 50, 80, 67);
    txtNRA1 = spin(c, "txtNRA1", 50, 80, 67);
    add(c, pairRow(c, QStringLiteral("Client's retirement age"), trkNRA1, txtNRA1));
    pnlNRA_Partner = partner(c, "pnlNRA_Partner");
    trkNRA2 = slider(pnlNRA_Partner, "trkNRA2", 50, 80, 67);
    txtNRA2 = spin(pnlNRA_Partner, "txtNRA2", 50, 80, 67);
    add(pnlNRA_Partner, pairRow(pnlNRA_Partner, QStringLiteral("Partners retirement age"), trkNRA2, txtNRA2));

    pnlSavings = panel("pnlSavings", QStringLiteral("Update amount saved  per month"), c, btnUpdateSavings,
                       "btnUpdateSavings", QStringLiteral("Update Savings by the amounts specified"), btnCancelSavings,
                       "btnCancelSavings", btnResetSavings, "btnResetSavings");
    // The savings bar moves in steps of 50 up to 2000, while the edit accepts up to 25000 and is
    // clamped back to the bar's limit by pairUp. The "from $0" label goes before the bar.
    auto savingsRow = [&](QWidget *parent, const char *trk, const char *txt, const char *lbl, const QString &text,
                          QSlider *&s, QSpinBox *&e, QLabel *&l) {
        s = slider(parent, trk, 0, 2000, 0);
        s->setTickInterval(50);
        s->setTickPosition(QSlider::TicksBelow);
        s->setSingleStep(50);
        s->setPageStep(50);
        e = spin(parent, txt, 0, 25000, 0);
        l = named(caption(parent, QStringLiteral("from $0")), lbl);
        add(parent, pairRow(parent, text, s, e, l));
    };
    savingsRow(c, "trkSavings1", "txtSavings1", "lblSavings1", QStringLiteral("Increase client's monthly savings amount"),
               trkSavings1, txtSavings1, lblSavings1);
    pnlSavings_Partner = partner(c, "pnlSavings_Partner");
    savingsRow(pnlSavings_Partner, "trkSavings2", "txtSavings2", "lblSavings2",
               QStringLiteral("Increase partner's monthly savings amount"), trkSavings2, txtSavings2, lblSavings2);

    pnlAgePension = panel("pnlAgePension", QStringLiteral("Update age pension escalation rate"), c, btnUpdateAgePension,
                          "btnUpdateAgePension", QStringLiteral("Update the Age Pension Escalation rate"),
                          btnCancelAgePension, "btnCancelAgePension", btnResetAgePension, "btnResetAgePension");
    // Starts on index 2, the same index that Reset puts back.
    rdgpAgePension = radioGroup(c, "rdgpAgePension", QStringLiteral("Assumption related to the Age Pension:"),
                                {QStringLiteral("Ignore the Age Pension"),
                                 QStringLiteral("Benefits and limits stay constant in nominal terms"),
                                 QStringLiteral("Benefits and limits stay constant in real terms"),
                                 QStringLiteral("Benefits and limits rise in line with wage growth")},
                                2);
    add(c, rdgpAgePension);

    pnlWorkAfterRx = panel("pnlWorkAfterRx", QStringLiteral("Update working after retirement"), c, btnUpdateWorkAfter,
                           "btnUpdateWorkAfter", QStringLiteral("Update work after retirement settings"),
                           btnCancelWorkAfterNRA, "btnCancelWorkAfterNRA", btnResetWorkAfterNRA, "btnResetWorkAfterNRA");
    // The years worked have a bar and a label, but no edit. The yearly earnings have an edit only,
    // with a $ prefix, steps of 1000 and a range to 2,500,000, in a row with no bar. The partner's
    // caption gets a "Partner: " prefix, and the client's caption gets none.
    auto workRows = [&](QWidget *parent, const char *trk, const char *lbl, const char *txt, const QString &who,
                        QSlider *&s, QLabel *&l, QSpinBox *&e) {
        s = slider(parent, trk, 0, 10, 0);
        l = named(caption(parent, QStringLiteral("0")), lbl);
        l->setMinimumWidth(24);
        add(parent, pairRow(parent, who + QStringLiteral("Number of years worked:"), s, nullptr, l));
        e = spin(parent, txt, 0, 2500000, 0);
        e->setPrefix(QStringLiteral("$"));
        e->setGroupSeparatorShown(true);
        e->setSingleStep(1000);
        e->setMinimumWidth(130);
        add(parent, pairRow(parent, QStringLiteral("Real amount earned p.a."), nullptr, e));
    };
    workRows(c, "trkEarningsYrs1", "lblEarningsYrs1", "txtEarningsAmt1", QString(), trkEarningsYrs1, lblEarningsYrs1,
             txtEarningsAmt1);
    pnlWorkAfterRx_Partner = partner(c, "pnlWorkAfterRx_Partner");
    workRows(pnlWorkAfterRx_Partner, "trkEarningsYrs2", "lblEarningsYrs2", "txtEarningsAmt2", QStringLiteral("Partner: "),
             trkEarningsYrs2, lblEarningsYrs2, txtEarningsAmt2);

    pnlInvStrategy = panel("pnlInvStrategy", QStringLiteral("Update allocation to growth assets"), c, btnUpdateInvSTrat,
                           "btnUpdateInvSTrat", QStringLiteral("Update your client's investment strategt"),
                           btnCancelGrowth, "btnCancelGrowth", btnResetGrowthAllocation, "btnResetGrowthAllocation");
    // The three growth rows stack on the left and the chart sits on the right, each with stretch
    // 1, so they share the width equally.
    auto *growthBox = new QWidget(c);
    auto *growthLay = new QHBoxLayout(growthBox);
    growthLay->setContentsMargins(0, 0, 0, 0);
    auto *growthControls = new QWidget(growthBox);
    new QVBoxLayout(growthControls);
    // Bar and edit share the range 0..100, so pairUp never clamps. The row is returned so that the
    // caption of the "now" row can be picked out afterwards.
    auto growthRow = [&](const char *trk, const char *spn, int value, const QString &text, QSlider *&s, QSpinBox *&e) {
        s = slider(growthControls, trk, 0, 100, value);
        e = spin(growthControls, spn, 0, 100, value);
        e->setSuffix(QStringLiteral("%"));
        QWidget *row = pairRow(growthControls, text, s, e);
        growthControls->layout()->addWidget(row);
        return row;
    };
    QWidget *nowRow = growthRow("trkGrowthNow", "spnGrowthNow", 70, QStringLiteral("Growth Allocation Now"), trkGrowthNow,
                                spnGrowthNow);
    // The row holds no other QLabel than its caption, because pairRow was given no `extra`.
    // ChartGrowthAllocation hides this caption together with its bar and edit.
    lblGrowthNow = nowRow->findChild<QLabel *>();
    lblGrowthNow->setObjectName(QStringLiteral("lblGrowthNow"));
    growthRow("trkGrowthNRA", "spnGrowthNRA", 50, QStringLiteral("Allocation at retirement"), trkGrowthNRA, spnGrowthNRA);
    growthRow("trkGrowth85", "spnGrowth85", 30, QStringLiteral("Allocation from age 85"), trkGrowth85, spnGrowth85);
    growthLay->addWidget(growthControls, 1);
    // Series 0 is the only series; ChartGrowthAllocation fills it by that index. The Y range is
    // fixed at 0..100 because the values are percentages.
    chtGrowth = named(new TResultChart(growthBox), "chtGrowth");
    chtGrowth->setTitle(QStringLiteral("Growth allocation over time"));
    chtGrowth->SetAxisTitles(QStringLiteral("Client Age"), QStringLiteral("Growth Allocation (%)"));
    chtGrowth->SetYRange(0, 100);
    chtGrowth->SetXLabelFormat(QStringLiteral("%.0f"));
    chtGrowth->AddSeries(QStringLiteral("ser1"), TResultChart::Area, QColor(0xff, 0x00, 0x00), false);
    chtGrowth->setMinimumSize(360, 320); // room for the upright left axis title
    growthLay->addWidget(chtGrowth, 1);
    add(c, growthBox);

    pnlSuper = panel("pnlSuper", QStringLiteral("Update where your Super is invested"), c, btnSuperUpdate,
                     "btnSuperUpdate", QStringLiteral("Update Superannuation paramater"), btnCancelSuper,
                     "btnCancelSuper", btnResetSuper, "btnResetSuper");
    const QStringList funds = {QStringLiteral("Industry/Corporate Fund"), QStringLiteral("Retail Fund"),
                               QStringLiteral("SMSF")};
    rdgpSuper1 = radioGroup(c, "rdgpSuper1", QStringLiteral("Client's Superannuation fund"), funds, 0);
    add(c, rdgpSuper1);
    pnlSuperPartner = partner(c, "pnlSuperPartner");
    rdgpSuper2 = radioGroup(pnlSuperPartner, "rdgpSuper2", QStringLiteral("Partner's Superannuation fund"), funds, 0);
    add(pnlSuperPartner, rdgpSuper2);

    // Bar and edit get the same lo..hi, so pairUp never clamps them. The label sits under the row,
    // and its text is set by the caller and by the `after` handler of wirePanels.
    auto percentPanel = [&](QWidget *p, QWidget *content, const char *trk, const char *txt, const char *lbl, int lo,
                            int hi, const QString &text, QSlider *&s, QSpinBox *&e, QLabel *&l) {
        s = slider(content, trk, lo, hi, 0);
        e = spin(content, txt, lo, hi, 0);
        add(content, pairRow(content, text, s, e));
        l = named(caption(content, QString()), lbl);
        add(content, l);
        (void)p;
    };
    pnlHome = panel("pnlHome", QStringLiteral("Home Equity Release"), c, btnUpdateHome, "btnUpdateHome",
                    QStringLiteral("Update Home Equity Release"), btnCancelHome, "btnCancelHome", btnResetHome,
                    "btnResetHome");
    percentPanel(pnlHome, c, "trkHome", "txtHome", "lblHome", 0, 50,
                 QStringLiteral("Proportion of home value released when downsizing (%)"), trkHome, txtHome, lblHome);
    // pairUp's `after` only runs when a value changes, so the label gets its text for the starting
    // value 0 here.
    lblHome->setText(::TileLabelHome(0));

    pnlDiscSpend = panel("pnlDiscSpend", QStringLiteral("Discretionary Spending in Retirement"), c, btnUpdateDiscSpend,
                         "btnUpdateDiscSpend", QStringLiteral("Update Discretionary Spending"), btnCancelDiscSpend,
                         "btnCancelDiscSpend", btnResetDiscSpend, "btnResetDiscSpend");
    percentPanel(pnlDiscSpend, c, "trkDiscSpend", "txtDiscSpend", "lblDiscSpend", -100, 100,
                 QStringLiteral("Adjust your level of additional discretionary spending"), trkDiscSpend, txtDiscSpend,
                 lblDiscSpend);
    lblDiscSpend->setText(::TileLabelDiscSpend(0));
    // ChartDiscretionarySpending fills series by index, 0 for saved and 1 for adjusted, so the
    // order of AddSeries must stay the same.
    chtDiscSpend = named(new TResultChart(c), "chtDiscSpend");
    chtDiscSpend->setTitle(QStringLiteral("Discretionary Spending in Retirement"));
    chtDiscSpend->SetAxisTitles(QStringLiteral("Years from retirement (or now if retired)"), QStringLiteral("$ a year"));
    chtDiscSpend->SetBarLabelUnit(1); // years, not amounts
    chtDiscSpend->SetAxisAmounts(TAxisAmounts::Plain, TAxisAmounts::Dollars);
    chtDiscSpend->AddSeries(QStringLiteral("Saved Values"), TResultChart::Bars, QColor(0x4f, 0x81, 0xbd));
    chtDiscSpend->AddSeries(QStringLiteral("Adjusted Values"), TResultChart::Bars, QColor(0xff, 0x80, 0x80));
    chtDiscSpend->setMinimumHeight(260); // room for the axis title under the bars
    add(c, chtDiscSpend);

    pnlBequest = panel("pnlBequest", QStringLiteral("Bequest Objectives"), c, btnUpdateBequest, "btnUpdateBequest",
                       QStringLiteral("Update the Bequest objective"), btnCancelBequest, "btnCancelBequest",
                       btnResetBequest, "btnResetBequest");
    percentPanel(pnlBequest, c, "trkBequest", "txtBequest", "lblBequest", -100, 100,
                 QStringLiteral("Understand the impact of changing your bequest goals"), trkBequest, txtBequest,
                 lblBequest);
    lblBequest->setText(::TileLabelBequest(0));
}

// Uses the controls that buildPanels creates, so it must run after it. Every connection has `this`
// as context, so it ends when the form is destroyed.
void TfrmWzdWhatIf::wirePanels()
{
    pairUp(trkNRA1, txtNRA1, this, nullptr);
    pairUp(trkNRA2, txtNRA2, this, nullptr);
    pairUp(trkSavings1, txtSavings1, this, nullptr);
    pairUp(trkSavings2, txtSavings2, this, nullptr);
    // The years bar has no edit; its label shows the bar's value as a number.
    for (auto [trk, lbl] : {std::pair{trkEarningsYrs1, lblEarningsYrs1}, std::pair{trkEarningsYrs2, lblEarningsYrs2}})
        connect(trk, &QSlider::valueChanged, lbl, [lbl = lbl](int v) { lbl->setText(QString::number(v)); });
    // A change to any of the three growth pairs redraws the glide path from the three bars.
    for (auto [trk, spn] : {std::pair{trkGrowthNow, spnGrowthNow}, std::pair{trkGrowthNRA, spnGrowthNRA},
                            std::pair{trkGrowth85, spnGrowth85}})
        pairUp(trk, spn, this, [this] { ChartGrowthAllocation(); });
    pairUp(trkHome, txtHome, this, [this] { lblHome->setText(::TileLabelHome(trkHome->value())); });
    // ChartDiscretionarySpending copies the bar into nDiscSpendPerc, so dragging changes that
    // member before Update is pressed. This is why btnUpdateClick keeps a copy of it and
    // cancelPanel puts it back.
    pairUp(trkDiscSpend, txtDiscSpend, this, [this] {
        lblDiscSpend->setText(::TileLabelDiscSpend(trkDiscSpend->value()));
        ChartDiscretionarySpending();
    });
    pairUp(trkBequest, txtBequest, this, [this] { lblBequest->setText(::TileLabelBequest(trkBequest->value())); });

    // Update takes the controls; Cancel puts back what the panel opened with;
    // Reset puts back the saved values and takes them.
    for (QPushButton *b : {btnUpdateNRA, btnUpdateSavings, btnUpdateAgePension, btnUpdateWorkAfter, btnUpdateInvSTrat,
                           btnSuperUpdate, btnUpdateHome, btnUpdateDiscSpend, btnUpdateBequest})
        connect(b, &QPushButton::clicked, this, [this] { Guarded([this] { closePanel(true); }); });
    for (QPushButton *b : {btnCancelRetirementAge, btnCancelSavings, btnCancelAgePension, btnCancelWorkAfterNRA,
                           btnCancelGrowth, btnCancelSuper, btnCancelHome, btnCancelDiscSpend, btnCancelBequest})
        connect(b, &QPushButton::clicked, this, [this] { Guarded([this] { cancelPanel(); }); });
    // Reset sets the controls, and pairUp carries each change to the control paired with it. It
    // then closes the panel the same way Update does, so the reset values are read into the client
    // settings and the tiles.
    auto onReset = [this](QPushButton *b, const std::function<void()> &reset) {
        connect(b, &QPushButton::clicked, this, [this, reset] {
            Guarded([&] {
                reset();
                closePanel(true);
            });
        });
    };
    // Sets only the bars; pairUp copies each value into its edit.
    onReset(btnResetRetirementAge, [this] {
        trkNRA1->setValue(sNRA1);
        trkNRA2->setValue(sNRA2);
    });
    // Savings are shown as an increase, so zero means the saved amount is kept. Setting the edits
    // moves the bars through pairUp.
    onReset(btnResetSavings, [this] {
        txtSavings1->setValue(0);
        txtSavings2->setValue(0);
    });
    onReset(btnResetAgePension, [this] { SetRadioGroupIndex(rdgpAgePension, 2); });
    // Earnings go through positionFor, which truncates: a saved 45250.75 puts the edit at 45250.
    // The years bars update their labels through the connection made above.
    onReset(btnResetWorkAfterNRA, [this] {
        txtEarningsAmt1->setValue(positionFor(sPostRxWork1));
        trkEarningsYrs1->setValue(sPostRxWorkYrs1);
        txtEarningsAmt2->setValue(positionFor(sPostRxWork2));
        trkEarningsYrs2->setValue(sPostRxWorkYrs2);
    });
    // Saved allocations are truncated the same way, so 72.5 becomes 72. Each bar change redraws
    // the growth chart through pairUp's `after`.
    onReset(btnResetGrowthAllocation, [this] {
        const int g[3] = {positionFor(sGrowthNow), positionFor(sGrowthNRA), positionFor(sGrowth85)};
        trkGrowthNow->setValue(g[0]);
        trkGrowthNRA->setValue(g[1]);
        trkGrowth85->setValue(g[2]);
        spnGrowthNow->setValue(g[0]);
        spnGrowthNRA->setValue(g[1]);
        spnGrowth85->setValue(g[2]);
    });
    onReset(btnResetSuper, [this] {
        SetRadioGroupIndex(rdgpSuper1, ::SuperFundToIndex(sSuper1));
        SetRadioGroupIndex(rdgpSuper2, ::SuperFundToIndex(sSuper2));
    });
    // Zero is the starting position that buildPanels gives these three controls.
    onReset(btnResetHome, [this] { txtHome->setValue(0); });
    onReset(btnResetDiscSpend, [this] { txtDiscSpend->setValue(0); });
    onReset(btnResetBequest, [this] { txtBequest->setValue(0); });
}

// Tags 1..9 map to the panels in the same strip order as the tile fields, so tag 1 is the
// retirement age panel. Any other tag, 0 included, gives nullptr.
QWidget *TfrmWzdWhatIf::PanelOfTag(int tag) const
{
    const std::array<QWidget *, 9> panels = {pnlNRA,         pnlSavings, pnlAgePension, pnlWorkAfterRx, pnlInvStrategy,
                                             pnlSuper,       pnlHome,    pnlDiscSpend,  pnlBequest};
    return tag >= 1 && tag <= 9 ? panels[size_t(tag - 1)] : nullptr;
}

// EnsureContent runs before any panel pointer is read. An unknown tag leaves the form unchanged.
void TfrmWzdWhatIf::btnUpdateClick(int tag)
{
    EnsureContent();
    QWidget *panel = PanelOfTag(tag);
    if (!panel)
        return;
    // Opening a panel while another is open hides the old one without Update or Cancel. Its edits
    // stay in its controls unread, and the snapshot below replaces the old one.
    if (m_openPanel)
        m_openPanel->hide();
    // What Cancel puts back.
    m_panelSnapshot.clear();
    for (QSlider *s : panel->findChildren<QSlider *>())
        m_panelSnapshot << qMakePair(static_cast<QObject *>(s), s->value());
    for (QSpinBox *s : panel->findChildren<QSpinBox *>())
        m_panelSnapshot << qMakePair(static_cast<QObject *>(s), s->value());
    for (QGroupBox *g : panel->findChildren<QGroupBox *>())
        m_panelSnapshot << qMakePair(static_cast<QObject *>(g), RadioGroupIndex(g));
    // Kept apart from the controls because moving the discretionary spending bar writes
    // nDiscSpendPerc directly.
    m_snapshotDiscSpend = nDiscSpendPerc;

    pnlScroll->hide();
    m_openPanel = panel;
    // With no dmAPI the client counts as single. Only the partner sub-widgets inside the panel
    // being opened are touched.
    const bool couple = dmAPI && dmAPI->bolCouple;
    for (QWidget *sub : {pnlNRA_Partner, pnlSavings_Partner, pnlWorkAfterRx_Partner, pnlSuperPartner})
        if (panel->isAncestorOf(sub))
            sub->setVisible(couple);
    panel->show();
    // pairUp only redraws on a change, so the two charted panels are drawn here from their
    // controls as they stand when opened.
    if (panel == pnlInvStrategy)
        ChartGrowthAllocation();
    if (panel == pnlDiscSpend)
        ChartDiscretionarySpending();
}

// Hides all nine panels, not only m_openPanel, and returns to the tile strip. With readValues set,
// the controls are read into the client settings before the tiles are relabelled from them.
void TfrmWzdWhatIf::closePanel(bool readValues)
{
    if (m_openPanel)
        m_openPanel->hide();
    m_openPanel = nullptr;
    for (QWidget *p : {pnlNRA, pnlSavings, pnlAgePension, pnlWorkAfterRx, pnlInvStrategy, pnlSuper, pnlHome,
                       pnlDiscSpend, pnlBequest})
        p->hide();
    pnlScroll->show();
    if (readValues) {
        GetUpdatedClientValues();
        UpdateTiles();
    }
}

// Each recorded control is found again by type and set back. These setValue calls run the pairUp
// handlers, so edits, labels and charts follow. nDiscSpendPerc is put back only afterwards,
// because restoring the disc spend bar runs ChartDiscretionarySpending, which writes that member
// from the bar. The panel then closes without reading the controls.
void TfrmWzdWhatIf::cancelPanel()
{
    for (const auto &[control, value] : std::as_const(m_panelSnapshot)) {
        if (auto *s = qobject_cast<QSlider *>(control))
            s->setValue(value);
        else if (auto *e = qobject_cast<QSpinBox *>(control))
            e->setValue(value);
        else if (auto *g = qobject_cast<QGroupBox *>(control))
            SetRadioGroupIndex(g, value);
    }
    m_panelSnapshot.clear();
    nDiscSpendPerc = m_snapshotDiscSpend;
    closePanel(false);
}

// nDiscSpendPerc is taken from the bar before the record check, so it follows the bar even with no
// client. The arrays are derived on a copy of the record. Years 1 to 20 are plotted, and each
// adjusted bar is the saved one times 1 + perc/100: 40000 at -25% gives 30000, and -100 gives 0.
// Dividing by 100.0 keeps the fraction, where an integer division would give 0.
void TfrmWzdWhatIf::ChartDiscretionarySpending()
{
    nDiscSpendPerc = trkDiscSpend->value();
    chtDiscSpend->ClearSeries();
    const TClient *record = currentRecord();
    if (!record)
        return;
    TClient derived = *record;
    DeriveClientArrays(derived);
    QVector<QPointF> saved, adjusted;
    for (int k = 1; k <= 20; ++k) {
        saved << QPointF(k, derived.arDiscSpendInRx[k]);
        adjusted << QPointF(k, (nDiscSpendPerc / 100.0 + 1) * derived.arDiscSpendInRx[k]);
    }
    chtDiscSpend->SetPoints(0, saved);
    chtDiscSpend->SetPoints(1, adjusted);
}

// A is the age in whole years and R is the retirement age. The "now" row shows only while R > A:
// at age 58.7 with R 67 it shows, and at age 70 it is hidden. With no client, A and R are both 0,
// so the row is hidden and the chart is left empty. Visibility is set before the record check so
// that this no-client case is covered too.
void TfrmWzdWhatIf::ChartGrowthAllocation()
{
    const TClient *record = currentRecord();
    const int gNow = trkGrowthNow->value(), gNRA = trkGrowthNRA->value(), g85 = trkGrowth85->value();
    const int A = record ? int(std::trunc(AgeInYears(record->DOB))) : 0;
    const int R = record ? record->NRA : 0;
    for (QWidget *w : {static_cast<QWidget *>(lblGrowthNow), static_cast<QWidget *>(trkGrowthNow),
                       static_cast<QWidget *>(spnGrowthNow)})
        w->setVisible(R > A);
    chtGrowth->ClearSeries();
    if (!record)
        return;
    // The wizard's glide path: never back in age for a retirement after 85.
    const QList<QPointF> path = GrowthGlidePath(AgeInYears(record->DOB), R, gNow, gNRA, g85);
    // The age passed to GrowthGlidePath is the untruncated age, unlike A above; the list it
    // returns is copied into the vector type that SetPoints takes.
    const QVector<QPointF> pts(path.begin(), path.end());
    chtGrowth->SetPoints(0, pts);
}
