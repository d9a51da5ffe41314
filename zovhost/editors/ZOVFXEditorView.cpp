// Hosting a plug-in's own editor: the size it reports is copied at once and bounded, every
// call is guarded, and a plug-in that fails to report its size after opening is closed
// again rather than left open without a header.

#include "zovhost/editors/ZOVFXEditorView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslator.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "platform/raster/PixelMap.h"
#include "ui/controls/UControlModes.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/windows/UController.h"
#include "foundation/misc/UDataPackage.h"
#include "persistence/files/FPath.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"
#include "zovhost/editors/EditorPaneSupport.h"
#include "zovhost/editors/ZOVFXHeaderView.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

// --- ZOVFXEditorView ---------------------------------------------------------------------

namespace {

// The preference page's check box writes this flag; until the first read it is not known.
uint8_t gReceiveKeys = 1;
bool gReceiveKeysRead = false;
bool gSettingSize = false; // the program sets an editor window's size

// Every window size the view sets itself goes through here. While the flag is up,
// onWindowBoundsChanged accepts a change without acting on it, which stops the view and its window
// from resizing each other in turn.
void setWindowSize(UWindow* window, int32_t width, int32_t height)
{
    // The earlier value is put back rather than false, so that a nested call does not lower the
    // flag for the outer one.
    const bool was = gSettingSize;
    gSettingSize = true;
    window->setSize(UPoint(width, height));
    gSettingSize = was;
}

} // namespace

// The bit set for the plug-in's key calls, where it travels as a float: Shift with Command is 1 +
// 8 = 9, passed as 9.0.
int32_t ZOVFXEditorView::pluginModifiers(uint8_t modifiers)
{
    int32_t bits = 0;
    if (modifiers & UKeyCode::kShift)
        bits |= 1;
    if (modifiers & UKeyCode::kOption)
        bits |= 2;
    if (modifiers & UKeyCode::kControl)
        bits |= 4;
    if (modifiers & UKeyCode::kCommand)
        bits |= 8;
    return bits;
}

// The drawing surface has modifier constants of its own, so the bits of pluginModifiers must not
// be used in its place.
int32_t ZOVFXEditorView::surfaceModifiers(uint32_t modifiers)
{
    int32_t bits = 0;
    if (modifiers & UKeyCode::kShift)
        bits |= kZovModShift;
    if (modifiers & UKeyCode::kCommand)
        bits |= kZovModCommand;
    if (modifiers & UKeyCode::kOption)
        bits |= kZovModOption;
    if (modifiers & UKeyCode::kControl)
        bits |= kZovModControl;
    return bits;
}

// Width and height come in as fallbacks and stay where the rectangle is missing or a side is not
// positive. With 150 by 200 coming in, a rectangle from 10 to 410 across and 0 to 0 down gives 400
// by 200. Only the upper bound is set here; getEditorSize refuses sizes of zero or less.
void ZOVFXEditorView::boundSize(const ERect* rect, int32_t& width, int32_t& height)
{
    if (rect != nullptr) {
        // Widened before subtracting, so that edges far apart cannot overflow the rectangle's own
        // field type.
        const int32_t w = int32_t(rect->right) - int32_t(rect->left);
        const int32_t h = int32_t(rect->bottom) - int32_t(rect->top);
        if (w > 0)
            width = w;
        if (h > 0)
            height = h;
    }
    width = std::min(width, kMaxSide);
    height = std::min(height, kMaxSide);
}

bool ZOVFXEditorView::pluginsReceiveKeys()
{
    if (!gReceiveKeysRead) {
        // Starts at 1, so keys go to plug-ins unless the settings say otherwise. Any stored number
        // but 0 is kept as 1.
        int32_t on = 1;
        FDefaultPool::lookupInt(kKeysSection, kKeysKey, on);
        gReceiveKeys = on != 0 ? 1 : 0;
        gReceiveKeysRead = true;
    }
    return gReceiveKeys != 0;
}

void ZOVFXEditorView::setPluginsReceiveKeys(bool on)
{
    gReceiveKeys = on ? 1 : 0;
    // Marks the flag as known, or the next query would read the settings over it.
    gReceiveKeysRead = true;
    FDefaultPool::setInt(kKeysSection, kKeysKey, on ? 1 : 0);
}

