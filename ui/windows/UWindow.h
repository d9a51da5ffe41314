#pragma once
// A window: the view at the root of a tree, shown in a server window that a subclass
// creates. It answers the questions that any view of its tree asks about where it is
// drawn (the window, the offset in it, the draw device, whether updates are deferred,
// whether it is shown), keeps its style and state words, size limits and zoom rectangle,
// runs the open and close sequences with their messages to its owner, draws its tree on
// update events, routes mouse and key events into the tree, places, sizes, collapses and
// restores itself on the desktop, keeps the windows attached to it, and stores its size
// and position. It holds at most one window shape (its view interface), which it tells
// when it is set and after every change of the window's size.

#include <memory>
#include <vector>

#include "ui/draw/UDrawAttributes.h"
#include "ui/windows/UView.h"

namespace lumetra {

namespace raster {
class Port;
} // namespace raster

class CmLinkedList;
class FAttributes;
class FByteStream;
class FMessage;
class UMenuBar;
class UWindowContent;
class UWindowOwner;
struct UPortStateCache;
class UWindowShapeInterface;

class UWindow : public UView {
    LUMETRA_DECLARE_CLASS(UWindow, UView)
public:
    // The native window of the window server; null while none is open.
    using WindowRef = void*;

    // Style bits.
    static constexpr uint32_t kStyleResizable = 0x01; // also sets kStyleGrowBox
    static constexpr uint32_t kStyleZoomBox = 0x04;
    static constexpr uint32_t kStyleCollapseBox = 0x08; // without it, collapsing hides
    static constexpr uint32_t kStyleCloseBox = 0x10;
    static constexpr uint32_t kStyleNoAutoFocus = 0x100;
    static constexpr uint32_t kStyleNoErase = 0x200;
    static constexpr uint32_t kStyleGrowBox = 0x800;
    static constexpr uint32_t kStyleKeepSize = 0x1000;     // "Size" in the settings store
    static constexpr uint32_t kStyleKeepPosition = 0x2000; // "Location" in the settings store
    static constexpr uint32_t kStyleDragByBackground = 0x8000;
    static constexpr uint32_t kStylePaneSwitch = 0x10000; // a double click cycles the pane
    static constexpr uint32_t kStyleNoSchemeBackground = 0x20000;
    static constexpr uint32_t kStyleThemeBackground = 0x40000;
    static constexpr uint32_t kStyleFrameless = 0x10000000;
    static constexpr uint32_t kStyleFollowsParent = 0x20000000; // shown while the parent is active

    // State bits.
    static constexpr uint32_t kStateDrawn = 0x01;
    static constexpr uint32_t kStateHiddenCollapsed = 0x02;
    static constexpr uint32_t kStateMaximized = 0x04;
    static constexpr uint32_t kStateUpdateDeferred = 0x10;
    static constexpr uint32_t kStateRestored = 0x20;
    static constexpr uint32_t kStateCloseOnDeactivate = 0x100;

    // Messages to the owner.
    static constexpr uint32_t kCloseRequestMessage = 0;
    static constexpr uint32_t kNotify3Message = 3;
    static constexpr uint32_t kNotify4Message = 4;
    static constexpr uint32_t kResizedMessage = 5;
    static constexpr uint32_t kMaximizedMessage = 6;

    // The title bar the server draws above the content, and its border on the other sides.
    static constexpr int32_t kTitleBarHeight = 20;
    static constexpr int32_t kBorderWidth = 1;
    // The menu bar that positions keep clear of.
    static constexpr int32_t kMenuBarOffset = 22;
    // What of a window stays on the desktop when it is placed.
    static constexpr int32_t kMinimumOnDesktop = 50;
    // The size stored record of writeState: x, y, width, height (int32), collapsed,
    // maximized (int16).
    static constexpr int32_t kStateRecordSize = 20;

