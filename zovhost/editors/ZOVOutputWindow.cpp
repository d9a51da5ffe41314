// The output and master panels of the mixer. Each open one counts as an output view of the mixer
// (it meters its outputs while any is open), from construction to destruction.

#include "zovhost/editors/ZOVOutputWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UScrollView.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/USkinBitmap.h"
#include "ui/windows/UDesktop.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/editors/EditorPaneSupport.h"
#include "zovhost/editors/ZOVPluginSlotView.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

// Builds the panels for the output bus pairs and the master strip, and hooks them into the mixer.
// A strip has the skin wizard build a template and hands itself over, and its getValue,
// testCondition and createCustomView answer the template's names, mostly by turning a name and a
// bus number into a parameter tag of the device. The two pointers here hold the open panel of each
// sort; constructors set them, destructors clear them, and the hooks use them to find a panel.
// Window kinds and classes other than these two go on to the hooks that were installed before.
ZOVOutputWindow* gOpenOutputs = nullptr;
ZOVMasterWindow* gOpenMaster = nullptr;

// The starting place and size, 300 by 360. The master panel keeps only the left top corner; the
// output panel also keeps the width when it scrolls, and the whole frame when there are no strips.
const URect kPanelFrame(200, 200, 500, 560);

UValue* tagged(ZOVMixerDevice* device, int32_t tag)
{
    // A strip without a device thus gets null for each value instead of failing.
    return device != nullptr ? device->queryParameterKind5(tag) : nullptr;
}

// The strips' labels: the element's place, no text, the scheme's font 5 in named colour 3.
ULabel* stripLabel(UIElement* element, const char* text, int32_t flags)
{
    auto* view = dynamic_cast<UIViewElement*>(element);
    // An element that is no view element has no place to offer; the label then gets an empty
    // rectangle.
    const URect rect = view != nullptr ? getSkinViewRect(view) : URect();
    auto* label = new ULabel(rect, text, 0, flags);
    label->setFont(editor_support::schemeFont(5, 3));
    return label;
}

// Only while the device is the mixer: a window that the mixer's shut-down closed late must not
// reach the device it outlived.
void countOutputView(ZOVMixerDevice* device, bool open)
{
    // Constructors pass true and destructors false, so a count taken is given back as long as the
    // same mixer lives. A null device is not counted.
    if (device != nullptr && device == ZOVMixerDevice::get())
        device->setOutputMetering(open);
}

} // namespace

// --- ZOVOutputWindowStrip
// ------------------------------------------------------------------

ZOVOutputWindowStrip::ZOVOutputWindowStrip(const URect& frame, ZOVMixerDevice* device, int32_t firstBus)
    : UBaseView(frame, 0, "MasterOutputStrip"), device_(device), firstBus_(firstBus)
{
    // Must come after device_ and firstBus_ are set, because the template's names are answered
    // from them. Calls made from here reach this class's own overrides, as the object is still
    // under construction.
    UIWizard::instance().createView("MasterOutputStrip", this, this);
}

