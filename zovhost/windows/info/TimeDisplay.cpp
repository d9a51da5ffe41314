/*
 * Shows the transport position as text in a floating panel whose format and colours come from the
 * defaults pool. The device registers a panel maker with the studio; the call-back finds the
 * device by its cookie and has it create a window. The window listens to the transport, turns a
 * "Locate" time into text in the chosen domain and shrinks the font to fit. The setup view stores
 * its three choices on "Apply" and then calls changed() on the device, which makes the windows
 * take up the new colours. Windows and setup views clear their device pointer when the device
 * announces its end.
 */
#include "zovhost/windows/info/TimeDisplay.h"

#include <cstdio>
#include <map>

#include "devices/core/PPanelMaker.h"
#include "devices/core/PStudio.h"
#include "devices/transport/TransportDevice.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslatedString.h"
#include "transport/TGTransport.h"
#include "transport/values/TTimeDomainValue.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

constexpr const char* kTextColourKey = "textColor";
constexpr const char* kBackColourKey = "backColor";
constexpr const char* kFormatKey = "timeFormat";
constexpr const char* kWidthKey = "Width";
constexpr const char* kHeightKey = "Height";
constexpr const char* kLocationKey = "Location";
// The hint a device sends its watchers when it goes.
constexpr int32_t kHintDestroyed = 2;

UTranslatedString tFormatTitle = {"Time Format"};
UTranslatedString tColourTitle = {"Color"};
UTranslatedString tDisplayColour = {"Display Color"};
UTranslatedString tBackgroundColour = {"Background Color"};

// The devices by the cookie of their panel maker (the maker's call-back gets
// only that).
std::map<int32_t, TimeDisplayDevice*>& devicesByCookie()
{
    // Allocated once and never deleted, so a device destroyed during static teardown can still
    // erase its entry.
    static auto* devices = new std::map<int32_t, TimeDisplayDevice*>();
    return *devices;
}
// Starts at 1 because a cookie of 0 marks a device that never got a panel maker.
int32_t gNextCookie = 1;

CmObject* makeDevice(CmObject*) { return new TimeDisplayDevice(); }

// Takes a menu item, not a stored id; the two part at item 8, whose id is 10.
void formatName(int32_t item, CmStr& text) { TTimeDomainValue::nameOf(TTimeDomainValue::domainOfIndex(item), text); }

// Both callers release the menu after use. Its entries are numbered 0 to 8 in item order, so a
// choice has to pass through formatOfItem() before it is stored.
UMenu* formatMenu()
{
    auto* menu = new UMenu(tFormatTitle.getText());
    for (int32_t item = 0; item < TimeDisplayDevice::kFormatCount; ++item) {
        CmStr name;
        formatName(item, name);
        menu->appendItem(name.text(), item);
    }
    return menu;
}

UMenu* colourMenu()
{
    auto* menu = new UMenu(tColourTitle.getText());
    // The bound is inclusive because kLastColour is itself a valid colour: 33 entries, numbered 0
    // to 32.
    for (int32_t n = 0; n <= TimeDisplayDevice::kLastColour; ++n)
        menu->appendItem(UColor::getColorName(n), n);
    return menu;
}

// The fallback serves when no scheme is current, so the setup view can be laid out without one.
int32_t metric(int32_t n, int32_t fallback)
{
    UScheme* scheme = UScheme::getCurrentScheme();
    return scheme ? scheme->getMetric(n) : fallback;
}

int32_t storedSize(const char* key, int32_t fallback)
{
    int32_t value = 0;
    // A stored size of 0 or below counts as missing and gives the fallback.
    return FDefaultPool::lookupInt(TimeDisplayWindow::kSection, key, value) && value > 0 ? value : fallback;
}

