/*
 * Keeps the named window layouts and the menus that list them, and captures or applies the single
 * layout stored with a project. Menu messages and bound commands end in the same few methods,
 * which change layouts_ or active_ and then call updateLayoutMenus to rebuild the menus and notify
 * dependents. One shared instance, created on first use, also carries the in-progress and
 * restoring flags and the window factories. Dialogs, the organizer panel and command registration
 * come in through hooks, which may be absent. The layouts file is read and written only after
 * initLayouts has run.
 */
#include "ui/windows/UWindowManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslatedString.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindowFactory.h"
#include "ui/windows/UWindowLayout.h"

namespace lumetra {

// The names must match those performCommand compares and buildLayoutMenu passes to bind, so a
// renamed command has to change in all of them. Layouts 1 to 9 have a record here, while
// performCommand accepts higher numbers too.
const UWindowManager::KeyRecord UWindowManager::kKeyTable[kKeyCount] = {
    {"New", 0, 24, 4},       {"Recapture", 0, 24, 2}, {"Organize", 'W', 0, 0},
    {"Layout 1", 0, 25, 2},  {"Layout 2", 0, 26, 2},  {"Layout 3", 0, 27, 2},
    {"Layout 4", 0, 28, 2},  {"Layout 5", 0, 29, 2},  {"Layout 6", 0, 30, 2},
    {"Layout 7", 0, 31, 2},  {"Layout 8", 0, 32, 2},  {"Layout 9", 0, 33, 2},
};

namespace {

UWindowManager* instance = nullptr;
// Separate from instance: getInstance can create the manager before initLayouts runs, and the load
// and save hooks need both.
bool initialised = false;

UWindowManager::Hooks& hooks()
{
    static UWindowManager::Hooks h;
    return h;
}

UTranslatedString kNotFound{"Not found"};
UTranslatedString kLayoutsTitle{"Window Layouts"};
UTranslatedString kNewTitle{"New..."};
UTranslatedString kOrganizeTitle{"Organize..."};
UTranslatedString kRecapturePrefix{"Recapture "};
UTranslatedString kRecaptureLayout{"Recapture Layout"};
UTranslatedString kMoreTitle{"More..."};
UTranslatedString kNewWindowLayout{"New Window Layout"};

// The answer a receiver gives through the message when it is not simply "handled".
void answer(FMessage* message, int32_t value)
{
    message->getAttributes().setInt64(FMessage::hashName("Answer"), value, true);
}

void bind(UMenuItem* item, const char* command)
{
    if (item && hooks().bindMenuItem)
        hooks().bindMenuItem(item, UWindowManager::kCategory, command);
}

} // namespace

void UWindowManager::setHooks(const Hooks& h) { hooks() = h; }
const UWindowManager::Hooks& UWindowManager::getHooks() { return hooks(); }

UWindowManager* UWindowManager::getInstance()
{
    if (!instance)
        instance = new UWindowManager();
    return instance;
}

UWindowManager* UWindowManager::findInstance() { return instance; }

void UWindowManager::destroyInstance()
{
    // Both statics are reset before the release, so that code running during destruction finds no
    // dying manager through findInstance, and a later initLayouts registers the commands again for
    // a new one.
    UWindowManager* old = instance;
    instance = nullptr;
    initialised = false;
    if (old)
        old->release();
}

UWindowManager::UWindowManager() = default;

UWindowManager::~UWindowManager()
{
    if (registered_ && hooks().unregisterCommands)
        hooks().unregisterCommands(this);
    // No pair may outlive the manager: a later object at its address would inherit them.
    FDependencies& table = FDependencies::getTable();
    table.notify(this, kDestroyedHint);
    table.removeDependent(this, nullptr);
    table.cancelDeferred(this);
    deleteLayouts();
    for (UMenu* menu : menus_)
        menu->release();
    for (UWindowFactory* factory : factories_)
        factory->release();
    // A second manager can exist, since registerWindowManagerClasses also registers a default
    // creator; destroying that one must leave the shared pointer alone.
    if (instance == this)
        instance = nullptr;
}

void UWindowManager::deleteLayouts()
{
    // The active layout goes first, so that nothing points at a deleted one.
    active_ = nullptr;
    // The list holds one reference to each layout, so one retained elsewhere outlives it. The
    // menus are not rebuilt here: read and loadAttributes do that once the new list is in place.
    for (UWindowLayout* layout : layouts_)
        layout->release();
    layouts_.clear();
}

// --- Flags --------------------------------------------------------------------------------

bool UWindowManager::isLayoutInProgress() { return instance && (instance->flags_ & kLayoutInProgress); }

void UWindowManager::setLayoutInProgress(bool on)
{
    // With no manager the flag already reads as off, so none is created just to clear it.
    if (!on && !instance)
        return;
    UWindowManager* m = getInstance();
    m->flags_ = on ? uint16_t(m->flags_ | kLayoutInProgress) : uint16_t(m->flags_ & ~kLayoutInProgress);
}

bool UWindowManager::isRestoring() { return instance && (instance->flags_ & kRestoring); }

void UWindowManager::setRestoring(bool on)
{
    if (!on && !instance)
        return;
    UWindowManager* m = getInstance();
    m->flags_ = on ? uint16_t(m->flags_ | kRestoring) : uint16_t(m->flags_ & ~kRestoring);
}

// --- Factories ----------------------------------------------------------------------------

void UWindowManager::addFactory(UWindowFactory* factory)
{
    // Adding a factory twice is ignored, so a single removeFactory takes it out again. List order
    // matters: both searches return the first match.
    if (!factory || std::find(factories_.begin(), factories_.end(), factory) != factories_.end())
        return;
    factory->retain();
    factories_.push_back(factory);
}

void UWindowManager::removeFactory(UWindowFactory* factory)
{
    auto at = std::find(factories_.begin(), factories_.end(), factory);
    if (at == factories_.end())
        return;
    factories_.erase(at);
    factory->release();
}

UWindowFactory* UWindowManager::findFactory(UWindow* window) const
{
    if (!window)
        return nullptr;
    for (UWindowFactory* factory : factories_)
        if (factory->isFactoryOf(window))
            return factory;
    return nullptr;
}

UWindowFactory* UWindowManager::findFactoryById(const char* id) const
{
    // A null id is searched as the empty string and so can match a factory whose id is empty; a
    // factory that returns null is never matched.
    const char* wanted = id ? id : "";
    for (UWindowFactory* factory : factories_)
        if (const char* own = factory->getFactoryId(); own && std::strcmp(own, wanted) == 0)
            return factory;
    return nullptr;
}

// --- Named layouts ------------------------------------------------------------------------

UWindowLayout* UWindowManager::getLayout(int32_t index) const
{
    return index >= 0 && index < getLayoutCount() ? layouts_[size_t(index)] : nullptr;
}

int32_t UWindowManager::indexOfLayout(const UWindowLayout* layout) const
{
    if (!layout)
        return -1;
    auto at = std::find(layouts_.begin(), layouts_.end(), layout);
    return at == layouts_.end() ? -1 : int32_t(at - layouts_.begin());
}

const char* UWindowManager::getLayoutName(int32_t index) const
{
    const UWindowLayout* layout = getLayout(index);
    return layout ? layout->getName().text() : kNotFound.getText();
}

void UWindowManager::setActiveLayout(UWindowLayout* layout)
{
    if (layout == active_)
        return;
    // Borrowed, without a reference of its own. It stays valid because layouts_ holds the layout,
    // and removeLayout and deleteLayouts clear this pointer before they release.
    active_ = layout;
    updateLayoutMenus();
}

int32_t UWindowManager::newLayout(bool interactive)
{
    char name[32];
    std::snprintf(name, sizeof name, "Layout %d", getLayoutCount() + 1);
    auto* layout = new UWindowLayout();
    layout->setName(name);
    // Captured before any dialog shows, so the dialog is not part of it.
    layout->capture(nullptr);
    if (interactive) {
        // Without the name dialog (no controls layer) nothing is created.
        if (!hooks().runNameDialog || !hooks().runNameDialog(kNewWindowLayout.getText(), layout)) {
            layout->release();
            return -1;
        }
    }
    // The creation reference passes to the list, hence no retain. active_ is then set directly, so
    // that the menus are rebuilt once for both changes.
    layouts_.push_back(layout);
    active_ = layout;
    updateLayoutMenus();
    // The result has two meanings: 1 after a confirmed dialog, the new index without one. An
    // interactive caller cannot use it as an index.
    return interactive ? 1 : getLayoutCount() - 1;
}

bool UWindowManager::recaptureLayout()
{
    UWindowLayout* layout = active_;
    if (!layout || !hooks().runNameDialog)
        return false;
    // The dialog names the layout only on OK; the windows are captured after it closed.
    layout->retain();
    // The reference taken above keeps the layout alive if it is removed while the dialog runs.
    // Comparing with active_ afterwards detects that, or a switch to another layout, and skips the
    // capture.
    const bool ok = hooks().runNameDialog(kRecaptureLayout.getText(), layout);
    if (ok && layout == active_)
        layout->capture(nullptr);
    const bool done = ok && layout == active_;
    layout->release();
    if (done)
        updateLayoutMenus();
    return done;
}

bool UWindowManager::activateLayout(int32_t index)
{
    UWindowLayout* layout = getLayout(index);
    if (!layout)
        return false;
    // The layout becomes active even when apply then returns false; the method's result only tells
    // whether the index was valid.
    setActiveLayout(layout);
    layout->apply(nullptr);
    return true;
}

bool UWindowManager::renameLayout(int32_t index, const char* name)
{
    if (UWindowLayout* layout = getLayout(index)) {
        layout->setName(name);
        updateLayoutMenus();
    }
    return true;
}

bool UWindowManager::removeLayout(int32_t index)
{
    UWindowLayout* layout = getLayout(index);
    if (!layout)
        return false;
    if (layout == active_)
        active_ = nullptr;
    layouts_.erase(layouts_.begin() + index);
    layout->release();
    // Entries carry 10007 + index: every removal renumbers them, so the menus are rebuilt.
    updateLayoutMenus();
    return true;
}

void UWindowManager::openOrganizer()
{
    UDesktop* desktop = UDesktop::getDesktop();
    if (desktop)
        if (UWindow* open = desktop->findWindowForModel("UWindowManagerPanel", nullptr)) {
            open->bringToFront();
            return;
        }
    if (!hooks().createOrganizer)
        return;
    UWindow* panel = hooks().createOrganizer();
    if (!panel)
        return;
    panel->show();
    if (desktop)
        desktop->attachWindow(panel);
    if (UController* controller = UController::getController())
        controller->focusWindow(panel);
}

// --- Menus and commands -------------------------------------------------------------------

void UWindowManager::initLayouts()
{
    if (initialised)
        return;
    // Set before the hook runs, so a call back into initLayouts from there returns at once instead
    // of registering twice.
    initialised = true;
    UWindowManager* manager = getInstance();
    if (hooks().registerCommands) {
        hooks().registerCommands(manager);
        manager->registered_ = true;
    }
}

bool UWindowManager::areLayoutsInitialised() { return initialised; }

UMenu* UWindowManager::createLayoutMenu()
{
    auto* menu = new UMenu(kLayoutsTitle.getText());
    buildLayoutMenu(menu);
    if (!areLayoutsEnabled())
        menu->setEnabled(false);
    // The creation reference goes to the caller with the returned menu; this second one is for
    // menus_ and lasts until removeLayoutMenu or the destructor.
    menu->retain();
    menus_.push_back(menu);
    return menu;
}

void UWindowManager::removeLayoutMenu(UMenu* menu)
{
    auto at = std::find(menus_.begin(), menus_.end(), menu);
    if (at == menus_.end())
        return;
    menus_.erase(at);
    menu->release();
}

void UWindowManager::buildLayoutMenu(UMenu* menu)
{
    if (!menu)
        return;
    bind(menu->addItem(kNewTitle.getText(), kNewTag, UKeyCode(), this), "New");
    bind(menu->addItem(kOrganizeTitle.getText(), kOrganizeTag, UKeyCode(), this), "Organize");
    UMenuItem* recapture = nullptr;
    // The active layout's name is part of the entry, so a change of active_ or of that name must
    // be followed by updateLayoutMenus.
    if (active_) {
        std::string text = kRecapturePrefix.getText();
        text += active_->getName().text();
        recapture = menu->addItem(text.c_str(), kRecaptureTag, UKeyCode(), this);
    } else {
        recapture = menu->addItem(kRecaptureLayout.getText(), kRecaptureTag, UKeyCode(), this);
        if (recapture)
            recapture->setEnabled(false);
    }
    bind(recapture, "Recapture");
    menu->addSeparator();
    for (int32_t i = 0; i < getLayoutCount(); ++i) {
        // Layouts beyond the first kMenuLayouts get no entry of their own; one "More..." entry
        // stands for them and shares the organizer's tag, so it opens the organizer.
        if (i == kMenuLayouts) {
            menu->addItem(kMoreTitle.getText(), kOrganizeTag, UKeyCode(), this);
            break;
        }
        char number[32];
        std::snprintf(number, sizeof number, "%d - ", i + 1);
        std::string text = number;
        text += layouts_[size_t(i)]->getName().text();
        // Titles and commands count from 1, tags from 0: index 2, named "Editing", becomes "3 -
        // Editing" with tag 10007 + 2 = 10009 and command "Layout 3".
        UMenuItem* item = menu->addItem(text.c_str(), kFirstLayoutTag + i, UKeyCode(), this);
        char command[32];
        std::snprintf(command, sizeof command, "Layout %d", i + 1);
        bind(item, command);
    }
}

void UWindowManager::updateLayoutMenus()
{
    for (UMenu* menu : menus_) {
        // Emptying comes first in both cases: buildLayoutMenu only appends, and a disabled menu is
        // left without entries.
        menu->removeAllItems();
        if (areLayoutsEnabled()) {
            menu->setEnabled(true);
            buildLayoutMenu(menu);
        } else {
            menu->setEnabled(false);
        }
    }
    // The one place here that sends the change hint, with or without registered menus, so code
    // that alters layouts_ or active_ must come through this method.
    changed(kChangedHint);
}

int32_t UWindowManager::performCommand(const char* name)
{
    // -1 means that layouts are disabled. Everything else returns 1, unknown names and cancelled
    // dialogs included, so 1 does not prove that anything changed.
    if (!areLayoutsEnabled())
        return -1;
    if (!name)
        return 1;
    if (std::strcmp(name, "New") == 0) {
        newLayout(true);
    } else if (std::strcmp(name, "Recapture") == 0) {
        recaptureLayout();
    } else if (std::strcmp(name, "Organize") == 0) {
        openOrganizer();
    } else if (std::strncmp(name, "Layout", 6) == 0 && std::strlen(name) > 7) {
        // The number starts at the 8th character, after "Layout" and one more.
        const long number = std::strtol(name + 7, nullptr, 10);
        // For "Layout 3" the text from offset 7 is "3", so index 2 is activated. strtol gives 0
        // when no digits follow, which the lower bound drops; the upper bound keeps the cast in
        // range, and activateLayout rejects numbers past the list.
        if (number >= 1 && number <= kMaxStoredLayouts)
            activateLayout(int32_t(number - 1));
    }
    return 1;
}

bool UWindowManager::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(2000)) {
        CmObject* action = message->getObject("Action");
        CmStr category, name;
        if (!action || !hooks().readAction || !hooks().readAction(action, category, name)
            || std::strcmp(category.text(), kCategory) != 0)
            return false;
        const int32_t result = performCommand(name.text());
        if (result < 0)
            answer(message, result);
        return true;
    }
    if (message->isID(1003)) {
        // The menu's own items: available while a project is open, recapture only with
        // an active layout.
        const int32_t tag = message->getInt("Tag");
        return areLayoutsEnabled() && (tag != kRecaptureTag || active_ != nullptr);
    }
    if (message->isID(1002)) {
        if (!areLayoutsEnabled()) {
            answer(message, -1);
            return true;
        }
        // With three layouts, tags 10007 to 10009 activate one. A tag past the last layout or an
        // unknown one does nothing, yet the message counts as handled.
        const int32_t tag = message->getInt("Tag");
        if (tag == kNewTag)
            newLayout(true);
        else if (tag == kRecaptureTag)
            recaptureLayout();
        else if (tag == kOrganizeTag)
            openOrganizer();
        else if (tag >= kFirstLayoutTag && tag < kFirstLayoutTag + getLayoutCount())
            activateLayout(tag - kFirstLayoutTag);
        return true;
    }
    return false;
}