// Resolves the template's names for a pair of busses. Volumes, peaks, clips and meters count per
// bus, while enable, link, map and name count per pair. With firstBus_ 4, "masterVolume2" is the
// output volume tag plus 5 and "masterActive" the bus enable tag plus 2. An unknown name gives
// null and is not passed on to the device.
UValue* ZOVOutputWindowStrip::getValue(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const int32_t b = firstBus_;
    // firstBus_ is even, as the window passes 2 * i, so the halving loses nothing.
    const int32_t p = firstBus_ / 2;
    struct Entry {
        const char* name;
        int32_t tag;
    };
    // Built on each call because the tags depend on this strip's busses.
    const Entry entries[] = {
        {"masterActive", ZOVMixerDevice::kTagBusEnable0 + p},
        {"masterVolume1", ZOVMixerDevice::kTagOutputVolume0 + b},
        {"masterVolume2", ZOVMixerDevice::kTagOutputVolume0 + b + 1},
        {"masterLink", ZOVMixerDevice::kTagBusLink0 + p},
        {"masterPeak1", ZOVMixerDevice::kTagPeak0 + b},
        {"masterPeak2", ZOVMixerDevice::kTagPeak0 + b + 1},
        {"masterClip1", ZOVMixerDevice::kTagClip0 + b},
        {"masterClip2", ZOVMixerDevice::kTagClip0 + b + 1},
        {"masterMeter1", ZOVMixerDevice::kTagMeter0 + b},
        {"masterMeter2", ZOVMixerDevice::kTagMeter0 + b + 1},
        {"mastermeterMax1", ZOVMixerDevice::kTagMeterMax0 + b},
        {"mastermeterMax2", ZOVMixerDevice::kTagMeterMax0 + b + 1},
        {"masterMap", ZOVMixerDevice::kTagBusOutput0 + p},
        {"masterName", ZOVMixerDevice::kTagBusName0 + p},
    };
    for (const Entry& entry : entries)
        if (std::strcmp(entry.name, name) == 0)
            return tagged(device_, entry.tag);
    return nullptr;
}

// True for one name only, and only in the strip that starts at bus 0; this lets the template treat
// the first pair differently.
bool ZOVOutputWindowStrip::testCondition(const char* name)
{
    return name != nullptr && std::strcmp(name, "firstBus") == 0 && firstBus_ == 0;
}

UView* ZOVOutputWindowStrip::createCustomView(UIElement* element, UIDescription*)
{
    if (element == nullptr)
        return nullptr;
    const std::string_view name(element->getName().text());
    // The bus strip's template name doubles as the element name, so one constant serves both.
    if (name == ZOVMultiOutputStrip::kTemplate)
        return makeBusStrip(element);
    if (name != "labelL" && name != "labelR")
        return nullptr;
    // The label starts without text; the pointer kept below allows it to be reached after the
    // template is built.
    ULabel* label = stripLabel(element, "", 1);
    (name == "labelL" ? left_ : right_) = label;
    return label;
}

// The pair's left bus (data "L") or right bus (data "R"), labelled by its side; the window's
// very first bus strip carries the first-strip flag.
UView* ZOVOutputWindowStrip::makeBusStrip(UIElement* element)
{
    // The null test is needed because a string_view can't be made from a null pointer.
    const std::string_view side(element->getData().text() != nullptr ? element->getData().text() : "");
    if (side != "L" && side != "R")
        return nullptr;
    // In the pair that starts at bus 2, "L" is bus 2 and "R" is bus 3. Only bus 0 gets the
    // first-strip flag, so the right strip of the first pair doesn't.
    const int32_t bus = firstBus_ + (side == "R" ? 1 : 0);
    auto* place = dynamic_cast<UIViewElement*>(element);
    const URect rect = place != nullptr ? getSkinViewRect(place) : URect();
    // The label is passed as a literal, since a string_view doesn't promise a terminating zero.
    auto* strip = new ZOVMultiOutputStrip(rect, device_, side == "L" ? "L" : "R", bus, bus == 0);
    (side == "L" ? busL_ : busR_) = strip;
    return strip;
}

// --- ZOVOutputWindow
// -----------------------------------------------------------------------

