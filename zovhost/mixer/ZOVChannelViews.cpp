// The channel's views: the view kinds it makes, its answers to the skin and its choice
// lists. The view layer installs the makers; without them (headless) nothing is made.
#include <cstring>
#include <string_view>

#include "foundation/presets/FPresetList.h"
#include "foundation/presets/FPresetPool.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/presets/UPresetListValue.h"
#include "framework/presets/UPresetOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UView.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

namespace lumetra {

namespace {

// Shared by all channels of the process. Each use below tests its pointer first, and a missing
// maker gives a null view.
ZOVChannel::ViewMakers gMakers;
ZOVChannel::StripMaker gStripMaker = nullptr;
ZOVChannel::SettingsWindowMaker gSettingsMaker = nullptr;

UTranslatedString tNarrow{"Narrow"};
UTranslatedString tWide{"Wide"};
UTranslatedString tInserts{"Inserts"};
UTranslatedString tEqs{"EQs"};
UTranslatedString tEqPlus{"EQ +"};
UTranslatedString tSends{"Sends"};
UTranslatedString tSendsPlus{"Sends +"};

// The pool's in-memory list of stored EQs, named by the preset's class.
constexpr const char* kEqPresetList = "ZOVEqPreset";
// The makers further down pass strings and numbers from these tables straight to the skin, so a
// layout name must match a template there.
constexpr uint32_t kEqPresetMenuStyle = 64;

// Kinds 1002-1006 and 4224-4233 and the layouts they build; 1002 and 1003 with the mixer
// device as client.
const char* layoutOf(int32_t kind)
{
    switch (kind) {
    case 1002: return "TrackMixerControlStrip";
    case 1003: return "TrackMixerControlStripNormal";
    case 1004: return "ZOVInsertStrip";
    case 1005: return "ZOVSendStrip";
    case 1006: return "ZOVEQStrip";
    case 4224: return "ZOVChannelEmptyStripSmall";
    case 4225: return "ZOVChannelEmptyStrip";
    case 4226: return "ZOVChannelInsertStrip";
    case 4227: return "ZOVChannelEQStrip";
    case 4228: return "ZOVChannelEQStrip2";
    case 4229: return "ZOVChannelSendStrip";
    case 4230: return "ZOVChannelSendStrip2";
    case 4231: return "ZOVChannelStrip6";
    case 4232: return "ZOVChannelStrip7";
    case 4233: return "ZOVChannelStrip8";
    default: return nullptr;
    }
}

// Kept apart from layoutOf because these kinds go to the strip maker, which builds a strip object
// for the channel, and not to the plain layout maker.
const char* stripLayoutOf(int32_t kind)
{
    switch (kind) {
    case 1000: return "ZOVChannelView";
    case 1001: return "ZOVChannelViewNormal";
    case 4096: return "ZOVChannelStripSmall";
    case 4097: return "ZOVChannelStripNormal";
    default: return nullptr;
    }
}

} // namespace

void ZOVChannel::setViewMakers(const ViewMakers& makers) { gMakers = makers; }
void ZOVChannel::setStripMaker(StripMaker maker) { gStripMaker = maker; }
ZOVChannel::StripMaker ZOVChannel::getStripMaker() { return gStripMaker; }
void ZOVChannel::setSettingsWindowMaker(SettingsWindowMaker maker) { gSettingsMaker = maker; }

// Kind 0 is the settings window, the kinds of stripLayoutOf are strips, 1007 is the EQ window, and
// the rest are looked up in layoutOf. An unknown kind gives null.
UView* ZOVChannel::createView(int32_t kind)
{
    if (kind == 0) {
        UView* window = gSettingsMaker ? gSettingsMaker(*this) : nullptr;
        // The channel is selected in the mixer even when no settings window could be made.
        if (ZOVMixerDevice* mixer = ZOVMixerDevice::get())
            mixer->selectChannel(this);
        return window;
    }
    // A strip kind ends here, with or without a maker; it never falls through to the layouts.
    if (const char* layout = stripLayoutOf(kind))
        return gStripMaker ? gStripMaker(*this, layout) : nullptr;
    if (kind == 1007)
        return gMakers.eqWindow ? gMakers.eqWindow(*this) : nullptr;
    const char* layout = layoutOf(kind);
    if (!layout || !gMakers.layout)
        return nullptr;
    UDescriptionClient* client = this;
    if (kind == 1002 || kind == 1003)
        client = ZOVMixerDevice::get();
    return gMakers.layout(layout, client);
}

// Answers the skin's questions from the present values, so a view built earlier does not follow a
// later change by itself. A null or unknown name is false.
bool ZOVChannel::hasProperty(const char* name)
{
    if (!name)
        return false;
    const std::string_view n(name);
    const int32_t panner = panner_.getValue();
    if (n == "stereo")
        return stereo_.getValue() != 0;
    if (n == "surround")
        return panner == 1;
    // Panner 0 has "pan" but not "surround", 1 has both, and 2 or more has neither.
    if (n == "pan")
        return panner <= 1;
    if (n == "disk")
        return (kind_ & kDisk) != 0;
    if (n == "synth")
        return (kind_ & kSynth) != 0;
    if (n == "rewire")
        return (kind_ & kRewire) != 0;
    // Compares the whole kind, while the three tests above look for one bit among others.
    if (n == "submixer")
        return kind_ == kSubmixer;
    return false;
}

UView* ZOVChannel::createNamedView(UIElement* element, UIDescription* description)
{
    return gMakers.namedView ? gMakers.namedView(*this, element, description) : nullptr;
}

// Kind 0 lists Narrow and Wide; kind 1 puts five more after them, so the first two keep their
// positions in both lists. The order counts: in kind 1 "Inserts" is at 2 and "Sends +" at 6,
// counted from 0.
UValue* ZOVChannel::createChoiceValue(int32_t kind)
{
    if (kind != 0 && kind != 1)
        return nullptr;
    auto* value = new UStringListValue();
    value->appendString(tNarrow.getText());
    value->appendString(tWide.getText());
    if (kind == 1)
        for (UTranslatedString* text : {&tInserts, &tEqs, &tEqPlus, &tSends, &tSendsPlus})
            value->appendString(text->getText());
    return value;
}

void ZOVChannel::keepEqDisplay(UView* display)
{
    // Keeping the same view again must change nothing: going on would release it before it is
    // retained.
    if (display == eqDisplay_)
        return;
    if (eqDisplay_) {
        // The dependency is undone first, since the release may destroy the view. A null display
        // only lets go of the old one.
        eqDisplay_->removeDependent(this);
        eqDisplay_->release();
    }
    eqDisplay_ = display;
    if (eqDisplay_) {
        eqDisplay_->retain();
        eqDisplay_->addDependent(this);
    }
}

// ---------------------------------------------------------------- EQ presets

UView* ZOVChannel::createEqPresetMenu(const URect& frame)
{
    // Starts a new preset for each menu. The local reference is dropped as soon as eqPreset_ has
    // it, so the uses of the preset below rely on that holder.
    auto* preset = new ZOVEqPreset();
    eqPreset_.set(preset, this);
    preset->release();
    keepEqPresetMenu(nullptr);
    // The channel's EQ must be in the preset before the list value is made, because the value
    // compares the preset with the stored ones to find its selection.
    storeEqToPreset();
    FPresetList* list = FPresetPool::getFileList(kEqPresetList, false);
    // The value selects the stored preset equal to the new one, or none.
    auto* value = new UPresetListValue(preset, list, UPresetListValue::kKindObjects);
    auto* menu = new UPresetOptionMenu(frame, kEqPresetMenuStyle, value);
    // From here the value is reached through the kept menu, by eqPresetValue.
    value->release();
    keepEqPresetMenu(menu);
    return menu;
}

// Works as keepEqDisplay does: one retained view at a time, with the channel as its dependent, and
// null to let go.
void ZOVChannel::keepEqPresetMenu(UView* menu)
{
    if (menu == eqPresetMenu_)
        return;
    if (eqPresetMenu_) {
        eqPresetMenu_->removeDependent(this);
        eqPresetMenu_->release();
    }
    eqPresetMenu_ = menu;
    if (eqPresetMenu_) {
        eqPresetMenu_->retain();
        eqPresetMenu_->addDependent(this);
    }
}

// Null while no menu is kept or when its value is of another type; the callers below then do
// nothing.
UPresetListValue* ZOVChannel::eqPresetValue() const
{
    auto* menu = dynamic_cast<UOptionMenu*>(eqPresetMenu_);
    return menu ? dynamic_cast<UPresetListValue*>(menu->getValue()) : nullptr;
}

void ZOVChannel::showEqPresetSelection()
{
    // Sends the value a change notice in the name of its live preset, without touching the EQ or
    // the stored list.
    if (UPresetListValue* value = eqPresetValue())
        value->update(value->getLiveObject(), 1);
}

void ZOVChannel::storeEq()
{
    UPresetListValue* value = eqPresetValue();
    if (!value || !value->getRoot())
        return;
    // Brings the live preset up to the channel's present EQ before it is copied.
    storeEqToPreset();
    FShared* live = value->getLiveObject();
    // The list gets a copy, so that later changes to the live preset leave the stored one as it
    // was.
    auto* copy = live ? dynamic_cast<FShared*>(live->clone()) : nullptr;
    if (!copy)
        return;
    value->getRoot()->addPreset(copy, "", true, -1);
    // Comes after the copy is in the list, so that the value can find it there.
    value->update(live, 1);
}

void ZOVChannel::removeEq()
{
    if (UPresetListValue* value = eqPresetValue())
        value->removePreset();
}

} // namespace lumetra
