/*
 * Carries objects through a drag and drop, for drags this program starts and for those that arrive
 * from the window server. A sending pack owns its drag, promises flavours for its items and runs
 * the drag in track; a received pack borrows the server's drag and converts flavours into objects
 * on demand. The server's handlers find the pack through current_: entering a window takes a
 * reference, leaving it gives the reference back, and trackOver chooses the target view in
 * between. An accepted drop is posted as a "Drop" message that holds its own reference until
 * handleMessage has run.
 */
#include "ui/windows/UDragPack.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/misc/UConverter.h"
#include "foundation/object/FClass.h"
#include "persistence/files/FFileSystem.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/textcodec/TextCodec.h"
#include "platform/ui/Drag.h"
#include "platform/ui/WindowServer.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

// The defaults draw nothing, so a feedback class overrides just the calls it needs.
void UDragFeedback::show(UDragPack*, UView*) {}
void UDragFeedback::hide(UDragPack*, UView*) {}
void UDragFeedback::update(UDragPack*, UView*, const UPoint&) {}

// The same keys that isCopy and trackOver fall back on when a pack has no policy: Option copies,
// Command constrains to one axis.
bool UDragPolicy::isCopy(uint32_t modifiers) { return (modifiers & UKeyCode::kOption) != 0; }
bool UDragPolicy::wantsConstraint(uint32_t modifiers) { return (modifiers & UKeyCode::kCommand) != 0; }

namespace {

bool isPathClass(const char* className)
{
    return className && (std::strcmp(className, "FNPath") == 0 || std::strcmp(className, "FPath") == 0);
}

uint32_t currentModifiers()
{
    UController* controller = UController::getController();
    return controller ? controller->getModifiers() : 0;
}

// The file type a dropped file is read as: the registry's (or a probe's), else one made of
// its extension alone, so that a filter for the extension still finds it.
FFileType fileTypeOfPath(FNPath& path)
{
    FFileType type = path.getFileType();
    CmStr extension;
    if (!type.isValid() && path.getExtension(extension))
        type.setExtension(extension.text());
    return type;
}

} // namespace

// --- Construction --------------------------------------------------------------------------

UDragPack::UDragPack() : UDataPackage() { flags_ = kReceived; }

// The drag is borrowed: ownDrag_ stays empty, which is how addItem and track tell this pack from a
// sending one.
UDragPack::UDragPack(ui::Drag* drag) : UDataPackage()
{
    flags_ = kReceived;
    drag_ = drag;
    current_ = this;
}

UDragPack::UDragPack(CmObject* firstItem, UView* source, int32_t flags) : UDataPackage()
{
    source_ = source;
    // The caller's options become state bits of the pack. In trackOver either constraint bit will
    // do, but only while the source view is itself the target, and kRedecide counts only together
    // with one of them.
    if (flags & kConstrainInSource)
        flags_ |= kConstrainable;
    if (flags & kConstrainInSourceToo)
        flags_ |= kConstrainable2;
    if (flags & kConstrainEveryMove)
        flags_ |= kRedecide;
    if (flags & kAllowCopy)
        flags_ |= kCopyAllowed;
    // The position of the press, not of the pointer now; track adds the travel since then, so the
    // outline keeps its place relative to the pointer.
    if (UController* controller = UController::getController())
        controller->getMouseDownPosition(startPoint_);
    mousePoint_ = startPoint_;
    localStart_ = startPoint_;
    if (source_)
        source_->globalToLocal(localStart_);
    ownDrag_ = std::make_unique<ui::Drag>();
    drag_ = ownDrag_.get();
    drag_->setSendDataHandler(&UDragPack::nativeSendDataHandler);
    drag_->setDrawingHandler([](ui::DragDrawingMessage message, raster::Point show, raster::Point hide, ui::Drag& d) {
        return nativeDrawingHandler(message, UPoint(show.h, show.v), UPoint(hide.h, hide.v), d);
    });
    current_ = this;
    // Added last, because addItem registers flavours only once ownDrag_ exists.
    if (firstItem)
        addItem(firstItem);
}