// Returns a copy, so callers hold no pointer into the pool. A missing object, or one that is not a
// UPoint, gives the default corner 300, 300.
UPoint storedLocation()
{
    if (auto* at =
            dynamic_cast<UPoint*>(FDefaultPool::getObject(TimeDisplayWindow::kSection, kLocationKey, "UPoint", 0)))
        return *at;
    return UPoint(TimeDisplayWindow::kDefaultLeft, TimeDisplayWindow::kDefaultTop);
}

} // namespace

// --- TimeDisplayDevice --------------------------------------------------------------------------

TimeDisplayDevice::TimeDisplayDevice() : PDevice(kName) { registerPanel(); }

// Only the name is taken over. The settings are read by name, so the copy shows the same colours
// and format, while registerPanel() gives it its own cookie and panel name.
TimeDisplayDevice::TimeDisplayDevice(const TimeDisplayDevice& other) : PDevice(other.getName().text())
{
    registerPanel();
}

// Settles on a free panel name, then enters the device in the cookie map before the studio gets
// the cookie, so that a call-back can find it. Without a studio nothing is registered and cookie_
// stays 0, which the destructor tests.
void TimeDisplayDevice::registerPanel()
{
    panelName_ = kName;
    PStudio* studio = PStudio::getStudio();
    if (!studio)
        return;
    // Rescanned from the first maker after every clash, so the makers' order does
    // not matter.
    int32_t counter = 2;
    // With "Time Display" and "Time Display 2" taken, the first clash gives "Time Display 2", the
    // second gives "Time Display 3", and that name survives a full scan.
    for (int32_t i = 0; i < studio->getPanelMakerCount(); ++i) {
        CmStr name;
        if (studio->getPanelMakerName(i, name) && name.compare(panelName_) == 0) {
            char text[64];
            std::snprintf(text, sizeof text, "%s %d", kName, counter++);
            panelName_ = text;
            // The loop's increment turns this into 0, the first maker.
            i = -1;
        }
    }
    cookie_ = gNextCookie++;
    devicesByCookie()[cookie_] = this;
    studio->addPanelMaker(panelName_.text(), cookie_, &TimeDisplayDevice::openWindow);
}

TimeDisplayDevice::~TimeDisplayDevice()
{
    // Sent first, while the object is still a whole TimeDisplayDevice: windows and setup views
    // answer by calling back into it and clearing their pointers, which would otherwise dangle.
    changed(kHintDestroyed);
    if (cookie_ != 0) {
        devicesByCookie().erase(cookie_);
        if (PStudio* studio = PStudio::getStudio())
            studio->removePanelMaker(panelName_.text(), cookie_);
    }
}

bool TimeDisplayDevice::registerClass()
{
    FComponentManager::registerComponent(kCategory, kName, kComponentFlags, &makeDevice);
    return true;
}

UView* TimeDisplayDevice::openWindow(int32_t cookie, PPanelMaker*, bool)
{
    const auto found = devicesByCookie().find(cookie);
    // A cookie whose device is gone is no longer in the map and gives null instead of a window.
    return found == devicesByCookie().end() ? nullptr : found->second->createView(kWindowView);
}

UView* TimeDisplayDevice::createView(int32_t kind)
{
    if (kind == kWindowView)
        return new TimeDisplayWindow(this);
    if (kind == kSetupView)
        return new TimeDisplaySetupView(this);
    return nullptr;
}

// Checks on reading rather than on writing: a missing entry, -1 or 33 gives the fallback, so the
// getters return 0 to 32.
int32_t TimeDisplayDevice::readColour(const char* key, int32_t fallback) const
{
    int32_t value = 0;
    if (!FDefaultPool::lookupInt(getName().text(), key, value) || value < 0 || value > kLastColour)
        return fallback;
    return value;
}

int32_t TimeDisplayDevice::getTextColor() const { return readColour(kTextColourKey, kDefaultTextColour); }

int32_t TimeDisplayDevice::getBackColor() const { return readColour(kBackColourKey, kDefaultBackColour); }