ZOVOutputWindow::ZOVOutputWindow(ZOVMixerDevice* device)
    : UBaseView(kPanelFrame, kWindowStyle, UTranslator::instance().translate("ZOV Outputs")), device_(device)
{
    // Without the bus list there are no outputs, and the panel opens without strips.
    AHostBusses* busses = AHostBusses::get();
    const int32_t outputs = busses != nullptr ? busses->getOutputCount() : 0;
    // One strip serves two outputs: 5 outputs give 2 strips, and the odd last one is not shown.
    // The count is capped at kMostStrips.
    const int32_t n = std::clamp(outputs / 2, 0, kMostStrips);
    // Loaded only to learn the size of a strip, and released as soon as both sides are read.
    auto* art = new USkinBitmap("bmOutputWindowStrip");
    // Without the skin's art the strips keep the size of the program's own skin.
    const int32_t sw = art->getWidth() > 0 ? art->getWidth() : kStripWidth;
    const int32_t sh = art->getHeight() > 0 ? art->getHeight() : kStripHeight;
    art->release();
    UView* parent = this;
    URect limits;
    // At the cap the strips go into a wide content view behind a scroll bar. The panel keeps its
    // starting width and grows by the bar's thickness in height; below the cap it is exactly as
    // wide as its strips.
    if (n == kMostStrips) {
        const int32_t s = editor_support::scrollBarWidth();
        auto* content = new UView(URect(0, 0, kMostStrips * sw, sh), "ZOVOutputStrips");
        const URect frame = getFrame();
        setFrame(URect(frame.left, frame.top, frame.right, frame.top + sh + s), false);
        auto* scroll = new UScrollView(URect(0, 0, getWidth(), sh + s), 1, content, 16);
        // One scroll step moves by one strip sideways and not at all vertically.
        scroll->setScrollUnits(sw, 0);
        addChild(scroll);
        scroll->setSizeMode(int16_t(0xF00));
        // The loop below adds the strips to the scrolled content, not to the window itself.
        parent = content;
        // Order: minimum width, minimum height, maximum width, maximum height. The panel can
        // shrink to one strip and widen to all of them; its height is fixed.
        limits = URect(sw, sh + s, kMostStrips * sw, sh + s);
    } else if (n > 0) {
        const URect frame = getFrame();
        setFrame(URect(frame.left, frame.top, frame.left + n * sw, frame.top + sh), false);
        // Minimum and maximum are equal, so this panel can't be resized.
        limits = URect(n * sw, sh, n * sw, sh);
    }
    int32_t x = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Strip i starts at bus 2 * i, so strip 3 shows busses 6 and 7. It is built at the origin
        // and then moved.
        auto* strip = new ZOVOutputWindowStrip(URect(0, 0, sw, sh), device_, 2 * i);
        strip->setFrame(URect(x, 0, x + strip->getWidth(), strip->getHeight()), false);
        // Advances by the strip's own width, not by sw, because the template may have given it
        // another size; the strips then still touch.
        x += strip->getWidth();
        parent->addChild(strip);
    }
    // Without strips the limits were never filled in, so the starting frame stays and none are
    // set.
    if (n > 0) {
        setSizeLimits(limits);
        // A scrolled panel's content is only as wide as the panel, since the scroll view handles
        // the rest.
        setContentSize(UPoint(n == kMostStrips ? getWidth() : limits.right, limits.bottom));
        setStandardState(URect(0, 0, UDesktop::getDesktopRect().right - limits.left, limits.bottom - limits.top));
    }
    // Only the first panel is recorded; a further one leaves the pointer alone.
    if (gOpenOutputs == nullptr)
        gOpenOutputs = this;
    countOutputView(device_, true);
}

ZOVOutputWindow::~ZOVOutputWindow()
{
    // A panel that was not the recorded one must not clear the pointer of the one that is.
    if (gOpenOutputs == this)
        gOpenOutputs = nullptr;
    countOutputView(device_, false);
}

ZOVOutputWindow* ZOVOutputWindow::getOpen() { return gOpenOutputs; }

namespace {
// Gathers the strips in child order, which is bus order from left to right. A scroll view is
// searched through its content view, so callers needn't know whether the panel scrolls. Other
// children are passed over and not searched.
void collectStrips(const UView* view, std::vector<ZOVOutputWindowStrip*>& out)
{
    std::vector<UView*> children;
    view->getChildren(children);
    for (UView* child : children) {
        if (auto* strip = dynamic_cast<ZOVOutputWindowStrip*>(child))
            out.push_back(strip);
        else if (auto* scroll = dynamic_cast<UScrollView*>(child)) {
            if (UView* content = scroll->getContentView())
                collectStrips(content, out);
        }
    }
}
} // namespace