bool ZOVFXEditorView::registerPreference()
{
    // Fills the flag from the settings before its address goes to the preference, so the check box
    // starts from the stored state.
    pluginsReceiveKeys();
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    // Running without a preference manager is not an error: the flag still works from the settings
    // alone.
    if (manager == nullptr)
        return true;
    auto* preference = new GPrefBoolValue(tr("Plug-ins receive key commands"), &gReceiveKeys);
    preference->setKey(kKeysSection, kKeysKey);
    // A list of folder names that ends with a null pointer.
    const char* const folder[] = {tr("Editing"), nullptr};
    manager->addPreference(preference, folder, "Edit");
    return true;
}

ZOVFXEditorView::ZOVFXEditorView() { surface_.setHost(&surfaceHost_); }

ZOVFXEditorView::ZOVFXEditorView(const char* name, ANEffect* effect, int32_t options)
    : UView(URect(0, 0, 150, 200), name), effect_(effect), options_(options)
{
    surface_.setHost(&surfaceHost_);
    setWantsFocus(true);
    int32_t width = 0, height = 0;
    // The plug-in is asked for its size before its editor is open, so that the pane can be laid
    // out around the view. The extra height assumes a header of one row; openEditor sets the real
    // frame later. If no usable size comes back, the starting frame of 150 by 200 stays.
    if (effect_ != nullptr && getEditorSize(width, height))
        setFrame(URect(0, 0, width, height + ZOVFXHeaderView::kOneRowHeight), false);
}

ZOVFXEditorView::~ZOVFXEditorView()
{
    // For a view that goes without having been detached; after an earlier close this finds the
    // flags down and does not close the plug-in's editor again.
    closeEditor();
    if (shown_ != nullptr)
        shown_->release();
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
}

// The only way from this view into the plug-in's dispatcher. True means that the call was made and
// returned, not that the plug-in agreed: its answer goes to result, which stays untouched on
// failure. Callers therefore preset it, as onKeyDown does with 0.
bool ZOVFXEditorView::call(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt, intptr_t* result)
{
    ZovEffectRecord* record = effect_ != nullptr ? effect_->getRecord() : nullptr;
    // Checked on each call rather than once, since the effect's record may change or go while the
    // view lives.
    if (record == nullptr || record->magic != kEffectMagic || record->dispatcher == nullptr)
        return false;
    try {
        const intptr_t answer = record->dispatcher(record, opcode, index, value, ptr, opt);
        if (result != nullptr)
            *result = answer;
        return true;
    } catch (...) {
        std::fprintf(stderr, "lumetra: a plug-in's editor raised an exception (call %d)\n", int(opcode));
        return false;
    }
}

// Makes this effect the manager's current one around a call into the plug-in. Each use is paired
// with exitScope; since call lets no C++ exception out, the exit after it is reached.
void ZOVFXEditorView::enterScope()
{
    if (AFxManager* manager = AFxManager::get())
        manager->setContext(effect_);
}

void ZOVFXEditorView::exitScope()
{
    if (AFxManager* manager = AFxManager::get())
        manager->resetContext(effect_);
}

// On success both sides are between 1 and kMaxSide. The view's own size is the fallback when the
// plug-in answers without a rectangle, and it is also what the arguments hold when the call itself
// fails.
bool ZOVFXEditorView::getEditorSize(int32_t& width, int32_t& height)
{
    if (effect_ == nullptr)
        return false;
    width = getWidth();
    height = getHeight();
    ERect* rect = nullptr;
    if (!call(effEditGetRect, 0, 0, &rect, 0.0f))
        return false;
    // Copied at once: the plug-in's rectangle may move or go on its next call.
    ERect copy{};
    if (rect != nullptr)
        std::memcpy(&copy, rect, sizeof copy);
    boundSize(rect != nullptr ? &copy : nullptr, width, height);
    if (width <= 0 || height <= 0)
        return false;
    return true;
}

// The base class goes first; openEditor then takes the parent as the effect's editor and needs it
// to be in place.
void ZOVFXEditorView::onAttached(UView* parent)
{
    UView::onAttached(parent);
    attached_ = true;
    openEditor();
}