UDragPack::~UDragPack()
{
    if (feedback_ && (flags_ & kFeedbackShown))
        feedback_->hide(this, target_);
    ownDrag_.reset();
    drag_ = nullptr;
    // Another pack may have become current while this one waited for its "Drop" message, and that
    // one must stay current.
    if (current_ == this)
        current_ = nullptr;
}

// --- Items ---------------------------------------------------------------------------------

bool UDragPack::addItem(CmObject* object)
{
    if (!UDataPackage::addItem(object))
        return false;
    // A pack without a drag of its own just stores the object; there is nothing to promise to
    // other programs.
    if (!ownDrag_)
        return true;
    // Every flavour of an item goes under the item's own reference (index + 1), so that
    // other programs asking for a flavour of an item get that item.
    const auto reference = uint32_t(UDataPackage::getItemCount());
    // The sender's private flavour gives the item a place in the drag even when no converter can
    // export it. The first item goes under reference 1, the second under 2.
    ownDrag_->addFlavor(reference, ui::kFlavorTypeData, {}, ui::kFlavorSenderOnly);
    if (CmLinkedList* types = UConverter::getConverter().getExportTypes(object)) {
        // These flavours are promises with empty data: nativeSendDataHandler produces the bytes
        // when a receiver asks for them. File types without a Mac type code are left out.
        for (int32_t i = 0; i < types->getCount(); ++i)
            if (const uint32_t code = static_cast<FFileType*>(types->at(i))->getMacType())
                ownDrag_->addFlavor(reference, code, {}, 0, true);
        types->release();
    }
    return true;
}

int32_t UDragPack::getItemCount() const
{
    if (!isReceived())
        return UDataPackage::getItemCount();
    if (drag_)
        return drag_->countItems();
    // After the drop the drag is gone and only items converted in time still count: of three items
    // with one unconverted, the answer is 2.
    int32_t kept = 0;
    for (int32_t i = 0; i < receivedCount_; ++i)
        if (getCachedConversion(i))
            ++kept;
    return kept;
}

bool UDragPack::readFileFlavor(const uint8_t* data, size_t size, FNPath& path)
{
    // The path must be absolute, hold at least one byte after the slash and stay below FNPath's
    // native capacity.
    if (!data || size < 2 || size >= size_t(FNPath::kNativeCapacity) || data[0] != '/')
        return false;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A zero byte inside would cut the C string given to FNPath short, so the path made would
    // differ from the one tested here.
    if (text.find('\0') != std::string_view::npos)
        return false;
    size_t pos = 0;
    char32_t cp = 0;
    while (pos < text.size())
        if (!textcodec::nextUtf8(text, pos, cp))
            return false;
    // A device node or a pipe is no file to read: opening one could wait forever.
    std::error_code error;
    const auto status = std::filesystem::status(std::filesystem::path(std::string(text)), error);
    const bool folder = !error && std::filesystem::is_directory(status);
    // A path that does not exist or cannot be examined still passes, as a file; readItem finds out
    // when it fails to open it.
    if (!error && std::filesystem::exists(status) && !folder && !std::filesystem::is_regular_file(status))
        return false;
    path = FNPath(std::string(text).c_str(), folder ? kPathFolder : kPathFile);
    return true;
}

// The type code of a flavour: a file's Mac type (the file flavour's own code when its type
// has none), 0 for folders and unreadable files, else the flavour's type.
uint32_t UDragPack::itemTypeCode(uint32_t reference, int index, FNPath* path)
{
    const uint32_t type = drag_->flavorType(reference, index);
    if (type == ui::kFlavorTypeFolder)
        return 0;
    if (type != ui::kFlavorTypeFile)
        return type;
    std::vector<uint8_t> data;
    FNPath file;
    if (!drag_->getFlavorData(reference, type, data) || !readFileFlavor(data.data(), data.size(), file) ||
        file.isFolder())
        return 0;
    // Filled in for file flavours alone; for other flavours the caller's path stays as it was.
    if (path)
        *path = file;
    const uint32_t code = file.getFileType().getMacType();
    // Without this fallback a file with no Mac type would give 0, which callers take as a flavour
    // to skip.
    return code ? code : ui::kFlavorTypeFile;
}

