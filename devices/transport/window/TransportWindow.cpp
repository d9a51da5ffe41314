/*
 * Builds the transport panel from skin views and keeps its time fields in step with the device's
 * values. One word, visibleParts_, describes the contents: the low bits pick sections, the upper
 * half picks a whole layout, and a change to it leads to rebuild(). Times flow from the device's
 * value through update() and showFrom() into values the window owns, and an edit in a field goes
 * back the other way. While the transport runs, the position is shown at intervals, with idle
 * messages delivering the last change. The device reaches the window through the hooks set in
 * installTransportWindow(), and the window manager through the factory.
 */
#include "devices/transport/window/TransportWindow.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "devices/transport/TransportDevice.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GAction.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TGTransport.h"
#include "transport/TTimeDomain.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/USlider.h"
#include "ui/draw/UBitmap.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindowManager.h"

namespace lumetra {

namespace {

UTranslatedString titleText{"Transport"};
UTranslatedString recordModeText{"Record Mode"};
UTranslatedString locatorsText{"Locators"};
UTranslatedString rollsText{"Pre/Postroll"};
UTranslatedString mainText{"Main Transport"};
UTranslatedString masterText{"Master + Sync"};
UTranslatedString activityText{"Activity"};
UTranslatedString buttonsOnlyText{"Buttons Only"};
UTranslatedString displayOnlyText{"Time Display Only"};
UTranslatedString showAllText{"Show All"};

// The starting frame. rebuild() replaces its size with that of the built views, so the size given
// here lasts only while there is no skin to build from.
const URect kFrame(50, 400, 500, 450);

// The sections left to right; -1: untitled, always built.
struct Section {
    const char* view;
    // The section's bit in visibleParts_ and also its index in kSectionTitles, so saved settings
    // depend on this number staying the same.
    int32_t titled;
};
constexpr Section kSections[] = {{"hBackLeft", -1}, {"hSection0", 0}, {"hSection1", 1}, {"hSection2", 2},
                                 {"hSection3", 3},  {"hSection4", 4}, {"hSection5", 5}, {"hBackRight", -1}};
// The position here is the layout index stored in visibleParts_, and kLayoutTitles runs parallel
// to it.
constexpr const char* kLayoutViews[TransportWindow::kLayoutCount] = {"ButtonsOnly", "DispView"};
UTranslatedString* const kSectionTitles[TransportWindow::kSectionCount] = {
    &recordModeText, &locatorsText, &rollsText, &mainText, &masterText, &activityText};
UTranslatedString* const kLayoutTitles[TransportWindow::kLayoutCount] = {&buttonsOnlyText, &displayOnlyText};

// Option and command held together pass the menu click on.
constexpr uint32_t kOptionModifier = UKeyCode::kOption;
constexpr uint32_t kCommandModifier = UKeyCode::kCommand;

// Matches the exact class name, which is what makes the static cast in findTransportWindow()
// valid. The unused second parameter is there to fit the desktop's search callback.
bool isTransportWindow(const UWindow* window, const void*)
{
    return window && std::strcmp(window->getClassName(), "TransportWindow") == 0;
}

// Hands back the open panel if there is one, so a second request does not create a second panel. A
// new one is not shown yet.
UView* makeTransportWindow(TransportDevice* device)
{
    if (TransportWindow* open = findTransportWindow())
        return open;
    return new TransportWindow(device);
}

// "Panel" opens the panel or closes the open one; the input actions go to the panel,
// opened first when none is.
int32_t transportWindowCommand(TransportDevice* device, GAction* action)
{
    const char* name = action ? action->getName().text() : "";
    TransportWindow* open = findTransportWindow();
    if (std::strcmp(name, "Panel") == 0) {
        if (open) {
            open->close();
            return 1;
        }
        auto* window = new TransportWindow(device);
        window->show();
        return 1;
    }
    if (!open) {
        // The constructor has already built the views, so the message below finds its target field
        // even in a panel opened just now.
        open = new TransportWindow(device);
        open->show();
    }
    auto* message = new FMessage(uint32_t(kActionPerform));
    message->setObject("Action", action, 0);
    const bool answered = open->handleMessage(message);
    message->release();
    return answered ? 1 : 0;
}

bool transportWindowOpen() { return findTransportWindow() != nullptr; }

// The skin holds a section or a layout the panel is built from.
bool transportWindowBuildable()
{
    if (!UIWizard::exists())
        return false;
    UIDescription* description = UIWizard::instance().getDescription();
    for (const Section& section : kSections)
        if (description->findViewDescription(section.view))
            return true;
    for (const char* layout : kLayoutViews)
        if (description->findViewDescription(layout))
            return true;
    return false;
}

} // namespace

std::vector<const char*> TransportWindow::skinViewNames()
{
    std::vector<const char*> names;
    for (const Section& section : kSections)
        names.push_back(section.view);
    names.insert(names.end(), std::begin(kLayoutViews), std::end(kLayoutViews));
    return names;
}

const char* TransportWindow::sectionTitle(int32_t i)
{
    return i >= 0 && i < kSectionCount ? kSectionTitles[i]->getText() : "";
}

const char* TransportWindow::layoutTitle(int32_t i)
{
    return i >= 0 && i < kLayoutCount ? kLayoutTitles[i]->getText() : "";
}

// The shown times are made before rebuild(), because getValue() looks them up by name; without
// them a request for "time" would fall through to the device's own value. When nothing is stored,
// the parts keep the default they were declared with.
TransportWindow::TransportWindow(TransportDevice* device)
    : UPanel(kFrame, kPanelStyle, titleText.getText()), device_(device), closeValue_(new UValue)
{
    closeValue_->setOwner(this, 0);
    makeShownTimes();
    int32_t stored = 0;
    if (FDefaultPool::lookupInt(kSettingsSection, kVisiblePartsKey, stored))
        visibleParts_ = stored;
    rebuild();
}

TransportWindow::~TransportWindow()
{
    followIdle(false);
    // The owner is cleared before the release, so a value that something else still holds cannot
    // call back into the window after it has gone.
    closeValue_->setOwner(nullptr, 0);
    closeValue_->release();
    for (size_t i = 0; i < shownTimes_.size(); ++i) {
        ShownTime& shown = shownTimes_[i];
        shown.value->setOwner(nullptr, 0);
        shown.value->release();
        // Undoes the single addDependent() per source. The first two entries share the "time"
        // source, so the second is skipped; a null source was destroyed earlier and needs nothing.
        if (shown.source && (i == 0 || shownTimes_[i - 1].source != shown.source))
            shown.source->removeDependent(this);
    }
    FDefaultPool::setInt(kSettingsSection, kVisiblePartsKey, visibleParts_);
}

// Bits 16 and up belong to the layout, hence the limit. While a layout is chosen, no section
// counts as visible, whatever the low bits say.
bool TransportWindow::isPartVisible(int32_t i) const
{
    if (getLayout() >= 0 || i < 0 || i >= 16)
        return false;
    return (visibleParts_ >> i) & 1;
}

// Changes one section bit and leaves the upper half alone, so with a layout chosen the panel goes
// on showing that layout. choose() clears the word first for this reason. Switching off the last
// section is refused.
void TransportWindow::setPartVisible(int32_t i, bool on)
{
    if (i < 0 || i >= 16)
        return;
    const int32_t parts = on ? (visibleParts_ | (1 << i)) : (visibleParts_ & ~(1 << i));
    // No section left (the word's other bits, set at first, count for none).
    if ((parts & kAllSections) == 0 || parts == visibleParts_)
        return;
    visibleParts_ = parts;
    rebuild();
}

// The upper half holds the layout index plus one as a signed 16-bit number, so that zero can mean
// none: 0x00000000 gives -1, 0x00010000 gives 0 and 0x00020000 gives 1.
int32_t TransportWindow::getLayout() const { return int32_t(int16_t(uint32_t(visibleParts_) >> 16)) - 1; }

// Overwrites the whole word, so the section choice is lost: setLayout(1) stores 0x00020000. An
// index of -1 stores 0, which leaves just the untitled end pieces.
void TransportWindow::setLayout(int32_t i) { setVisibleParts(int32_t(uint32_t(i + 1) << 16)); }

void TransportWindow::showAll()
{
    visibleParts_ = kAllSections;
    rebuild();
}

// Takes the word as it comes, also from saved state, without the check for a last section. An
// equal word returns early and spares the rebuild.
void TransportWindow::setVisibleParts(int32_t parts)
{
    if (parts == visibleParts_)
        return;
    visibleParts_ = parts;
    rebuild();
}

// Compares the section bits alone, since the word may carry others that mean nothing here.
bool TransportWindow::canShowAll() const
{
    return !(getLayout() < 0 && (visibleParts_ & kAllSections) == kAllSections);
}

void TransportWindow::rebuild()
{
    if (!UIWizard::exists())
        return;
    ++rebuilds_;
    // The children are copied to a list first, because removing them changes the window's own list
    // during the walk.
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children) {
        removeChild(child);
        child->release();
    }
    // These point at views that have just been released. They are cleared before building, so a
    // field missing from the new arrangement stays null; verifyView() sets the others again.
    timeControl_ = leftLocatorView_ = rightLocatorView_ = nullptr;
    UIWizard& wizard = UIWizard::instance();
    int32_t width = 0, height = 0;
    // Each built view is placed right of the ones before; the first gives the height.
    auto place = [&](const char* name) {
        UView* view = wizard.createView(name, this);
        // A view the skin lacks is left out and leaves no gap, as the width does not grow.
        if (!view)
            return;
        URect at = view->getFrame();
        at.moveTo(UPoint(width, 0));
        view->setFrame(at, false);
        // A width still at 0 marks the first view. With views 20, 100 and 80 wide, the positions
        // are 0, 20 and 120, and the panel ends up 200 wide.
        if (width == 0)
            height = at.getHeight();
        width += at.getWidth();
        addChild(view);
    };
    const int32_t layout = getLayout();
    if (layout >= 0) {
        // A stored word can name a layout past the table; nothing is built then, and the size
        // becomes 0 by 0.
        if (layout < kLayoutCount)
            place(kLayoutViews[layout]);
    } else {
        for (const Section& section : kSections)
            if (section.titled < 0 || ((visibleParts_ >> section.titled) & 1))
                place(section.view);
    }
    setSize(UPoint(width, height));
    if (isShown())
        keepOnDesktop();
}