// Opens the plug-in's editor, then fits surface, header, view and window to it in that order.
// opened_ goes up near the end, and drawing, mouse, keys and idle calls wait for it, so the
// plug-in gets none of them half way through.
bool ZOVFXEditorView::openEditor()
{
    if (opened_ || effect_ == nullptr || effect_->getRecord() == nullptr)
        return false;
    // closeEditor compares this with the view's parent to tell whether the effect's editor is
    // still this one.
    effect_->editor = getParent();
    effect_->setEditorShown(true);
    AFxManager* manager = AFxManager::get();
    if (manager != nullptr)
        manager->setEffectRef(effect_, true);
    headerHeight_ = 0;
    int32_t width = 0, height = 0;
    // The result is not needed here: this first size only gives the surface some extent before the
    // plug-in opens on it.
    getEditorSize(width, height);
    if (width > 0 && height > 0)
        surface_.resize(width, height);
    call(effEditOpen, 0, 0, surface_.getParent(), 0.0f);
    if (manager != nullptr)
        manager->resetContext(effect_);

    // Asked again because a plug-in may settle its size only while opening.
    if (!getEditorSize(width, height)) {
        // A plug-in without a size after opening is not left open unflagged.
        call(effEditClose, 0, 0, nullptr, 0.0f);
        effect_->editor = nullptr;
        effect_->setEditorShown(false);
        if (manager != nullptr)
            manager->setEffectRef(effect_, false);
        return false;
    }
    surface_.resize(width, height);
    editorWidth_ = width;
    editorHeight_ = height;

    if (!(options_ & kNoHeader)) {
        const bool compact = (options_ & kCompactHeader) != 0;
        // The style depends on the width and the header height on the style, so this has to follow
        // the final measurement.
        const int32_t style = ZOVFXHeaderView::styleFor(width, compact);
        headerHeight_ = ZOVFXHeaderView::heightFor(style);
        // The header lies below the plug-in's area and is one pixel wider. For an editor of 400 by
        // 300 it runs from 0 to 401 across and starts at 300 down.
        header_ = new ZOVFXHeaderView(URect(0, height, width + 1, height + headerHeight_), style, effect_);
        addChild(header_);
    }
    setFrame(URect(0, 0, width, height + headerHeight_), true);
    // Set after the view has taken its full height: the header already stands in its final place,
    // and that resize must not move it.
    if (header_ != nullptr)
        header_->setSizeMode(int16_t(0xD00));
    invalidateAll();
    if (UWindow* window = getWindow())
        setWindowSize(window, getWidth(), getHeight());
    // Also set late, so that fitting the window above does not stretch the view. With kKeepSize
    // the view takes no size mode here.
    if (!(options_ & kKeepSize))
        setSizeMode(int16_t(0xF00));

    if (UController* controller = UController::getController()) {
        // The idle messages this brings drive the plug-in's effEditIdle call in handleMessage;
        // idling_ makes sure the view signs off once.
        controller->addIdleReceiver(this);
        idling_ = true;
    }
    opened_ = true;
    const int16_t knob = UControlModes::getKnobMode();
    // The first two knob modes pass as they are and any other becomes 2, so a mode of 5 would
    // reach the plug-in as 2.
    call(effSetEditKnobMode, 0, knob == 0 ? 0 : knob == 1 ? 1 : 2, nullptr, 0.0f);
    return true;
}

void ZOVFXEditorView::onDetached(UView* parent)
{
    // Before the base class, while the view still has the place in the tree that closeEditor's
    // parent comparison relies on.
    closeEditor();
    attached_ = false;
    UView::onDetached(parent);
}