CmObject* UDragPack::readItem(int32_t index, const char* className)
{
    // Items count from 0 here and from 1 in the drag: index 0 asks for item 1. Flavours count from
    // 1 too.
    const uint32_t reference = drag_->itemReference(index + 1);
    UConverter& converter = UConverter::getConverter();
    // Flavours are tried in the drag's order and the first that yields an object wins. One that
    // cannot be read or converted only passes the turn to the next.
    for (int i = 1; i <= drag_->countFlavors(reference); ++i) {
        FNPath path;
        const uint32_t code = itemTypeCode(reference, i, &path);
        if (!code)
            continue;
        if (drag_->flavorType(reference, i) == ui::kFlavorTypeFile) {
            // Taken from the path and not from the code, which may be just the file flavour's own
            // and then tells nothing about the contents.
            const FFileType type = fileTypeOfPath(path);
            if (!converter.canImport(type, className))
                continue;
            FNFileSystem& files = FNFileSystem::getNativeFileSystem();
            FStream* stream = files.openFile(&path, kOpenForReading);
            if (!stream)
                continue;
            stream->setFileType(type);
            CmObject* object = converter.importObject(*stream, className);
            files.closeFile(stream);
            if (object)
                return object;
            continue;
        }
        const FFileType type(code);
        std::vector<uint8_t> data;
        // Data too large or gone is passed over.
        if (!converter.canImport(type, className) || !drag_->getFlavorData(reference, code, data))
            continue;
        auto* stream = new FMemoryStream;
        stream->setFileType(type);
        if (!data.empty())
            stream->write(data.data(), int64_t(data.size()));
        // Writing left the position at the end of the data, and the import has to read from the
        // start.
        stream->rewind();
        CmObject* object = converter.importObject(*stream, className);
        stream->release();
        if (object)
            return object;
    }
    return nullptr;
}

bool UDragPack::readPath(int32_t index, FNPath*& out)
{
    const uint32_t reference = drag_->itemReference(index + 1);
    for (int i = 1; i <= drag_->countFlavors(reference); ++i) {
        FNPath path;
        // itemTypeCode gives 0 for a folder, so a dropped folder yields no path here.
        if (drag_->flavorType(reference, i) == ui::kFlavorTypeFile && itemTypeCode(reference, i, &path)) {
            out = new FNPath(path);
            return true;
        }
    }
    return false;
}

CmObject* UDragPack::getItem(int16_t kind, int32_t index, FFileType* fileType, const char* className)
{
    // A sending pack, and a received one whose drag is gone, leave the answer to the base class;
    // everything below reads from a live drag.
    if (!isReceived() || !drag_ || index < 0)
        return UDataPackage::getItem(kind, index, fileType, className);
    // Naming a path class overrides the kind the caller passed, so both ways of asking for a path
    // share one branch.
    if (isPathClass(className))
        kind = kFilePath;
    if (!drag_->itemReference(index + 1))
        return nullptr;
    CmObject* kept = getCachedConversion(index);
    switch (kind) {
    case kFilePath: {
        // A path read earlier is handed out again instead of reading the flavour once more. Kept
        // conversions are also what remains of the items after the drop.
        if (kept && kept->isA("FNPath"))
            return kept;
        FNPath* path = nullptr;
        if (!readPath(index, path))
            return nullptr;
        cacheConversion(index, path);
        return path;
    }
    // The answer goes out through fileType, from the first flavour with a code; the return value
    // is null even when a type was found.
    case kFileType: {
        const uint32_t reference = drag_->itemReference(index + 1);
        for (int i = 1; i <= drag_->countFlavors(reference); ++i)
            if (const uint32_t code = itemTypeCode(reference, i, nullptr)) {
                if (fileType)
                    fileType->setMacType(code);
                break;
            }
        return nullptr;
    }
    default: {
        if (!className)
            return nullptr;
        // A kept object of another class does not serve: the flavours are then read again for the
        // class asked for.
        if (kept && kept->isA(className))
            return kept;
        CmObject* object = readItem(index, className);
        cacheConversion(index, object);
        return object;
    }
    }
}

