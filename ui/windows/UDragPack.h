#pragma once
// A drag of objects out of a view: what is dragged, the view it started in, the outline
// that follows the mouse, and the two things a drag asks of others while the mouse moves:
// whether the held modifier keys copy or constrain (a modifier test) and who draws where
// the objects would land (a feedback). The drag engine that hands the drag from view to
// view comes later; tracking here drives the feedback over the source view.

#include <cstdint>

#include "foundation/object/CmObject.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class UDragPack;
class UView;

// The drag's questions about modifier keys (program bits: 1 Shift, 2 Option, 4 Command).
class UDragModifierTest {
public:
    virtual ~UDragModifierTest() = default;
    virtual bool isCopy(uint32_t modifiers) const = 0;
    virtual bool isConstrained(uint32_t modifiers) const = 0;
};

// Draws and removes the marks of a drop position; the point of move is global.
class UDragFeedback {
public:
    virtual ~UDragFeedback() = default;
    virtual void show(UDragPack* drag) = 0;
    virtual void erase() = 0;
    virtual void move(UDragPack* drag, const UPoint& mouse) = 0;
};

class UDragPack : public CmObject {
    LUMETRA_DECLARE_CLASS(UDragPack, CmObject)
public:
    // What may happen to the objects, given by the creator.
    static constexpr uint32_t kMove = 0x1;
    static constexpr uint32_t kCopy = 0x2;
    static constexpr uint32_t kConstrain = 0x4; // constrained from the start; also the x lock
    static constexpr uint32_t kFollowCopyModifier = 0x8;
    // The state tracking keeps.
    static constexpr uint32_t kLockX = 0x4;     // x stays at the start (moved vertically)
    static constexpr uint32_t kLockY = 0x10;    // y stays at the start row
    static constexpr uint32_t kTracking = 0x100;
    static constexpr uint32_t kCopying = 0x200; // the copy modifier is held

    // The start point is the mouse in the source view's local coordinates now.
    UDragPack(CmObject* content, UView* source, uint32_t flags);
    UDragPack(const UDragPack&) = delete;
    UDragPack& operator=(const UDragPack&) = delete;
    // Deletes the modifier test and the feedback.
    ~UDragPack() override;

    CmObject* getContent() const { return content_; }
    UView* getSourceView() const { return source_; }
    bool isSource(const UView* view) const { return view && view == source_; }
    uint32_t getFlags() const { return flags_; }
    void setFlags(uint32_t flags) { flags_ = flags; }
    const URect& getDragRect() const { return dragRect_; }
    void setDragRect(const URect& rect) { dragRect_ = rect; }
    // In the source view's local coordinates.
    const UPoint& getStartPoint() const { return start_; }
    void setStartPoint(const UPoint& point) { start_ = point; }
    // The mouse now, global.
    void getMouse(UPoint& out) const;
    CmObject* getGrabbedObject() const { return grabbed_; }
    void setGrabbedObject(CmObject* object) { grabbed_ = object; }
    // Owned from then on; the old one is deleted.
    void setModifierTest(UDragModifierTest* test);
    UDragModifierTest* getModifierTest() const { return test_; }
    void setFeedback(UDragFeedback* feedback);
    UDragFeedback* getFeedback() const { return feedback_; }

    // Reads the modifiers into the copy state and the axis lock; true when either changed.
    bool updateModifiers(uint32_t modifiers, const UPoint& mouse);
    // Follows the mouse while a button is down: the feedback is shown, moved whenever the
    // mouse or the copy state changes, and erased at the end. Answers true (dropped).
    bool track();

private:
    CmObject* content_;
    UView* source_;
    uint32_t flags_;
    URect dragRect_;
    UPoint start_;
    CmObject* grabbed_ = nullptr;
    UDragModifierTest* test_ = nullptr;
    UDragFeedback* feedback_ = nullptr;
};

} // namespace lumetra
