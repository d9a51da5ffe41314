#pragma once
// The controls of an audio track's row: the skin's "AudioTrackControls" panel bound to the
// track's controller, over the row background; a disabled (muted) track shows a plain fill
// of its own colour, and the row's menu offers "Disable Track" or "Enable Track".

#include "editors/tracklist/rows/PTrackControls.h"

namespace lumetra {

class PAudioTrackControls : public PTrackControls {
    LUMETRA_DECLARE_CLASS(PAudioTrackControls, PTrackControls)
public:
    static constexpr int32_t kDisableTrack = 5000;
    static constexpr int32_t kEnableTrack = 5001;
    static constexpr int32_t kNoCommand = 5002;
    static constexpr uint32_t kDisabledRGB = 0x787989; // 120, 121, 137
    static constexpr uint32_t kEnabledRGB = 0x505161;  // 80, 81, 97
    static constexpr const char* kTemplateName = "AudioTrackControls";

    PAudioTrackControls() : PAudioTrackControls(nullptr, nullptr) {}
    // A disabled track sets the background bitmap aside and shows the disabled colour.
    PAudioTrackControls(MTrackEvent* track, UView* templateView);
    ~PAudioTrackControls() override;

    UBitmap* getStoredBitmap() const { return stored_; }
    int32_t answerMessage(FMessage* message) override;

    // The skin's "AudioTrackControls" for the track's controller; none when the skin has
    // no such panel.
    static CmObject* create(CmObject* track, CmObject* context);
    // The start-up hook "PAudioTrackView": both views become the audio track event's view
    // components.
    static bool startup();

private:
    void disable();
    void enable();
    MTrackEvent* track() const;

    MTrackEvent* track_ = nullptr; // not retained: the entry holds it
    UBitmap* stored_ = nullptr;    // retained
};

// The start-up hook "PAudioTrackView": the audio track's row views.
void registerAudioTrackRowClasses();

} // namespace lumetra
