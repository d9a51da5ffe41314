#pragma once
// PHitpointControls: the values of the sample editor's hitpoint panel for the edited clip,
// kept with the clip's attributes: the detection sensitivity (the clip's threshold shown
// inverted), the loop range's length in bars and beats with its signature, the tempo they
// give, and the note filter that keeps only the hitpoints close to a note grid.

#include <cstdint>

#include "foundation/misc/UConverter.h"
#include "foundation/object/FShared.h"
#include "ui/controls/UDescriptionClient.h"

namespace lumetra {

class PAudioClip;
class PSampleEditController;
class TSignatureValue;
class UFloatValue;
class UIntValue;
class UStringListValue;
class UValue;

class PHitpointControls : public FShared, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(PHitpointControls, FShared)
public:
    // A clip without a threshold gets this sensitivity, and the threshold it stands for.
    static constexpr float kFirstSensitivity = 60.0f;
    static constexpr double kFirstThreshold = 0.4;
    static constexpr int32_t kMaxBars = 10;
    static constexpr int32_t kMaxBeats = 7;
    static constexpr float kMaxTempo = 1000.0f;
    // Tempos outside these count as none.
    static constexpr double kLowestTempo = 1.0;
    static constexpr double kHighestTempo = 600.0;
    // The note filter's entries: the sensitivity alone, then 1/4 to 1/32.
    enum : int32_t { kFilterSensitivity = 0, kFilterQuarter = 1, kFilterThirtySecond = 4 };
    // Within this of a grid position (in grid steps) a hitpoint is on the grid.
    static constexpr double kGridTolerance = 0.1;
    static constexpr const char* kSensitivityKey = "HPThreshold";
    static constexpr const char* kBarsKey = "HPBars";
    static constexpr const char* kBeatsKey = "HPBeats";
    static constexpr const char* kNumeratorKey = "HPSigNum";
    static constexpr const char* kDenominatorKey = "HPSigDenom";
    static constexpr const char* kFilterKey = "HPFilterMode";

    // The values read from the controller's clip; a clip without a threshold gets the
    // first one.
    explicit PHitpointControls(PSampleEditController* editor);
    PHitpointControls(const PHitpointControls&) = delete;
    PHitpointControls& operator=(const PHitpointControls&) = delete;
    ~PHitpointControls() override;
    CmObject* clone() const override { return nullptr; }

    // Every value, enabled or not (the controller enables them in hitpoint mode).
    void setEnabled(bool enabled);
    // "sensitivity", "bars", "beats", "signature", "tempo", "filter"; none for other names.
    UValue* getValue(const char* name) override;
    // The panel's signature box counts numerators from 1 and denominators from 2 to 16.
    UView* verifyView(UView* view, UIElement* element) override;
    CmObject* getObject() override { return this; }

    UFloatValue* getSensitivityValue() const { return sensitivity_; }
    TSignatureValue* getSignatureValue() const { return signature_; }
    UIntValue* getBarsValue() const { return bars_; }
    UIntValue* getBeatsValue() const { return beats_; }
    UFloatValue* getTempoValue() const { return tempo_; }
    UStringListValue* getFilterValue() const { return filter_; }

    // Beats a minute of a loop that many seconds long, `bars` bars of the signature and
    // `beats` quarter notes; -1 without a length, without bars or beats, for a denominator
    // of 0 and outside 1 to 600.
    static double tempoOf(double seconds, int32_t bars, int32_t beats, int32_t numerator, int32_t denominator);
    // The clip's loop range at the values' length; -1 without a clip or viewer.
    double computeTempo() const;
    // The tempo value (disabled without a tempo) and the clip's "LoopTempo" follow.
    void refreshTempo();
    // Mode 0 clears every hitpoint's state, so that the sensitivity alone decides; 1 to 4 keep
    // the hitpoints within a tenth of a grid step of 1/4 to 1/32 notes (from the loop start,
    // through the project's tempo), one to a grid position, and disable the others. -1: the
    // filter value's entry.
    void applyNoteFilter(int32_t mode);

    // From the six values and (passed on by the controller) the clip.
    void update(CmObject* sender, int32_t hint) override;
    using FShared::update;
    void retain() override { FShared::retain(); }
    void release() override { FShared::release(); }

private:
    PAudioClip* clip() const;
    int64_t loopStart() const;
    int64_t loopEnd() const;
    int32_t attribute(const char* key, int32_t missing) const;
    void setAttribute(const char* key, int32_t value);

    PSampleEditController* editor_; // not counted: it owns the controls
    UFloatValue* sensitivity_;
    TSignatureValue* signature_;
    UIntValue* bars_;
    UIntValue* beats_;
    UFloatValue* tempo_;
    UStringListValue* filter_;
};

// Lets an audio event be dropped where audio is taken: the event's frames of its clip's audio.
class UClusterFilter : public UObjectFilter {
    LUMETRA_DECLARE_CLASS(UClusterFilter, UObjectFilter)
public:
    UClusterFilter() : UObjectFilter("MAudioEvent", "AudioCluster") {}
    CmObject* clone() const override { return new UClusterFilter(*this); }
    // An audio event with a clip.
    bool canConvert(CmObject* object) override;
    // A cluster over the event's frames of the clip (one reference for the caller); none
    // when the clip has no audio.
    CmObject* convert(CmObject* object) override;
    // The start-up hook "UClusterFilter": one filter for the application's converter.
    static bool registerFilter();
};

void registerClusterFilterClasses();

} // namespace lumetra
