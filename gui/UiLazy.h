#pragma once
// Every window is created at start-up, but most are never opened in a session.
// A window that derives from this builds its widgets (setupUi, charts, grids)
// the first time it is shown or used, so start-up does not grow as windows fill.
//
// The constructor keeps only what other windows rely on before the first show
// (hooks, signal connections to other objects). `BuildContent` does the rest.
// Call `EnsureContent()` at the top of showEvent and of every public routine
// that touches the window's own widgets; it builds once and is cheap after.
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

protected:
    virtual void BuildContent() = 0;

private:
    bool contentBuilt_ = false;
};