bool TransportWindow::show()
{
    const bool shown = UPanel::show();
    keepOnDesktop();
    return shown;
}

// On a desktop from 0 to 1000, a panel 400 wide at x = 700 moves to 600. For a panel wider than
// the desktop the inner limit turns negative and the outer one wins, so the left and top edges
// stay in view.
void TransportWindow::keepOnDesktop()
{
    const URect desktop = UDesktop::getDesktopRect();
    UPoint at = getPosition();
    const UPoint before = at;
    at.x = std::max(desktop.left, std::min(at.x, desktop.right - getWidth()));
    at.y = std::max(desktop.top, std::min(at.y, desktop.bottom - getHeight()));
    if (at != before)
        setPosition(at);
}

// The order matters: "time" and the locator names exist in the device too, and the window's own
// copies must be found first, or the fields would skip the pacing and the fixed domains.
UValue* TransportWindow::getValue(const char* name)
{
    if (name && std::strcmp(name, "close") == 0)
        return closeValue_;
    if (TTimeValue* shown = getShownTime(name))
        return shown;
    return device_ ? device_->getValue(name) : nullptr;
}

UView* TransportWindow::verifyView(UView* view, UIElement* element)
{
    if (auto* slider = dynamic_cast<UBitmapSlider*>(view))
        slider->setDefaultValue(0);
    const char* name = element ? element->getName().text() : "";
    // The class is checked as well as the name, so that "Input Position" gives the focus to a time
    // control and not to another view called "time". The three views remembered here are the
    // targets of the input commands.
    if (view && std::strcmp(name, "time") == 0 && view->isA("TTimeControl"))
        timeControl_ = view;
    else if (view && std::strcmp(name, "cycleLeftTime") == 0)
        leftLocatorView_ = view;
    else if (view && std::strcmp(name, "cycleRightTime") == 0)
        rightLocatorView_ = view;
    return device_ ? device_->verifyView(view, element) : view;
}