bool UDragPack::hasItem(int16_t kind, int32_t index, FFileType* fileType, const char* className)
{
    // What is already converted is consulted before the drag, so that a received pack can still
    // answer after the drop, when drag_ is null.
    if (!isReceived() || index < 0)
        return UDataPackage::hasItem(kind, index, fileType, className);
    if (isPathClass(className))
        kind = kFilePath;
    CmObject* kept = getCachedConversion(index);
    auto* keptPath = kept && kept->isA("FNPath") ? static_cast<FNPath*>(kept) : nullptr;
    UConverter& converter = UConverter::getConverter();
    if (kind == kObjectOfClass) {
        if (!className)
            return false;
        if (kept && kept->isA(className))
            return true;
        // A kept path also stands for whatever its file can be converted into, judged by the
        // file's type without opening it.
        if (keptPath && converter.canImport(fileTypeOfPath(*keptPath), className))
            return true;
    } else if (kind == kFileType && keptPath) {
        if (fileType)
            *fileType = keptPath->getFileType();
        return true;
    } else if (kind == kFilePath && keptPath) {
        return true;
    }
    if (!drag_)
        return false;
    const uint32_t reference = drag_->itemReference(index + 1);
    for (int i = 1; i <= drag_->countFlavors(reference); ++i) {
        FNPath path;
        const uint32_t code = itemTypeCode(reference, i, &path);
        if (!code)
            continue;
        const bool file = drag_->flavorType(reference, i) == ui::kFlavorTypeFile;
        switch (kind) {
        case kFilePath:
            if (file)
                return true;
            break;
        case kFileType:
            if (fileType)
                fileType->setMacType(code);
            return true;
        default:
            // Only the converter's claim is asked and nothing is imported, so a yes here can still
            // be followed by null from getItem when the data does not convert.
            if (converter.canImport(file ? fileTypeOfPath(path) : FFileType(code), className))
                return true;
        }
    }
    return false;
}

// --- Outline, feedback, policy -----------------------------------------------------------

bool UDragPack::setDragRect(const URect& rect)
{
    outline_ = rect;
    // Where the pointer holds the outline, measured from its top left corner: a press at 110, 55
    // in a rectangle starting at 100, 40 gives 10, 15. drawOutline subtracts this from the
    // pointer's position.
    mouseOffset_ = UPoint(localStart_.x - rect.left, localStart_.y - rect.top);
    return true;
}

void UDragPack::setStartPoint(const UPoint& global)
{
    startPoint_ = global;
    mousePoint_ = global;
    localStart_ = global;
    if (source_)
        source_->globalToLocal(localStart_);
    // The outline itself is unchanged, but its offset from the pointer depends on the start point
    // and has to be worked out again.
    setDragRect(outline_);
}

void UDragPack::setFeedback(UDragFeedback* feedback)
{
    const bool shown = (flags_ & kFeedbackShown) != 0;
    // The old feedback is hidden while it still exists, and the new one takes over its visible
    // state. The pack owns the feedback it is given.
    if (shown)
        hideFeedback();
    feedback_.reset(feedback);
    if (shown && feedback_)
        showFeedback();
}

// The pack owns the policy; null brings back the default keys.
void UDragPack::setPolicy(UDragPolicy* policy) { policy_.reset(policy); }

bool UDragPack::isCopy(uint32_t modifiers) const
{
    // The source's permission comes first: without it neither a policy nor the Option key makes
    // the drag a copy.
    if (!(flags_ & kCopyAllowed))
        return false;
    if (policy_)
        return policy_->isCopy(modifiers);
    return (modifiers & UKeyCode::kOption) != 0;
}

void UDragPack::showFeedback()
{
    if (flags_ & kFeedbackShown)
        return;
    // Set even when there is no feedback object, so that one given later through setFeedback
    // appears at once.
    flags_ |= kFeedbackShown;
    if (feedback_)
        feedback_->show(this, target_);
}

void UDragPack::hideFeedback()
{
    if (!(flags_ & kFeedbackShown))
        return;
    flags_ &= ~kFeedbackShown;
    if (feedback_)
        feedback_->hide(this, target_);
}

// --- Tracking ------------------------------------------------------------------------------