int32_t TimeDisplayDevice::getTimeFormat() const
{
    int32_t id = 0;
    // Accepts 0 to 7 and 10. A stored 8 is an item number and not an id, and 9 belongs to no item,
    // so both fall through to the transport's display domain.
    if (FDefaultPool::lookupInt(getName().text(), kFormatKey, id) &&
        ((id >= 0 && id < kSamplesItem) || id == kSamplesId))
        return id;
    return gTransport().getDisplayDomain().getId();
}

void TimeDisplayDevice::setTimeFormat(int32_t id) { FDefaultPool::setInt(getName().text(), kFormatKey, id); }

void TimeDisplayDevice::setColors(int32_t text, int32_t back)
{
    FDefaultPool::setInt(getName().text(), kTextColourKey, text);
    FDefaultPool::setInt(getName().text(), kBackColourKey, back);
}

// --- TimeDisplayWindow --------------------------------------------------------------------------

bool TimeDisplayWindow::initWindowDefaults()
{
    // Fills gaps only, so values already in the pool survive start-up. An object of another type
    // counts as a gap.
    if (!dynamic_cast<UPoint*>(FDefaultPool::getObject(kSection, kLocationKey, "UPoint", 0)))
        FDefaultPool::setObject(kSection, kLocationKey, new UPoint(kDefaultLeft, kDefaultTop), 0);
    int32_t value = 0;
    if (!FDefaultPool::lookupInt(kSection, kWidthKey, value))
        FDefaultPool::setInt(kSection, kWidthKey, kDefaultWidth);
    if (!FDefaultPool::lookupInt(kSection, kHeightKey, value))
        FDefaultPool::setInt(kSection, kHeightKey, kDefaultHeight);
    return true;
}

// The base gets the stored position with the default size; the stored size follows through
// setSize(). The display must exist before colours and text are applied, and the window joins the
// transport's listeners last, so no "Locate" meets it half built.
TimeDisplayWindow::TimeDisplayWindow(TimeDisplayDevice* device)
    : UPanel(URect(storedLocation().x, storedLocation().y, storedLocation().x + kDefaultWidth,
                   storedLocation().y + kDefaultHeight),
             kStyle, device ? device->getName().text() : TimeDisplayDevice::kName),
      device_(device)
{
    if (device_)
        device_->addDependent(this);
    setSizeLimits(URect(kMinimumWidth, kMinimumHeight, kMaximumWidth, kMaximumHeight));
    setStandardState(URect(50, 200, 550, 280));
    // display_ is still null here, so should this resize reach onResized(), fitFont() returns at
    // once.
    setSize(UPoint(storedSize(kWidthKey, kDefaultWidth), storedSize(kHeightKey, kDefaultHeight)));
    display_ = new UTextDisplay(URect(0, 0, getWidth(), getHeight()), 0, nullptr, nullptr, -1);
    if (UScheme* scheme = UScheme::getCurrentScheme())
        display_->setFont(scheme->getFont(kDisplayFont));
    // Attached on all four sides so that the display grows and shrinks with the panel.
    display_->setSizeMode(int16_t(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom));
    addChild(display_);
    applyColours();
    showCurrentPosition();
    show();
    if (TransportDevice* transport = TransportDevice::getTransportDevice())
        transport->addListener(this);
}

TimeDisplayWindow::~TimeDisplayWindow()
{
    if (device_)
        device_->removeDependent(this);
    // A window made by class name has no display; its size is not stored, so the pool keeps the
    // last real one.
    if (display_) {
        FDefaultPool::setInt(kSection, kWidthKey, getWidth());
        FDefaultPool::setInt(kSection, kHeightKey, getHeight());
    }
    if (TransportDevice* transport = TransportDevice::getTransportDevice())
        transport->removeListener(this);
}

