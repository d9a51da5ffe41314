#pragma once
// The merge's scene in the program: the demo with a transposing "Track FX" insert and a
// "Note 2 CC" send on its MIDI track, the loop over the first bar, and the place of that
// track's name in its row.
#include "project/app/tests/AppFixture.h"

#include "editors/eventframework/MEventController.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "project/app/PApplication.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"
#include "ui/controls/tests/BoundControl.h"
#include "ui/windows/UWindow.h"

#include <filesystem>
#include <optional>
#include <string>

namespace lumetra::testing {

// lumetra-cli puts the insert (an octave up) and the send on the demo's MIDI track.
inline bool putTransposingInsertAndSend(const std::filesystem::path& folder, const std::string& project)
{
    const std::string cli = demoCliCommand(folder) + " set-effect " + quoted(std::filesystem::path(project));
    return runCommand(cli + " midi-insert:3:1 'Track FX' --param transpose=12 >/dev/null") == 0 &&
           runCommand(cli + " midi-send:3:1 'Note 2 CC' >/dev/null") == 0;
}

// The track that holds the demo's MIDI part; none.
inline MTrackEvent* midiPartsTrack(PArrangement* document)
{
    MMidiPartEvent* part = document ? findMidiPart(document) : nullptr;
    if (!part)
        return nullptr;
    for (MTrackEvent* track : PAddTracks::listTracks(document->getRoot()))
        if (track->getNode() && track->getNode() == part->getParentNode())
            return track;
    return nullptr;
}

// The locators around the demo's first bar (four quarters of 480 ticks).
inline void loopTheFirstBar(MRoot* root)
{
    const TTimeDomain musical(root->getTempoMap(), root->getSignatureMap());
    gTransport().setLocators(TTime(musical, 0.0), TTime(musical, 1920.0));
}

// The middle of the name control in the row of the MIDI part's track, once laid out.
inline std::optional<raster::Point> midiTrackName(PApplication& application)
{
    PArrangement* document = activeProjectOf(application);
    UWindow* window = document ? projectWindowOf(document) : nullptr;
    MTrackEvent* source = midiPartsTrack(document);
    PArrangeController* unit = window ? PProjectWindowFactory::arrangeControllerOf(window) : nullptr;
    PTrackControlList* rows = unit ? unit->getControlList() : nullptr;
    for (int32_t row = 0; source && rows && row < rows->countRows(); ++row)
        if (PTrackControls* controls = rows->getControls(row); controls && controls->getTrackEvent() == source)
            if (UControl* name = controlBoundTo(controls, MEventController::of(source)->findValue("name")))
                return centreOf(name);
    return std::nullopt;
}

} // namespace lumetra::testing
