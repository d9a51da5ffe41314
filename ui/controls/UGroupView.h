#pragma once
// Views whose content the skin builds on demand. A group view lines up named groups along
// one axis, each made by a view factory and shown docked (in a group border) or floating
// (in a window of its own); it shares the space among them within their size limits, with
// splitter bars between them.

#include <cstdint>
#include <vector>

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/windows/UView.h"

namespace lumetra {

class FAttributes;
class UBitmap;
class UDescriptionClientList;
class UFloatingGroup;
class UGroup;
class UGroupBorder;
class UGroupView;
class UValue;

// Makes the content of a group from the group's name.
class UViewFactory : public FShared {
    LUMETRA_DECLARE_CLASS(UViewFactory, FShared)
public:
    UViewFactory() : UViewFactory(nullptr, 1) {}
    // The list starts with the client; ownership 1 makes the list hold a reference on it.
    UViewFactory(UDescriptionClient* client, int32_t ownership);
    UViewFactory(const UViewFactory&) = delete;
    UViewFactory& operator=(const UViewFactory&) = delete;
    ~UViewFactory() override;
    CmObject* clone() const override { return nullptr; }

    UDescriptionClientList* getClients() const { return clients_; }
    UGroup* getGroupEntry() const { return entry_; }
    // The group the factory serves (not retained); a group clears itself when it goes.
    virtual void setGroupEntry(UGroup* group) { entry_ = group; }
    // A new view for a group's name (the caller's reference), or null; none here. The
    // context is the group view asking, or null.
    virtual UView* createView(const char* name, CmObject* context = nullptr);

protected:
    UDescriptionClientList* clients_ = nullptr;
    UGroup* entry_ = nullptr;
};

// One named pane of a group view. The group view that holds it owns it and its visible
// value: changing that value to 1 or 0 shows or hides the group.
class UGroup : public FShared {
    LUMETRA_DECLARE_CLASS(UGroup, CmObject)
public:
    static constexpr int32_t kFixedSize = 0x1;
    static constexpr int32_t kMayHide = 0x2;
    static constexpr int32_t kMayDrag = 0x4;
    static constexpr int32_t kRemembersSize = 0x8;
    static constexpr int32_t kMayFloat = 0x10;
    static constexpr int32_t kDefaultFlags = kMayHide | kMayDrag | kRemembersSize;
    static constexpr int32_t kDocks = 0;
    static constexpr int32_t kFloats = 1;
    static constexpr int32_t kUnlimited = 2147483647;

    UGroup() : UGroup(nullptr, nullptr, 14) {}
    // The factory is retained.
    UGroup(const char* name, UViewFactory* factory, int32_t flags);
    UGroup(const UGroup&) = delete;
    UGroup& operator=(const UGroup&) = delete;
    // A floating group's window is asked to close; the factory and the value go.
    ~UGroup() override;
    CmObject* clone() const override { return nullptr; }

    const CmStr& getName() const { return name_; }
    const CmStr& getTitle() const { return title_; }
    void setTitle(const char* title) { title_ = title ? title : ""; }
    UViewFactory* getFactory() const { return factory_; }
    UValue* getVisibleValue() const { return visible_; }
    int32_t getFlags() const { return flags_; }
    void setFlags(int32_t flags) { flags_ = flags; }
    bool hasFlag(int32_t flag) const { return (flags_ & flag) != 0; }
    bool isFixedSize() const { return hasFlag(kFixedSize); }
    int32_t getPlacement() const { return placement_; }
    void setPlacement(int32_t placement) { placement_ = placement; }
    // (smallest width, smallest height, largest width, largest height).
    const URect& getSizeLimits() const { return limits_; }
    void setSizeLimits(const URect& limits) { limits_ = limits; }
    UGroupBorder* getDockedView() const { return border_; }
    UFloatingGroup* getFloatingWindow() const { return floating_; }
    // The content view, docked or floating; null while hidden.
    UView* getContent() const;
    const URect& getLastRect() const { return lastRect_; }
    void setLastRect(const URect& rect) { lastRect_ = rect; }
    const URect& getLastFloatingRect() const { return lastFloatingRect_; }
    void setLastFloatingRect(const URect& rect) { lastFloatingRect_ = rect; }

