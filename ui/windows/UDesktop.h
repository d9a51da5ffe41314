#pragma once
// The desktop: the one window (without a server window of its own) whose frame is the
// whole desktop and whose children are the five window planes, each an ordered list of
// windows of one kind, front to back (0 pop-up windows, 1 modal and progress dialogs,
// 2 floating panels, 3 full-screen windows, 4 document windows and non-modal dialogs).
// The planes hold the windows without counting them and without becoming their parents;
// a window leaves its plane when it closes or goes away.
//
// Searches walk plane 0 to plane 4 and each plane front to back: the first match wins.
// Screen geometry comes from the window server (the union of the screens, the menu strip
// included, is the desktop rectangle).

#include <cstdint>
#include <vector>

#include "ui/windows/UWindow.h"

namespace lumetra {

class CmContainer;
class UWindowOwner;

class UWindowPlane : public UView {
    LUMETRA_DECLARE_CLASS(UWindowPlane, UView)
public:
    UWindowPlane() = default;
    explicit UWindowPlane(const URect& frame);
    ~UWindowPlane() override = default;

    // At the head (the front), once; the window keeps its parent.
    bool addChild(UView* child) override;
    bool removeChild(UView* child) override;
    // False when the window is not in the plane.
    bool bringChildToFront(UView* child) override;
    virtual bool sendChildToBack(UView* child);
    bool containsWindow(const UWindow* window) const;
    UWindow* getFirstWindow() const { return windows_.empty() ? nullptr : windows_.front(); }
    UWindow* getLastWindow() const { return windows_.empty() ? nullptr : windows_.back(); }
    // Front to back.
    const std::vector<UWindow*>& getWindows() const { return windows_; }

private:
    std::vector<UWindow*> windows_;
};

class UDesktop : public UWindow {
    LUMETRA_DECLARE_CLASS(UDesktop, UWindow)
public:
    enum Plane : int32_t {
        kPopUpPlane = 0,
        kModalPlane = 1,
        kFloatingPlane = 2,
        kFullScreenPlane = 3,
        kDocumentPlane = 4,
        kPlaneCount = 5,
    };
    // Closing the windows of a kind stops after this many, whatever remains.
    static constexpr int32_t kMaxKindClosings = 1000;
    // What centring keeps between a rectangle and the top and left of the screen.
    static constexpr int32_t kCenterMargin = 30;

    // Counts the screens, takes the desktop rectangle as frame, becomes the process-wide
    // desktop and adds the five planes.
    UDesktop();
    ~UDesktop() override;
    UDesktop(const UDesktop&) = delete;
    UDesktop& operator=(const UDesktop&) = delete;

    // The process-wide desktop (the controller makes it); null when none.
    static UDesktop* getDesktop();
    static void setDesktop(UDesktop* desktop);

    // --- Planes ----------------------------------------------------------------------------
    UWindowPlane* getPlane(int32_t plane) const;
    UWindowPlane* getPopupPlane() const { return getPlane(kPopUpPlane); }
    UWindowPlane* getModalPlane() const { return getPlane(kModalPlane); }
    UWindowPlane* getPanelPlane() const { return getPlane(kFloatingPlane); }
    UWindowPlane* getFullScreenPlane() const { return getPlane(kFullScreenPlane); }
    UWindowPlane* getDocumentPlane() const { return getPlane(kDocumentPlane); }
    // Puts the window at the front of a plane (taking it out of any other first).
    void addWindow(UWindow* window, int32_t plane);
    void removeWindow(UWindow* window);
    bool containsWindow(const UWindow* window) const { return getPlaneOf(window) >= 0; }
    // The plane of the window, -1 when it is in none.
    int32_t getPlaneOf(const UWindow* window) const;
    // Front to back (a copy, safe to walk while windows close).
    std::vector<UWindow*> getWindows(int32_t plane) const;
    void bringToFront(UWindow* window);

    // --- Front windows ---------------------------------------------------------------------
    UWindow* getFrontDocumentWindow() const { return getDocumentPlane()->getFirstWindow(); }
    UWindow* getModalDialog() const { return getModalPlane()->getFirstWindow(); }
    UWindow* getFrontPanel() const { return getPanelPlane()->getFirstWindow(); }
    UWindow* getLastPanel() const { return getPanelPlane()->getLastWindow(); }
    UWindow* getFrontFullScreenWindow() const { return getFullScreenPlane()->getFirstWindow(); }