void TimeDisplayWindow::showCurrentPosition()
{
    if (TransportDevice* transport = TransportDevice::getTransportDevice())
        showTime(transport->getPositionTime());
    else
        showTime(TTime());
}

// The stored format is read on each call, so a new choice needs no message of its own to take
// effect. The text goes into the display before fitFont(), which measures what the display holds.
void TimeDisplayWindow::showTime(const TTime& time)
{
    if (!device_ || !display_)
        return;
    const int32_t id = device_->getTimeFormat();
    // Id 0 takes the transport's own musical domain. Other ids are built from the sample rate at
    // the time of the call, so a changed rate counts from the next time shown.
    const TTimeDomain domain =
        id == 0 ? gTransport().getMusicalDomain() : TTimeDomain(id, gTransport().getSampleRate());
    const TTimeValue value(TTime(domain, time), true);
    CmStr text;
    value.getString(text);
    display_->setText(text.text());
    fitFont();
}

void TimeDisplayWindow::fitFont()
{
    if (!display_)
        return;
    UFont font = display_->getOwnFont();
    CmStr text;
    display_->getText(text);
    font.setSize(getHeight());
    // Steps down by one from the window's height. The last step is taken at size 12, so the loop
    // stops at 11 even if the text is still too wide.
    while (measureTextWidth(font, text.text()) > getWidth() && font.size >= kSmallestFont + 1)
        font.setSize(font.size - 1);
    display_->setFont(font);
    display_->invalidateAll();
}

// The text colour is part of the font, the background a brush. fitFont() starts from the display's
// font and changes only its size, so the colour set here outlasts a resize.
void TimeDisplayWindow::applyColours()
{
    if (!device_ || !display_)
        return;
    UFont font = display_->getOwnFont();
    font.setColor(UColor(int(device_->getTextColor())));
    display_->setFont(font);
    display_->setTextBrush(UBrush(int(device_->getBackColor())));
    invalidateAll();
}

// Drops -1 and anything past item 8, then stores the id and not the item: item 8 is stored as 10.
// Other windows on the same settings follow at their next showTime().
void TimeDisplayWindow::chooseFormat(int32_t item)
{
    if (!device_ || item < 0 || item >= TimeDisplayDevice::kFormatCount)
        return;
    device_->setTimeFormat(TimeDisplayDevice::formatOfItem(item));
    showCurrentPosition();
}

bool TimeDisplayWindow::handleMessage(FMessage* message)
{
    // A "Locate" without a time is still consumed; the text then stays as it was.
    if (message && message->is("Locate")) {
        if (auto* time = dynamic_cast<TTime*>(message->getObject("Time")))
            showTime(*time);
        return true;
    }
    return UPanel::handleMessage(message);
}

void TimeDisplayWindow::update(CmObject* sender, int32_t hint)
{
    // The test on sender keeps a null sender from matching a window that has no device.
    if (sender && sender == device_) {
        if (hint == kHintDestroyed) {
            device_->removeDependent(this);
            device_ = nullptr;
        } else {
            // Only the colours are taken up here; a changed format appears with the next time
            // shown.
            applyColours();
        }
        return;
    }
    UPanel::update(sender, hint);
}

bool TimeDisplayWindow::onMouseDown(const UPoint& where)
{
    if (!device_ || getMouseButtons() != 4)
        return UPanel::onMouseDown(where);
    UMenu* menu = formatMenu();
    UPoint at = where;
    localToGlobal(at);
    int32_t tag = -1;
    // The menu counts in items, so a stored id of 10 goes in as item 8. A negative result leaves
    // the format alone.
    const int32_t chosen = menu->popUp(at, TimeDisplayDevice::itemOfFormat(device_->getTimeFormat()), &tag);
    menu->release();
    if (chosen >= 0)
        chooseFormat(chosen);
    return true;
}

void TimeDisplayWindow::onResized(const URect& oldBounds)
{
    UPanel::onResized(oldBounds);
    // The font size depends on height and width, so either change calls for a new fit.
    fitFont();
    invalidateAll();
}