    // An empty window, as the class factory makes it: empty frame, no name, style 0, size
    // limits all 0.
    UWindow();
    // The frame is the window's content in screen coordinates. The window starts hidden,
    // with the default size limits (80, 20, 10000, 10000).
    UWindow(const URect& frame, uint32_t style, const char* name);
    // As above with style 0; the native window, when given, is the window's.
    explicit UWindow(const URect& frame, const char* name = nullptr, WindowRef native = nullptr);
    // Releases the attached windows still held, the shape, the screen device and the
    // owner; leaves the desktop and the controller's active window.
    ~UWindow() override;

    // --- Identity --------------------------------------------------------------------------
    WindowRef getWindowRef() const { return native_; }
    bool isWindowRef(const void* ref) const { return ref && ref == native_; }
    // True when the window or its first content view isA the class.
    bool isOfKind(const char* className) const;
    bool hasName(const char* name) const;
    // Shown, not collapsed, and the global point in the frame.
    bool containsScreenPoint(const UPoint& where) const;
    virtual uint32_t getStyle() const { return style_; }
    void setStyle(uint32_t style) { style_ = style; }
    uint32_t getState() const { return state_; }
    void setStateBits(uint32_t bits, bool on) { state_ = on ? (state_ | bits) : (state_ & ~bits); }

    // The old owner hears removeUse, the new one addUse.
    void setOwner(UWindowOwner* owner);
    UWindowOwner* getOwner() const { return owner_; }
    // Sends the owner a message (not retained by the window); 0 without an owner.
    int32_t sendToOwner(FMessage* message);

    // The settings section of "Size" and "Location": the given key, else the class name of
    // a pane content other than the plain "UBaseView", else the window's class name.
    const CmStr& getSettingsKey() const;
    void setSettingsKey(const char* key) { settingsKey_ = key; }
    int32_t getSettingsVersion() const { return settingsVersion_; }
    void setSettingsVersion(int32_t version) { settingsVersion_ = version; }
    void setContentTitle(const char* title) { contentTitle_ = title; }
    const CmStr& getContentTitle() const { return contentTitle_; }
    // The online-help key F1 shows in this window (the content title).
    void setHelpKey(const char* key) { contentTitle_ = key ? key : ""; }
    const CmStr& getHelpKey() const { return contentTitle_; }
    // The single pane that fills the window, when its only child is one; null otherwise.
    UWindowContent* getPaneContent() const;
    // The first child as a pane; null when it is none.
    UWindowContent* getFirstPane() const;

    // --- Showing, closing, activation ------------------------------------------------------
    // The open sequence (stored size and position once, "Before Open", the native window
    // shown, activation); false without a native window.
    bool show() override;
    bool hide() override;
    bool isShown() const override { return native_ && (flags_ & kVisible); }
    // Asks (canClose, the owner with message 0, the attached windows) and closes.
    virtual bool requestClose();
    // False while a modal loop or a modal session runs, unless windows may close during
    // one (the action history turns that on while it lives).
    virtual bool canClose();
    static void setCloseDuringModal(bool on);
    static bool canCloseDuringModal();
    // While set, collapsing or restoring a window does the same to the windows attached to
    // it, floating ones too.
    static void setCascadeCollapse(bool on);
    static bool isCascadeCollapse();
    // The close sequence; ends by releasing the window's own reference.
    virtual void close();
    virtual void onWindowActivated();
    virtual void onWindowDeactivated();
    bool activate(bool active) override;
    void setHilite(bool hilite) override;
    // Restores a hidden collapsed window, then the controller selects it.
    virtual void bringToFront();
    // The controller's answer: the front window of its kind.
    virtual bool isActive();