int16_t UDragPack::track()
{
    if (!ownDrag_ || !ui::WindowServer::hasInstance())
        return kNoPackError;
    ui::WindowServer& server = ui::WindowServer::instance();
    URect rect = outline_;
    UPoint origin;
    // The outline is in the source's coordinates; without a source the origin stays as it is and
    // the outline counts as global.
    if (source_)
        source_->localToGlobal(origin);
    const raster::Point now = server.mouse();
    // Moves the outline to global coordinates and adds the travel since the press. With the source
    // at 100, 50, the press at 120, 70 and the pointer at 125, 70, the shift is 105, 50.
    rect.offset(origin.x + now.h - startPoint_.x, origin.y + now.v - startPoint_.y);
    retain(); // the drop may run the last other reference out
    const int16_t result = server.trackDrag(*ownDrag_, now, raster::rect(rect.left, rect.top, rect.right, rect.bottom));
    // The drop is delivered before the drag returns.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->dispatch();
    // The pack may be gone after this, so the result is held in a local variable.
    release();
    return result;
}

void UDragPack::askOver(const UPoint& global)
{
    // The pack works in global coordinates and views in their own, so the point is converted for
    // each question. The caller makes sure that there is a target.
    UPoint local = global;
    target_->globalToLocal(local);
    if (target_->onDragOver(local, this))
        flags_ |= kDropAllowed;
    else
        flags_ &= ~kDropAllowed;
}

void UDragPack::trackOver(const UPoint& where)
{
    // No window of this program is known under the pointer, so there is no view to ask.
    if (!window_)
        return;
    const uint32_t modifiers = currentModifiers();
    UPoint point = where;
    if (target_) {
        UPoint local = where;
        target_->globalToLocal(local);
        URect visible;
        // The target keeps the drag while the pointer is in its visible part and in the same
        // window, and its children are not searched meanwhile. Otherwise it is left and a new
        // search starts below.
        if (target_->getVisibleRect(visible) && visible.pointInside(local) && target_->getWindow() == window_) {
            if (target_ == source_ && (flags_ & (kConstrainable | kConstrainable2))) {
                const bool redecide = (flags_ & kRedecide) != 0;
                const bool wanted = redecide || (policy_ ? policy_->wantsConstraint(modifiers)
                                                          : (modifiers & UKeyCode::kCommand) != 0);
                // Without kRedecide an axis once chosen holds until the constraint is no longer
                // wanted; with it, every move chooses again.
                if (redecide || !wanted)
                    flags_ &= ~(kVertical | kHorizontal);
                if (wanted && !(flags_ & (kVertical | kHorizontal))) {
                    // From 10, 10 to 30, 15 the travel is 20 across and 5 down, so the drag
                    // becomes horizontal. Equal distances choose vertical, because the comparison
                    // is strict.
                    const int32_t dx = local.x - localStart_.x, dy = local.y - localStart_.y;
                    // Before any travel there is no larger axis to choose.
                    if (dx || dy)
                        flags_ |= std::abs(dx) > std::abs(dy) ? kHorizontal : kVertical;
                }
            }
            // A vertical drag holds x at the start point and a horizontal one holds y. This is
            // done in global coordinates, and the view sees only the pinned point.
            if (flags_ & kVertical)
                point.x = startPoint_.x;
            if (flags_ & kHorizontal)
                point.y = startPoint_.y;
            askOver(point);
            if (!(flags_ & kDropAllowed)) {
                hideFeedback();
            } else if (!(flags_ & kFeedbackShown)) {
                mousePoint_ = point;
                showFeedback();
            } else if (point != mousePoint_ && feedback_) {
                feedback_->update(this, target_, point);
            }
            mousePoint_ = point;
            UController* controller = UController::getController();
            UPoint scrollAt = point;
            target_->globalToLocal(scrollAt);
            // The scroller is asked first: a poll of the button lets input through.
            while (target_ && controller && scroller_.check(target_, scrollAt) && controller->stillDown()) {
                // Feedback comes down before the view scrolls and is shown again over the scrolled
                // contents.
                hideFeedback();
                if (!scroller_.apply())
                    break;
                // Scrolling puts other contents under the pointer, so the view is asked again, and
                // the feedback changes only when the answer does.
                const bool allowed = isDropAllowed();
                if (allowed)
                    showFeedback();
                askOver(point);
                if (isDropAllowed() != allowed)
                    isDropAllowed() ? showFeedback() : hideFeedback();
                UPoint mouse;
                controller->getMousePosition(mouse);
                // The point was worked out from the old position; once the mouse has moved,
                // scrolling stops and a later tracking call goes on from the new one.
                if (mouse != where)
                    break;
                // Pending work may change the target, which is why it is tested again before the
                // next use.
                controller->runOnceIfPending();
                scrollAt = point;
                if (target_)
                    target_->globalToLocal(scrollAt);
            }
            return;
        }
        // The view is told and the feedback hidden while target_ is still set, since both need it.
        // The feedback goes with the view it served, and a chosen axis does not carry over to the
        // next one.
        target_->onDragLeave(local, this);
        hideFeedback();
        feedback_.reset();
        flags_ &= ~(kDropAllowed | kVertical | kHorizontal);
        target_ = nullptr;
    }
    UPoint inWindow = point;
    window_->globalToLocal(inWindow);
    findTarget(window_, inWindow);
}

