/*
 * Records and puts back what a window's inputs show. Remember walks the given widgets, keeping
 * each one that is an input and, inside any other widget, each input that is not part of another
 * input or window. add() stores the value by kind, together with the range of a spin box or slider
 * or the item count of a combo box. Restore writes the values back in the order remembered, except
 * that buttons to be unchecked wait until every checked one is set. Entries hold a QPointer, so a
 * widget deleted since then is skipped.
 */
#include "UiFreshInputs.h"

#include "UiDateBox.h"
#include "UiResultWidgets.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>

namespace {

bool isInput(const QWidget *w)
{
    // Tested first because a scroll bar is also a slider.
    if (qobject_cast<const QScrollBar *>(w))
        return false;
    // Checkable buttons hold a choice; push buttons do not. A read-only line edit takes no input.
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->isCheckable();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return !e->isReadOnly();
    return qobject_cast<const QSpinBox *>(w) || qobject_cast<const QDoubleSpinBox *>(w)
        || qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSlider *>(w);
}

// Inside another input (a spin box's own line edit, a date box's calendar) or in a window of its own.
bool partOfAnother(const QWidget *w, const QWidget *root)
{
    // The search stops below `root`, so a spin box's own line edit is skipped and the spin box
    // alone is remembered.
    for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (p->isWindow() || isInput(p) || qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p))
            return true;
    return false;
}

// An exclusive group keeps one button checked: it lets go for a moment.
void uncheck(QAbstractButton *b)
{
    // A free button unchecks at once; it stays checked only when its group or auto-exclusivity
    // refuses, and exclusivity is then lifted just for this change.
    b->setChecked(false);
    if (!b->isChecked())
        return;
    if (QButtonGroup *g = b->group()) {
        g->setExclusive(false);
        b->setChecked(false);
        g->setExclusive(true);
    } else if (b->autoExclusive()) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

} // namespace

void TFreshInputs::Remember(const QList<QWidget *> &inputs)
{
    for (QWidget *w : inputs) {
        if (!w)
            continue;
        // An input passed directly is taken itself, and its children are not searched.
        if (isInput(w)) {
            add(w);
            continue;
        }
        for (QWidget *c : w->findChildren<QWidget *>())
            if (!c->isWindow() && isInput(c) && !partOfAnother(c, w))
                add(c);
    }
}

void TFreshInputs::add(QWidget *w)
{
    TInput in{w, {}, {}, {}};
    // TDateBox is a QLineEdit, so it is tested before the plain line-edit case; a combo box keeps
    // its item count in `low`.
    if (auto *n = qobject_cast<TNumberEdit *>(w))
        in.value = n->Value();
    else if (auto *d = qobject_cast<TDateBox *>(w))
        in.value = d->date();
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        in.value = e->text();
    else if (auto *s = qobject_cast<QDoubleSpinBox *>(w))
        in = {w, s->value(), s->minimum(), s->maximum()};
    else if (auto *i = qobject_cast<QSpinBox *>(w))
        in = {w, i->value(), i->minimum(), i->maximum()};
    else if (auto *c = qobject_cast<QComboBox *>(w))
        in = {w, c->currentIndex(), c->count(), {}};
    else if (auto *t = qobject_cast<QAbstractSlider *>(w))
        in = {w, t->value(), t->minimum(), t->maximum()};
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
        in.value = b->isChecked();
    m_inputs << in;
}

void TFreshInputs::Restore() const
{
    // The checked buttons first: in a group they uncheck the others on the way.
    QList<QAbstractButton *> unchecked;
    for (const TInput &in : m_inputs) {
        QWidget *w = in.widget;
        if (!w)
            continue;
        if (auto *n = qobject_cast<TNumberEdit *>(w)) {
            n->setValue(in.value.toDouble());
        } else if (auto *d = qobject_cast<TDateBox *>(w)) {
            d->setDate(in.value.toDate());
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->setText(in.value.toString());
        } else if (auto *s = qobject_cast<QDoubleSpinBox *>(w)) {
            // The range goes back before the value, so a value outside a range changed since is
            // not cut to that range.
            s->setRange(in.low.toDouble(), in.high.toDouble());
            s->setValue(in.value.toDouble());
        } else if (auto *i = qobject_cast<QSpinBox *>(w)) {
            i->setRange(in.low.toInt(), in.high.toInt());
            i->setValue(in.value.toInt());
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // Items filled since (a list made when first needed) are not the ones remembered.
            if (c->count() == in.low.toInt())
                c->setCurrentIndex(in.value.toInt());
        } else if (auto *t = qobject_cast<QAbstractSlider *>(w)) {
            t->setRange(in.low.toInt(), in.high.toInt());
            t->setValue(in.value.toInt());
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            if (in.value.toBool())
                b->setChecked(true);
            else
                unchecked << b;
        }
    }
    // Run after every checked button is set, so no group is left without its checked button while
    // the others change.
    for (QAbstractButton *b : unchecked)
        uncheck(b);
}
