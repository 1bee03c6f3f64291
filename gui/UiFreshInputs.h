#pragma once
// What a window's inputs show when it is built, to put back when a session
// ends: the next adviser finds them as a fresh start shows them, whatever the
// last one typed, ticked or picked.
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class TFreshInputs {
public:
    // Remembers what each of `inputs` shows now. A widget that is no input
    // stands for the inputs inside it (scroll bars and the parts of a spin box
    // or combo box are not inputs of their own).
    void Remember(const QList<QWidget *> &inputs);
    // Puts every input back as it was remembered. Change signals fire as for a
    // change by hand, so what follows an input (a label, a panel) follows it back.
    void Restore() const;

private:
    struct TInput {
        QPointer<QWidget> widget;
        QVariant value;
        QVariant low, high; // a spin box's or slider's range; a combo box's item count in `low`
    };
    void add(QWidget *w);
    QList<TInput> m_inputs;
};