void UWindowManager::enableLayouts()
{
    flags_ |= kLayoutsEnabled;
    updateLayoutMenus();
}

void UWindowManager::disableLayouts()
{
    // Only the flag and the menus change; layouts_ and active_ stay, so enabling again brings the
    // same entries back.
    flags_ &= uint16_t(~kLayoutsEnabled);
    updateLayoutMenus();
}

// --- A project's own layout ---------------------------------------------------------------

UWindowLayout* UWindowManager::captureCurrentLayout(CmObject* context)
{
    auto* layout = new UWindowLayout();
    setLayoutInProgress(true);
    layout->capture(context);
    setLayoutInProgress(false);
    return layout;
}

// Leaves the flag on when it returns. The next restoreMainWindow or applyStoredLayout that is
// given a layout object switches it off as it finishes.
void UWindowManager::beginLayoutRestore() { setLayoutInProgress(true); }

bool UWindowManager::restoreMainWindow(UWindow* window, CmObject* context, CmObject* object)
{
    bool done = false;
    if (object && object->isA("UWindowLayout")) {
        setLayoutInProgress(true);
        done = static_cast<UWindowLayout*>(object)->restoreMainWindow(context, window);
        setLayoutInProgress(false);
    }
    // A window that took no state, whether for lack of a layout or of a match, is still shown and
    // brought forward, so it does not stay hidden.
    if (!done && window) {
        window->show();
        window->bringToFront();
    }
    return done;
}

