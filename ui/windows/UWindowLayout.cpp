#include "ui/windows/UWindowLayout.h"

#include <algorithm>
#include <cstring>

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindowFactory.h"
#include "ui/windows/UWindowManager.h"

namespace lumetra {

namespace {

UWindow* pendingWindow = nullptr;
UWindowState* pendingState = nullptr;

int32_t width(const URect& r) { return r.right - r.left; }
int32_t height(const URect& r) { return r.bottom - r.top; }

// The panel plane, then the document plane, each front-most first.
std::vector<UWindow*> layoutWindows(UDesktop* desktop)
{
    std::vector<UWindow*> all;
    if (!desktop)
        return all;
    for (int32_t plane : {int32_t(UDesktop::kFloatingPlane), int32_t(UDesktop::kDocumentPlane)}) {
        const std::vector<UWindow*> windows = desktop->getWindows(plane);
        all.insert(all.end(), windows.begin(), windows.end());
    }
    return all;
}

bool inPlane(UDesktop* desktop, UWindow* window, int32_t plane)
{
    return desktop && desktop->getPlaneOf(window) == plane;
}

} // namespace

UWindowLayout::UWindowLayout() : name_("Untitled") { zOrder_.reserve(10); }

UWindowLayout::~UWindowLayout()
{
    if (pendingState && std::find(states_.begin(), states_.end(), pendingState) != states_.end())
        clearPending();
    deleteStates();
}

UWindowState* UWindowLayout::getState(int32_t index) const
{
    return index >= 0 && index < countStates() ? states_[size_t(index)] : nullptr;
}

void UWindowLayout::deleteStates()
{
    for (UWindowState* state : states_) {
        if (state == pendingState)
            pendingState = nullptr;
        state->release();
    }
    states_.clear();
}

UWindow* UWindowLayout::getPendingMainWindow() { return pendingWindow; }

void UWindowLayout::clearPending()
{
    pendingWindow = nullptr;
    pendingState = nullptr;
}

bool UWindowLayout::fitsDesktop() const
{
    if (desktopWidth_ <= 0 || desktopHeight_ <= 0)
        return true;
    const URect& desktop = UDesktop::getDesktopRect();
    return desktopWidth_ <= width(desktop) && desktopHeight_ <= height(desktop);
}

// --- Capture ------------------------------------------------------------------------------

bool UWindowLayout::capture(CmObject* context)
{
    UWindowManager* manager = UWindowManager::getInstance();
    if (manager->isLayoutInProgress()) {
        const URect& desktop = UDesktop::getDesktopRect();
        desktopWidth_ = width(desktop);
        desktopHeight_ = height(desktop);
    }
    deleteStates();
    flags_ |= kCaptured;

    struct Pair {
        UWindow* window;
        UWindowFactory* factory;
    };
    std::vector<UWindow*> stacking;
    std::vector<Pair> restore;
    for (UWindow* window : layoutWindows(UDesktop::getDesktop()))
        if (UWindowFactory* factory = manager->findFactory(window)) {
            stacking.push_back(window);
            restore.push_back({window, factory});
        }

    // Owners before the windows attached to them. Each move sends a window behind its
    // owner for good, so the passes end; the bound only guards against an owner cycle.
    UDesktop* desktop = UDesktop::getDesktop();
    for (size_t pass = 0, limit = restore.size() * restore.size() + 1; pass < limit; ++pass) {
        bool moved = false;
        for (size_t i = 0; i < restore.size() && !moved; ++i) {
            UWindow* owner = restore[i].window->getParentWindow();
            if (!owner || owner == desktop)
                continue;
            for (size_t j = i + 1; j < restore.size(); ++j)
                if (restore[j].window == owner) {
                    const Pair pair = restore[i];
                    restore.erase(restore.begin() + std::ptrdiff_t(i));
                    restore.push_back(pair);
                    moved = true;
                    break;
                }
        }
        if (!moved)
            break;
    }

    std::vector<UWindow*> captured;
    for (const Pair& pair : restore) {
        const char* id = pair.factory->getFactoryId();
        if (!id)
            continue;
        auto* state = new UWindowState(id);
        if (state->captureWindow(pair.factory, pair.window, context)) {
            states_.push_back(state);
            captured.push_back(pair.window);
        } else {
            state->release();
        }
    }

    zOrder_.clear();
    for (UWindow* window : stacking) {
        auto at = std::find(captured.begin(), captured.end(), window);
        if (at != captured.end())
            zOrder_.push_back(int32_t(at - captured.begin()));
    }
    return true;
}

// --- Apply --------------------------------------------------------------------------------

bool UWindowLayout::apply(CmObject* context)
{
    if (!isCaptured())
        return false;
    UWindowManager* manager = UWindowManager::getInstance();
    if (manager->isLayoutInProgress() && !fitsDesktop())
        return false;
    UDesktop* desktop = UDesktop::getDesktop();

    std::vector<UWindow*> closing;
    for (UWindow* window : layoutWindows(desktop)) {
        if (window == pendingWindow)
            continue;
        UWindowFactory* factory = manager->findFactory(window);
        if (factory && factory->acceptsWindow(window, context))
            closing.push_back(window);
    }

    manager->setRestoring(true);
    std::vector<UWindow*> restored;
    UWindow* maximized = nullptr;
    for (UWindowState* state : states_) {
        UWindow* window = nullptr;
        if (pendingState && state == pendingState) {
            window = pendingWindow;
            clearPending();
        } else {
            window = state->restoreWindow(context);
        }
        restored.push_back(window);
        if (!window)
            continue;
        closing.erase(std::remove(closing.begin(), closing.end(), window), closing.end());
        if (window->isMaximized())
            maximized = window;
    }

    for (UWindow* window : closing)
        if (inPlane(desktop, window, UDesktop::kDocumentPlane) || inPlane(desktop, window, UDesktop::kFloatingPlane))
            window->requestClose();

    std::vector<UWindow*> documents, panels;
    auto place = [&](UWindow* window) {
        // A window may have gone while the others closed.
        if (!window || !desktop || !desktop->containsWindow(window) || window->isCollapsed())
            return;
        (window->isA("UPanel") ? panels : documents).push_back(window);
    };
    if (!zOrder_.empty()) {
        // Stored indexes are not trusted: one outside the restored windows is skipped.
        for (int32_t index : zOrder_)
            if (index >= 0 && size_t(index) < restored.size())
                place(restored[size_t(index)]);
    } else {
        for (UWindow* window : restored)
            place(window);
    }

    if (!maximized)
        for (auto it = documents.rbegin(); it != documents.rend(); ++it)
            if (inPlane(desktop, *it, UDesktop::kDocumentPlane))
                (*it)->bringToFront();
    for (auto it = panels.rbegin(); it != panels.rend(); ++it)
        if (inPlane(desktop, *it, UDesktop::kFloatingPlane))
            (*it)->bringToFront();
    manager->setRestoring(false);

    if (maximized) {
        if (desktop && inPlane(desktop, maximized, UDesktop::kDocumentPlane))
            desktop->getDocumentPlane()->bringChildToFront(maximized);
    } else {
        for (size_t i = 0; i < documents.size(); ++i)
            documents[i]->setHilite(i == 0);
    }
    return true;
}

bool UWindowLayout::restoreMainWindow(CmObject* context, UWindow* window)
{
    if (!fitsDesktop()) {
        if (window) {
            window->show();
            window->bringToFront();
        }
        return false;
    }
    UWindowManager* manager = UWindowManager::getInstance();
    UWindowFactory* factory = window ? manager->findFactory(window) : nullptr;
    const char* id = factory ? factory->getFactoryId() : nullptr;
    if (!id)
        return false;
    UWindowState* state = nullptr;
    for (UWindowState* candidate : states_)
        if (std::strcmp(candidate->getFactoryId().text(), id) == 0) {
            state = candidate;
            break;
        }
    if (!state)
        return false;
    pendingWindow = window;
    pendingState = state;
    manager->setRestoring(true);
    UWindow* back = state->restoreWindow(context);
    if (back) {
        back->bringToFront();
    } else {
        window->show();
        window->bringToFront();
    }
    manager->setRestoring(false);
    return true;
}

// --- Binary form --------------------------------------------------------------------------

bool UWindowLayout::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    deleteStates();
    zOrder_.clear();
    // A stored layout that fails half-way is left empty and not applicable, so nothing of
    // it is ever applied.
    auto refuse = [this](const char* reason) {
        deleteStates();
        zOrder_.clear();
        flags_ = 0;
        desktopWidth_ = desktopHeight_ = 0;
        failure_ = reason;
        return false;
    };
    failure_ = nullptr;
    if (!stream)
        return refuse("the layout has no data");
    int32_t version = 0;
    if (!stream->readInt32(version))
        return refuse("the layout ends before its version");
    if (version < kOldestVersion)
        return refuse("the layout is of a version older than 3");
    version = std::min(version, kVersion);
    int16_t byteOrder = 1;
    if (version == 3 && !stream->readInt16(byteOrder))
        return refuse("the layout ends before its byte order");
    CmStr name;
    if (!archive.readString(name))
        return refuse("the layout's name cannot be read");
    int32_t count = 0;
    if (!stream->readInt32(count))
        return refuse("the layout ends before its window count");
    if (count < 0 || count > kMaxStates)
        return refuse("the layout's window count is outside 0 to 1000");
    for (int32_t i = 0; i < count; ++i) {
        auto* state = new UWindowState();
        bool ok = false;
        if (version == 3) {
            state->getStateData().byteOrder = byteOrder;
            ok = state->read(archive);
        } else {
            FAttributes record;
            ok = record.read(archive) && state->loadAttributes(record);
        }
        if (!ok) {
            state->release();
            return refuse("a window of the layout cannot be read");
        }
        states_.push_back(state);
    }
    int32_t zCount = 0;
    if (!stream->readInt32(zCount))
        return refuse("the layout ends before its stacking order");
    if (zCount < 0 || zCount > count)
        return refuse("the layout's stacking order names more windows than it holds");
    for (int32_t i = 0; i < zCount; ++i) {
        int32_t index = 0;
        if (!stream->readInt32(index))
            return refuse("the layout ends inside its stacking order");
        zOrder_.push_back(index);
    }
    uint16_t flags = 0;
    if (!stream->readUInt16(flags))
        return refuse("the layout ends before its flags");
    int32_t w = 0, h = 0;
    if (version >= 5 && (!stream->readInt32(w) || !stream->readInt32(h)))
        return refuse("the layout ends before its desktop size");
    name_ = name;
    flags_ = flags;
    desktopWidth_ = w;
    desktopHeight_ = h;
    return true;
}