bool UDragPack::findTarget(UView* view, const UPoint& where)
{
    // A disabled view takes everything inside it out of the search as well.
    if (!view || (view->getFlags() & UView::kDisabled))
        return false;
    URect visible;
    if (view->getVisibleRect(visible) && visible.pointInside(where)) {
        // Set before the view is asked, so that feedback it installs or shows during the call
        // finds its target; a refusal clears it again.
        target_ = view;
        // A view is offered the drag before its children and the first to accept ends the search,
        // so a container that accepts keeps the drag from the views inside it.
        if (view->onDragEnter(where, this)) {
            // A view that accepts the entry but refuses this point remains the target, only
            // without a drop being allowed.
            if (view->onDragOver(where, this))
                flags_ |= kDropAllowed;
            else
                flags_ &= ~kDropAllowed;
            UPoint global = where;
            view->localToGlobal(global);
            mousePoint_ = global;
            // While the outline is on the screen the feedback waits: the drawing handler erases
            // the outline now that there is a target, and trackOver shows the feedback on a later
            // move.
            if (isDropAllowed() && !(flags_ & kOutlineShown))
                showFeedback();
            return true;
        }
        target_ = nullptr;
    }
    std::vector<UView*> children;
    view->getChildren(children);
    // The last child is asked first. Children are searched even when the point misses the parent's
    // visible part.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        UPoint inChild = where;
        (*it)->parentToLocal(inChild);
        if (findTarget(*it, inChild))
            return true;
    }
    return false;
}

void UDragPack::leaveTarget()
{
    if (target_) {
        UPoint local = mousePoint_;
        target_->globalToLocal(local);
        target_->onDragLeave(local, this);
    }
    hideFeedback();
    feedback_.reset();
    target_ = nullptr;
    window_ = nullptr;
    flags_ &= ~(kDropAllowed | kVertical | kHorizontal);
    scroller_.reset();
    // Gives back the reference taken on entering the window. It can be the last one, so it has to
    // stay the final statement.
    release();
}

// --- Dropping ------------------------------------------------------------------------------

void UDragPack::convertRemaining()
{
    int32_t key = 0;
    CmObject* first = nullptr;
    const int32_t count = drag_->countItems();
    // The first conversion kept tells what the target is interested in. With none kept, or with a
    // single item, there is nothing further to read.
    if (!getFirstConversion(key, first) || count < 2)
        return;
    // The class name outlives the loop: the first conversion stays cached.
    const char* className = first->getClassName();
    for (int32_t i = 0; i < count; ++i) {
        if (getCachedConversion(i))
            continue;
        // Each remaining item is tried as the same class, then as a path, then as text. With item
        // 0 converted out of three, items 1 and 2 go through this.
        if (!getItemAs(i, className) && !getItemAs(i, "FNPath"))
            getItemAs(i, "CmString");
    }
}

bool UDragPack::handleMessage(FMessage* message)
{
    if (message->isID(1000))
        return true;
    if (!message->is("Drop"))
        return UDataPackage::handleMessage(message);
    // A message without a view drops nothing, but the reference is still given back below.
    if (auto* view = dynamic_cast<UView*>(message->getObject("View"))) {
        UPoint local = mousePoint_;
        view->globalToLocal(local);
        view->onDrop(local, this);
    }
    // Matches the reference nativeReceiveHandler took for this message; the pack may be gone
    // afterwards.
    release();
    return true;
}