int32_t ZOVOutputWindow::getStripCount() const
{
    std::vector<ZOVOutputWindowStrip*> strips;
    collectStrips(this, strips);
    return int32_t(strips.size());
}

// Strip n starts at bus 2 * n. The list is collected anew on each call; a negative n or one past
// the end gives null.
ZOVOutputWindowStrip* ZOVOutputWindow::getStrip(int32_t n) const
{
    std::vector<ZOVOutputWindowStrip*> strips;
    collectStrips(this, strips);
    return n >= 0 && size_t(n) < strips.size() ? strips[size_t(n)] : nullptr;
}

// --- ZOVMasterStrip
// ------------------------------------------------------------------------

ZOVMasterStrip::ZOVMasterStrip(ZOVMixerDevice* device)
    : UBaseView(URect(0, 0, 0, 0), 0, "TrackMixerMasterStrip"), device_(device)
{
    // The frame passed to the base is empty, so the strip's size comes from the template; the
    // master window reads it right after construction.
    UIWizard::instance().createView("TrackMixerMasterStrip", this, this);
}

// The master strip has no names of its own: this and the next two methods pass the question to the
// device, and without one they answer null or false.
UValue* ZOVMasterStrip::getValue(const char* name) { return device_ != nullptr ? device_->getValue(name) : nullptr; }

bool ZOVMasterStrip::testCondition(const char* name) { return device_ != nullptr && device_->testCondition(name); }

UView* ZOVMasterStrip::createCustomView(UIElement* element, UIDescription* description)
{
    return device_ != nullptr ? device_->createCustomView(element, description) : nullptr;
}

// --- ZOVMasterWindow
// -----------------------------------------------------------------------

ZOVMasterWindow::ZOVMasterWindow(ZOVMixerDevice* device)
    : UBaseView(kPanelFrame, kWindowStyle, UTranslator::instance().translate("ZOV Master")), device_(device)
{
    // Needs device_, which the initialiser list has set by now, because the new strip asks the
    // device for its values while it is built.
    buildStrip();
    if (gOpenMaster == nullptr)
        gOpenMaster = this;
    countOutputView(device_, true);
}

ZOVMasterWindow::~ZOVMasterWindow()
{
    if (gOpenMaster == this)
        gOpenMaster = nullptr;
    countOutputView(device_, false);
}

ZOVMasterWindow* ZOVMasterWindow::getOpen() { return gOpenMaster; }

// Serves both the constructor and "UpdateView". An existing strip is removed, released and its
// pointer cleared before the new one is made, so the window holds one strip at a time.
void ZOVMasterWindow::buildStrip()
{
    if (strip_ != nullptr) {
        removeChild(strip_);
        strip_->release();
        strip_ = nullptr;
    }
    strip_ = new ZOVMasterStrip(device_);
    addChild(strip_);
    const int32_t w = strip_->getWidth();
    const int32_t h = strip_->getHeight();
    const URect frame = getFrame();
    // The left top corner stays, so a rebuild changes the size of the panel but not its place.
    setFrame(URect(frame.left, frame.top, frame.left + w, frame.top + h), false);
    // Equal minimum and maximum fix the panel at the strip's size.
    setSizeLimits(URect(w, h, w, h));
    setContentSize(UPoint(w, h));
}

bool ZOVMasterWindow::handleMessage(FMessage* message)
{
    if (message != nullptr && message->is("UpdateView")) {
        buildStrip();
        // The message ends here: the base class doesn't see it, and the caller gets false although
        // the strip was rebuilt.
        return false;
    }
    return UBaseView::handleMessage(message);
}

// --- the multi-output strips

ZOVMultiOutputStrip::ZOVMultiOutputStrip(const URect& frame, ZOVMixerDevice* device, const char* label, int32_t bus,
                                         bool firstStrip)
    : ZOVMultiOutputStrip(Unbuilt{}, frame, device, label, bus, firstStrip)
{
    // The delegated constructor has set device, label, bus and flag by now; the template needs
    // them for its callbacks.
    build(kTemplate);
}