    // --- Drawing ---------------------------------------------------------------------------
    // The area waiting to be redrawn, in window coordinates (empty when none).
    const URect& getInvalidArea() const { return invalid_; }
    void validate() { invalid_ = URect(); }
    // While set, the views only invalidate instead of drawing at once.
    void setUpdateDeferred(bool deferred);
    // An update event for the server window: the first update gives the focus, then the
    // visible part is erased and drawn; the dirty area ends empty.
    virtual void handleUpdateEvent();
    virtual void drawContent(const URect& area);
    // The device the window's views draw on (retained by the window). Without one, the
    // window makes its screen device on first use once it has a port.
    void setScreenDevice(UDrawDevice* device);
    // The platform port the window's screen device draws into (not owned); null while the
    // window has none.
    void setPort(raster::Port* port);
    raster::Port* getPort() const { return port_; }
    // What the window's port holds, shared by every screen device on it.
    UPortStateCache* getStateCache() const { return stateCache_.get(); }
    // The brush the window erases with.
    void setBackgroundBrush(const UBrush& brush) { background_ = brush; }
    void setBackgroundColor(const UBrush& brush) { background_ = brush; }
    const UBrush& getBackgroundBrush() const { return background_; }
    const UBrush& getBackgroundColor() const override { return background_; }

    // --- The view interface ----------------------------------------------------------------
    UWindow* getWindow() const override { return const_cast<UWindow*>(this); }
    bool isInWindow() const override { return native_ != nullptr; }
    void getWindowOffset(UPoint& offset) const override { offset = UPoint(); }
    UDrawDevice* getDrawDevice(UPoint& offset) const override;
    bool isUpdateDeferred() const override { return state_ & kStateUpdateDeferred; }
    // A rectangle in window coordinates joins the area waiting to be redrawn (and the
    // server window's update region).
    bool invalidate(const URect& area) override;
    // The area is validated when the rectangle covers it.
    void validate(const URect& area) override;
    void setName(const char* name) override;
    bool handleMessage(FMessage* message) override;

    // --- Input -----------------------------------------------------------------------------
    // Primary clicks go down the tree. A secondary click reaches the views only when a
    // view on the path of front-most views under the point takes context clicks;
    // otherwise, or when no view takes it, it opens the context menu of the innermost
    // view of that path. An unhandled click goes to the window dragger.
    bool onMouseDown(const UPoint& where) override;
    bool onMouseUp(const UPoint& where) override;
    bool onMouseMove(const UPoint& where) override;
    bool onMouseEnter(const UPoint& where) override;
    bool onMouseLeave(const UPoint& where) override;
    bool onKeyDown(const UKeyCode& key) override;
    bool onKeyUp(const UKeyCode& key) override;
    void onFocusLost() override {}
    // The pane under the point switches to its next layout; false when no pane is there.
    virtual bool cyclePaneAt(const UPoint& where);
    // The remembered focus view, while it still lies inside the window.
    UView* getFocusView() const;
    // Null forgets it and takes the keyboard focus from it.
    void setFocusView(UView* view);

    // --- Menus, shape, messages ------------------------------------------------------------
    // The window's own menu bar (retained); the old one is taken out.
    void setMenuBar(UMenuBar* bar);
    UMenuBar* getMenuBar() const { return menuBar_; }
    // Keeps one reference to the shape and calls its attachToWindow. Null releases the
    // old shape and tells the window through an empty shape that it has none.
    void setShape(UWindowShapeInterface* shape);
    void setViewInterface(UWindowShapeInterface* shape) { setShape(shape); }
    UWindowShapeInterface* getShape() const { return shape_; }
    void notifyOwner3();
    void notifyOwner4();

    // --- Geometry --------------------------------------------------------------------------
    // Moves the frame so that its top-left corner is at the rect's, and sizes the content
    // so that the borders are kept.
    void setFrame(const URect& frame, bool invalidate = true) override;
    // Keeps at least 50 px of the window on the desktop below the menu bar, unless the
    // unchecked-placement flag is set.
    virtual void setPosition(const UPoint& where);
    void getPosition(UPoint& out) const { out = UPoint(frame_.left, frame_.top); }
    UPoint getPosition() const { return UPoint(frame_.left, frame_.top); }
    // The content size, within the size limits (the minimum wins) and the desktop.
    virtual void setSize(const UPoint& size);
    void getSize(UPoint& out) const { out = UPoint(getWidth(), getHeight()); }
    // (minimum width, minimum height, maximum width, maximum height).
    void setSizeLimits(const URect& limits);
    void getSizeLimits(URect& out) const { out = limits_; }
    void setStandardState(const URect& rect);
    void getStandardState(URect& out) const { out = standardState_; }
    void setStandardStateToScreen();
    void centerOnScreen();
    // Moves the window onto the screen nearest to it (the one holding its centre, else the
    // main screen), its title bar below the top; a window larger than the screen keeps its
    // top-left corner on it.
    void constrainToScreen();
    int32_t getTitleBarHeight() const { return kTitleBarHeight; }
    const UPoint& getPendingSize() const { return pendingSize_; }
    void clearPendingSize() { pendingSize_ = UPoint(); }
    void updateFrame() override;
    void updateBounds() override;
    void onMoved() override;
    void onResized(const URect& oldBounds) override;

