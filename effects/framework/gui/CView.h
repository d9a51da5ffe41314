/*
 * Declares the base class, whose event handlers do nothing or decline, so that a subclass
 * overrides just what it needs, and the frame, which is both a view and the CEditorFrame that the
 * editor base talks to. Views mark themselves dirty, and the frame's idle call later paints them
 * through update. Lifetime runs on a reference count that starts at one; a view added to a frame
 * hands that reference over.
 */
#pragma once
// The view tree of the editors: every element is a CView; the editor's CFrame holds them all in
// one flat list, draws them over its background, routes input to them and reports edit gestures
// to the host, through its tag table for controls that stand for several parameters.

#include <cstdint>
#include <vector>

#include "effects/framework/editor/CEditorFrame.h"
#include "effects/framework/gui/CDrawContext.h"

class AEffGUIEditor;
class CView;

// A view deletes itself when forget brings its count to zero, so it must be created with new if it
// is ever to be forgotten. Copying is barred, as a copy would duplicate the count and the parent
// links.
class CView {
public:
    explicit CView(const CRect& size);
    virtual ~CView() = default;
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    virtual void draw(CDrawContext* context);
    // By default a partial redraw paints the whole view; override it where that costs too much.
    virtual void drawRect(CDrawContext* context, CRect&) { draw(context); }
    virtual bool checkUpdate(CRect& rect);
    virtual void mouse(CDrawContext*, CPoint&) {}
    virtual void update(CDrawContext* context);
    virtual void notify(CView*, const char*) {}
    // -1 tells the frame that the key was not used, so it offers the key to the next view.
    virtual int32_t onKeyDown(ZovKeyCode&) { return -1; }
    virtual int32_t onKeyUp(ZovKeyCode&) { return -1; }
    virtual bool onDrop(void** items, int32_t count, int32_t type, CPoint& where);
    virtual bool onWheel(CDrawContext* context, const CPoint& where, float distance);
    virtual void looseFocus(CDrawContext* = nullptr) {}
    virtual void takeFocus(CDrawContext* = nullptr) {}
    virtual bool isDirty() { return dirty; }
    virtual void setDirty(const bool val = true) { dirty = val; }
    virtual void setMouseEnabled(const bool enable = true) { mouseEnabled = enable; }
    virtual bool getMouseEnabled() { return mouseEnabled; }
    virtual void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
    virtual CRect& getMouseableArea(CRect& rect) { return rect = mouseableArea; }
    // Tests the full size and not mouseableArea, so setting a mouseable area has no effect on hits
    // unless a subclass makes use of it.
    virtual bool hitTest(const CPoint& where) { return size.pointInside(where); }
    virtual void setTransparency(bool val) { transparency = val; }
    virtual bool getTransparency() { return transparency; }
    virtual void setViewSize(CRect& rect);
    // Fills the caller's rectangle and returns that same one, not a reference to the member.
    virtual CRect& getViewSize(CRect& rect) { return rect = size; }
    virtual void setParent(CFrame* frame) { parent = frame; }
    virtual void setParentView(CView* view) { parentView = view; }
    virtual AEffGUIEditor* getEditor();
    virtual bool removed(CView*) { return true; }
    virtual bool attached(CView*) { return true; }
    virtual void forget();
    // Each call needs a matching forget, or the view is never deleted.
    virtual void remember() { ++nbReference; }
    virtual int32_t getNbReference() { return nbReference; }

    void redraw();
    CFrame* getParent() const { return parent; }
    const CRect& getSize() const { return size; }

protected:
    int32_t nbReference = 1;
    CRect size;
    CRect mouseableArea;
    // A plain link that keeps nothing alive; null until the view is added to a frame, so test it
    // before use.
    CFrame* parent = nullptr;
    CView* parentView = nullptr;
    bool dirty = false;
    bool mouseEnabled = true;
    bool transparency = false;
};

// Owns its views through their counts, and its window buffer, port and context directly. The
// surface and the editor belong to others and are only pointed to.
class CFrame : public CView, public CEditorFrame {
public:
    static constexpr int32_t kMaxParametersPerTag = 20;