    bool isShown() const { return border_ || floating_; }
    bool isDocked() const { return border_ != nullptr; }
    // The visible value changed on the user's behalf.
    void show();
    void hide();

    // The docked border's width or height, else the last docked rectangle's.
    int32_t getSize(bool horizontal) const;
    int32_t getCrossSize(bool horizontal) const;
    int32_t getSmallest(bool horizontal) const { return horizontal ? limits_.left : limits_.top; }
    int32_t getLargest(bool horizontal) const { return horizontal ? limits_.right : limits_.bottom; }
    // 0 for a fixed-size group.
    int32_t getGrowable(bool horizontal) const;
    int32_t getShrinkable(bool horizontal) const;

    // Opens the group in a floating window with its top-left corner at the global point;
    // false when the factory makes no content.
    bool floatAt(const UPoint& where, UGroupView* view);

    // The skin's controls reach the visible value under "visible".
    UDescriptionClient* getClient() { return &client_; }

    // "visible", "state", "LastRect", "LastFloatingRect".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes&) override { return true; }

private:
    friend class UGroupView;
    friend class UFloatingGroup;
    // Not counted: the group's life is its group view's, and a counted entry in the
    // factory's client list would keep both alive.
    class Client : public UDescriptionClient {
    public:
        explicit Client(UGroup& group) : group_(group) {}
        CmObject* getObject() override { return &group_; }
        UValue* getValue(const char* name) override;

    private:
        UGroup& group_;
    };

    CmStr name_;
    CmStr title_;
    UViewFactory* factory_ = nullptr;
    UValue* visible_ = nullptr;
    int32_t flags_ = kDefaultFlags;
    int32_t placement_ = kDocks;
    URect limits_{1, 1, kUnlimited, kUnlimited};
    UGroupBorder* border_ = nullptr; // a child of the group view while docked
    URect lastRect_;
    UFloatingGroup* floating_ = nullptr;
    URect lastFloatingRect_;
    int32_t pendingShrink_ = 0;
    int32_t pendingGrow_ = 0;
    Client client_{*this};
};

// The skin builder's name for a group.
using UGroupEntry = UGroup;

class UGroupView : public UView {
    LUMETRA_DECLARE_CLASS(UGroupView, UView)
public:
    static constexpr uint16_t kHorizontal = 0x1;
    static constexpr uint16_t kVerticalFit = 0x2;
    static constexpr uint16_t kReorder = 0x4;
    static constexpr uint16_t kSplitterBars = 0x8;
    static constexpr uint16_t kLiveDrag = 0x10;
    static constexpr int32_t kBarWidth = 8;
    // The cursors over the bars of a horizontal and a vertical view.
    static constexpr int32_t kHorizontalBarCursor = 8;
    static constexpr int32_t kVerticalBarCursor = 9;

    // The registry's group view: no frame, no name, style 0; it owns its groups too.
    UGroupView() = default;
    UGroupView(const URect& frame, const char* name, int32_t style) : UView(frame, name), style_(uint16_t(style)) {}
    ~UGroupView() override;

    int32_t getStyle() const { return style_; }
    bool isHorizontal() const { return style_ & kHorizontal; }
    int32_t getBarWidth() const { return (style_ & kSplitterBars) ? kBarWidth : 0; }
    int32_t countGroups() const { return int32_t(groups_.size()); }
    UGroup* getGroup(int32_t index) const;
    int32_t indexOf(const UGroup* group) const;
    UGroup* findGroup(const char* name) const;
    // The group whose value, docked view or floating window this is.
    UGroup* findGroupOf(const CmObject* object) const;

