#pragma once
// PAudioPreviewController: plays the audio file chosen in a file dialog through a previewer
// and builds the dialog's small player: play, stop and pause buttons (a "Play" button when
// the skin lacks their pictures), a volume slider from -25 to +8 dB, a time strip with the
// play position and an "Auto Play" check box. The volume and the auto-play choice are kept
// in a settings section between dialogs. Main thread; the previewer's changes arrive as a
// posted "Update Play State".

#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/USlider.h"

#include <cstdint>

namespace lumetra {

class PAudioClip;
class PPreviewer;
class PTimeScale;
class PTimeScaleView;
class UControl;
class UFrame;
class UIntValue;
class UValue;
class UView;

// The volume slider: a wedge that grows to the right, the scheme's thumb over it.
class PPreviewVolumeSlider : public USlider {
    LUMETRA_DECLARE_CLASS(PPreviewVolumeSlider, USlider)
public:
    PPreviewVolumeSlider() = default;
    PPreviewVolumeSlider(const URect& frame, uint32_t style, UValue* value) : USlider(frame, style, value) {}
    using USlider::update;
    // The value's position becomes the thumb's, then the slider redraws at once.
    bool update(const URect& area) override;
    bool drawBackground(const URect& area) override;
    void drawTrack(UDrawPort& port, const URect& area, bool updating) override;
    void drawThumb(UDrawPort& port, URect& thumb, bool updating) override;
    // The wedge's corners inside the frame: bottom left, bottom right, top right.
    void getWedge(UPoint corners[3]) const;
};

class PAudioPreviewController : public CmObject, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(PAudioPreviewController, CmObject)
public:
    enum : int32_t { kPlayTag = 0, kStopTag = 1, kPauseTag = 2, kVolumeTag = 3, kAutoPlayTag = 4 };
    static constexpr const char* kPreviewerClass = "PAudioFilePreviewer";
    static constexpr const char* kVolumeKey = "Audio Volume";
    static constexpr const char* kAutoPlayKey = "Auto Play";
    static constexpr const char* kUpdateMessage = "Update Play State";
    static constexpr int32_t kIdleMessage = 1000;
    static constexpr float kMinDb = -25.0f;
    static constexpr float kMaxDb = 8.0f;
    static constexpr uint32_t kSliderStyle = 0x58;
    static constexpr int16_t kPlayMode = 0xa02;
    static constexpr int16_t kPauseMode = 0xa01;

    PAudioPreviewController() : PAudioPreviewController(nullptr) {}
    // The previewer is made by class name, a plain one when none is registered; a stored
    // volume is applied within the slider's range (0 stays silence).
    explicit PAudioPreviewController(const char* sectionName);
    // Stores the volume and the auto-play choice, stops and lets go of the previewer.
    ~PAudioPreviewController() override;
    PAudioPreviewController(const PAudioPreviewController&) = delete;
    PAudioPreviewController& operator=(const PAudioPreviewController&) = delete;
    CmObject* clone() const override { return nullptr; }

    UValue* getValue(const char*) override { return nullptr; }
    CmObject* getObject() override { return this; }

    // The controls in a container over the rect (one reference for the caller).
    UView* createView(const URect& rect);
    // Retained; stops what plays, and with auto play starts the new clip.
    void setClip(PAudioClip* clip);
    // Stops a preview that plays or pauses (false); else plays the clip (false without one,
    // true for a clip that cannot be used, which does not play).
    bool togglePlay(PAudioClip* clip);
    void updateTimeScale();
    using CmObject::update;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;

    // The linear gain of a slider position: 0 silence, else -25 dB to +8 dB in dB steps.
    static double gainAt(float position);
    // The slider position of a gain (the inverse), within the range.
    static float positionOf(double gain);

    PPreviewer* getPreviewer() const { return previewer_; }
    PAudioClip* getClip() const { return clip_; }
    UControl* getPlayButton() const { return playButton_; }
    UValue* getPlayValue() const;
    UValue* getStopValue() const { return stopValue_; }
    UValue* getPauseValue() const { return pauseValue_; }
    UIntValue* getVolumeValue() const { return volumeValue_; }
    UIntValue* getAutoPlayValue() const { return autoPlayValue_; }
    UFrame* getTimeFrame() const { return timeFrame_; }
    PTimeScaleView* getTimeScaleView() const { return scaleView_; }
    const CmStr& getSectionName() const { return sectionName_; }

private:
    bool isBusy() const;
    void play(PAudioClip* clip);
    void refresh();

    PPreviewer* previewer_ = nullptr;
    UFrame* timeFrame_ = nullptr;      // a child of the view
    PTimeScaleView* scaleView_ = nullptr;
    PTimeScale* scale_ = nullptr;
    UIntValue* volumeValue_ = nullptr; // owned
    UControl* playButton_ = nullptr;   // a child of the view
    UValue* stopValue_ = nullptr;      // held by its button
    UValue* pauseValue_ = nullptr;     // held by its button
    UIntValue* autoPlayValue_ = nullptr; // owned
    CmStr sectionName_;
    PAudioClip* clip_ = nullptr;
    bool idling_ = false;
};

void registerAudioPreviewControllerClasses();

} // namespace lumetra