// --- The server's handlers -----------------------------------------------------------------

namespace {

UWindow* programWindow(ui::Window* window)
{
    UDesktop* desktop = UDesktop::getDesktop();
    if (!desktop)
        return nullptr;
    // No server window means the desktop itself, so views are searched there too. An unknown
    // window gives null, which makes trackOver do nothing.
    return window ? desktop->findWindowByRef(window) : desktop;
}

} // namespace

int16_t UDragPack::nativeTrackingHandler(ui::DragTrackingMessage message, ui::Window* window, ui::Drag& drag)
{
    const UPoint mouse(drag.mouse().h, drag.mouse().v);
    switch (message) {
    case ui::DragTrackingMessage::enterWindow: {
        UDragPack* pack = current_;
        // A received pack whose drop still waits for its "Drop" belongs to the drag before.
        if (!pack || (pack->isReceived() && pack->drag_ != &drag && !pack->drag_))
            pack = new UDragPack(&drag);
        else
            pack->retain();
        pack->drag_ = &drag;
        pack->window_ = programWindow(window);
        break;
    }
    case ui::DragTrackingMessage::inWindow:
        // Positions of a drag that is not the current pack's are ignored.
        if (current_ && current_->drag_ == &drag)
            current_->trackOver(mouse);
        break;
    case ui::DragTrackingMessage::leaveWindow:
        // A received pack loses its drag_ when the drop is taken; the second test still lets the
        // leave through, so that the reference from the entry is given back.
        if (current_ && (current_->drag_ == &drag || current_->isReceived()))
            current_->leaveTarget();
        break;
    default:
        break;
    }
    return ui::kDragNoErr;
}

int16_t UDragPack::nativeReceiveHandler(ui::Window*, ui::Drag& drag)
{
    UDragPack* pack = current_;
    // A drop needs both a target and its consent from the latest question; otherwise the source
    // hears that it was refused.
    if (!pack || !pack->target_ || !pack->isDropAllowed())
        return ui::kDragNotAcceptedErr;
    pack->mousePoint_ = UPoint(drag.mouse().h, drag.mouse().v);
    // The drop point is pinned to the chosen axis just as in trackOver, because handleMessage
    // passes this position to the view.
    if (pack->flags_ & (kVertical | kHorizontal)) {
        if (pack->flags_ & kVertical)
            pack->mousePoint_.x = pack->startPoint_.x;
        if (pack->flags_ & kHorizontal)
            pack->mousePoint_.y = pack->startPoint_.y;
    }
    pack->retain();
    // The message is handled when the drag no longer exists, so items are converted and counted
    // before drag_ is cleared. A pack that started the drag keeps it, since its objects are at
    // hand.
    if (pack->isReceived() && pack->drag_) {
        pack->convertRemaining();
        pack->receivedCount_ = pack->drag_->countItems();
        pack->drag_ = nullptr; // gone once the handler returns
    }
    auto* drop = new FMessage("Drop");
    drop->setObject("View", pack->target_, 2);
    if (FMessenger* messenger = FMessenger::getMessenger()) {
        messenger->post(pack, drop);
        return ui::kDragNoErr;
    }
    // With the messenger closed (the program has ended) the drop cannot reach the view: the
    // source hears it was not taken, and the pack is not kept for a drop that never comes.
    drop->release();
    pack->release();
    return ui::kDragNotAcceptedErr;
}

int16_t UDragPack::nativeSendDataHandler(uint32_t type, uint32_t itemReference, ui::Drag& drag)
{
    UDragPack* pack = current_;
    // Only the pack that started this drag can make good its promises.
    if (!pack || pack->drag_ != &drag)
        return kNoPackError;
    // The drag's reference is the index plus 1. Calling the base class directly gets the stored
    // object itself, with no conversion.
    CmObject* item = pack->UDataPackage::getItem(kObjectOfClass, int32_t(itemReference) - 1, nullptr, nullptr);
    auto* stream = new FMemoryStream;
    stream->setFileType(FFileType(type));
    int16_t result = ui::kBadDragFlavorErr;
    if (item && UConverter::getConverter().exportObject(item, *stream)) {
        stream->compact();
        const auto* bytes = static_cast<const uint8_t*>(stream->getBuffer());
        const auto size = size_t(stream->getSize());
        // Success needs all three steps: a stored item, an export in the requested type and a drag
        // that accepts the bytes. Anything less leaves the bad flavour result.
        if (drag.setFlavorData(itemReference, type, std::vector<uint8_t>(bytes, bytes + size)))
            result = ui::kDragNoErr;
    }
    stream->release();
    return result;
}

