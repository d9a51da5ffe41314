#pragma once
// The program of a MIDI track in its inspector: the patch names of the device the track
// plays to, when that device has any, else two number boxes for the bank and the program.
// It changes between the two whenever the inspector tells it the track changed.

#include <cstdint>

#include "ui/controls/UDescriptionClient.h"
#include "ui/windows/UView.h"

namespace lumetra {

class MMidiTrack;
class MMidiTrackEvent;
class PBankValue;
class PProgramValue;
class UBitmap;

class PMidiPresetChoice : public UView, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(PMidiPresetChoice, UView)
public:
    enum Mode : int32_t { kNotBuilt = 0, kPatchNames = 1, kNumbers = 2 };
    static constexpr int32_t kBankTag = 4005;
    static constexpr int32_t kProgramTag = 4004;
    static constexpr const char* kBankTemplate = "MidiBankControl";
    static constexpr const char* kProgramTemplate = "MidiProgramControl";

    PMidiPresetChoice() = default;
    // The track is not retained (the inspector's controller outlives its views); the
    // bitmap, when given, shows left of the patch names.
    PMidiPresetChoice(const URect& frame, MMidiTrackEvent* track, UBitmap* bitmap);
    PMidiPresetChoice(const PMidiPresetChoice&) = delete;
    PMidiPresetChoice& operator=(const PMidiPresetChoice&) = delete;
    ~PMidiPresetChoice() override;
    CmObject* clone() const override { return nullptr; }

    // In line with the track's output as it is now.
    void refresh();
    // Replaces the children by those of the mode.
    void rebuild(int32_t mode);
    int32_t getMode() const { return mode_; }
    MMidiTrackEvent* getTrackEvent() const { return track_; }

    // UDescriptionClient: "bank" and "program".
    void retain() override { UView::retain(); }
    void release() override { UView::release(); }
    CmObject* getObject() override { return this; }
    UValue* getValue(const char* name) override;

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    MMidiTrack* track() const;
    void dropValues();

    MMidiTrackEvent* track_ = nullptr; // not counted
    int32_t mode_ = kNotBuilt;
    PBankValue* bank_ = nullptr;       // owned
    PProgramValue* program_ = nullptr; // owned
    UBitmap* bitmap_ = nullptr;        // not counted: the skin keeps it
};

void registerMidiPresetChoiceClasses();

} // namespace lumetra