void TransportWindow::update(CmObject* sender, int32_t hint)
{
    if (sender == closeValue_) {
        // Closed after the click that set it, not inside it.
        if (closeValue_->getValue() > 0)
            FMessenger::getMessenger()->post(this, new FMessage("closeWindow"));
        return;
    }
    for (ShownTime& shown : shownTimes_) {
        if (sender == shown.value) {
            // Typed or stepped in the field: the device's value takes it.
            if (shown.source && hint == UValue::kHintChanged)
                shown.source->setTimeAndNotify(shown.value->getTime());
            return;
        }
        if (sender != shown.source)
            continue;
        // The source is going away. It is cleared in each entry that uses it, since "time" feeds
        // two, and the destructor then does not call removeDependent() on a dead object.
        if (hint == UValue::kHintDestroyed) {
            for (ShownTime& other : shownTimes_)
                if (other.source == sender)
                    other.source = nullptr;
            return;
        }
        if (hint != UValue::kHintChanged)
            return;
        // Stopped, every change shows at once (a locate, a typed time); running, the
        // position catches up once the interval has passed, from the idle pass when no
        // further change comes.
        const int32_t now = UController::getMilliseconds();
        const bool running = device_ && device_->isRunning();
        // Fields without pacing, such as the locators, are brought up to date even while the
        // transport runs.
        showFrom(shown.source, false, now);
        if (running && now - lastShownMs_ < kShownIntervalMs) {
            // Remembers the source and not its time, so the idle pass shows the position as it is
            // then. With an interval of 100, say, and the last display at 1000, a change at 1040
            // waits and one at 1100 shows at once.
            pendingSource_ = shown.source;
            followIdle(true);
        } else {
            showFrom(shown.source, true, now);
        }
        return;
    }
    UPanel::update(sender, hint);
}

