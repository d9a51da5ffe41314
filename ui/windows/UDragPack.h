#pragma once
// Drag and drop: the package of objects being dragged, the server drag that carries it,
// the outline that follows the mouse and the search for the view that takes the drop.
// Views take part through UView::onDragEnter, onDragOver, onDragLeave and onDrop.
//
// Starting a drag from a view (in its onMouseDown, once UController::waitForDrag said so):
//
//     auto* pack = new UDragPack(item, this, UDragPack::kAllowCopy);
//     pack->addItem(another);              // as many items as are dragged
//     pack->setDragRect(outline);          // the source view's coordinates
//     pack->track();                       // returns after the target's onDrop ran
//     pack->release();
//
// A drag from another program (files dropped on the host window) arrives as a received
// pack (isReceived): its items are read on request, getItemAs(index, "FNPath") for files,
// getItemAs(index, "CmString") for text, or any class a converter reads. Ask while the
// drag is over the view: the drag's data is gone after the drop, which keeps only the items
// read before it, and converts the others into the class of the first item asked for, else
// into a path, else into a string (when at least one was asked for).
//
// A view that takes dropped text (a text edit) answers the drag operations so:
//
//     bool onDragEnter(const UPoint&, UDragPack* drag) override { return drag->getItemAs(0, "CmString") != nullptr; }
//     bool onDrop(const UPoint& where, UDragPack* drag) override
//     {
//         auto* text = dynamic_cast<CmString*>(drag->getItemAs(0, "CmString"));
//         return text && insertAt(where, text->text()); // the pack keeps the object
//     }
//
// At most one pack is current. The controller installs the server handlers at start-up
// (installHandlers) and removes them at shut-down. Main thread only.

#include <cstdint>
#include <memory>

#include "foundation/misc/UDataPackage.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UScroller.h"

namespace lumetra {

namespace ui {
class Drag;
class Window;
enum class DragTrackingMessage : uint8_t;
enum class DragDrawingMessage : uint8_t;
} // namespace ui

class FNPath;
class UDragPack;
class UView;
class UWindow;

// What a target shows where a drop would land; owned by the pack while the view is the
// target (UDragPack::setFeedback).
class UDragFeedback {
public:
    virtual ~UDragFeedback() = default;
    virtual void show(UDragPack* drag, UView* target);
    virtual void hide(UDragPack* drag, UView* target);
    // The mouse moved (global) or the copy state changed.
    virtual void update(UDragPack* drag, UView* target, const UPoint& where);
};

// Which keys copy and constrain; without one the pack uses Option and Command.
class UDragPolicy {
public:
    virtual ~UDragPolicy() = default;
    virtual bool isCopy(uint32_t modifiers);
    virtual bool wantsConstraint(uint32_t modifiers);
};

class UDragPack : public UDataPackage {
    LUMETRA_DECLARE_CLASS(UDragPack, UDataPackage)
public:
    // Construction flags.
    static constexpr int32_t kConstrainInSource = 1;
    static constexpr int32_t kConstrainInSourceToo = 2;
    static constexpr int32_t kConstrainEveryMove = 4; // the axis follows the larger travel, no key
    static constexpr int32_t kAllowCopy = 8;

    // The state word (getFlags).
    static constexpr uint32_t kReceived = 0x1;
    static constexpr uint32_t kConstrainable = 0x2;
    static constexpr uint32_t kVertical = 0x4;    // x pinned to the start
    static constexpr uint32_t kConstrainable2 = 0x8;
    static constexpr uint32_t kHorizontal = 0x10; // y pinned to the start
    static constexpr uint32_t kDropAllowed = 0x20;
    static constexpr uint32_t kFeedbackShown = 0x40;
    static constexpr uint32_t kCopyAllowed = 0x80;
    static constexpr uint32_t kRedecide = 0x100;
    static constexpr uint32_t kCopyReported = 0x200;
    static constexpr uint32_t kOutlineShown = 0x400;

    // The scroller's margin around the mouse.
    static constexpr int32_t kScrollMargin = 20;
    // The pen of the outline.
    static constexpr int32_t kOutlinePenWidth = 2;
    // Answers of the server handlers.
    static constexpr int16_t kNoPackError = -1;

    // An outgoing drag from the source view (or none) with its first item (or none),
    // started at the controller's last mouse-down; it becomes the current pack.
    UDragPack(CmObject* firstItem, UView* source, int32_t flags);
    // A received pack around a drag from another program (not owned).
    explicit UDragPack(ui::Drag* drag);
    // The class factory's pack: received, without a drag.
    UDragPack();
    ~UDragPack() override;
    UDragPack(const UDragPack&) = delete;
    UDragPack& operator=(const UDragPack&) = delete;
    CmObject* clone() const override { return nullptr; }

    static UDragPack* getCurrent() { return current_; }

