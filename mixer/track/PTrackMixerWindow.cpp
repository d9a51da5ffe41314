/*
 * Builds the track mixer window around a base mixer window and keeps its visible state in step
 * with an attribute set. A filter decides by channel kind and hidden flag which channels get a
 * strip, and the window sorts those strips into device order. Changes of the observed values
 * arrive in update(), which stores the new filter or master setting; a notice from the set runs
 * the other way and applies the stored state. Keys, menu commands and edit actions end in
 * parameter changes on the device or its channels, while scrolling to the selection goes through a
 * posted message. The constructor and destructor depend on their order, since the base window uses
 * the filter member and the stored entry is reached through the retained set.
 */
#include "mixer/track/PTrackMixerWindow.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GAction.h"
#include "framework/presets/UPresetListValue.h"
#include "mixer/model/PMixerChannel.h"
#include "mixer/track/PTrackMixerAttributesSet.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "mixer/track/PTrackMixerStrips.h"
#include "persistence/attributes/FAttributeList.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/UScrollView.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UScrollViewAccess.h"
#include "zovhost/editors/ZOVOutputWindow.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

namespace lumetra {

namespace {

UTranslatedString tMixer{"Mixer"};
UTranslatedString tLink{"Link Channels"};
UTranslatedString tUnlink{"Unlink Channels"};
UTranslatedString tSaveSelected{"Save Selected Channels"};
UTranslatedString tLoadSelected{"Load Selected Channels"};
UTranslatedString tSaveMasterSends{"Save ZOV Master, Sends and Synths"};
UTranslatedString tLoadMasterSends{"Load ZOV Master, Sends and Synths"};
UTranslatedString tSaveMasterFx{"Save ZOV Master Fx"};
UTranslatedString tLoadMasterFx{"Load ZOV Master Fx"};
UTranslatedString tSaveAll{"Save All Mixer Settings"};
UTranslatedString tLoadAll{"Load All Mixer Settings"};
UTranslatedString tMeterFast{"VU-Meter Fast"};
UTranslatedString tMeterHold{"VU-Meter Hold"};

constexpr const char* kSeparator = "~-~";
constexpr uint32_t kMenuCommand = 1002;
constexpr int16_t kFollowRightAndBottom = 0xC00;
constexpr int16_t kFollowAllEdges = 0xF00;
constexpr int32_t kFrameMetric = 6;

uint32_t messageId(const char* name) { return FMessage::hashName(name); }

// The height of 340 equals the control strip's kHeight, and the scheme's metric is added on top. A
// metric of 16 gives a frame 656 wide and 356 high; without a scheme it stays at 340.
URect windowFrame()
{
    int32_t extra = 0;
    if (UScheme* scheme = UScheme::getCurrentScheme())
        extra = scheme->getMetric(kFrameMetric);
    return URect(100, 100, 756, 440 + extra);
}

// Null for a view that is no channel view, and for a channel that is no PMixerChannel.
PMixerChannel* channelOf(UView* strip)
{
    auto* view = dynamic_cast<PChannelView*>(strip);
    return view ? dynamic_cast<PMixerChannel*>(view->getChannel()) : nullptr;
}

// Sets a modifier bit of the controller around a change made on the user's behalf.
class ModifierScope {
public:
    // The bit stays set until the enclosing block ends, so the scope has to be a named local
    // declared before the loop whose changes it should cover.
    explicit ModifierScope(uint32_t bit) : bit_(bit)
    {
        if (UController* controller = UController::getController())
            controller->setModifierBits(bit_, true);
    }
    ~ModifierScope()
    {
        if (UController* controller = UController::getController())
            controller->setModifierBits(bit_, false);
    }

private:
    uint32_t bit_;
};

} // namespace

// ---- Filter

uint32_t ChannelDisplayFilter::bitOf(const PDeviceNode* channel)
{
    if (!channel)
        return 0;
    // The exact class name is compared, and the static_cast below relies on it. A class that
    // reports another name gets no bit and is therefore not shown.
    if (std::strcmp(channel->getClassName(), "ZOVChannel") == 0) {
        const int32_t kind = static_cast<const ZOVChannel*>(channel)->getKind();
        // The order of the tests matters for combined kinds. Bit 1 wins over the rest, so kind 3
        // counts as disk; groups need exactly 2, so kind 6 fails that test and counts as an
        // instrument.
        if (kind & 1)
            return kDisk;
        if (kind == 2)
            return kGroups;
        if (kind & 4)
            return kInstruments;
        if (kind & 8)
            return kReWire;
        return 0;
    }
    return std::strcmp(channel->getClassName(), "PMidiChannel") == 0 ? kMidi : 0;
}

bool ChannelDisplayFilter::accepts(PMixerChannel* channel)
{
    if (!channel)
        return false;
    // The hidden flag counts only while the kHideable bit is clear. Looking up with create set to
    // false keeps a mere query from adding an entry for the channel.
    if (!(bits & kHideable) && set)
        if (FAttributeList* list = set->getAttributes(channel, false);
            list && list->getInt64Value(PTrackMixerAttributesSet::kHiddenKey) != 0)
            return false;
    // A channel without a bit is refused even under kAll. With bits 17 (disk and MIDI) a group
    // channel gives 17 & 2 = 0 and is left out; a hidden MIDI channel needs 49, which adds the 32.
    const uint32_t bit = bitOf(channel);
    return bit != 0 && (bits & bit) != 0;
}

// ---- Window

PTrackMixerWindow::PTrackMixerWindow(PTrackMixerDevice* device, PTrackMixerAttributesSet* set)
    : PMixerWindow(windowFrame(), kStyle, device), set_(set)
{
    // The set may be null; the window then works without stored state, because deviceEntry()
    // returns null.
    if (set_) {
        set_->retain();
        set_->addDependent(this);
        presetValue_ = set_->getPresetValue();
        if (presetValue_)
            presetValue_->retain();
    }
    if (device)
        device->setMixerWindow(this);
    setName(tMixer.getText());
    if (device) {
        // Only a dependency is added here, no reference is taken, so the destructor removes the
        // dependency and does not release the value.
        selection_ = device->queryParameterKind5(PMixerDevice::kSelectedTag);
        if (selection_)
            selection_->addDependent(this);
    }
    extended_ = new UIntValue(0, 1);
    extended_->setOwner(this, kExtendedTag);
    // The control strip has to exist before the next step, which fetches the filter value from it
    // by name.
    controlStrip_ = new PTrackMixerControlStrip(device, extended_, presetValue_);
    displayFilter_ = controlStrip_->getValue("displayFilter");
    // Either way the window ends up with one reference of its own, from new or from retain(),
    // which the destructor's single release() balances.
    if (!displayFilter_)
        displayFilter_ = new UIntValue(0, ChannelDisplayFilter::kAll);
    else
        displayFilter_->retain();
    displayFilter_->addDependent(this);
    if (FAttributeList* entry = deviceEntry(false)) {
        int64_t bits = ChannelDisplayFilter::kAll;
        entry->getInt64(PTrackMixerAttributesSet::kFilterKey, bits);
        // While applying_ is set, update() takes over the bits but neither writes them back to the
        // entry nor announces a change of the set.
        applying_ = true;
        displayFilter_->changeValue(int32_t(bits));
        applying_ = false;
    }
    // The filter is filled before it is handed over and before the update below brings in the
    // channels. The base window gets the address of a member, so the destructor has to take it
    // back.
    filter_.set = set_;
    filter_.bits = uint32_t(displayFilter_->getValue());
    setFilter(&filter_);

    // The control strip at the left, the channel row from its right edge on.
    addChild(controlStrip_);
    if (UScrollView* scroll = getScrollView()) {
        const URect frame = scroll->getFrame();
        scroll->setFrame(URect(controlStrip_->getFrame().right, frame.top, getBounds().getWidth(), frame.bottom), false);
        scroll->setSizeMode(kFollowAllEdges);
    }
    // Called directly to run the base update for the device and then orderStrips(). The scroll
    // position follows afterwards, when the row has its strips.
    update(device, 1);
    if (FAttributeList* entry = deviceEntry(false)) {
        if (UScrollView* scroll = getScrollView())
            scroll->changeScrollPosition(UScrollViewAccess::kHorizontal,
                                         int32_t(entry->getInt64Value(PTrackMixerAttributesSet::kScrollKey)));
    }
    fitToContent();
    // Changing this value is what shows the strip: update() answers it with showMaster(). Without
    // a stored entry the value becomes 0.
    if (UValue* master = getViewMasterValue()) {
        FAttributeList* entry = deviceEntry(false);
        master->changeValue(entry ? int32_t(entry->getInt64Value(PTrackMixerAttributesSet::kMasterKey)) : 0);
    }
}

PTrackMixerWindow::~PTrackMixerWindow()
{
    // Waiting messages go first, so that none is delivered to a window already being taken apart.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    if (set_)
        set_->removeDependent(this);
    if (presetValue_)
        presetValue_->release();
    // The filter and master settings are stored as they change, but the scroll position is written
    // to the entry here. This needs set_ and the device, which is why the set is released at the
    // very end.
    if (FAttributeList* entry = deviceEntry(true))
        entry->setInt64(PTrackMixerAttributesSet::kScrollKey, getScrollPosition());
    if (masterStrip_)
        if (ZOVMixerDevice* mixer = ZOVMixerDevice::get())
            mixer->setOutputMetering(false);
    // Another window may have registered with the device in the meantime; its entry must stay.
    if (PTrackMixerDevice* device = trackDevice())
        if (device->getMixerWindow() == this)
            device->setMixerWindow(nullptr);
    // The control strip retains this value too, so it can outlive the window's reference. Clearing
    // the owner first keeps it from pointing at a destroyed window.
    if (extended_) {
        extended_->setOwner(nullptr, 0);
        extended_->release();
    }
    if (displayFilter_) {
        displayFilter_->removeDependent(this);
        displayFilter_->release();
    }
    if (selection_)
        selection_->removeDependent(this);
    // filter_ is destroyed before the base class destructor runs, so the base must give up its
    // pointer now.
    setFilter(nullptr);
    if (set_)
        set_->release();
}

PTrackMixerDevice* PTrackMixerWindow::trackDevice() const { return dynamic_cast<PTrackMixerDevice*>(getMixerDevice()); }

// Readers pass false and must expect null when nothing is stored; writers pass true. Null also
// comes back without a set or a track mixer device.
FAttributeList* PTrackMixerWindow::deviceEntry(bool create)
{
    PTrackMixerDevice* device = trackDevice();
    return set_ && device ? set_->getAttributes(device, create) : nullptr;
}

std::vector<UView*> PTrackMixerWindow::getStrips() const
{
    std::vector<UView*> strips;
    if (URowColumn* row = getStripRow())
        row->getChildren(strips);
    // The result follows the position on screen, not the order in which the row lists its
    // children.
    std::sort(strips.begin(), strips.end(),
              [](const UView* a, const UView* b) { return a->getFrame().left < b->getFrame().left; });
    return strips;
}

// The new strip goes to the caller with the reference from new. The style text is empty when the
// control strip or its value is missing, and the strip's stored view type takes precedence over
// it.
UView* PTrackMixerWindow::createStrip(PMixerChannel* channel)
{
    if (!channel)
        return nullptr;
    CmStr style;
    if (controlStrip_)
        if (UValue* value = controlStrip_->getValue("windowExtViewType"))
            value->getString(style);
    return new PTrackMixerChannelStrip(channel->getName().text(), channel, set_, extended_, style.text());
}

void PTrackMixerWindow::fitToContent()
{
    if (!controlStrip_) {
        PMixerWindow::fitToContent();
        return;
    }
    const int32_t bottom = controlStrip_->getFrame().bottom;
    const int32_t desktop = UDesktop::getDesktopRect().getWidth();
    // The window's height is fixed by the control strip: its bottom serves as both the smallest
    // and the largest height below. Only the width can vary, from the control and master strips
    // side by side up to the desktop's width. With strips of 82 and 120 the least width is 202.
    setStandardState(URect(0, 0, desktop, bottom));
    const int32_t master = masterStrip_ ? masterStrip_->getFrame().getWidth() : 0;
    setSizeLimits(URect(controlStrip_->getFrame().getWidth() + master, bottom, desktop, bottom));
}

void PTrackMixerWindow::orderStrips()
{
    // The row keeps the device's order (channel ids across both members).
    URowColumn* row = getStripRow();
    PMixerDevice* device = getMixerDevice();
    if (!row || !device)
        return;
    std::vector<UView*> strips;
    row->getChildren(strips);
    std::vector<UView*> sorted = strips;
    // A stable sort keeps strips with equal indexes in their present order, so they do not swap
    // places from one update to the next.
    std::stable_sort(sorted.begin(), sorted.end(), [&](UView* a, UView* b) {
        return device->indexOfChannel(channelOf(a)) < device->indexOfChannel(channelOf(b));
    });
    // Nothing moved, so the row is spared the removal, layout and renumbering. This is the cheap
    // way out for updates that leave the order alone.
    if (sorted == strips)
        return;
    // Suspended so that the row is laid out once at the end and not after each removal and
    // insertion.
    row->setLayoutSuspended(true);
    for (UView* strip : sorted)
        row->removeChild(strip);
    // After removeChild() the strip's reference is in this method's hands and insertChild() takes
    // it back. If the insertion fails, nobody else holds the strip, so it is released here.
    for (size_t i = 0; i < sorted.size(); ++i)
        if (!row->insertChild(sorted[i], int32_t(i)))
            sorted[i]->release();
    row->setLayoutSuspended(false);
    row->layout();
    // A strip's number depends on its place in the row, so it is renewed after the move.
    renumberStrips();
}

void PTrackMixerWindow::applyStoredState(bool filterToo)
{
    FAttributeList* entry = deviceEntry(false);
    if (!entry)
        return;
    int64_t stored = 0;
    if (filterToo && entry->getInt64(PTrackMixerAttributesSet::kFilterKey, stored) && displayFilter_) {
        // The dependency is lifted around the change so that update() is not called for it, which
        // would store the value again. The filter's bits must then be set by hand.
        displayFilter_->removeDependent(this);
        displayFilter_->changeValue(int32_t(stored));
        displayFilter_->addDependent(this);
        filter_.bits = uint32_t(stored);
    }
    // The dependency is left in place here, as it is update() that turns the new value into a
    // shown or hidden master strip.
    if (entry->getInt64(PTrackMixerAttributesSet::kMasterKey, stored))
        if (UValue* master = getViewMasterValue())
            master->changeValue(int32_t(stored));
}

void PTrackMixerWindow::update(CmObject* sender, int32_t hint)
{
    // The stored state was changed, by a filter change below or from elsewhere. The filter and
    // master settings are applied first, then each strip takes its stored view type, and finally
    // the device update brings the row in line with the filter.
    if (sender && sender == set_ && hint == 1) {
        // Notices that arrive while the state is being applied come from that work itself and
        // would start it over.
        if (applying_)
            return;
        applying_ = true;
        applyStoredState(true);
        for (UView* strip : getStrips())
            if (auto* channelStrip = dynamic_cast<PTrackMixerChannelStrip*>(strip)) {
                // The message is handled within this call, so it can live on the stack; a posted
                // one could not.
                FMessage check("Check View");
                channelStrip->handleMessage(&check);
            }
        applying_ = false;
        update(getMixerDevice(), 1);
        return;
    }
    if (sender && sender == displayFilter_ && hint == 1) {
        filter_.bits = uint32_t(displayFilter_->getValue());
        if (!applying_) {
            // The value must be in the entry before the set announces the change. The notice leads
            // back to the first branch, which reads the entry and refreshes the row; in the other
            // order it would bring back the old filter.
            if (FAttributeList* entry = deviceEntry(true))
                entry->setInt64(PTrackMixerAttributesSet::kFilterKey, displayFilter_->getValue());
            if (set_)
                set_->changed(1);
        }
        return;
    }
    if (sender && sender == selection_ && hint == 1) {
        // Posted, not done at once, so that several selection changes in a row scroll the view
        // once.
        replacePending("Show Selected Channel");
        return;
    }
    UValue* master = getViewMasterValue();
    if (sender && sender == master && hint == 1) {
        showMaster(master->getValue() != 0 ? 1 : 0);
        if (FAttributeList* entry = deviceEntry(true))
            entry->setInt64(PTrackMixerAttributesSet::kMasterKey, master->getValue());
        return;
    }
    // The strips were given this value themselves, so the window has nothing to do and does not
    // pass the notice on.
    if (sender && sender == extended_)
        return;
    PMixerWindow::update(sender, hint);
    // The base update may have added strips, so the order is checked after it.
    if (sender == getMixerDevice())
        orderStrips();
}

int32_t PTrackMixerWindow::getScrollPosition() const
{
    int32_t position = 0;
    int32_t unit = 0;
    if (UScrollView* scroll = getScrollView())
        scroll->getScrollPosition(UScrollViewAccess::kHorizontal, position, unit);
    return position;
}

bool PTrackMixerWindow::saveAttributes(FAttributes& attributes)
{
    const bool saved = PMixerWindow::saveAttributes(attributes);
    attributes.setInt("master", masterStrip_ ? 1 : 0);
    attributes.setInt("hPos", getScrollPosition());
    return saved;
}

bool PTrackMixerWindow::loadAttributes(FAttributes& attributes)
{
    // The master strip comes before the scroll position because showing it narrows the scroll
    // view.
    if (UValue* master = getViewMasterValue())
        master->changeValue(attributes.getInt("master") != 0 ? 1 : 0);
    if (UScrollView* scroll = getScrollView())
        scroll->changeScrollPosition(UScrollViewAccess::kHorizontal, int32_t(attributes.getInt("hPos")));
    // Delivers a master change that is still waiting, so that showMaster() has run before the base
    // window loads its own attributes.
    FDependencies::getTable().flushDeferred(nullptr);
    return PMixerWindow::loadAttributes(attributes);
}

void PTrackMixerWindow::replacePending(const char* name)
{
    if (FMessenger* messenger = FMessenger::getMessenger()) {
        // Cancelling before posting leaves one message waiting however often this is called.
        messenger->cancelPosted(this, nullptr);
        messenger->post(this, new FMessage(name));
    }
}

void PTrackMixerWindow::showMaster(int32_t mode)
{
    // Noted before the strip is removed, because mode 2 asks about the state at the start. Mode 2
    // takes a shown strip down and builds a new one; mode 1 leaves a strip that is already there
    // untouched.
    const bool wasShown = masterStrip_ != nullptr;
    ZOVMixerDevice* mixer = ZOVMixerDevice::get();
    UScrollView* scroll = getScrollView();
    if (masterStrip_ && mode != 1) {
        if (mixer)
            mixer->setOutputMetering(false);
        // Removing the child does not give up its reference, so the release has to follow.
        removeChild(masterStrip_);
        masterStrip_->release();
        masterStrip_ = nullptr;
        if (scroll) {
            const URect frame = scroll->getFrame();
            scroll->setFrame(URect(frame.left, frame.top, getBounds().getWidth(), frame.bottom), true);
        }
        fitToContent();
    }
    if (masterStrip_ || !mixer || !(mode == 1 || (mode == 2 && wasShown)))
        return;
    masterStrip_ = new ZOVMasterStrip(mixer);
    mixer->setOutputMetering(true);
    const int32_t width = masterStrip_->getFrame().getWidth();
    const int32_t height = masterStrip_->getFrame().getHeight();
    int32_t right = getBounds().getWidth();
    if (scroll) {
        const URect frame = scroll->getFrame();
        // The scroll view gives up the strip's width at its right end. If it ends at 656 and the
        // strip is 120 wide, it now ends at 536 and the strip covers 536 to 656.
        right = frame.right - width;
        scroll->setFrame(URect(frame.left, frame.top, right, frame.bottom), true);
    }
    // The strip is aligned with the control strip's lower edge. With a bottom of 340 and a height
    // of 300 its top is at 40.
    const int32_t bottom = controlStrip_ ? controlStrip_->getFrame().bottom : getBounds().getHeight();
    masterStrip_->setFrame(URect(right, bottom - height, right + width, bottom), false);
    masterStrip_->setSizeMode(kFollowRightAndBottom);
    addChild(masterStrip_);
    fitToContent();
}

// The step must be 1 or -1, as the key handler passes it; with 0 the search would never leave a
// channel the filter refuses.
void PTrackMixerWindow::moveSelection(int32_t step)
{
    PMixerDevice* device = getMixerDevice();
    UValue* selection = selection_;
    if (!device || !selection || device->getChannelCount() == 0)
        return;
    const int32_t count = device->getChannelCount();
    // With 8 channels and number 7 selected, a step of 1 gives 8, which becomes 0. If the search
    // finds no channel the filter accepts, the selection stays as it was.
    int32_t index = selection->getValue() + step;
    // One wrap at either end; from there on the search runs off the list.
    if (index >= count)
        index = 0;
    else if (index < 0)
        index = count - 1;
    for (; index >= 0 && index < count; index += step) {
        auto* channel = dynamic_cast<PMixerChannel*>(device->getChannel(index));
        if (channel && filter_.accepts(channel)) {
            device->selectChannel(channel);
            replacePending("Show Selected Channel");
            return;
        }
    }
}

void PTrackMixerWindow::stepVolume(int32_t direction)
{
    PMixerDevice* device = getMixerDevice();
    if (!device)
        return;
    ModifierScope option(UKeyCode::kOption);
    for (int32_t i = 0; i < device->getChannelCount(); ++i) {
        PDeviceNode* channel = device->getChannel(i);
        if (!channel || channel->getParameterInt(PMixerDevice::kSelectedTag) == 0)
            continue;
        if (UValue* volume = channel->queryParameterKind5(kVolumeTag)) {
            // One key press moves the volume by a 128th of its range, rounded down: a range of 0
            // to 16383 gives a step of 127.
            const int32_t step = (volume->getMax() - volume->getMin()) / 128;
            volume->changeValue(volume->getValue() + direction * step);
        }
    }
}

void PTrackMixerWindow::toggleSelected(int32_t tag)
{
    PMixerDevice* device = getMixerDevice();
    if (!device)
        return;
    ModifierScope shift(UKeyCode::kShift);
    for (int32_t i = 0; i < device->getChannelCount(); ++i) {
        PDeviceNode* channel = device->getChannel(i);
        if (!channel || channel->getParameterInt(PMixerDevice::kSelectedTag) == 0)
            continue;
        // Each channel is switched from its own state, so a mixed selection stays mixed: a muted
        // channel becomes audible while its unmuted neighbour is muted.
        if (UValue* value = channel->queryParameterKind5(tag))
            value->changeValue(value->getValue() != 0 ? 0 : 1);
    }
}

bool PTrackMixerWindow::onKeyDown(const UKeyCode& key)
{
    switch (key.virtualKey) {
    case UKeyCode::kRight:
        moveSelection(1);
        return true;
    case UKeyCode::kLeft:
        moveSelection(-1);
        return true;
    case UKeyCode::kUp:
        stepVolume(1);
        return true;
    case UKeyCode::kDown:
        stepVolume(-1);
        return true;
    default:
        return UWindow::onKeyDown(key);
    }
}

void PTrackMixerWindow::showSelectedChannel()
{
    PMixerDevice* device = getMixerDevice();
    PMixerChannel* channel = device ? device->getSelectedChannel(0) : nullptr;
    // A selected channel that the filter keeps out has no strip to scroll to.
    UView* strip = channel ? findStrip(channel) : nullptr;
    UScrollView* scroll = getScrollView();
    if (!strip || !scroll)
        return;
    int32_t position = 0;
    int32_t unit = 0;
    scroll->getScrollPosition(UScrollViewAccess::kHorizontal, position, unit);
    const URect frame = strip->getFrame();
    const int32_t visible = scroll->getFrame().getWidth();
    // Scrolls just far enough to bring the strip into view. At position 200 with 500 visible, a
    // strip from 680 to 760 ends beyond 700 and moves the position to 260; one starting at 150
    // moves it to 150. A strip wholly in view changes nothing.
    if (frame.left < position)
        scroll->changeScrollPosition(UScrollViewAccess::kHorizontal, frame.left);
    else if (frame.right > position + visible)
        scroll->changeScrollPosition(UScrollViewAccess::kHorizontal, frame.right - visible);
}

void PTrackMixerWindow::addContextItems(FMessage* message)
{
    auto* menu = dynamic_cast<UContextMenu*>(message->getObject("ContextMenu"));
    if (!menu)
        return;
    // The menu keeps its own reference to each action while it lives.
    for (auto [name, text] : {std::pair{"Group", &tLink}, std::pair{"Ungroup", &tUnlink}}) {
        auto* action = new GAction("Edit", name);
        menu->performAction(action, text->getText());
        action->release();
    }
    struct Item {
        UTranslatedString* text;
        int32_t tag;
    };
    const Item pairs[][2] = {
        {{&tSaveSelected, ZOVMixerDevice::kSaveSelectedChannels}, {&tLoadSelected, ZOVMixerDevice::kLoadSelectedChannels}},
        {{&tSaveMasterSends, ZOVMixerDevice::kSaveMasterSendsSynths},
         {&tLoadMasterSends, ZOVMixerDevice::kLoadMasterSendsSynths}},
        {{&tSaveMasterFx, ZOVMixerDevice::kSaveMasterFx}, {&tLoadMasterFx, ZOVMixerDevice::kLoadMasterFx}},
        {{&tSaveAll, ZOVMixerDevice::kSaveAllSettings}, {&tLoadAll, ZOVMixerDevice::kLoadAllSettings}},
    };
    for (const auto& pair : pairs) {
        // These items name the window as their target; handleMessage() receives their tags and
        // passes them to the mixer as file commands.
        menu->appendItem(kSeparator, 0, this);
        for (const Item& item : pair)
            menu->appendItem(item.text->getText(), item.tag, this);
    }
    menu->appendItem(kSeparator, 0, this);
    ZOVMixerDevice* mixer = ZOVMixerDevice::get();
    // The meter items go to the mixer itself, not through the window. Without a mixer they appear
    // unchecked.
    for (const Item& item : {Item{&tMeterFast, PMixerDevice::kMeterFastTag}, Item{&tMeterHold, PMixerDevice::kMeterHoldTag}})
        if (UMenuItem* entry = menu->appendItem(item.text->getText(), item.tag, mixer)) {
            UValue* value = mixer ? mixer->queryParameterKind5(item.tag) : nullptr;
            entry->setChecked(value && value->getValue() != 0);
        }
}

bool PTrackMixerWindow::performEditAction(FMessage* message)
{
    auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
    if (!action || std::strcmp(action->getCategory().text(), "Edit") != 0)
        return false;
    const char* name = action->getName().text();
    struct Toggle {
        const char* name;
        int32_t tag;
    };
    // Queries and commands take the same path, so both give the same answer; a query must not
    // change anything, which is why each change below tests this flag.
    const bool perform = message->isID(kPerformAction);
    for (const Toggle& t : {Toggle{"Solo", kSoloTag}, Toggle{"Mute", kMuteTag}, Toggle{"Record Enable", kRecordTag}})
        if (std::strcmp(name, t.name) == 0) {
            if (perform)
                toggleSelected(t.tag);
            setMessageAnswer(message, 1);
            return true;
        }
    const bool copy = std::strcmp(name, "Copy") == 0;
    if (copy || std::strcmp(name, "Paste") == 0) {
        PMixerDevice* device = getMixerDevice();
        PMixerChannel* channel = device ? device->getSelectedChannel(0) : nullptr;
        // Copy and Paste go to the device that owns the channel, since the track mixer shows
        // channels of more than one device.
        PDevice* owner = channel ? channel->getDevice() : nullptr;
        if (!owner)
            return false;
        // Nothing copied yet: Paste has nothing to put on the channel.
        if (auto* mixer = dynamic_cast<ZOVMixerDevice*>(owner); !copy && mixer && !mixer->hasClipboard()) {
            // The answer 0 with a result of true means the action is known here but not available,
            // and the base window is not asked.
            setMessageAnswer(message, 0);
            return true;
        }
        // The parameter works as a trigger: setting it to 1 starts the copy or paste.
        if (perform)
            if (UValue* value = owner->queryParameterKind5(copy ? PMixerDevice::kCopyTag : PMixerDevice::kPasteTag))
                value->changeValue(1);
        setMessageAnswer(message, 1);
        return true;
    }
    return false;
}

bool PTrackMixerWindow::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(UContextMenu::kContextMenuMessage)) {
        // The base window goes first, so its items are in the menu before these are appended.
        // Holding Option leaves the additional items out.
        const bool handled = PMixerWindow::handleMessage(message);
        if (UController* controller = UController::getController();
            !controller || !(controller->getLastModifiers() & UKeyCode::kOption))
            addContextItems(message);
        return handled;
    }
    if (message->isID(kMenuCommand)) {
        const bool handled = PMixerWindow::handleMessage(message);
        const int32_t tag = message->getInt("Tag");
        // The range test covers the save and load items of the context menu, so a new file command
        // needs a tag between these two ends.
        if (ZOVMixerDevice* mixer = ZOVMixerDevice::get(); mixer && tag >= ZOVMixerDevice::kSaveSelectedChannels &&
                                                            tag <= ZOVMixerDevice::kLoadAllSettings) {
            mixer->fileCommand(tag);
            return true;
        }
        return handled;
    }
    if (message->isID(kPerformAction) || message->isID(kQueryAction)) {
        if (performEditAction(message))
            return true;
        return PMixerWindow::handleMessage(message);
    }
    if (message->isID(messageId("Change Channel Style"))) {
        CmStr style;
        if (controlStrip_)
            controlStrip_->getStyleValue().getString(style);
        // Setting the view type of each strip lets the strip rebuild itself; the window does not
        // replace any strips here.
        for (UView* strip : getStrips())
            if (auto* channelStrip = dynamic_cast<PTrackMixerChannelStrip*>(strip))
                channelStrip->getViewType()->setString(style.text());
        return true;
    }
    if (message->isID(messageId("Remove Channel"))) {
        auto* channel = dynamic_cast<PMixerChannel*>(message->getObject("Channel"));
        // The filter is asked again on delivery, because it may have changed since the message was
        // sent. A channel that is accepted now keeps its strip.
        if (channel && !filter_.accepts(channel)) {
            removeChannel(channel);
            if (URowColumn* row = getStripRow())
                row->layout();
            renumberStrips();
            fitToContent();
        }
        return PMixerWindow::handleMessage(message);
    }
    if (message->isID(messageId("Show Selected Channel"))) {
        showSelectedChannel();
        return true;
    }
    if (message->isID(messageId("Change Speaker Arrangement"))) {
        // Mode 2 builds a shown master strip anew for the changed arrangement and leaves a hidden
        // one hidden.
        showMaster(2);
        return true;
    }
    return PMixerWindow::handleMessage(message);
}

void registerTrackMixerWindowClasses()
{
    // An instance made through the class record has no device, set or control strip, so methods
    // must go on testing these pointers for null.
    registerClass<PTrackMixerWindow>(PMixerWindow::classRecord(), &createDefaultInstance<PTrackMixerWindow>);
}

} // namespace lumetra
