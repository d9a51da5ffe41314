#pragma once
// The view base: a rectangle in its parent's coordinates with an ordered list of child
// views that it owns. When a view's size changes, its children move or stretch by their
// size modes.

#include <cstdint>

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class CmArray;
class CmIterator;

class UView : public FShared {
    LUMETRA_DECLARE_CLASS(UView, FShared)
public:
    // Flags.
    static constexpr int32_t kVisible = 0x01;
    static constexpr int32_t kNoChildLayout = 0x20; // children keep their frames
    static constexpr int32_t kDefaultFlags = 0x40;
    // Size modes (setSizeMode).
    static constexpr int32_t kKeepLeft = 0x100;
    static constexpr int32_t kKeepTop = 0x200;
    static constexpr int32_t kFollowRight = 0x400;
    static constexpr int32_t kFollowBottom = 0x800;

    // No parent, no children, an empty frame, flags 0x40.
    UView();
    // A visible view (flags 0x41); null for no name.
    UView(const URect& frame, const char* name);
    UView(const UView&) = delete;
    UView& operator=(const UView&) = delete;
    // Releases the children, clearing their parent links first.
    ~UView() override;
    // Views are not copied.
    CmObject* clone() const override { return nullptr; }

    UView* getParent() const { return parent_; }
    const CmStr& getName() const { return name_; }
    int32_t getFlags() const { return flags_; }

    // Appends the child, which the view then owns (the caller's reference passes to it).
    bool addChild(UView* child);
    int32_t getChildCount() const;
    // A new iterator over the children in order, null without children; the caller
    // deletes it.
    CmIterator* getChildIterator() const;

    const URect& getFrame() const { return frame_; }
    // 0, 0, frame width, frame height.
    void getFrameExtent(URect& out) const;
    // With invalidate, the parent's area under the old and the new frame is invalidated.
    // A change of size lays the children out again (onResized).
    void setFrame(const URect& frame, bool invalidate);

    // The low eight bits of the flags stay; the value is or-ed in, sign-extended.
    void setSizeMode(int16_t mode);

    // Marks an area (in this view's coordinates) for redrawing: it goes up to the window.
    virtual void invalidate(const URect& area);

protected:
    // After a size change by dx, dy: moves or stretches each child by its size modes,
    // unless flag 0x20 is set.
    virtual void onResized(int32_t dx, int32_t dy);

    URect frame_;

private:
    UView* parent_ = nullptr; // not counted
    CmArray* children_ = nullptr;
    CmStr name_;
    int32_t flags_;
};

} // namespace lumetra
