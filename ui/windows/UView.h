#pragma once
// The view base: a rectangle (its frame) in its parent's local coordinates with a client
// area (its bounds) inside it, an ordered list of child views it owns, a flag word, a name
// and a tool-tip text. The last child is the front-most: drawn last and hit first.
//
// Coordinates: the frame is in the parent's local coordinates; the bounds are in frame
// coordinates (origin at the frame's top-left corner); a view draws and receives points in
// local coordinates (origin at the bounds' top-left corner). Questions about where a view
// is drawn (window, offset in it, draw device, deferred updates, shown) go up the parent
// chain and end at the window, which answers them.

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class CmContainer;
class CmIterator;
class CmLinkedList;
class UBrush;
class UDragPack;
class UCursor;
class UDrawDevice;
class UScheme;
class UWindow;
struct UKeyCode;

class UView : public FShared {
    LUMETRA_DECLARE_CLASS(UView, FShared)
public:
    // The flag word.
    static constexpr uint32_t kVisible = 0x0001;
    static constexpr uint32_t kWantFocus = 0x0004;
    static constexpr uint32_t kContextClicks = 0x0008; // secondary clicks reach the views
    static constexpr uint32_t kHilited = 0x0010;
    static constexpr uint32_t kNoChildResize = 0x0020;
    static constexpr uint32_t kResizeNotify = 0x0040;
    static constexpr uint32_t kDisabled = 0x0080;
    // The size mode ("attach"): which edges stay and which follow the parent's.
    static constexpr uint32_t kAttachLeft = 0x0100;
    static constexpr uint32_t kAttachTop = 0x0200;
    static constexpr uint32_t kAttachRight = 0x0400;
    static constexpr uint32_t kAttachBottom = 0x0800;
    static constexpr uint32_t kSizeModeMask = 0x0F00;
    static constexpr uint32_t kFlagged = 0x4000;
    // The children that the default layout looks at: a size mode or kResizeNotify.
    static constexpr uint32_t kLayoutMask = 0x0F40;

    // Edge-bar directions (insertChildShifting, removeChildShifting).
    static constexpr int32_t kShiftVertical = 0x1;
    static constexpr int32_t kShiftTowardsEnd = 0x2; // push right or down

    // A test of a descendant, such as canFocusNow or isSameView.
    using Predicate = bool (UView::*)(const UView* argument) const;

    // Not visible, kResizeNotify only, no parent, an empty frame.
    UView();
    // Visible, kResizeNotify; the bounds cover the frame. Null for no name.
    UView(const URect& frame, const char* name);
    UView& operator=(const UView&) = delete;
    // Releases the children (clearing their parent links first) and the own draw device;
    // the controller forgets the view; dependents hear hint 2.
    ~UView() override;
    // A view class copies only where it says so (a detached copy, see the copy
    // constructor); the rest answer null.
    CmObject* clone() const override { return nullptr; }

    uint32_t getFlags() const { return flags_; }

    // --- Drawing and invalidation --------------------------------------------------------
    // Draws the children that meet the update rectangle (local), back to front.
    virtual void draw(const URect& update);
    // What lies outside the client area; the rectangle is in frame coordinates.
    virtual bool drawBackground(const URect& area);
    virtual void setHilite(bool hilite);
    virtual void setFlagged(bool flagged);
    // The window became active or inactive: passed to the children, front-most first.
    virtual bool activate(bool active);
    // Marks a local rectangle for redrawing in the window; nothing is drawn here. False
    // outside a window.
    virtual bool invalidate(const URect& area);
    virtual void validate(const URect& area);
    // Draws a local rectangle at once, or only invalidates it while updates are deferred.
    virtual bool update(const URect& area);
    using CmObject::update; // the change notifications of dependents
    virtual bool isUpdateDeferred() const;
    virtual bool isShown() const;
    virtual bool show();
    virtual bool hide();

    // --- Input (mouse, keys, focus, idle, drag and drop) ---------------------------------
    // Hands the click down the tree, front-most child first.
    virtual bool onMouseDown(const UPoint& where);
    virtual bool onMouseUp(const UPoint& where);
    virtual bool onMouseMove(const UPoint& where);
    virtual bool onMouseEnter(const UPoint& where);
    virtual bool onMouseLeave(const UPoint& where);
    virtual void setEnabled(bool enabled);
    // PgUp and PgDown page the nearest scroll view around the view.
    virtual bool onKeyDown(const UKeyCode& key);
    virtual bool onKeyUp(const UKeyCode& key);
    virtual bool wantsFocus() const;
    virtual void onFocusGained();
    virtual void onFocusLost();
    // Passed to the nearest scroll view around the view, which frames itself.
    virtual void drawFocusFrame(bool focused);
    virtual bool onIdle();
    virtual bool onDragEnter(const UPoint& where, UDragPack* drag);
    virtual bool onDragLeave(const UPoint& where, UDragPack* drag);
    virtual bool onDragOver(const UPoint& where, UDragPack* drag);
    virtual bool onDrop(const UPoint& where, UDragPack* drag);