    // window: the host surface (may be none for a frame that only draws off-screen).
    CFrame(const CRect& size, ZovSurface* window, AEffGUIEditor* editor);
    ~CFrame() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, CRect& rect) override;
    // Called without an argument it paints the whole frame. A literal nullptr would be ambiguous,
    // since it also fits the overload that takes a context.
    void draw(CView* view = nullptr);
    void mouse(CDrawContext* context, CPoint& where) override;
    void update(CDrawContext* context) override;
    int32_t onKeyDown(ZovKeyCode& key) override;
    int32_t onKeyUp(ZovKeyCode& key) override;
    bool onDrop(void** items, int32_t count, int32_t type, CPoint& where) override;
    bool onWheel(CDrawContext* context, const CPoint& where, float distance) override;
    AEffGUIEditor* getEditor() override { return editor; }

    virtual bool addView(CView* view);
    // With the default the frame's reference is dropped and the view may be deleted; pass false to
    // take the view back alive.
    virtual bool removeView(CView* view, const bool& withForget = true);
    virtual bool addViewExt(CView* view, int tag, int count, int* parameters);
    virtual bool setTag2OpcodeMapping(int tag, int count, int* parameters);
    virtual bool removeAll(const bool& withForget = true);
    virtual bool isChild(CView* view);
    virtual int32_t getNbViews() { return int32_t(views.size()); }
    virtual CView* getView(int32_t index);

    void idle();
    bool isSomethingDirty();
    bool setModalView(CView* view);
    CView* getModalView() const { return modalView; }
    void setEditView(CView* view);
    CView* getEditView() const { return editView; }
    void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return background; }
    CView* getCurrentView();
    bool getCurrentLocation(CPoint& where);
    void setCursor(int32_t type);
    int32_t getKnobMode();
    uint32_t getTicks();
    void doIdleStuff();
    void beginEdit(int32_t tag);
    void endEdit(int32_t tag);
    bool setDropActive(bool active);
    bool isDropActive() const { return dropActive; }
    bool isFirstDrawPending() const { return firstDrawPending; }
    // Only sets the flag: it stops update and idle, while a direct draw still paints.
    void setVisible(bool v) { visible = v; }
    ZovSurface* getWindow() const { return window; }
    CDrawContext* getFrameContext() { return frameContext.get(); }
    lumetra::raster::Port* getWindowPort() { return windowPort.get(); }
    // The window buffer's changed pixels go to the host surface, which is told of them.
    void flushWindow();

    // CEditorFrame: what the editor base forwards.
    void editorDraw(const ERect* area) override;
    void editorMouse(int32_t x, int32_t y) override;
    intptr_t editorKeyDown(ZovKeyCode& key) override;
    intptr_t editorKeyUp(ZovKeyCode& key) override;
    bool editorWheel(float distance) override;
    void editorIdle() override { idle(); }

protected:
    // Static because the surface takes a plain function pointer; the frame comes back through
    // user.
    static int32_t dropProc(void* user, int32_t kind, const char* data, size_t length, int32_t h, int32_t v);

    // The zero count matters: entries created only because the table grew past them stand for no
    // parameter.
    struct TagEntry {
        int32_t count = 0;
        int32_t parameters[kMaxParametersPerTag] = {};
    };

    AEffGUIEditor* editor;
    ZovSurface* window;
    CBitmap* background = nullptr;
    std::vector<CView*> views;
    // Neither this nor editView holds a reference. removeView and removeAll clear editView, so it
    // does not outlast a view taken out that way.
    CView* modalView = nullptr;
    CView* editView = nullptr;
    std::vector<TagEntry> tagTable;
    // Index of the last table entry, or -1 while there is no mapping.
    int32_t highestTag = -1;
    bool firstDrawPending = true;
    bool visible = true;
    bool dropActive = false;
    // The order of these three counts: members are destroyed in reverse, so the context goes
    // before the port it draws to, and the port before its pixels.
    std::unique_ptr<lumetra::raster::PixelMap> windowBuffer;
    std::unique_ptr<lumetra::raster::Port> windowPort;
    std::unique_ptr<CDrawContext> frameContext;
};