bool UWindowManager::applyStoredLayout(CmObject* context, CmObject* object)
{
    if (!object || !object->isA("UWindowLayout"))
        return false;
    // The flag is on for the whole of apply. activateLayout calls apply without setting it, and by
    // UWindowLayout's contract only an apply with the flag on compares the recorded desktop size
    // with today's.
    setLayoutInProgress(true);
    const bool ok = static_cast<UWindowLayout*>(object)->apply(context);
    setLayoutInProgress(false);
    return ok;
}

bool UWindowManager::readLayoutList(FArchive& archive, std::vector<UWindowLayout*>& into)
{
    FByteStream* stream = archive.getStream();
    int32_t marker = 0;
    if (!stream || !stream->readInt32(marker)) {
        failure_ = "the layout list ends before its marker";
        return false;
    }
    // A marker of -1 stands for an absent list: no count follows, and the empty result is a
    // success.
    if (marker == -1)
        return true;
    int32_t count = 0;
    if (!stream->readInt32(count) || count < 0 || count > kMaxStoredLayouts) {
        failure_ = "the layout list's count is missing or outside 0 to 1000";
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        auto* layout = new UWindowLayout();
        if (!layout->read(archive)) {
            failure_ = std::string("layout ") + std::to_string(i + 1) + ": " + layout->getReadFailure();
            layout->release();
            // Layouts read before the refused one stay in the vector and belong to the caller:
            // readLegacyLayouts releases them, read keeps them.
            return false;
        }
        into.push_back(layout);
    }
    return true;
}