    // --- The tree ------------------------------------------------------------------------
    // Appends the child (the front); the view takes over the caller's reference. False,
    // and the reference stays with the caller, for a view that already has a parent and
    // for the view itself or one of its ancestors.
    virtual bool addChild(UView* child);
    // The reference goes back to the caller.
    virtual bool removeChild(UView* child);
    virtual bool isAncestorOf(const UView* view) const;
    virtual bool bringChildToFront(UView* child);
    virtual void setName(const char* name);

    // --- Layout --------------------------------------------------------------------------
    // With invalidate, only what changed is invalidated in the parent.
    virtual void setFrame(const URect& frame, bool invalidate);
    virtual void onMoved();
    // The default layout of the children by their size modes.
    virtual void onResized(const URect& oldBounds);
    virtual void setChildFrame(UView* child, const URect& frame, bool invalidate);
    // Grows or shrinks the client area to the children plus the margins; a negative
    // margin leaves that dimension.
    virtual void sizeToChildren(int32_t marginX, int32_t marginY);
    virtual void updateFrame();
    // Bounds := 0, 0, frame width, frame height.
    virtual void updateBounds();
    // Every descendant that isA the class, in pre-order.
    virtual void collectViews(const char* className, CmContainer& into);
    virtual UWindow* getWindow() const;
    virtual bool isInWindow() const;
    // Enables or disables every control in the subtree (not inside controls).
    virtual void setControlsEnabled(bool enabled);
    // A click inside the frame but outside the client area (frame coordinates).
    virtual bool onBorderMouseDown(const UPoint& where);
    // Moves the point (starting at 0, 0) to the view's local origin in window coordinates.
    virtual void getWindowOffset(UPoint& offset) const;
    // The device the view draws on and, in offset, the view's local origin on it; the
    // caller releases the device. Null when there is none.
    virtual UDrawDevice* getDrawDevice(UPoint& offset) const;
    // The scheme to draw with: the parent's, else the current scheme.
    virtual UScheme* getScheme() const;
    // The brush the view offers as background to what it holds: scheme brush 13.
    virtual const UBrush& getBackgroundColor() const;
    virtual void onDetached(UView* parent);
    virtual void onAttached(UView* parent);

    std::ostream& printOn(std::ostream& out) const override;

    // --- Non-virtual operations ------------------------------------------------------------
    UView* getParent() const { return parent_; }
    // A new iterator over the children, or null without a child list; the caller deletes it.
    CmIterator* getChildIterator() const;
    int32_t getChildCount() const;
    UView* getFirstChild() const;
    UView* getLastChild() const;
    UView* getChildAfter(const UView* child) const;
    // The children, back-most first (the last is the front-most).
    void getChildren(std::vector<UView*>& out) const;
    // The nearest ancestor whose class name is exactly the name.
    UView* getAncestorOfType(const char* className) const;
    // The child under a local point (deep: the innermost view); the view itself without a
    // hit. Enabled state and client areas do not matter.
    UView* findViewAt(const UPoint& where, bool deep);
    // Adds or removes a bar along one side of the siblings, pushing or pulling those on
    // that side by the bar's size (plus the gap when inserting).
    bool insertChildShifting(UView* child, int32_t gap, int32_t direction);
    bool removeChildShifting(UView* child, int32_t gap, int32_t direction);

    const CmStr& getName() const { return name_; }
    const CmStr& getToolTip() const { return toolTip_; }
    void setToolTip(const char* text) { toolTip_ = text; }

    const URect& getFrame() const { return frame_; }
    const URect& getBounds() const { return bounds_; }
    int32_t getWidth() const { return bounds_.getWidth(); }
    int32_t getHeight() const { return bounds_.getHeight(); }
    void getLocalRect(URect& out) const { out = URect(0, 0, getWidth(), getHeight()); }
    void getFrameExtent(URect& out) const { out = URect(0, 0, frame_.getWidth(), frame_.getHeight()); }
    // Right and bottom edges excluded.
    bool containsPoint(const UPoint& where) const;
    // The part of the client area (local) or of the frame (frame coordinates) seen
    // through every ancestor's client area; false when empty.
    bool getVisibleRect(URect& out) const;
    bool getVisibleFrameRect(URect& out) const;