void TransportWindow::makeShownTimes()
{
    if (!device_)
        return;
    struct Field {
        const char* name;
        const char* source;
        bool seconds;
        bool paced;
    };
    // Sorted by source, so that the window depends on each once.
    static constexpr Field kFields[] = {{"time", "time", false, true},
                                        {kSecondsName, "time", true, true},
                                        {"cycleLeftTime", "cycleLeftTime", false, false},
                                        {"cycleRightTime", "cycleRightTime", false, false}};
    for (const Field& field : kFields) {
        auto* source = dynamic_cast<TTimeValue*>(device_->getValue(field.source));
        if (!source)
            continue;
        // Each field has a value of its own in a fixed domain, which lets one position appear in
        // musical time and in seconds side by side.
        auto* value = field.seconds ? new TTimeValue(gSecondsDomain, false)
                                    : new TTimeValue(gTransport().getMusicalDomain(), false);
        value->setOwner(this, 0);
        // Looks at the previous entry alone, which is why the table must keep equal sources
        // together; the destructor relies on the same order.
        if (shownTimes_.empty() || shownTimes_.back().source != source)
            source->addDependent(this);
        shownTimes_.push_back({field.name, source, value, field.paced});
    }
    const int32_t now = UController::getMilliseconds();
    // showFrom() serves either the paced or the unpaced fields, so two rounds are needed to fill
    // them all. The second one also starts the first interval.
    for (const ShownTime& shown : shownTimes_)
        showFrom(shown.source, false, now);
    for (const ShownTime& shown : shownTimes_)
        showFrom(shown.source, true, now);
}

TTimeValue* TransportWindow::getShownTime(const char* name) const
{
    for (const ShownTime& shown : shownTimes_)
        if (name && std::strcmp(shown.name, name) == 0)
            return shown.value;
    return nullptr;
}

void TransportWindow::showFrom(const TTimeValue* source, bool paced, int32_t nowMs)
{
    // A paced display settles what was waiting and starts a new interval.
    if (paced) {
        pendingSource_ = nullptr;
        lastShownMs_ = nowMs;
    }
    for (ShownTime& shown : shownTimes_) {
        // Entries whose source was destroyed hold null, so a null argument would match them; the
        // last condition keeps it from being used.
        if (shown.source != source || shown.paced != paced || !source)
            continue;
        TTime most;
        source->getMaxTime(most);
        // The limit goes over before the time, so that a position beyond the old maximum is not
        // measured against it.
        shown.value->setMaxTime(most);
        shown.value->setTime(source->getTime());
    }
}

void TransportWindow::followIdle(bool on)
{
    // The flag keeps the window from being entered or removed twice. It is left unchanged when
    // there is no controller, so a later call can try again.
    if (on == idleFollowing_)
        return;
    UController* controller = UController::getController();
    if (!controller)
        return;
    idleFollowing_ = on;
    if (on)
        controller->addIdleReceiver(this);
    else
        controller->removeIdleReceiver(this);
}

