// Every template the program's windows build by name is in the skin the program ships (the
// skin.brf the build packs into the bundle), and builds a view with something in it: no
// window of the program falls back to an empty frame for want of its template.
#include "project/app/tests/AppFixture.h"

#include "persistence/files/FPath.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Builds every control unbound: what a template holds shows without the window's values.
class NoValues : public UDescriptionClient {
public:
    UValue* getValue(const char*) override { return nullptr; }
};

struct Wanted {
    const char* name;   // the template's
    const char* window; // who builds it
    // The panel's end pieces are their background picture alone, and its compact layouts are
    // filled by the panel from its sections: a frame of the picture's size.
    bool pictureOnly = false;
};

// The names as the windows ask for them (literals, constants and the views' tables).
const std::vector<Wanted> kWanted = {
    // The project window's rows and the inspectors beside them.
    {"AudioTrackControls", "project window: an audio track's row"},
    {"MIDITrackControls", "project window: a MIDI track's row"},
    {"FolderTrackControls", "project window: a folder track's row"},
    {"MarkerTrackControls", "project window: the marker track's row"},
    {"AutomationTrackControls", "project window: an automation lane's row"},
    {"DeviceTrackControls", "project window: a group channel's or master automation's row"},
    {"DeviceInspectorView", "inspector: a device track"},
    {"FolderInspectorView", "inspector: a folder track"},
    {"MarkerInspectorView", "inspector: the marker track"},
    {"VideoInspectorView", "inspector: the video track"},
    {"AutoInspectorView", "inspector: an automation lane"},
    // The editors.
    {"MultiEditToolbar", "the multi-part editors' tool bar"},
    {"MasterEditToolBar", "the tempo track editor's tool bar"},
    {"AudioPartEditToolBar", "the audio part editor's tool bar"},
    {"SampleEditToolBar", "the sample editor's tool bar"},
    {"selectionEditView", "the sample editor's selection fields"},
    {"HitpointControls", "the sample editor's hitpoint controls"},
    {"AudioControls", "the audio part editor's audio controls"},
    {"MidiControls", "the MIDI editors' controls"},
    {"ControllerLaneControls", "the MIDI editors' controller lanes"},
    {"MidiColorDialog", "the MIDI editors' colour set dialog"},
    {"ColorSetupDialog", "Colorize > Select Colors..., the event colour set's editor"},
    // The pool, the project browser, the dialogs.
    {"PoolToolBar", "the pool window's tool bar"},
    {"BrowserToolbarLeft", "the project browser's tool bar, left"},
    {"BrowserToolbarRight", "the project browser's tool bar, right"},
    {"Save to Folder Options", "File > Save to Folder..."},
    {"MetronomeSetupDialog", "Transport > Metronome Setup..."},
    {"PopupSliderVertical", "a knob's or value box's pop-up slider"},
    {"PopupSliderHorizontal", "a value box's pop-up slider"},
    // The mixers' channels, strips and slots.
    {"ZOVChannelView", "the mixer: an audio channel, narrow"},
    {"ZOVChannelViewNormal", "the mixer: an audio channel, wide"},
    {"ZOVChannelStripSmall", "the track mixer: an audio strip, narrow"},
    {"ZOVChannelStripNormal", "the track mixer: an audio strip, wide"},
    {"ZOVInsertStrip", "channel settings: the inserts"},
    {"ZOVSendStrip", "channel settings: the sends"},
    {"ZOVEQStrip", "channel settings: the equaliser"},
    {"ZOVChannelEmptyStripSmall", "the track mixer: an empty strip, narrow"},
    {"ZOVChannelEmptyStrip", "the track mixer: an empty strip, wide"},
    {"ZOVChannelInsertStrip", "the track mixer: an audio channel's inserts"},
    {"ZOVChannelEQStrip", "the track mixer: an audio channel's equaliser"},
    {"ZOVChannelEQStrip2", "the track mixer: an audio channel's equaliser, second"},
    {"ZOVChannelSendStrip", "the track mixer: an audio channel's sends"},
    {"ZOVChannelSendStrip2", "the track mixer: an audio channel's sends, second"},
    {"ZOVChannelStrip6", "the track mixer: an audio channel's sixth strip"},
    {"ZOVChannelStrip7", "the track mixer: an audio channel's seventh strip"},
    {"ZOVChannelStrip8", "the track mixer: an audio channel's eighth strip"},
    {"ZOVChannelMenuStrip", "the track mixer: a strip's menus, wide"},
    {"ZOVChannelMenuStripSmall", "the track mixer: a strip's menus, narrow"},
    {"TrackMixerControlStrip", "the track mixer: the control strip"},
    {"TrackMixerControlStripNormal", "the track mixer: the control strip, wide"},
    {"TrackMixerMasterStrip", "the track mixer: the master strip"},
    {"MidiChannelView", "the mixer: a MIDI channel, narrow"},
    {"MidiChannelViewNormal", "the mixer: a MIDI channel, wide"},
    {"MidiChannelStripSmall", "the track mixer: a MIDI strip, narrow"},
    {"MidiChannelStrip", "the track mixer: a MIDI strip, wide"},
    {"MidiChannelInsertStrip", "the track mixer: a MIDI channel's inserts"},
    {"MidiChannelSendStrip", "the track mixer: a MIDI channel's sends"},
    {"MidiInsertEffectSlot", "a MIDI channel's insert slot"},
    {"MidiSendEffectSlot", "a MIDI channel's send slot"},
    {"MidiModulePreset", "a MIDI module's editor: its presets, as its view \"host.MidiModulePreset\""},
    {"MidiArpeggiatorView", "the arpeggiator's window"},
    {"MidiChordProcessorView", "the chorder's window"},
    {"HmtProcessorView", "the micro tuner's window"},
    {"MasterOutputStrip", "the output window's strip"},
    {"ZOVMasterInsertView", "the output window's master inserts"},
    {"ZOVSendSlot", "the send effects rack's slot"},
    {"ZOVMasterSlot", "the master effects rack's slot"},
    {"ZOVInstrumentSlot", "the instruments rack's slot"},
    // The transport panel's sections and compact layouts: they come with the panel's own
    // templates (until then these rows fail, one each).
    {"hBackLeft", "transport panel: left end", true},
    {"hSection0", "transport panel: record mode"},
    {"hSection1", "transport panel: locators"},
    {"hSection2", "transport panel: pre/post-roll"},
    {"hSection3", "transport panel: main transport"},
    {"hSection4", "transport panel: master and sync"},
    {"hSection5", "transport panel: activity"},
    {"hBackRight", "transport panel: right end", true},
    {"ButtonsOnly", "transport panel: buttons only", true},
    {"DispView", "transport panel: time display only", true},
};

class ShippedSkin : public AppTest {};

TEST_F(ShippedSkin, HoldsEveryTemplateTheProgramsWindowsBuildByName)
{
    ASSERT_TRUE(UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_ARCHIVE, kPathFile)))
        << UIWizard::instance().getErrorText() << " " << UIWizard::instance().getContextText();
    UIDescription* skin = UIWizard::instance().getDescription();
    NoValues client;
    for (const Wanted& wanted : kWanted) {
        SCOPED_TRACE(std::string(wanted.name) + " (" + wanted.window + ")");
        UIElement* element = skin->findViewDescription(wanted.name);
        if (!element) {
            ADD_FAILURE() << "not in the shipped skin";
            continue;
        }
        EXPECT_EQ(element->getKind(), kSkinTemplate);
        UView* view = UIWizard::instance().createView(wanted.name, &client);
        if (!view) {
            ADD_FAILURE() << "builds no view";
            continue;
        }
        if (!wanted.pictureOnly) {
            EXPECT_GT(view->getChildCount(), 0) << "an empty frame";
        }
        EXPECT_FALSE(view->getFrame().isEmpty());
        view->release();
    }
    UIWizard::resetForTests();
}

}} // namespace
} // namespace lumetra::testing