// Reached from the pane's closeWindow, the "CanClose" message, detaching and the destructor, often
// several times for one view. Each step is guarded by its own flag or state, so the plug-in gets
// one close call per opening.
void ZOVFXEditorView::closeEditor()
{
    // A message still queued for this view would otherwise arrive after the plug-in's editor has
    // closed.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    if (idling_) {
        if (UController* controller = UController::getController())
            controller->removeIdleReceiver(this);
        idling_ = false;
    }
    if (effect_ == nullptr)
        return;
    // The header stays a child of the view but stops following the effect, which may go before the
    // view does.
    if (header_ != nullptr)
        header_->stopWatching();
    const bool wasOpen = opened_;
    if (opened_) {
        call(effEditClose, 0, 0, nullptr, 0.0f);
        opened_ = false;
    }
    // A view that never opened clears the effect's fields only if they still point to its own
    // parent; otherwise they belong to another editor.
    if (wasOpen || effect_->editor == getParent()) {
        effect_->editor = nullptr;
        effect_->setEditorShown(false);
        // The reference was taken in openEditor, which gives it back itself when opening fails, so
        // only a view that was open returns it here.
        if (wasOpen)
            if (AFxManager* manager = AFxManager::get())
                manager->setEffectRef(effect_, false);
    }
}

void ZOVFXEditorView::draw(const URect& update)
{
    if (effect_ != nullptr && effect_->editor != nullptr && opened_) {
        URect area = update;
        // The plug-in owns the area above the header; an update that touches the header alone does
        // not call it.
        area.intersect(URect(0, 0, editorWidth_, editorHeight_));
        if (!area.isEmpty()) {
            enterScope();
            // Brought to the top once, ahead of its first drawing.
            if (firstDraw_) {
                call(effEditTop, 0, 0, nullptr, 0.0f);
                firstDraw_ = false;
            }
            call(effEditDraw, 0, 0, nullptr, 0.0f);
            exitScope();
            // The plug-in draws into the surface, not the window, so its pixels are copied over
            // after the call. The base class then draws the children, the header among them.
            showPixels(area);
        }
    }
    UView::draw(update);
}

void ZOVFXEditorView::showPixels(const URect& area) { editor_support::showSurface(*this, surface_, shown_, area); }

bool ZOVFXEditorView::onMouseDown(const UPoint& where)
{
    if (effect_ == nullptr)
        return true;
    std::vector<UView*> children;
    getChildren(children);
    // A visible child under the pointer, such as the header, gets the click instead of the
    // plug-in.
    for (UView* child : children)
        if ((child->getFlags() & kVisible) && child->getFrame().pointInside(where))
            return UView::onMouseDown(where);
    if (opened_) {
        UPoint at = where;
        localToWindow(at);
        // The surface takes view coordinates and the plug-in's call window coordinates. In a view
        // 10 across and 30 down in its window, a click at (5, 5) is (5, 5) for the surface and
        // (15, 35) for the call. The surface is set first, so the plug-in finds the button and
        // modifiers there during the call.
        surface_.setMouse(where.x, where.y, kZovButtonLeft, surfaceModifiers(ANEffect::heldModifiers()));
        enterScope();
        call(effEditMouse, at.x, at.y, nullptr, 0.0f);
        exitScope();
    }
    return true;
}

bool ZOVFXEditorView::onKeyDown(const UKeyCode& key)
{
    if (effect_ == nullptr || !pluginsReceiveKeys() || !opened_)
        return false;
    // The character fills the low byte and the virtual key sits above it: key 3 with character 65
    // gives 3 * 256 + 65 = 833.
    const intptr_t word = intptr_t((uint32_t(key.virtualKey) << 8) | uint8_t(key.character));
    intptr_t answer = 0;
    enterScope();
    call(effEditKey, 0, word, nullptr, 0.0f);
    // The key goes out in two forms, and only the answer to this second one counts. No answer, or
    // a failed call, leaves 0, so the key is reported as unhandled.
    call(effEditKeyDown, key.character, key.virtualKey, nullptr, float(pluginModifiers(key.modifiers)), &answer);
    exitScope();
    return answer > 0;
}

bool ZOVFXEditorView::onKeyUp(const UKeyCode& key)
{
    if (effect_ == nullptr || !pluginsReceiveKeys() || !opened_)
        return false;
    intptr_t answer = 0;
    call(effEditKeyUp, key.character, key.virtualKey, nullptr, float(pluginModifiers(key.modifiers)), &answer);
    return answer > 0;
}

