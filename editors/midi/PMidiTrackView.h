#pragma once
// The event area of a MIDI track's row: a track view whose parts show their notes and
// controllers through a MIDI part image, and which keeps the MIDI setup told whether the
// arrangement's time line counts in bars and beats. Also the row's track controls, built
// from the skin's "MIDITrackControls".

#include "editors/tracklist/PTrackView.h"

namespace lumetra {

class PTrackControls;

class PMidiTrackView : public PTrackView {
    LUMETRA_DECLARE_CLASS(PMidiTrackView, PTrackView)
public:
    static constexpr uint32_t kMidiTrackViewFlag = 0x2000;
    static constexpr const char* kControlsTemplate = "MIDITrackControls";
    static constexpr const char* kBackgroundColour = "MIDITrackBackground";
    static constexpr uint32_t kDefaultBackgroundRGB = 0x4B7672;

    // The class factory's view: no track, no context.
    PMidiTrackView() : PMidiTrackView(nullptr, nullptr) {}
    // Draws through a new MIDI part image.
    PMidiTrackView(MTrackEvent* track, MEditContext* context);

    bool setTimeScale(PTimeScale* scale) override;
    using PTrackView::update;
    // The view's time scale changing its domain is passed to the MIDI setup first.
    void update(CmObject* sender, int32_t hint) override;
    // The track list's display-format hook.
    bool onDisplayFormatChanged() override;

    // The MIDI setup's musical-time bit from the time scale's domain; nothing without one.
    void updateMusicalTimeFlag();

    // "Track View" factory of MIDI track events.
    static CmObject* createMidiTrackView(CmObject* track, CmObject* context);
    // "Track Control View" factory: the skin's "MIDITrackControls" for the track's
    // controller in track controls over the skin's background colour; none without it.
    static CmObject* createMidiTrackControls(CmObject* track, CmObject* context);
    // The start-up hook "PMidiTrackView": both view components; answers true.
    static bool registerComponents();
};

void registerMidiTrackViewClasses();

} // namespace lumetra