bool TransportWindow::handleMessage(FMessage* message)
{
    if (message && message->isID(UController::kIdleMessage) && idleFollowing_) {
        const int32_t now = UController::getMilliseconds();
        // Showing the waiting change clears pendingSource_, so the window leaves the idle list in
        // the same pass and takes no idle messages while nothing waits.
        if (pendingSource_ && now - lastShownMs_ >= kShownIntervalMs)
            showFrom(pendingSource_, true, now);
        if (!pendingSource_)
            followIdle(false);
        return false;
    }
    if (message && message->isID(uint32_t(kActionPerform))) {
        auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
        if (action && std::strcmp(action->getCategory().text(), TransportDevice::kCommandCategory) == 0) {
            const char* name = action->getName().text();
            UView* target = nullptr;
            bool known = true;
            if (std::strcmp(name, "Input Position") == 0)
                target = timeControl_;
            else if (std::strcmp(name, "Input Left Locator") == 0)
                target = leftLocatorView_;
            else if (std::strcmp(name, "Input Right Locator") == 0)
                target = rightLocatorView_;
            else
                known = false;
            // The command counts as handled even when the current arrangement lacks the field; the
            // focus then stays where it is.
            if (known) {
                if (target)
                    setFocusView(target);
                return true;
            }
        }
    }
    return UPanel::handleMessage(message);
}

bool TransportWindow::choose(int32_t tag)
{
    if (tag >= kFirstSectionTag && tag < kFirstSectionTag + kSectionCount) {
        const int32_t i = tag - kFirstSectionTag;
        // Picking a section ends the layout. From 0x00010000 the word drops to 0, the bit for
        // section 3 then reads as off, and the panel ends up with that section as its one titled
        // part.
        if (getLayout() >= 0)
            visibleParts_ = 0;
        setPartVisible(i, !((visibleParts_ >> i) & 1));
        return true;
    }
    if (tag >= kFirstLayoutTag && tag < kFirstLayoutTag + kLayoutCount) {
        setLayout(tag - kFirstLayoutTag);
        return true;
    }
    if (tag == kShowAllTag) {
        showAll();
        return true;
    }
    return false;
}

// The window's secondary click (button 4) that no view under the point took.
bool TransportWindow::popUpContextMenu(UView* view, const UPoint& where)
{
    UController* controller = UController::getController();
    const uint32_t modifiers = controller ? controller->getModifiers() : 0;
    if ((modifiers & kOptionModifier) && (modifiers & kCommandModifier))
        return false;
    auto* menu = new UMenu("Transport");
    for (int32_t i = 0; i < kSectionCount; ++i)
        menu->addItem(sectionTitle(i), kFirstSectionTag + i)->setChecked(isPartVisible(i));
    menu->addSeparator();
    for (int32_t i = 0; i < kLayoutCount; ++i)
        menu->addItem(layoutTitle(i), kFirstLayoutTag + i)->setChecked(getLayout() == i);
    menu->addItem(showAllText.getText(), kShowAllTag)->setEnabled(canShowAll());
    // The point comes in the coordinates of the clicked view, or of the window when there is none,
    // while the menu needs a global position.
    UPoint at = where;
    (view ? view : this)->localToGlobal(at);
    // Keeps the window alive while the menu is open, since it might be closed in that time and
    // choose() still works on it afterwards.
    retain();
    int32_t tag = 0;
    // A negative result means that nothing was picked, and the parts stay as they are.
    if (menu->popUp(at, -1, &tag) >= 0)
        choose(tag);
    menu->release();
    release();
    return true;
}

bool TransportWindow::saveAttributes(FAttributes& attributes)
{
    return UPanel::saveAttributes(attributes) && attributes.setInt(kPartsAttribute, visibleParts_);
}

bool TransportWindow::loadAttributes(FAttributes& attributes)
{
    const bool loaded = UPanel::loadAttributes(attributes);
    int32_t parts = 0;
    // Tried even when the base part failed to load; without the attribute the current parts stay.
    if (attributes.getInt32(kPartsAttribute, parts))
        setVisibleParts(parts);
    return loaded;
}

bool TransportWindow::writeState(FByteStream& stream)
{
    // The marker goes before the parts so that readState() can tell whether the panel's own data
    // follows the base state.
    return UPanel::writeState(stream) && stream.writeInt32(int32_t(kStateMarker)) && stream.writeInt32(visibleParts_);
}