    // Shows the online help for a topic; none until the online help exists, and F1 then
    // goes on like any other key.
    static void setOnlineHelp(void (*show)(const char* topic));
    static bool hasOnlineHelp();
    static void showOnlineHelp(const char* topic);

    // The unchecked-placement flag: setPosition places exactly where asked while set.
    static void setUncheckedPlacement(bool on);
    static bool isUncheckedPlacement();

    // --- Collapsing, maximizing ------------------------------------------------------------
    virtual void collapse(bool collapsed);
    virtual void onCollapsed(bool collapsed);
    bool isCollapsed() const;
    bool isMaximized() const { return state_ & kStateMaximized; }
    virtual void setMaximized(bool maximized);
    virtual void zoom(bool) {}

    // --- Attached windows ------------------------------------------------------------------
    void attachWindow(UWindow* window);
    bool detachWindow(UWindow* window);
    UWindow* getParentWindow() const { return parentWindow_; }
    // A window-modal dialog over this window (not retained): while one is set the window
    // takes no click and cannot close.
    void setSheet(UWindow* sheet) { sheet_ = sheet; }
    UWindow* getSheet() const { return sheet_; }
    const std::vector<UWindow*>& getAttachedWindows() const { return attached_; }
    // From the last window of the list to the first, each one (12, 24) further than the
    // one before, wrapping to 24 from the area's edge; null: the attached windows.
    virtual void cascadeWindows(const std::vector<UWindow*>* windows, const std::vector<UWindow*>* except);
    // Moves no window.
    virtual void tileWindows(int32_t direction, const std::vector<UWindow*>* windows);

    // --- Persistence -----------------------------------------------------------------------
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // The 20-byte record in the stream's byte order.
    bool writeState(FByteStream& stream);
    bool readState(FByteStream& stream);

protected:
    // The subclass's server window; its reference constant points back here.
    void setWindowRef(WindowRef native);
    // The window's context menu for a view and a point in its local coordinates; false
    // while the window has none to offer.
    virtual bool popUpContextMenu(UView* view, const UPoint& where);
    // The stored position and size applied from a record or attributes.
    void applyStoredState(bool collapsed, bool maximized, const UPoint* position, const UPoint* size);

private:
    void init(uint32_t style);
    URect clampedSize(URect size) const;

    UWindowOwner* owner_ = nullptr;
    WindowRef native_ = nullptr;
    UWindow* sheet_ = nullptr;
    URect standardState_;
    URect limits_;
    UBrush background_;
    CmStr contentTitle_;
    mutable CmStr settingsKey_;
    int32_t settingsVersion_ = 0;
    UMenuBar* menuBar_ = nullptr;
    UWindowShapeInterface* shape_ = nullptr;
    uint32_t style_ = 0;
    mutable UView* focus_ = nullptr; // not counted; checked against the tree when asked
    uint32_t state_ = 0;
    std::vector<UWindow*> attached_; // each holds one reference
    UWindow* parentWindow_ = nullptr;
    std::unique_ptr<UPortStateCache> stateCache_;
    UPoint pendingSize_;
    mutable UDrawDevice* screen_ = nullptr;
    raster::Port* port_ = nullptr;
    URect invalid_;
};

// Registers UWindow, UDesktop and UWindowPlane.
void registerWindowClasses();

} // namespace lumetra
