#pragma once
#include <QWidget>

// Every window is created at start-up, but most are never opened in a session.
// A window that derives from this builds its widgets (setupUi, charts, grids)
// the first time it is shown or used, so start-up does not grow as windows fill.
//
// The constructor keeps only what other windows rely on before the first show
// (hooks, signal connections to other objects). `BuildContent` does the rest.
// Call `EnsureContent()` at the top of showEvent and of every public routine
// that touches the window's own widgets; it builds once and is cheap after.
// In showEvent call `EnsureContentOnShow(this)`: widgets made while their
// parent is being shown are not shown with it, so it shows them.
// Name the form's Ui base in the constructor's initialiser list (`Ui::TfrmX()`):
// that zeroes its widget pointers, so "not built yet" reads as null.
class TLazyContent {
public:
    virtual ~TLazyContent() = default;

    void EnsureContent()
    {
        if (contentBuilt_)
            return;
        contentBuilt_ = true;
        BuildContent();
    }
    bool ContentBuilt() const { return contentBuilt_; }

    void EnsureContentOnShow(QWidget *self)
    {
        if (contentBuilt_)
            return;
        EnsureContent();
        for (QWidget *child : self->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
                child->show();
    }

protected:
    virtual void BuildContent() = 0;

private:
    bool contentBuilt_ = false;
};

// For code that reaches into another window's widgets by name: builds that
// window's content first when it is built lazily.
template <typename W>
W *WithContent(W *window)
{
    if (auto *lazy = dynamic_cast<TLazyContent *>(window))
        lazy->EnsureContent();
    return window;
}

// Whether `window` exists with its widgets, without building them.
inline bool HasContent(QWidget *window)
{
    if (!window)
        return false;
    auto *lazy = dynamic_cast<TLazyContent *>(window);
    return !lazy || lazy->ContentBuilt();
}