bool TransportWindow::readState(FByteStream& stream)
{
    if (!UPanel::readState(stream))
        return false;
    int32_t marker = 0, parts = 0;
    // State without the marker still counts as read and leaves the parts alone, though the bytes
    // tried as a marker have been used up by then.
    if (stream.readInt32(marker) && uint32_t(marker) == kStateMarker && stream.readInt32(parts))
        setVisibleParts(parts);
    return true;
}

// --- TransportWindowFactory -------------------------------------------------------------------

TransportWindowFactory* TransportWindowFactory::instance()
{
    // Made on first use and kept for the life of the process, so the same factory is found on each
    // call.
    static TransportWindowFactory* factory = new TransportWindowFactory();
    return factory;
}

bool TransportWindowFactory::isFactoryOf(UWindow* window) const { return isTransportWindow(window, nullptr); }

bool TransportWindowFactory::acceptsWindow(UWindow* window, CmObject*) const { return isTransportWindow(window, nullptr); }

UWindow* TransportWindowFactory::createWindow(CmObject*)
{

    if (TransportWindow* open = findTransportWindow())
        return open;
    // Without a process-wide device there is nothing for a panel to show, and the result is null,
    // which the restoring method checks for.
    TransportDevice* device = TransportDevice::getTransportDevice();
    return device ? static_cast<UWindow*>(dynamic_cast<TransportWindow*>(device->createView(0))) : nullptr;
}

UWindow* TransportWindowFactory::restoreWindowFromStream(FByteStream& stream, CmObject* context)
{
    auto* window = dynamic_cast<TransportWindow*>(createWindow(context));
    if (!window)
        return nullptr;
    // Read before show(), so the panel appears with its restored parts at once. The result is not
    // needed: if the state cannot be read, the panel opens as it is.
    window->readState(stream);
    window->setStateBits(UWindow::kStateRestored, true);
    window->show();
    return window;
}

void registerTransportWindowFactory()
{
    TransportWindowFactory* factory = TransportWindowFactory::instance();
    UWindowManager* windows = UWindowManager::getInstance();
    // Looked up by id first, so calling this again adds no second entry.
    if (!windows->findFactoryById(factory->getFactoryId()))
        windows->addFactory(factory);
}

TransportWindow* findTransportWindow()
{
    UDesktop* desktop = UDesktop::getDesktop();
    return desktop ? static_cast<TransportWindow*>(desktop->findWindowIf(&isTransportWindow, nullptr)) : nullptr;
}

void storeDefaultTransportWindowLocation()
{
    // A location that is already stored wins; the default below is for the first start.
    if (FDefaultPool::getObject(TransportWindow::kSettingsSection, "Location", "UPoint", 0))
        return;
    const URect desktop = UDesktop::getDesktopRect();
    UPoint at(desktop.left + 200, desktop.bottom - 300);
    if (UIWizard::exists())
        if (UBitmap* bitmap = UIWizard::instance().getDescription()->findBitmap("bmTransportMain", false)) {
            URect size;
            bitmap->getBounds(size);
            // Centred, with 60 left free below the bitmap. On a desktop of 1000 by 800 with its
            // origin at 0, a bitmap of 400 by 50 gives x = 300 and y = 690.
            at = UPoint((desktop.getWidth() - size.getWidth()) / 2, desktop.bottom - size.getHeight() - 60);
        }
    FDefaultPool::setObject(TransportWindow::kSettingsSection, "Location", new UPoint(at.x, at.y), 0);
}

void registerTransportWindowClasses()
{
    registerClass<TransportWindow>(UPanel::classRecord(), nullptr);
    registerClass<TransportWindowFactory>(UWindowFactory::classRecord(), nullptr);
}

void installTransportWindow()
{
    // The hooks let the device open, command and query the panel through plain function pointers.
    // They are set at once, while the lambda below is handed to FInitializer.
    TransportDevice::setWindowHooks(&makeTransportWindow, &transportWindowCommand, &transportWindowOpen,
                                    &transportWindowBuildable);
    // Static, so calling this function again does not create a second initializer.
    static FInitializer hook(
        [] {
            storeDefaultTransportWindowLocation();
            TransportWindowFactory::instance();
            return true;
        },
        "TransportWindow");
}

} // namespace lumetra