bool ZOVFXEditorView::handleMessage(FMessage* message)
{
    if (message == nullptr)
        return false;
    if (message->getID() == kIdleMessage) {
        if (effect_ != nullptr && opened_) {
            enterScope();
            call(effEditIdle, 0, 0, nullptr, 0.0f);
            exitScope();
            // What the plug-in invalidated or flushed is drawn again.
            URect dirty;
            if (surface_.takeDirty(dirty))
                invalidate(dirty);
        }
        return true;
    }
    if (message->is("CanClose")) {
        // The plug-in's editor closes ahead of the window; the later calls to closeEditor then
        // find it closed.
        closeEditor();
        return true;
    }
    if (message->is("Wheel")) {
        const int32_t distance = message->getInt("Distance");
        if (effect_ != nullptr && opened_) {
            enterScope();
            // The wheel travels as a vendor-specific call marked by its index and value, with the
            // distance as the float argument.
            call(effVendorSpecific, kWheelIndex, kWheelValue, nullptr, float(distance));
            exitScope();
        }
        return true;
    }
    return UView::handleMessage(message);
}

bool ZOVFXEditorView::activate(bool active)
{
    if (active) {
        // Activation runs the base class first and then the plug-in; deactivation puts the plug-in
        // to sleep before the base class.
        UView::activate(true);
        if (opened_) {
            enterScope();
            call(effEditTop, 0, 0, nullptr, 0.0f);
            exitScope();
        }
        return true;
    }
    if (opened_) {
        enterScope();
        call(effEditSleep, 0, 0, nullptr, 0.0f);
        exitScope();
    }
    return UView::activate(false);
}

bool ZOVFXEditorView::isSettingSize() { return gSettingSize; }

// Width and height are those of the plug-in's area; the header's height is added here. False means
// that the size was refused and nothing changed.
bool ZOVFXEditorView::onWindowBoundsChanged(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || !opened_)
        return false;
    // The change comes from setWindowSize, so the caller that set the size has the layout in hand;
    // acting again would start a loop.
    if (gSettingSize)
        return true;
    editorWidth_ = width;
    editorHeight_ = height;
    surface_.resize(width, height);
    if (header_ != nullptr) {
        const uint32_t mode = header_->getSizeMode();
        // The header is placed by hand, so its size mode is off while the view changes around it;
        // otherwise it would be moved twice. With a header 20 high, a size of 500 by 400 puts it
        // at 400 to 420 and makes the view 500 by 420.
        header_->setSizeMode(0);
        header_->setFrame(URect(0, height, width + 1, height + headerHeight_), false);
        setFrame(URect(0, 0, width, height + headerHeight_), true);
        header_->setSizeMode(int16_t(mode));
    } else {
        setFrame(URect(0, 0, width, height), true);
    }
    if (UWindow* window = getWindow())
        setWindowSize(window, getWidth(), getHeight());
    return true;
}

// --- Drops ------------------------------------------------------------------------------------

namespace {

// The pack's file paths, one a line; empty when it carries none.
std::string droppedPaths(UDragPack* drag)
{
    // Two files give "first", a line break and "second", with no break at the end. Items that are
    // no paths, and empty paths, are left out without a blank line.
    std::string paths;
    const int32_t count = drag != nullptr ? drag->getItemCount() : 0;
    for (int32_t i = 0; i < count; ++i)
        if (auto* path = dynamic_cast<FNPath*>(drag->getItem(UDataPackage::kFilePath, i, nullptr, nullptr))) {
            const std::string native = path->nativePath();
            if (native.empty())
                continue;
            if (!paths.empty())
                paths += '\n';
            paths += native;
        }
    return paths;
}

} // namespace

bool ZOVFXEditorView::onDragEnter(const UPoint& where, UDragPack* drag) { return onDragOver(where, drag); }

bool ZOVFXEditorView::onDragOver(const UPoint& where, UDragPack* drag)
{
    // Only where the plug-in takes files: the feedback must not promise a drop it refuses.
    if (!opened_ || !surface_.takesDrops() || where.x < 0 || where.y < 0 || where.x >= surface_.getWidth() ||
        where.y >= surface_.getHeight())
        return false;
    // Asking for the first path item is enough here; the paths themselves are gathered in onDrop.
    return drag != nullptr && drag->hasItem(UDataPackage::kFilePath, 0, nullptr, nullptr);
}