UWindowLayout* UWindowManager::readLegacyLayouts(FArchive& archive)
{
    std::vector<UWindowLayout*> list;
    failure_.clear();
    const bool ok = readLayoutList(archive, list);
    int32_t index = -1;
    UWindowLayout* chosen = nullptr;
    // ok must be tested first: it is false when there is no stream, which protects the call
    // through getStream().
    if (ok && archive.getStream()->readInt32(index) && index >= 0 && size_t(index) < list.size()) {
        chosen = list[size_t(index)];
        // The extra reference lets the chosen layout survive the loop below, which releases the
        // whole list; the caller receives that reference.
        chosen->retain();
    } else if (ok && failure_.empty()) {
        failure_ = "the project names no layout of its list";
    }
    for (UWindowLayout* layout : list)
        layout->release();
    return chosen;
}

// --- Stored forms -------------------------------------------------------------------------

bool UWindowManager::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    failure_.clear();
    int32_t version = 0;
    if (!stream || !stream->readInt32(version)) {
        failure_ = "the layouts end before their version";
        return false;
    }
    // Data of another version is passed over rather than refused: the present layouts stay and
    // nothing more is read here.
    if (version != kBinaryVersion)
        return true;
    int16_t reserved = 0;
    if (!stream->readInt16(reserved)) {
        failure_ = "the layouts end before their header";
        return false;
    }
    // The old layouts are dropped only after the header was read, so a stream that ends earlier
    // leaves them untouched.
    deleteLayouts();
    const bool ok = readLayoutList(archive, layouts_);
    // Runs before the result is examined: the old layouts are gone either way, and those read
    // before a failure remain in layouts_ and need their entries.
    updateLayoutMenus();
    if (!ok)
        return false;
    if (!stream->readInt16(kept_)) {
        failure_ = "the layouts end before their kept value";
        return false;
    }
    return true;
}

