/*
 * Supplies the views a PMidiChannel asks for and finds the instrument node behind a plug-in's MIDI
 * input. installMidiChannelViewMakers hands these functions over as pointers, and the channel then
 * calls them with itself and a kind or an element. Strips are built directly, while skin views go
 * through layout, which needs a UIWizard.
 */
#include "mixer/track/MidiChannelViewMakers.h"

#include <algorithm>

#include "midi/tracks/PMidiChannel.h"
#include "midi/tracks/PMidiMixerDevice.h"
#include "mixer/track/PMidiSlotList.h"
#include "mixer/track/PTrackEffectWindow.h"
#include "mixer/track/PTrackMixerStrips.h"
#include "ui/skin/UIWizard.h"
#include "zovhost/instruments/ZOVSynthDevice.h"
#include "zovhost/instruments/ZovSynthPrograms.h"
#include "zovhost/instruments/ZovSynthRack.h"

namespace lumetra {

namespace {

UView* layout(const char* name, UDescriptionClient* client)
{
    // Without a wizard the result is null, so callers of these makers must expect no view.
    return UIWizard::exists() ? UIWizard::instance().createView(name, client) : nullptr;
}

UView* createView(PMidiChannel& channel, int32_t kind)
{
    switch (kind) {
    case 0:
        return PTrackEffectWindow::open(channel);
    case 1000:
        return new PMidiChannelStrip(&channel, "MidiChannelView");
    case 1001:
        return new PMidiChannelStrip(&channel, "MidiChannelViewNormal");
    case 1002:
        // The one layout here bound to the shared device; the others take the channel as their
        // client.
        return layout("TrackMixerControlStrip", &PMidiMixerDevice::instance());
    case 4096:
        return new PMidiChannelStrip(&channel, "MidiChannelStripSmall");
    case 4097:
        return new PMidiChannelStrip(&channel, "MidiChannelStrip");
    case 4224:
        return layout("ZOVChannelEmptyStripSmall", &channel);
    case 4225:
        return layout("ZOVChannelEmptyStrip", &channel);
    case 4226:
        return layout("MidiChannelInsertStrip", &channel);
    case 4227:
        return layout("MidiChannelSendStrip", &channel);
    default:
        return nullptr;
    }
}

UView* createCustomView(PMidiChannel& channel, UIElement* element, UIDescription*)
{
    return PMidiSlotList::createFor(channel, element);
}

// The channel has set its current slot for the row: the layout's names bind to it.
UView* createSlotView(PMidiChannel& channel, int32_t, int32_t kind)
{
    // Every kind other than kInsertList gets the send layout.
    return layout(kind == PMidiChannel::kInsertList ? "MidiInsertEffectSlot" : "MidiSendEffectSlot", &channel);
}

void openSettings(PMidiChannel& channel, bool takeOverOpen, bool newWindow)
{
    PTrackEffectWindow::openFor(channel, takeOverOpen, newWindow);
}

} // namespace

PDeviceNode* findSynthDestination(PPort* port, int32_t midiChannel, bool& handled)
{
    // On return, handled is true exactly when a node is returned.
    handled = false;
    auto* input = dynamic_cast<ZOVSynthInput*>(port);
    ZovSynthRack* rack = ZovSynthRack::get();
    if (!input || !rack || !input->getEffect())
        return nullptr;
    for (int32_t slot = 0; slot < ZovSynthRack::kSlots; ++slot) {
        ZovSynth* synth = rack->getSynth(slot);
        // The rack slot is found by comparing instruments, so an input whose instrument is in no
        // slot ends with null.
        if (!synth || synth->getInstrument() != input->getEffect())
            continue;
        handled = true;
        // Channel -1 gives the instrument itself. With nodes for channels 0 to 3, channel 2 gives
        // its node, while channel 5 gives null with handled false.
        if (midiChannel < 0 || synth->getChildCount() == 0)
            return synth;
        for (int32_t i = 0; i < synth->getChildCount(); ++i)
            if (auto* node = dynamic_cast<ZovSynthMidiChannel*>(synth->getChild(i)); node && node->getChannel() == midiChannel)
                return node;
        // Channels, none of them this one: the search goes on.
        handled = false;
        return nullptr;
    }
    return nullptr;
}

void installMidiChannelViewMakers()
{
    // A closing maker installed elsewhere is kept.
    PMidiChannel::ViewMakers makers = PMidiChannel::getViewMakers();
    // Just these four makers are replaced in the copy; it takes effect when it is set back.
    makers.createView = &createView;
    makers.openSettings = &openSettings;
    makers.createCustomView = &createCustomView;
    makers.createSlotView = &createSlotView;
    PMidiChannel::setViewMakers(makers);
    PMidiChannel::setSynthFinder(&findSynthDestination);
}

} // namespace lumetra