ZOVMultiOutputStrip::ZOVMultiOutputStrip(Unbuilt, const URect& frame, ZOVMixerDevice* device, const char* label,
                                         int32_t bus, bool firstStrip)
    : UBaseView(frame, 0, "ZOVMultiOutputStrip"), device_(device), label_(label != nullptr ? label : ""), bus_(bus),
      firstStrip_(firstStrip)
{
}

// Kept apart from the constructor so that it can run on a finished object. Called from the base
// constructor, it would reach ZOVMultiOutputStrip's getValue and not that of a derived strip.
void ZOVMultiOutputStrip::build(const char* templateName)
{
    // Read before the template is built, since building may change the strip's frame. If the
    // template leaves no size, this frame is put back whole.
    const URect frame = getFrame();
    UIWizard::instance().createView(templateName, this, this);
    // The template sizes the strip; the frame's place stays.
    if (getWidth() > 0 && getHeight() > 0)
        setFrame(URect(frame.left, frame.top, frame.left + getWidth(), frame.top + getHeight()), false);
    else
        setFrame(frame, false);
}

ZOVSmallOutputMultiVu::ZOVSmallOutputMultiVu(const URect& frame, ZOVMixerDevice* device, const char* label,
                                             int32_t bus, bool firstStrip)
    : ZOVMultiOutputStrip(Unbuilt{}, frame, device, label, bus, firstStrip)
{
}

namespace {

// A template name and the tag of bus 0; the bus number is added to it, so "masterClip" on bus 3 is
// kTagClip0 + 3.
struct BusName {
    const char* name;
    int32_t firstTag;
};
constexpr BusName kMeterNames[] = {{"masterClip", ZOVMixerDevice::kTagClip0},
                                   {"masterMeter", ZOVMixerDevice::kTagMeter0},
                                   {"mastermeterMax", ZOVMixerDevice::kTagMeterMax0}};

// A bus's value by the strips' names; known is false for a name they leave to the mixer.
UValue* busValue(ZOVMixerDevice* device, const char* name, int32_t bus, bool withFader, bool& known)
{
    // The flag tells two nulls apart: a name handled here whose parameter is absent, and a name
    // not handled here.
    known = true;
    for (const BusName& n : kMeterNames)
        if (std::strcmp(name, n.name) == 0)
            return tagged(device, n.firstTag + bus);
    // The values below exist only for strips with a fader. Volume and peak are per bus, while
    // readEnable and writeEnable belong to the whole mixer, so no bus is added to their tags.
    if (withFader) {
        if (std::strcmp(name, "masterVolume") == 0)
            return tagged(device, ZOVMixerDevice::kTagOutputVolume0 + bus);
        if (std::strcmp(name, "masterPeak") == 0)
            return tagged(device, ZOVMixerDevice::kTagPeak0 + bus);
        if (std::strcmp(name, "readEnable") == 0)
            return tagged(device, ZOVMixerDevice::kTagReadEnable);
        if (std::strcmp(name, "writeEnable") == 0)
            return tagged(device, ZOVMixerDevice::kTagWriteEnable);
    }
    known = false;
    return nullptr;
}

} // namespace

UValue* ZOVMultiOutputStrip::getValue(const char* name)
{
    if (name == nullptr)
        return nullptr;
    bool known = false;
    UValue* value = busValue(device_, name, bus_, true, known);
    // A known name returns its value even when that is null; only unknown names go to the device.
    return known ? value : device_ != nullptr ? device_->getValue(name) : nullptr;
}

bool ZOVMultiOutputStrip::testCondition(const char* name)
{
    // True for each strip except the first, so the sense is the reverse of the flag.
    if (name != nullptr && std::strcmp(name, "stripL") == 0)
        return !firstStrip_;
    return device_ != nullptr && device_->testCondition(name);
}