    // Conversions of a point in place.
    UPoint& localToParent(UPoint& p) const;
    UPoint& parentToLocal(UPoint& p) const;
    UPoint& parentToFrame(UPoint& p) const;
    UPoint& localToWindow(UPoint& p) const;
    UPoint& windowToLocal(UPoint& p) const;
    UPoint& frameToWindow(UPoint& p) const;
    UPoint& windowToFrame(UPoint& p) const;
    UPoint& localToGlobal(UPoint& p) const;
    UPoint& globalToLocal(UPoint& p) const;
    UPoint& frameToGlobal(UPoint& p) const;
    UPoint& globalToFrame(UPoint& p) const;

    // The low eight flag bits stay; every bit above them is replaced by the mode,
    // sign-extended.
    void setSizeMode(int16_t mode);
    uint32_t getSizeMode() const { return flags_ & kSizeModeMask; }
    void setNoChildResize(bool on) { setFlag(kNoChildResize, on); }
    void setResizeNotify(bool on) { setFlag(kResizeNotify, on); }
    void setWantsFocus(bool on) { setFlag(kWantFocus, on); }
    // Owned by the view (one reference taken); null draws on the parent's device.
    void setDrawDevice(UDrawDevice* device);
    // The device serving the view for a while (a screen or an offscreen sets itself and
    // clears itself when it goes; not counted). It comes before the own device.
    void setRecordedDevice(UDrawDevice* device) { recordedDevice_ = device; }
    UDrawDevice* getRecordedDevice() const { return recordedDevice_; }

    void drawView(const URect& area);
    bool invalidateAll();
    void invalidateFrame();
    void redraw();

    // Focus.
    bool isFocus() const;
    bool canTakeFocus() const;
    bool canFocusNow(const UView* = nullptr) const;
    bool isSameView(const UView* view) const { return view == this; }
    UView* findFirstFocusableView() const;
    // Searches of the subtree in tab order (post-order); the view itself is never tested.
    UView* findFirstDescendantIf(Predicate test, const UView* argument) const;
    UView* findLastDescendantIf(Predicate test, const UView* argument) const;
    UView* findNextDescendantIf(const UView* start, Predicate test, const UView* argument) const;
    UView* findDescendantBeforeIf(const UView* start, Predicate test, const UView* argument) const;

    // The controller's mouse position in local coordinates and its button state.
    void getMousePosition(UPoint& where) const;
    int32_t getMouseButtons() const;
    // Hands the controller the caller's reference of a cursor (null: the arrow) with this
    // view as owner; UController::setCursor's answer.
    bool setCursor(UCursor* cursor);
    void enableIdle(bool idle);

    // The nearest ancestor that isA "UScrollView", up to three levels up.
    UView* getScrollView() const;
    bool scrollRectIntoView(const URect& area);
    bool scrollPointIntoView(const UPoint& where);

protected:
    // A detached copy for clones: frame, bounds, flags, name and tool tip; no parent, no
    // children, no draw device (the source's stay its own, so each is released once).
    UView(const UView& other);
    void setFlag(uint32_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
    // The nearest ancestor of any depth that isA "UScrollView".
    UView* findScrollViewAncestor() const;

    URect frame_;
    URect bounds_;
    uint32_t flags_;

private:
    struct Shift;
    // Visits in tab order (or its mirror); answers the first view after the start that
    // passes.
    UView* search(bool backwards, const UView* start, bool& started, Predicate test, const UView* argument) const;
    bool clipThroughAncestors(URect r, const UPoint& back, URect& out) const;

    UView* parent_ = nullptr; // not counted
    CmLinkedList* children_ = nullptr;
    UDrawDevice* drawDevice_ = nullptr;
    UDrawDevice* recordedDevice_ = nullptr;
    CmStr name_;
    CmStr toolTip_;
};

// One rectangle and one 32-bit value, made by class name.
class USubView : public CmObject {
    LUMETRA_DECLARE_CLASS(USubView, CmObject)
public:
    USubView() = default;
    USubView(const USubView&) = default;
    CmObject* clone() const override { return new USubView(*this); }

    URect rect;
    int32_t value = 0;
};

// Registers UView and USubView.
void registerViewClasses();

} // namespace lumetra