bool ZOVFXEditorView::onDrop(const UPoint& where, UDragPack* drag)
{
    if (!opened_ || !surface_.takesDrops())
        return false;
    const std::string paths = droppedPaths(drag);
    if (paths.empty())
        return false;
    enterScope();
    // The plug-in's area starts at the view's origin, so the point needs no conversion. The
    // surface's answer decides whether the drop counts as taken.
    const bool taken = surface_.drop(kZovDropPaths, paths, where.x, where.y);
    exitScope();
    return taken;
}

// --- The surface's window side ------------------------------------------------------------

void ZOVFXEditorView::SurfaceHost::pump()
{
    // The pass may close the window; the view stays until the plug-in's call returns.
    view_->retain();
    if (UController* controller = UController::getController())
        controller->runOnceIfPending();
    // Last, because it may give up the final reference and delete the view, and this host with it.
    view_->release();
}

namespace {

// A plug-in's menu tree as toolkit menus; each item's tag is its place in `chosen` + 1, which
// holds the plug-in's menu id and item index. Deeper trees and longer menus are cut.
UMenu* toolkitMenu(const ZovMenu& source, int32_t depth, std::vector<std::pair<int32_t, int32_t>>& chosen)
{
    auto* menu = new UMenu();
    // A negative count from the plug-in becomes 0 and gives an empty menu.
    const int32_t count = std::clamp(source.count, 0, ZovHostSurface::kMaxMenuItems);
    for (int32_t i = 0; source.items != nullptr && i < count; ++i) {
        const ZovMenuItem& item = source.items[i];
        if (item.flags & kZovMenuItemSeparator) {
            menu->addSeparator();
            continue;
        }
        // The plug-in's text is read no further than a menu shows.
        const char* text = item.text != nullptr ? item.text : "";
        const std::string title(text, strnlen(text, 255));
        UMenuItem* added = nullptr;
        if (item.submenu != nullptr && depth + 1 < ZovHostSurface::kMaxMenuDepth) {
            added = menu->appendSubMenu(title.c_str(), toolkitMenu(*item.submenu, depth + 1, chosen));
        } else {
            // All submenus share this list, so tags are unique across the whole tree. If it holds
            // 4 entries, the next item becomes entry 4 with tag 5; tag 0 is left to mean no
            // choice. At the depth limit an item with a submenu lands here too, as a plain one.
            chosen.emplace_back(source.id, i);
            added = menu->appendItem(title.c_str(), int32_t(chosen.size()));
        }
        if (added != nullptr) {
            added->setEnabled((item.flags & kZovMenuItemDisabled) == 0);
            added->setChecked((item.flags & kZovMenuItemChecked) != 0);
        }
    }
    return menu;
}

} // namespace

bool ZOVFXEditorView::SurfaceHost::popupMenu(const ZovMenu& root, int32_t h, int32_t v, int32_t anchorItem,
                                             int32_t& menuId, int32_t& item)
{
    std::vector<std::pair<int32_t, int32_t>> chosen;
    UMenu* menu = toolkitMenu(root, 0, chosen);
    UPoint where(h, v);
    view_->localToGlobal(where);
    int32_t tag = 0;
    // An anchor outside the items that the menu can show is replaced by -1, which marks none.
    const int32_t marked = anchorItem >= 0 && anchorItem < std::min(root.count, ZovHostSurface::kMaxMenuItems) ? anchorItem : -1;
    const int32_t index = menu->popUp(where, marked, &tag);
    menu->release();
    // A dismissed menu, or a tag without an entry in the list, returns false and leaves menuId and
    // item as they were. The menu can be released before this, since the choice is looked up in
    // the list.
    if (index < 0 || tag <= 0 || size_t(tag) > chosen.size())
        return false;
    menuId = chosen[size_t(tag) - 1].first;
    item = chosen[size_t(tag) - 1].second;
    return true;
}

void registerZOVFXEditorView()
{
    registerClass<ZOVFXEditorView>(UView::classRecord(), &createDefaultInstance<ZOVFXEditorView>);
    // The preference goes into each program's own preferences, read from its settings.
    static FInitializer preference(&ZOVFXEditorView::registerPreference, "ZOVFXEditorView", nullptr, FHookScope::kProgram);
    static FInitializer newWindow([] { return true; }, "ZOVFXNewWindow");
}

} // namespace lumetra