bool UWindowManager::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // Must mirror read: version, 16-bit zero, marker, count, layouts, kept value. The marker is 0
    // because -1 would make readLayoutList stop before the count.
    if (!stream || !stream->writeInt32(kBinaryVersion) || !stream->writeInt16(0) || !stream->writeInt32(0)
        || !stream->writeInt32(getLayoutCount()))
        return false;
    for (UWindowLayout* layout : layouts_)
        if (!layout->write(archive))
            return false;
    return stream->writeInt16(kept_);
}

bool UWindowManager::saveAttributes(FAttributes& record)
{
    // The layouts go under one name in list order, and loadAttributes takes them in sequence, so
    // that order carries their indexes. Which layout is active is not stored.
    for (UWindowLayout* layout : layouts_)
        record.appendMember("Layouts", layout);
    return true;
}

bool UWindowManager::loadAttributes(FAttributes& record)
{
    failure_.clear();
    deleteLayouts();
    record.rewind("Layouts");
    bool ok = true;
    while (FAttributes* tree = record.getNextAttributes("Layouts")) {
        auto* layout = new UWindowLayout();
        // The count is tested first, so a layout beyond the limit is not even parsed; the same
        // test below then picks the matching failure text.
        const bool loaded = getLayoutCount() < kMaxStoredLayouts && layout->loadAttributes(*tree);
        tree->release();
        if (!loaded) {
            failure_ = getLayoutCount() < kMaxStoredLayouts
                           ? std::string("layout ") + std::to_string(getLayoutCount() + 1) + ": "
                                 + layout->getReadFailure()
                           : std::string("more than 1000 layouts are stored");
            layout->release();
            // The loop stops midway, so the record is rewound for a later reader of "Layouts".
            record.rewind("Layouts");
            ok = false;
            break;
        }
        layouts_.push_back(layout);
    }
    updateLayoutMenus();
    return ok;
}