void UDragPack::drawOutline(const UPoint& origin)
{
    UDesktop* desktop = UDesktop::getDesktop();
    UWindow* overlay = desktop ? desktop->getOverlayWindow() : nullptr;
    if (!overlay)
        return;
    URect r(0, 0, outline_.getWidth(), outline_.getHeight());
    // With the pointer at 300, 200 and an offset of 10, 15 the outline starts at 290, 185.
    r.offset(origin.x - mouseOffset_.x, origin.y - mouseOffset_.y);
    UDrawPort port(UDrawPort::kOnWindow, overlay);
    UPen pen(UColor::kBlack);
    // In exclusive or, drawing the same rectangle twice restores the pixels, so this one method
    // both shows and erases. The outline and offset must not change between the two calls.
    pen.mode = kDrawModeXor;
    pen.pattern = kPatternGray;
    pen.width = kOutlinePenWidth;
    port.setPen(pen);
    port.setBrushColor(UColor::kWhite); // the pattern's other pixels leave the desktop as it is
    port.frameRect(r);
}

int16_t UDragPack::nativeDrawingHandler(ui::DragDrawingMessage message, const UPoint& showOrigin,
                                        const UPoint& hideOrigin, ui::Drag& drag)
{
    UDragPack* pack = current_;
    if (!pack || pack->drag_ != &drag)
        return ui::kDragNoErr;
    switch (message) {
    case ui::DragDrawingMessage::draw:
        // The outline shows only while no view is the target: each move erases it at the old place
        // and draws it at the new one. Once there is a target, it is erased and left to the view's
        // feedback.
        if (!pack->target_) {
            if (pack->flags_ & kOutlineShown)
                pack->drawOutline(hideOrigin);
            pack->drawOutline(showOrigin);
            pack->flags_ |= kOutlineShown;
        } else if (pack->flags_ & kOutlineShown) {
            pack->drawOutline(hideOrigin);
            pack->flags_ &= ~kOutlineShown;
        }
        break;
    case ui::DragDrawingMessage::hide:
        // The flag keeps a second hide from drawing the outline again instead of erasing it.
        if (pack->flags_ & kOutlineShown) {
            pack->drawOutline(hideOrigin);
            pack->flags_ &= ~kOutlineShown;
        }
        break;
    case ui::DragDrawingMessage::idle:
        if (pack->target_ && (pack->flags_ & kFeedbackShown)) {
            const bool copy = pack->isCopy(currentModifiers());
            // trackOver updates feedback that is showing only when the point changes, so pressing
            // or releasing the copy key over a still mouse is noticed here. The flag remembers the
            // last state, giving one update per change.
            if (copy != ((pack->flags_ & kCopyReported) != 0)) {
                pack->flags_ ^= kCopyReported;
                if (pack->feedback_)
                    pack->feedback_->update(pack, pack->target_, pack->mousePoint_);
            }
        }
        break;
    default:
        break;
    }
    return ui::kDragNoErr;
}

void UDragPack::installHandlers()
{
    if (!ui::WindowServer::hasInstance())
        return;
    ui::WindowServer& server = ui::WindowServer::instance();
    server.installDragTrackingHandler(&UDragPack::nativeTrackingHandler);
    server.installDragReceiveHandler(&UDragPack::nativeReceiveHandler);
}

void UDragPack::removeHandlers()
{
    if (!ui::WindowServer::hasInstance())
        return;
    ui::WindowServer& server = ui::WindowServer::instance();
    // Null handlers take the pack's functions out of the server, so it makes no further calls into
    // them.
    server.installDragTrackingHandler(nullptr);
    server.installDragReceiveHandler(nullptr);
}

void registerDragPackClasses()
{
    registerClass<UDragPack>(UDataPackage::classRecord(), &createDefaultInstance<UDragPack>);
}

} // namespace lumetra