UView* ZOVMultiOutputStrip::createCustomView(UIElement* element, UIDescription*)
{
    if (element == nullptr || element->getName().compare("label") != 0)
        return nullptr;
    return stripLabel(element, label_.text(), 1);
}

UValue* ZOVSmallOutputMultiVu::getValue(const char* name)
{
    if (name == nullptr)
        return nullptr;
    bool known = false;
    // Asks without the fader values, so "masterVolume", "masterPeak", "readEnable" and
    // "writeEnable" go to the device under their plain names, without this strip's bus.
    UValue* value = busValue(device_, name, bus_, false, known);
    return known ? value : device_ != nullptr ? device_->getValue(name) : nullptr;
}

bool ZOVSmallOutputMultiVu::testCondition(const char* name)
{
    // True only for the first strip, the reverse of the base's "stripL", which is not handled here
    // and goes to the device.
    if (name != nullptr && std::strcmp(name, "first") == 0)
        return firstStrip_;
    return device_ != nullptr && device_->testCondition(name);
}

UView* ZOVSmallOutputMultiVu::createCustomView(UIElement* element, UIDescription*)
{
    if (element == nullptr || element->getName().compare("label") != 0)
        return nullptr;
    return stripLabel(element, label_.text(), 0);
}

// --- the mixer's hooks
// ---------------------------------------------------------------------

namespace {

// The hooks that were in place at registration; a null entry means there is nobody to ask, and the
// answer is then false, null or nothing.
ZOVMixerHooks gBefore;

bool named(const char* windowClass, const char* name)
{
    return windowClass != nullptr && std::strcmp(windowClass, name) == 0;
}

UBaseView* openPanel(const char* windowClass)
{
    if (named(windowClass, "ZOVOutputWindow"))
        return ZOVOutputWindow::getOpen();
    if (named(windowClass, "ZOVMasterWindow"))
        return ZOVMasterWindow::getOpen();
    return nullptr;
}

// Tells whether the class belongs to this file even when no panel is open. openPanel can't serve
// for that, as it gives null in both cases.
bool ours(const char* windowClass)
{
    return named(windowClass, "ZOVOutputWindow") || named(windowClass, "ZOVMasterWindow");
}

const char* classOfKind(int32_t kind)
{
    switch (kind) {
    case ZOVMixerDevice::kOutputWindow:
        return "ZOVOutputWindow";
    case ZOVMixerDevice::kMasterWindow:
        return "ZOVMasterWindow";
    default:
        return nullptr;
    }
}

bool openWindow(ZOVMixerDevice& device, int32_t kind)
{
    const char* windowClass = classOfKind(kind);
    if (windowClass == nullptr)
        return gBefore.openWindow != nullptr && gBefore.openWindow(device, kind);
    // A second request brings the open panel to the front, so there is one panel of each sort when
    // opened this way.
    if (UBaseView* open = openPanel(windowClass)) {
        open->bringToFront();
        return true;
    }
    // The cast gives both branches a common type, as pointers to the two window classes don't
    // convert to each other. The constructor records the panel, so the pointer is not kept here.
    UBaseView* pane = kind == ZOVMixerDevice::kOutputWindow ? static_cast<UBaseView*>(new ZOVOutputWindow(&device))
                                                            : new ZOVMasterWindow(&device);
    pane->openWindow(UBaseView::kStoredKind, true);
    return true;
}

UWindow* getOpenWindow(int32_t kind)
{
    const char* windowClass = classOfKind(kind);
    if (windowClass == nullptr)
        return gBefore.getOpenWindow != nullptr ? gBefore.getOpenWindow(kind) : nullptr;
    UBaseView* open = openPanel(windowClass);
    return open != nullptr ? open->getWindow() : nullptr;
}

bool isWindowOpen(const char* windowClass)
{
    if (ours(windowClass))
        return openPanel(windowClass) != nullptr;
    return gBefore.isWindowOpen != nullptr && gBefore.isWindowOpen(windowClass);
}

void closeWindow(const char* windowClass)
{
    if (!ours(windowClass)) {
        if (gBefore.closeWindow != nullptr)
            gBefore.closeWindow(windowClass);
        return;
    }
    if (UBaseView* open = openPanel(windowClass))
        open->closeWindow();
}

void updateWindow(const char* windowClass, const char* message)
{
    if (!ours(windowClass)) {
        if (gBefore.updateWindow != nullptr)
            gBefore.updateWindow(windowClass, message);
        return;
    }
    if (UBaseView* open = openPanel(windowClass)) {
        // The reference from new is held until the panel has handled the message and is then
        // dropped. A null text becomes an empty name.
        auto* m = new FMessage(message != nullptr ? message : "");
        open->handleMessage(m);
        m->release();
    }
}

// "ZOVMasterInsertView" elements of the mixer's skins: master insert slot n - 1 from the element's
// data "insert" n.
UView* createSlotView(ZOVMixerDevice& device, UIElement* element)
{
    // A null element also goes to the previous hook.
    if (element == nullptr || element->getName().compare("ZOVMasterInsertView") != 0) {
        return gBefore.createSlotView != nullptr ? gBefore.createSlotView(device, element) : nullptr;
    }
    int32_t n = 0;
    const char* data = element->getData().text();
    // The text has to start with "insert" and a number from 1 to kMasterSlots: "insert3" gives
    // slot 2, while "insert0" and "insert" give null. Text after the number is ignored.
    if (data == nullptr || std::sscanf(data, "insert%d", &n) != 1 || n < 1 || n > ZOVMixerDevice::kMasterSlots)
        return nullptr;
    auto* view = new ZOVPluginSlotView(&device, n - 1, kMasterEffectKind, "ZOVMasterInsertView");
    if (auto* place = dynamic_cast<UIViewElement*>(element)) {
        const URect rect = getSkinViewRect(place);
        // Takes the place from the skin but keeps the view's own width and height.
        view->setFrame(URect(rect.left, rect.top, rect.left + view->getWidth(), rect.top + view->getHeight()), false);
    }
    return view;
}

} // namespace