    // Adds the item (retained) and offers it to the drag: sender-only 'DATA', and the Mac
    // type of every file type a converter can write it as.
    bool addItem(CmObject* object) override;
    // Outgoing: the items; received: the drag's items, after the drop the kept ones.
    int32_t getItemCount() const override;
    // Kinds: kFilePath (an FNPath), kFileType (fills the record's Mac type, answers none),
    // kObjectOfClass (the item read into the class; "FNPath" or "FPath" asks for the
    // path). The pack keeps what it answers. Outgoing packs answer from their items.
    CmObject* getItem(int16_t kind, int32_t index, FFileType* fileType, const char* className) override;
    bool hasItem(int16_t kind, int32_t index, FFileType* fileType, const char* className) override;

    // The outline in the source view's coordinates; the mouse keeps its offset from its
    // top-left corner. (0, 0, 20, 20) until set.
    bool setDragRect(const URect& rect);
    const URect& getDragRect() const { return outline_; }
    const UPoint& getMouseOffset() const { return mouseOffset_; }
    const UPoint& getStartPoint() const { return startPoint_; }
    // A drag that code starts without a press (a scripted or measured one) says where it
    // began (global); a pressed one begins at the controller's last mouse-down.
    void setStartPoint(const UPoint& global);
    // The object under the mouse when the drag began (not owned); the source's drop reads it.
    void setGrabbedObject(CmObject* object) { grabbed_ = object; }
    CmObject* getGrabbedObject() const { return grabbed_; }

    // The pack owns what it is given (null clears); a shown feedback is hidden before and
    // shown again after the change.
    void setFeedback(UDragFeedback* feedback);
    void clearFeedback() { setFeedback(nullptr); }
    UDragFeedback* getFeedback() const { return feedback_.get(); }
    void setPolicy(UDragPolicy* policy);

    bool isSource(const UView* view) const { return view && view == source_; }
    UView* getSource() const { return source_; }
    UView* getTarget() const { return target_; }
    UWindow* getWindow() const { return window_; }
    bool isReceived() const { return (flags_ & kReceived) != 0; }
    bool isDropAllowed() const { return (flags_ & kDropAllowed) != 0; }
    // Global.
    const UPoint& getMousePoint() const { return mousePoint_; }
    uint32_t getFlags() const { return flags_; }
    // Copying (only with kAllowCopy): the policy's answer, else Option.
    bool isCopy(uint32_t modifiers) const;
    ui::Drag* getDrag() const { return drag_; }

    // Runs the drag; returns when the button is released and, for a drop in the program,
    // after the target's onDrop ran. The server's answer: 0 for a drop that was taken.
    int16_t track();

    // "Drop" ("View"): the view gets onDrop at the mouse point, then the pack is
    // released. 1000 is taken and does nothing.
    bool handleMessage(FMessage* message) override;

    // The mouse over a window of the program (global); the target search.
    void trackOver(const UPoint& where);
    bool findTarget(UView* view, const UPoint& where);
    // The mouse left the window.
    void leaveTarget();

    // The server's handlers (installHandlers puts the first two in place).
    static int16_t nativeTrackingHandler(ui::DragTrackingMessage message, ui::Window* window, ui::Drag& drag);
    static int16_t nativeReceiveHandler(ui::Window* window, ui::Drag& drag);
    static int16_t nativeSendDataHandler(uint32_t type, uint32_t itemReference, ui::Drag& drag);
    static int16_t nativeDrawingHandler(ui::DragDrawingMessage message, const UPoint& showOrigin,
                                        const UPoint& hideOrigin, ui::Drag& drag);
    static void installHandlers();
    static void removeHandlers();

    // A file flavour's data (outside bytes): an absolute native path in UTF-8 of at most
    // FNPath's capacity, without zero bytes. False, leaving the path alone, otherwise.
    static bool readFileFlavor(const uint8_t* data, size_t size, FNPath& path);

private:
    void init();
    uint32_t itemTypeCode(uint32_t reference, int index, FNPath* path);
    CmObject* readItem(int32_t index, const char* className);
    bool readPath(int32_t index, FNPath*& out);
    void showFeedback();
    void hideFeedback();
    void askOver(const UPoint& global);
    void drawOutline(const UPoint& origin);
    void convertRemaining();

    static inline UDragPack* current_ = nullptr;

    std::unique_ptr<UDragFeedback> feedback_;
    std::unique_ptr<UDragPolicy> policy_;
    URect outline_{0, 0, 20, 20};
    UPoint mousePoint_;
    UPoint startPoint_;
    UPoint mouseOffset_;
    UPoint localStart_;
    UView* target_ = nullptr;
    UView* source_ = nullptr;
    CmObject* grabbed_ = nullptr;
    UWindow* window_ = nullptr;
    ui::Drag* drag_ = nullptr;
    std::unique_ptr<ui::Drag> ownDrag_; // an outgoing pack's drag
    UScroller scroller_{kScrollMargin};
    uint32_t flags_ = 0;
    int32_t receivedCount_ = 0; // the drag's items when it went away
};

} // namespace lumetra