void UWindowManager::loadLayoutsHook()
{
    if (!initialised || !instance)
        return;
    if (!FXmlArchive::loadFile(kFileName, kFileRoot, instance) && !instance->failure_.empty())
        std::fprintf(stderr, "The window layouts were not read: %s.\n", instance->failure_.c_str());
}

void UWindowManager::saveLayoutsHook()
{
    // A run that never initialised the layouts writes nothing and so leaves the stored file as it
    // is.
    if (!initialised || !instance)
        return;
    // Through a temporary file: a failed save keeps the old layouts file.
    std::string reason;
    if (!FXmlArchive::saveFile(kFileName, kFileRoot, instance, &reason))
        std::fprintf(stderr, "The window layouts were not saved: %s\n", reason.c_str());
}

void registerWindowManagerClasses()
{
    registerClass<UWindowManager>(FShared::classRecord(), &createDefaultInstance<UWindowManager>);
    registerWindowStateClasses();
    registerWindowLayoutClasses();
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        FDefaultPool::addLoadHook(&UWindowManager::loadLayoutsHook);
        FDefaultPool::addSaveHook(&UWindowManager::saveLayoutsHook);
    }
    // The present hooks are fetched, two of them replaced and the whole set put back, because
    // setWindowMenuHooks overwrites everything; starting from an empty set would drop the windows
    // browser's hooks. This has to happen before buildWindowMenu, which decides then whether the
    // menu gets a layout submenu.
    UWindowMenuHooks menuHooks = UMenuBar::getWindowMenuHooks();
    menuHooks.registerLayoutCommands = &UWindowManager::initLayouts;
    menuHooks.createLayoutMenu = [] { return UWindowManager::getInstance()->createLayoutMenu(); };
    UMenuBar::setWindowMenuHooks(menuHooks);
}

} // namespace lumetra