void registerZOVOutputWindows()
{
    registerClass<ZOVOutputWindowStrip>(UBaseView::classRecord(), &createDefaultInstance<ZOVOutputWindowStrip>);
    registerClass<ZOVOutputWindow>(UBaseView::classRecord(), &createDefaultInstance<ZOVOutputWindow>);
    registerClass<ZOVMasterStrip>(UBaseView::classRecord(), &createDefaultInstance<ZOVMasterStrip>);
    registerClass<ZOVMasterWindow>(UBaseView::classRecord(), &createDefaultInstance<ZOVMasterWindow>);
    registerClass<ZOVMultiOutputStrip>(UBaseView::classRecord(), &createDefaultInstance<ZOVMultiOutputStrip>);
    registerClass<ZOVSmallOutputMultiVu>(ZOVMultiOutputStrip::classRecord(),
                                         &createDefaultInstance<ZOVSmallOutputMultiVu>);
    registerClass<ZOVSmallOutputMultiFader>(UBaseView::classRecord(), &createDefaultInstance<ZOVSmallOutputMultiFader>);
    registerZOVPluginSlotView();
    // Saved before the new hooks are set, and only once: on a second call gBefore would hold the
    // functions of this file, and a request passed on would call itself without end.
    gBefore = ZOVMixerDevice::hooks();
    // A copy, so a hook not replaced below, such as updateEffectView, keeps working as before.
    ZOVMixerHooks hooks = gBefore;
    hooks.openWindow = &openWindow;
    hooks.getOpenWindow = &getOpenWindow;
    hooks.isWindowOpen = &isWindowOpen;
    hooks.closeWindow = &closeWindow;
    hooks.updateWindow = &updateWindow;
    hooks.createSlotView = &createSlotView;
    ZOVMixerDevice::setHooks(hooks);
}

} // namespace lumetra
