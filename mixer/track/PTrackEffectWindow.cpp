/*
 * Shows one mixer channel as a row of strips and moves to another channel without being made
 * again. setChannel is the hub: it drops the strips when the class of channel changes, has build
 * make them if there are none, has layOut attach and place them, then moves the metering count,
 * the reference and the channel's link to its window. Windows made with a channel enter a shared
 * registry, through which a mixer's selection and a MIDI edit switch reach them. Messages become
 * mixer file commands, toggles on the channel, or copy and paste on its device.
 */
#include "mixer/track/PTrackEffectWindow.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GAction.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "mixer/ui/PChannelView.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UKeyCode.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

namespace lumetra {

namespace {

// The channel's name is appended straight after these two titles, so the dash and the closing
// space are part of the text.
UTranslatedString tZovTitle{"ZOV Channel Settings - "};
UTranslatedString tMidiTitle{"MIDI Channel Settings - "};
UTranslatedString tSaveSelected{"Save Selected Channels"};
UTranslatedString tLoadSelected{"Load Selected Channels"};
UTranslatedString tSaveMasterSends{"Save Master and Sends"};
UTranslatedString tLoadMasterSends{"Load Master and Sends"};
UTranslatedString tSaveMasterFx{"Save Master Fx"};
UTranslatedString tLoadMasterFx{"Load Master Fx"};
UTranslatedString tSaveAll{"Save All Mixer Settings"};
UTranslatedString tLoadAll{"Load All Mixer Settings"};

constexpr const char* kSeparator = "~-~";
constexpr uint32_t kMenuCommand = 1002;
constexpr uint32_t kPerformAction = 2000;
constexpr uint32_t kQueryAction = 2001;
// The tag is read in two ways: on a channel it is a flag, non-zero while selected; on the
// channel's device it is the index of the selected channel, which onKeyDown steps.
constexpr int32_t kSelectedTag = 4000;
constexpr int32_t kSoloTag = 1028;
constexpr int32_t kMuteTag = 1027;
constexpr int32_t kRecordTag = 4002;

// Compares the class name itself, so a derived class with its own name does not match; null gives
// false.
bool isExactly(const CmObject* object, const char* className)
{
    return object && std::strcmp(object->getClassName(), className) == 0;
}

bool isAudio(const PMixerChannel* channel) { return isExactly(channel, "ZOVChannel"); }

UView* openForZovChannel(ZOVChannel& channel) { return PTrackEffectWindow::open(channel); }

// Every open settings window follows a mixer's selection to the channel.
std::vector<PTrackEffectWindow*>& openWindows()
{
    static std::vector<PTrackEffectWindow*> windows;
    return windows;
}

void followSelection(PMixerChannel* channel)
{
    if (!channel)
        return;
    for (PTrackEffectWindow* window : std::vector<PTrackEffectWindow*>(openWindows()))
        window->setChannel(channel);
}

} // namespace

PTrackEffectWindow::PTrackEffectWindow(PMixerChannel* channel) : UDocWindow(URect(50, 50, 150, 150), kStyle)
{
    if (UScheme* scheme = UScheme::getCurrentScheme())
        setBackgroundColor(UBrush(scheme->getColor(kBackgroundColor)));
    // The default constructor skips this, so a window made by class name does not follow the
    // selection.
    openWindows().push_back(this);
    setChannel(channel);
    show();
}

PTrackEffectWindow::~PTrackEffectWindow()
{
    auto& windows = openWindows();
    // Out of the registry first, so that no selection change reaches a window being taken apart.
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    if (channel_) {
        const URect frame = getFrame();
        channel_->setWindowPosition(PWindowPlace{frame.left, frame.top}, PMixerChannel::kClosedWindowMode);
        // openFor can put a second window on the same channel, and the later one then holds the
        // link; the test keeps this window from clearing it.
        if (channel_->getSettingsWindow() == this)
            channel_->clearSettingsWindow();
    }
    setMetering(nullptr);
    // The containers leave their channel before it may go.
    for (PChannelView* container : {common_, inserts_, eq_, sends_})
        if (container)
            container->setChannel(nullptr);
    if (auto* view = dynamic_cast<PChannelView*>(channelView_))
        view->setChannel(nullptr);
    if (channel_)
        channel_->release();
}

UView* PTrackEffectWindow::open(PMixerChannel& channel)
{
    // A link of another type, or none, leads to a new window, which enters itself with the channel
    // through setChannel.
    if (auto* window = dynamic_cast<PTrackEffectWindow*>(channel.getSettingsWindow())) {
        window->bringToFront();
        return window;
    }
    return new PTrackEffectWindow(&channel);
}

UView* PTrackEffectWindow::openFor(PMixerChannel& channel, bool takeOverOpen, bool newWindow)
{
    // Taking over wins over newWindow and picks the window made last; with none open the call
    // falls through to the other two cases.
    if (takeOverOpen && !openWindows().empty()) {
        PTrackEffectWindow* window = openWindows().back();
        window->setChannel(&channel);
        window->bringToFront();
        return window;
    }
    if (newWindow)
        return new PTrackEffectWindow(&channel);
    return open(channel);
}

void PTrackEffectWindow::install()
{
    ZOVChannel::setSettingsWindowMaker(&openForZovChannel);
    PMixerDevice::setSelectionFollower(&followSelection);
}

PChannelView* PTrackEffectWindow::getContainer(int32_t viewType) const
{
    switch (viewType) {
    case kCommonType:
        return common_;
    case kInsertsType:
        return inserts_;
    case kSendsType:
        return sends_;
    case kEqType:
        return eq_;
    default:
        return nullptr;
    }
}

void PTrackEffectWindow::setMetering(PMixerDevice* device)
{
    // Counted once per window, however often it shows another audio channel.
    if (meteringDevice_ == device)
        return;
    if (meteringDevice_)
        meteringDevice_->setChannelMetering(false);
    meteringDevice_ = device;
    if (meteringDevice_)
        meteringDevice_->setChannelMetering(true);
}

// Makes the parts in their left-to-right order, the containers with empty frames and no channel;
// layOut supplies both. A channel that offers no strip view leaves channelView_ null.
void PTrackEffectWindow::build(PMixerChannel* channel)
{
    common_ = new PChannelView(URect(0, 0, 0, 0), kCommonType, nullptr);
    addChild(common_);
    channelView_ = channel ? channel->createView(kStripType) : nullptr;
    if (channelView_)
        addChild(channelView_);
    inserts_ = new PChannelView(URect(0, 0, 0, 0), kInsertsType, nullptr);
    addChild(inserts_);
    eq_ = new PChannelView(URect(0, 0, 0, 0), kEqType, nullptr);
    addChild(eq_);
    sends_ = new PChannelView(URect(0, 0, 0, 0), kSendsType, nullptr);
    addChild(sends_);
}

// Needs the containers from build. A width is read after the part got its channel, since the
// containers start with empty frames. With a common strip of 60, a channel strip of 80, inserts of
// 120, an equaliser of 0 and sends of 100, the strip stands at 60, the inserts at 140 and the
// sends at 260, and the window becomes 360 wide with the common strip's height.
void PTrackEffectWindow::layOut(PMixerChannel* channel)
{
    auto place = [](UView* view, int32_t& x) {
        const URect frame = view->getFrame();
        view->setFrame(URect(x, frame.top, x + frame.getWidth(), frame.bottom), true);
        x += frame.getWidth();
    };
    int32_t x = 0;
    if (PTrackMixerDevice* track = PTrackMixerDevice::get())
        common_->setChannel(track);
    else
        common_->setChannel(channel);
    x = common_->getFrame().getWidth();
    if (channelView_) {
        if (auto* view = dynamic_cast<PChannelView*>(channelView_))
            view->setChannel(channel);
        place(channelView_, x);
    }
    inserts_->setChannel(channel);
    place(inserts_, x);
    eq_->setChannel(channel);
    if (eq_->getFrame().getWidth() > 0)
        place(eq_, x);
    sends_->setChannel(channel);
    place(sends_, x);
    setSize(UPoint(x, common_->getFrame().getHeight()));
}

// The same channel again returns at once, so null on an empty window builds nothing. Null on a
// window that shows a channel keeps the strips for a later one and ends the metering.
void PTrackEffectWindow::setChannel(PMixerChannel* channel)
{
    if (channel == channel_)
        return;
    if (channel && channel_ && std::strcmp(channel->getClassName(), channel_->getClassName()) != 0) {
        // Another kind of channel: the layout is built anew for it.
        for (PChannelView* container : {common_, inserts_, eq_, sends_})
            if (container)
                container->setChannel(nullptr);
        if (auto* view = dynamic_cast<PChannelView*>(channelView_))
            view->setChannel(nullptr);
        // Collected first, because removeChild changes the children being walked.
        std::vector<UView*> children;
        getChildren(children);
        for (UView* child : children) {
            removeChild(child);
            child->release();
        }
        channelView_ = nullptr;
        common_ = inserts_ = eq_ = sends_ = nullptr;
    }
    if (getChildCount() == 0)
        build(channel);
    // The strips move to the new channel while the old one is still retained; released earlier, it
    // could go while they still point to it.
    layOut(channel);
    setMetering(isAudio(channel) ? dynamic_cast<PMixerDevice*>(channel->getDevice()) : nullptr);
    if (channel_) {
        if (channel_->getSettingsWindow() == this)
            channel_->clearSettingsWindow();
        channel_->release();
    }
    channel_ = channel;
    if (channel_) {
        channel_->retain();
        channel_->setSettingsWindow(this);
    }
    CmStr title(isExactly(channel, "PMidiChannel") ? tMidiTitle.getText() : tZovTitle.getText());
    if (channel && channel->getName().text())
        title.append(channel->getName().text());
    setName(title.text());
}

void PTrackEffectWindow::addContextItems(FMessage* message)
{
    auto* menu = dynamic_cast<UContextMenu*>(message->getObject("ContextMenu"));
    if (!menu)
        return;
    if (menu->countItems() > 0)
        menu->appendItem(kSeparator, 0, this);
    UTranslatedString* texts[] = {&tSaveSelected, &tLoadSelected, &tSaveMasterSends, &tLoadMasterSends,
                                        &tSaveMasterFx, &tLoadMasterFx, &tSaveAll,          &tLoadAll};
    // The command is kSaveSelectedChannels plus the index, so the texts must stay in the order of
    // the mixer's command numbers. Separators go before 2, 4 and 6, which sets the items in save
    // and load pairs.
    for (int32_t i = 0; i < 8; ++i) {
        if (i > 0 && i % 2 == 0)
            menu->appendItem(kSeparator, 0, this);
        menu->appendItem(texts[i]->getText(), ZOVMixerDevice::kSaveSelectedChannels + i, this);
    }
}

bool PTrackEffectWindow::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(UContextMenu::kContextMenuMessage)) {
        if (!isAudio(channel_)) {
            // A MIDI channel has no mixer settings files.
            setMessageAnswer(message, 1);
            return true;
        }
        // The menu's first two commands concern the selected channels, so the window's channel is
        // selected before they are offered.
        if (ZOVMixerDevice* mixer = ZOVMixerDevice::get())
            mixer->selectChannel(channel_);
        const bool handled = UDocWindow::handleMessage(message);
        addContextItems(message);
        return handled || true;
    }
    if (message->isID(kMenuCommand)) {
        UDocWindow::handleMessage(message);
        const int32_t tag = message->getInt("Tag");
        if (ZOVMixerDevice* mixer = ZOVMixerDevice::get();
            mixer && tag >= ZOVMixerDevice::kSaveSelectedChannels && tag <= ZOVMixerDevice::kLoadAllSettings)
            mixer->fileCommand(tag);
        return true;
    }
    if (message->isID(kPerformAction) || message->isID(kQueryAction)) {
        auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
        if (!action)
            return true;
        // An Edit action counts while this window's channel is selected; a window on an unselected
        // channel passes it to the base class.
        if (channel_ && std::strcmp(action->getCategory().text(), "Edit") == 0 &&
            channel_->getParameterInt(kSelectedTag) != 0) {
            const char* name = action->getName().text();
            const bool perform = message->isID(kPerformAction);
            struct Toggle {
                const char* name;
                int32_t tag;
            };
            for (const Toggle& t : {Toggle{"Solo", kSoloTag}, Toggle{"Mute", kMuteTag}, Toggle{"Record Enable", kRecordTag}})
                if (std::strcmp(name, t.name) == 0) {
                    // A query stops short of the change and still gets the answer 1. A perform
                    // turns 0 into 1 and any other value into 0.
                    if (perform)
                        channel_->setParameterValue(t.tag, channel_->getParameterInt(t.tag) == 0 ? 1 : 0);
                    setMessageAnswer(message, 1);
                    return true;
                }
            const bool copy = std::strcmp(name, "Copy") == 0;
            if (copy || std::strcmp(name, "Paste") == 0) {
                if (PDevice* device = channel_->getDevice(); perform && device)
                    device->setParameterValue(copy ? PMixerDevice::kCopyTag : PMixerDevice::kPasteTag, 1);
                setMessageAnswer(message, 1);
                return true;
            }
        }
        return UDocWindow::handleMessage(message);
    }
    return UDocWindow::handleMessage(message);
}

// Steps the device's selection, from index 3 to 4 with Right and to 2 with Left. The window is not
// moved here; the follower entered by install brings it to the newly selected channel. Both arrows
// count as handled even without a device.
bool PTrackEffectWindow::onKeyDown(const UKeyCode& key)
{
    if (key.virtualKey != UKeyCode::kRight && key.virtualKey != UKeyCode::kLeft)
        return false;
    PDevice* device = channel_ ? channel_->getDevice() : nullptr;
    if (device) {
        const int32_t step = key.virtualKey == UKeyCode::kRight ? 1 : -1;
        device->setParameterValue(kSelectedTag, device->getParameterInt(kSelectedTag) + step);
    }
    return true;
}

void registerTrackEffectWindowClass()
{
    registerClass<PTrackEffectWindow>(UDocWindow::classRecord(), &createDefaultInstance<PTrackEffectWindow>);
}

} // namespace lumetra
