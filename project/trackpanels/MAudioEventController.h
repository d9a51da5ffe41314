#pragma once
// The info line's controller of audio events: the clip's name (renamed through the pool),
// the event's description, the placement fields a part has, the snap position, the volume
// in dB (-60 to +6) and the fade lengths (cut to the event's length, disabled while the
// event is muted).

#include <cstdint>

#include "project/trackpanels/MPartController.h"

namespace lumetra {

class MAudioEvent;
class PDbValue;

class MAudioEventController : public MPartController {
    LUMETRA_DECLARE_CLASS(MAudioEventController, MPartController)
public:
    enum : int32_t {
        kFileNameTag = 10000,
        kEventNameTag = 10001,
        kStartTag = 10002,
        kEndTag = 10003,
        kLengthTag = 10004,
        kOffsetTag = 10005,
        kSnapPointTag = 10006,
        kVolumeTag = 10007,
        kFadeInTag = 10008,
        kFadeOutTag = 10009,
        kMutedTag = 10010,
        kLockedTag = 10011,
        kAllTag = 10014,
    };
    static constexpr int32_t kFieldCount = 12;
    static constexpr float kLowestDb = -60.0f;
    static constexpr float kHighestDb = 6.0f;

    MAudioEventController();
    MAudioEventController(MEvent* event, MContext* context);
    ~MAudioEventController() override;
    static CmObject* createForEvent(CmObject* object);

    // "fileName", "eventName", "start", "end", "length", "offset", "snapPoint", "volume",
    // "fadeIn", "fadeOut", "muted", "locked"; none for other names.
    UValue* findValue(const char* name) override;
    int32_t getInfoCount() override { return kFieldCount; }
    const char* getInfoTitle(int32_t index) override;
    UView* createInfoControl(int32_t index) override;

    using MPartController::update;
    void update(CmObject* sender, int32_t hint) override;
    void refresh(int32_t tag) override;

protected:
    // Between 0 and the clip's length less the event's.
    double limitOffset(double offset) override { return limitOffsetToValueLimits(offset); }

private:
    MAudioEvent* getAudioEvent() const;
    void renameClip();
    void editDescription();
    void editSnapPoint();
    void editFade(bool in);

    UStringValue* fileName_ = nullptr;
    UStringValue* eventName_ = nullptr;
    TTimeValue* snapPoint_ = nullptr;
    PDbValue* volume_ = nullptr;
    MRelativeTimeValue* fadeIn_ = nullptr;
    MRelativeTimeValue* fadeOut_ = nullptr;
};

void registerAudioEventControllerClasses();

} // namespace lumetra
