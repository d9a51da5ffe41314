#pragma once
// Resizing objects by dragging one of their edges: rubber bands show the new extent of the
// grabbed object (and, when asked, of every other selected one), the edge snaps through
// the viewer unless the snapping modifier is held, and the release sends one "Edit" /
// "Size" action with the old and the new rectangle to the viewer. Horizontal resizes move
// the left (flag 1) or right (flag 4) edge with x; vertical ones the top (2) or bottom (8)
// edge with y.

#include <cstdint>
#include <vector>

#include "framework/editors/GManipulator.h"

namespace lumetra {

class URubberBand;

class GSizeManipulator : public GManipulator {
    LUMETRA_DECLARE_CLASS(GSizeManipulator, GManipulator)
public:
    static constexpr uint32_t kLeftEdge = 1;
    static constexpr uint32_t kTopEdge = 2;
    static constexpr uint32_t kRightEdge = 4;
    static constexpr uint32_t kBottomEdge = 8;
    static constexpr uint32_t kSizeSelection = 16;
    static constexpr uint32_t kAlternative = 32;
    static constexpr uint32_t kNeverSnap = 64;
    static constexpr uint32_t kCancelOutside = 128;
    static constexpr int32_t kCancelDistance = 50;
    static constexpr int32_t kScrollProbe = 10;
    static constexpr const char* kModifierGroup = "Size Objects";
    static constexpr const char* kDisableSnapping = "Disable Snapping";

    GSizeManipulator(GViewer* view, const UPoint& point, uint32_t flags, const URect& oldSize, const URect& limit,
                     CmObject* object);
    GSizeManipulator(const GSizeManipulator& other);
    ~GSizeManipulator() override;
    CmObject* clone() const override { return new GSizeManipulator(*this); }

    bool track() override;
    bool apply() override;
    virtual void getNewSize(URect& rect) const { rect = newSize_; }
    virtual void getOldSize(URect& rect) const { rect = oldSize_; }

    // Files "Size Objects" with "Disable Snapping" (Command) in the pool unless it is
    // there: the start-up hook "GSizeManipulator".
    static bool fileModifierGroup();

    void addObject(CmObject* object);
    // The object the drag sizes (not owned).
    CmObject* getObject() const { return object_; }
    bool isSnapping() const;
    bool isSnapAllowed() const { return isSnapping(); }
    uint32_t getFlags() const { return flags_; }
    const UPoint& getOffset() const { return offset_; }
    void setOffset(const UPoint& offset) { offset_ = offset; }
    int32_t countBands() const { return int32_t(bands_.size()); }
    URubberBand* getBand(int32_t index) const;

protected:
    // What the release hands to the view as the new rectangle.
    void setNewSize(const URect& rect) { newSize_ = rect; }

private:
    bool isHorizontal() const { return flags_ & (kLeftEdge | kRightEdge); }
    bool isVertical() const { return !isHorizontal() && (flags_ & (kTopEdge | kBottomEdge)); }
    int16_t bandFlags() const;
    void makeBands();
    void drawBands();
    void eraseBands();
    void releaseBands();

    std::vector<URubberBand*> bands_;
    std::vector<int32_t> distances_; // each band's edge distance to band 0's
    uint32_t flags_;
    UPoint offset_;
    UPoint anchor_;
    URect oldSize_;
    URect newSize_;
    URect limit_;
    CmObject* object_;
    std::vector<CmObject*> additional_;
};

// The start-up hook "GSizeManipulator" files the group "Size Objects" in the pool.
void registerSizeManipulator();

} // namespace lumetra