// --- TimeDisplaySetupView -----------------------------------------------------------------------

TimeDisplaySetupView::TimeDisplaySetupView(TimeDisplayDevice* device)
    : UView(URect(0, 0, 250, 350), nullptr), device_(device)
{
    if (device_)
        device_->addDependent(this);
    const int32_t row = metric(3, 20), margin = metric(0, 8);
    auto* frame = new UFrame(URect(0, 0, getWidth() - margin, 3 * row + 4 * margin), 3, nullptr);
    addChild(frame);
    // labels, values and menus_ share the order of Tag: text colour, background colour, format. A
    // new row or another order has to be carried through all of them.
    const char* labels[] = {tDisplayColour.getText(), tBackgroundColour.getText(), tFormatTitle.getText()};
    const int32_t values[] = {device_ ? device_->getTextColor() : TimeDisplayDevice::kDefaultTextColour,
                              device_ ? device_->getBackColor() : TimeDisplayDevice::kDefaultBackColour,
                              device_ ? TimeDisplayDevice::itemOfFormat(device_->getTimeFormat()) : 0};
    for (int32_t tag = 0; tag < 3; ++tag) {
        // With the fallbacks, row 20 and margin 8, the rows start at 8, 36 and 64. The last ends
        // at 84, which leaves one margin below it in the frame of 3 * 20 + 4 * 8 = 92.
        const int32_t top = margin + tag * (row + margin);
        UMenu* menu = tag == kFormatTag ? formatMenu() : colourMenu();
        auto* option =
            new UOptionMenu(URect(margin, top, frame->getWidth(), top + row), 0x2001, menu, labels[tag], 80, true);
        menu->release();
        // Set before this view becomes the owner, so filling in the current choice does not come
        // back through update() and mark the view changed.
        option->getValue()->setValue(values[tag]);
        option->getValue()->setOwner(this, tag);
        frame->addChild(option);
        menus_[tag] = option;
    }
    sizeToChildren(0, 0);
}

TimeDisplaySetupView::~TimeDisplaySetupView()
{
    if (device_)
        device_->removeDependent(this);
}

void TimeDisplaySetupView::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == device_ && hint == kHintDestroyed) {
        device_->removeDependent(this);
        device_ = nullptr;
        return;
    }
    // A menu choice only marks the view changed; nothing is stored until "Apply".
    if (dynamic_cast<UValue*>(sender)) {
        changed(hint);
        return;
    }
    UView::update(sender, hint);
}

bool TimeDisplaySetupView::handleMessage(FMessage* message)
{
    if (!message || !message->is("Apply"))
        return UView::handleMessage(message);
    if (device_) {
        // All three settings are stored before changed() is called, because the windows read them
        // back from the pool when they are told.
        device_->setColors(menus_[kTextColourTag]->getValue()->getValue(),
                           menus_[kBackColourTag]->getValue()->getValue());
        device_->setTimeFormat(TimeDisplayDevice::formatOfItem(menus_[kFormatTag]->getValue()->getValue()));
        device_->changed(0);
    }
    return true;
}

void registerTimeDisplayClasses()
{
    registerClass<TimeDisplayDevice>(PDevice::classRecord(), &createDefaultInstance<TimeDisplayDevice>);
    registerClass<TimeDisplayWindow>(UPanel::classRecord(), &createDefaultInstance<TimeDisplayWindow>);
    registerClass<TimeDisplaySetupView>(UView::classRecord(), &createDefaultInstance<TimeDisplaySetupView>);
    // Static in the function, so repeated calls do not create the two start-up hooks again.
    static FInitializer device(&TimeDisplayDevice::registerClass, "TimeDisplayDevice");
    static FInitializer window(&TimeDisplayWindow::initWindowDefaults, "TimeDisplayWindow");
}

} // namespace lumetra
