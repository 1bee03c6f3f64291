#pragma once
// The wizards' frame: a header with the page's title and description, the
// pages one at a time, and a row of buttons (custom ones first, then Back,
// Next, Finish, Cancel and Help). Back and Next skip hidden pages; a hook can
// refuse a change of page before it happens, and PageChanged follows each one.
// Also a wizard dialog that can decline to open, and a row of text panels.
#include <QDialog>
#include <QList>
#include <QPushButton>
#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QStackedWidget;
class QHBoxLayout;

enum class TWizardButton { Back, Next, Finish, Cancel, Help, Custom };

class TWizardControl : public QWidget {
    Q_OBJECT
public:
    explicit TWizardControl(QWidget *parent = nullptr);

    // Takes the pages of the layout: the direct children that carry the
    // dynamic property "title" (and optionally "description"), in order.
    void Setup();

    QList<QWidget *> Pages() const { return m_pages; }
    QWidget *ActivePage() const { return m_active; }
    // Makes `page` active unless PageChanging refuses; true when it is active after.
    bool SetActivePage(QWidget *page);
    bool GoNext();
    bool GoBack();

    void SetPageVisible(QWidget *page, bool visible);
    bool PageVisible(QWidget *page) const;
    void SetPageTitle(QWidget *page, const QString &title);
    QString PageTitle(QWidget *page) const;
    QString PageDescription(QWidget *page) const;

    QPushButton *Button(TWizardButton kind) const;
    QPushButton *CustomButton(int index) const { return m_custom.value(index); }
    QPushButton *AddCustomButton(const QString &caption);
    // Whether the owner allows the button; Back and Next are also off where
    // there is no visible page to go to.
    void SetButtonEnabled(TWizardButton kind, bool enabled);

    // Before a change of page: false keeps the current page.
    std::function<bool(QWidget *from, QWidget *to)> PageChanging;

Q_SIGNALS:
    void PageChanged(QWidget *page);
    // Finish, Cancel, Help and the custom buttons (with their index); Back and
    // Next are reported after they moved.
    void ButtonClicked(TWizardButton kind, int customIndex);

private:
    QWidget *neighbour(int step) const;
    void refresh();

    QList<QWidget *> m_pages;
    QList<QWidget *> m_hidden;
    QWidget *m_active = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
    QStackedWidget *m_stack = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    QList<QPushButton *> m_custom;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_finish = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_help = nullptr;
    bool m_backAllowed = true;
    bool m_nextAllowed = true;
};

// A modal wizard that may decline to open: CanOpen runs before the modal loop
// starts, so a wizard with nothing to show never leaves a hidden loop running.
class TWizardDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    int exec() override;

protected:
    virtual bool CanOpen() { return true; }
};

// A row of text panels (captions and values alternating), each with its own
// width, weight and an optional mark.
class TPanelBar : public QWidget {
    Q_OBJECT
public:
    explicit TPanelBar(QWidget *parent = nullptr);

    int PanelCount() const { return int(m_panels.size()); }
    // Adds a panel; width 0 sizes it to its text.
    int AddPanel(const QString &text = QString(), int width = 0, bool bold = false);
    void Clear();
    void SetText(int index, const QString &text);
    QString Text(int index) const;
    // -1 no mark, 0 the change mark.
    void SetImageIndex(int index, int image);
    int ImageIndex(int index) const;
    bool Bold(int index) const;

private:
    struct TPanel {
        QLabel *label;
        QLabel *mark;
        int image;
    };
    QList<TPanel> m_panels;
    QHBoxLayout *m_row = nullptr;
};

// A group box of radio buttons used as one choice: the index of the checked
// button among its direct children in order, -1 for none.
int RadioGroupIndex(const QGroupBox *group);
void SetRadioGroupIndex(QGroupBox *group, int index);