    // Null for an empty name or no factory. The view owns the group and its value.
    virtual UGroup* addGroup(const char* name, UViewFactory* factory, bool show);
    virtual bool canAcceptGroup(UGroup* group, UGroupView* source, const UPoint& where);
    // Takes over the caller's reference; the group docks at the point's index.
    virtual void insertGroup(UGroup* group, UGroupView* source, const UPoint& where);
    virtual bool canReleaseGroup(UGroup* group, UGroupView* target, const UPoint& where);

    // The visible values of the groups.
    void update(CmObject* sender, int32_t hint) override;
    using UView::update;
    bool handleMessage(FMessage* message) override;

    void draw(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    bool onMouseMove(const UPoint& where) override;
    bool onMouseEnter(const UPoint& where) override;
    bool onMouseLeave(const UPoint& where) override;
    void onResized(const URect& oldBounds) override;
    void setChildFrame(UView* child, const URect& frame, bool invalidate) override;

    // One sub-record per group under "Groups": "Name", "visible", "state", "LastRect",
    // "LastFloatingRect". Loading matches them by name; unknown names and rectangles off
    // the desktop are ignored.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // --- Space -------------------------------------------------------------------------
    void relayout();
    // Shrinks the docked, non-fixed groups on one side of the group (all of them without
    // one), nearest first, in rounds; amount becomes what could not be found. True when
    // something was found.
    bool takeSpace(int32_t& amount, UGroup* except, bool after);
    bool giveSpace(int32_t& amount, UGroup* except);
    bool dockGroup(UGroup* group);
    void undockGroup(UGroup* group);
    // A move of the bar after the group by delta; delta comes back as what is possible.
    bool resizeGroupBy(UGroup* group, int32_t& delta, bool commit);
    // The docked group whose bar holds the point; null elsewhere.
    UGroup* findBarAt(const UPoint& where) const;
    // The bar after a docked group that has another docked group after it.
    bool getBarRect(const UGroup* group, URect& out) const;

    // --- Moving groups -------------------------------------------------------------------
    int32_t indexForPoint(const UPoint& where, const UGroup* moving) const;
    void moveGroupToPoint(UGroup* group, const UPoint& where);
    bool transferGroup(UGroup* group, UGroupView* target, const UPoint& where);
    // The click point is in the border's coordinates.
    void dragGroup(UGroup* group, const UPoint& click);
    // An outline of the rect (global) follows the mouse with the click point under it;
    // false when the user cancels. The rect ends where it was let go.
    static bool trackOutline(URect& rect, const UPoint& click);
    // The group view that is the view under a global point or its nearest ancestor.
    static UGroupView* findGroupViewAt(const UPoint& where);
    // Offers a mouse move to the shown, enabled child under the point, front-most first.
    static bool forwardMouseMove(UView& view, const UPoint& where);

private:
    friend class UFloatingGroup;
    bool hasDockedAfter(int32_t index) const;
    int32_t dockedCount() const;
    void setGroupSize(UGroup* group, int32_t size);
    void setGroupCrossSize(UGroup* group, int32_t size);
    void dragSplitter(UGroup* group, const UPoint& where);
    // Live group dragging: the group's picture follows the mouse.
    static bool trackPicture(URect& rect, const UPoint& click);
    void redrawNow();
    void applyPending();
    void clearPending();
    // Shares the amount among the candidates in rounds, growing or shrinking them.
    bool distribute(const std::vector<UGroup*>& candidates, int32_t& amount, bool grow);
    // Takes the group out of the array; the caller gets the view's reference.
    void removeGroup(UGroup* group);

    uint16_t style_ = 0;
    std::vector<UGroup*> groups_; // each holds one reference
};

// UGroup, UGroupView, UViewFactory, UGroupBorder, UFloatingGroup.
void registerGroupClasses();

} // namespace lumetra