bool UWindowLayout::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(kVersion) || !archive.writeString(name_)
        || !stream->writeInt32(countStates()))
        return false;
    for (UWindowState* state : states_) {
        FAttributes record;
        if (!state->saveAttributes(record) || !record.write(archive))
            return false;
    }
    if (!stream->writeInt32(int32_t(zOrder_.size())))
        return false;
    for (int32_t index : zOrder_)
        if (!stream->writeInt32(index))
            return false;
    return stream->writeUInt16(flags_) && stream->writeInt32(desktopWidth_) && stream->writeInt32(desktopHeight_);
}

// --- Attribute form -----------------------------------------------------------------------

bool UWindowLayout::saveAttributes(FAttributes& record)
{
    record.setString("Name", name_, true);
    for (UWindowState* state : states_)
        record.appendMember("Window States", state);
    for (int32_t index : zOrder_)
        record.appendInt("Z-Order", index);
    if (desktopWidth_ > 0)
        record.setInt("ScreenWidth", desktopWidth_);
    if (desktopHeight_ > 0)
        record.setInt("ScreenHeight", desktopHeight_);
    return true;
}

bool UWindowLayout::loadAttributes(FAttributes& record)
{
    deleteStates();
    zOrder_.clear();
    failure_ = nullptr;
    auto refuse = [this](const char* reason) {
        deleteStates();
        zOrder_.clear();
        flags_ &= uint16_t(~kCaptured);
        desktopWidth_ = desktopHeight_ = 0;
        failure_ = reason;
        return false;
    };
    CmStr name;
    if (record.getString("Name", name))
        name_ = name;
    record.rewind("Window States");
    while (FAttributes* tree = record.getNextAttributes("Window States")) {
        if (countStates() == kMaxStates) {
            tree->release();
            record.rewind("Window States");
            return refuse("the layout holds more than 1000 windows");
        }
        auto* state = new UWindowState();
        state->loadAttributes(*tree);
        tree->release();
        states_.push_back(state);
    }
    record.rewind("Z-Order");
    int64_t index = 0;
    while (record.getNextInt("Z-Order", index)) {
        if (int32_t(zOrder_.size()) == countStates()) {
            record.rewind("Z-Order");
            return refuse("the layout's stacking order names more windows than it holds");
        }
        zOrder_.push_back(int32_t(uint32_t(uint64_t(index))));
    }
    int64_t w = 0, h = 0;
    desktopWidth_ = record.getInt64("ScreenWidth", w) ? int32_t(w) : 0;
    desktopHeight_ = record.getInt64("ScreenHeight", h) ? int32_t(h) : 0;
    flags_ |= kCaptured;
    return true;
}

void registerWindowLayoutClasses()
{
    registerClass<UWindowLayout>(FShared::classRecord(), &createDefaultInstance<UWindowLayout>);
}

} // namespace lumetra