    // --- Searches --------------------------------------------------------------------------
    using WindowTest = bool (*)(const UWindow* window, const void* argument);
    UWindow* findWindowIf(WindowTest test, const void* argument) const;
    // The window whose server window this is; null when the desktop knows none.
    UWindow* findWindowByRef(const void* native) const;
    // The window under a global point (the server's answer); null over the desktop and
    // the menu bar.
    UWindow* findWindowAt(const UPoint& where) const;
    UWindow* findWindowByOwner(const UWindowOwner* owner) const;
    UWindow* findWindowByKey(const char* key) const;
    UWindow* findWindowByName(const char* name) const;
    // With a model, the first window (of the kind when one is given) that answers
    // "ModelCompare" with "Model"; without one, the first window of the kind.
    UWindow* findWindowForModel(const char* className, CmObject* model) const;
    UWindow* findWindowsForModel(const char* className, CmObject* models) const;
    void collectWindowsForModels(const char* className, std::vector<UWindow*>& result, CmObject* models) const;
    // Every window (only those that isA the class when one is given).
    void collectWindows(const char* className, std::vector<UWindow*>& result) const;
    void collectViews(const char* className, CmContainer& into) override;

    // --- Closing ---------------------------------------------------------------------------
    // False while a modal loop or session runs; otherwise closes every window, plane by
    // plane, without asking them (the application was asked before).
    bool closeAllWindows();
    // Closes the windows of a kind, at most kMaxKindClosings; true when one was closed.
    bool closeWindowsOfKind(const char* className);
    // The desktop never closes.
    void close() override {}

    // --- Screens and geometry ----------------------------------------------------------------
    int32_t countScreens();
    int32_t getScreenCount() const { return screens_; }
    int32_t getMainScreenIndex() const;
    // The screen's rectangle (the main screen's below the menu bar); the desktop frame for
    // an index with no screen.
    bool getScreenRect(int32_t index, URect& out) const;
    int32_t getScreenIndexAt(const UPoint& where) const;
    // Recomputed on every call, into one rectangle that lives until the program ends.
    static const URect& getDesktopRect();
    static const URect& getAvailableRect();
    // Centres the rectangle on the main screen; with one screen, in the available
    // rectangle, then no nearer than 30 to its top and left.
    static void centerRect(URect& rect);
    // Moves a window's rectangle onto the screen on which most of it lies (below the menu bar
    // on the main one; the main screen when it lies on none); one larger than that screen
    // keeps its top left corner on it.
    static void constrainRect(URect& rect);
    void updateFrame() override;
    void screensChanged() {}

    // --- Arrangement, messages, drops --------------------------------------------------------
    // The document windows when no list is given, from the desktop's position.
    void cascadeWindows(const std::vector<UWindow*>* windows, const std::vector<UWindow*>* except) override;
    void tileWindows(int32_t direction, const std::vector<UWindow*>* windows) override;
    // Offered to every window; always handled.
    bool handleMessage(FMessage* message) override;
    bool onDragEnter(const UPoint&, UDragPack*) override { return true; }
    bool onDragLeave(const UPoint&, UDragPack*) override { return true; }
    // Files dropped on the desktop open through the application (UApplication::openFiles);
    // a drag that brings no file is refused.
    bool onDragOver(const UPoint& where, UDragPack* drag) override;
    bool onDrop(const UPoint& where, UDragPack* drag) override;

    // The window over every other that drag outlines and rubber bands without an owner
    // draw on (the server's desktop overlay, drawn in exclusive or); null without a server.
    UWindow* getOverlayWindow();

    // The run loop starts.
    virtual void onRunLoopStart() { runLoopStarted_ = true; }
    bool hasRunLoopStarted() const { return runLoopStarted_; }

private:
    int32_t screens_ = 0;
    bool runLoopStarted_ = false;
    UWindow* overlay_ = nullptr;
};

} // namespace lumetra
