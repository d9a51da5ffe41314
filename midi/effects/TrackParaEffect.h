#pragma once
// "Track FX": a MIDI track's track parameters applied as its events play — a delay, a
// transposition, a velocity shift, velocity and length compression, two random modifiers, two
// range modifiers (limits and filters for velocity or pitch) and a scale on a root note. Every
// MIDI channel's insert slot 0 holds one ("TrackParameter"); any other slot can hold one too.

#include "framework/UValueProxy.h"
#include "midi/effects/PBuiltinEffects.h"
#include "midi/setup/PMidiValues.h"
#include "ui/controls/UValue.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace lumetra {

class PMidiEvent;

// A bound of a random modifier: its range follows the modifier's target (milliseconds for
// "Position" and "Length", -100..100 otherwise).
class TrackParaRandomBoundValue : public UValueProxy {
public:
    TrackParaRandomBoundValue() = default;
    // A new target for `kind` (with `owner` and `tag` when an owner is given), at its start
    // value; the proxy holds the only reference.
    void setTargetKind(int32_t kind, CmObject* owner = nullptr, int32_t tag = 0);
    void createTarget(int32_t kind, CmObject* owner = nullptr, int32_t tag = 0) { setTargetKind(kind, owner, tag); }
    static void rangeOf(int32_t kind, int32_t& min, int32_t& max);
    static constexpr int32_t startValue(int32_t) { return 0; }
};

// A bound of a range modifier: a note (shown by name) for "Note Limit" and "Note Filter", a
// velocity 1..127 otherwise.
class TrackParaRangeBoundValue : public UValueProxy {
public:
    TrackParaRangeBoundValue() = default;
    void setTargetKind(int32_t kind, CmObject* owner = nullptr, int32_t tag = 0);
    void createTarget(int32_t kind, CmObject* owner = nullptr, int32_t tag = 0) { setTargetKind(kind, owner, tag); }
    static bool isNoteKind(int32_t kind) { return kind == 3 || kind == 4; }
    static void rangeOf(int32_t kind, int32_t& min, int32_t& max);
    static int32_t startValue(int32_t kind) { return isNoteKind(kind) ? 0 : 1; }
};

using TrackParaRandomProxy = TrackParaRandomBoundValue;
using TrackParaRangeProxy = TrackParaRangeBoundValue;

class TrackParaEffect : public PMidiEffectBase {
    LUMETRA_DECLARE_CLASS(TrackParaEffect, PMidiEffectBase)
public:
    static constexpr const char* kName = "TrackParameter";
    static constexpr const char* kComponent = "Track FX";
    static constexpr int32_t kTransposeId = 10000;
    static constexpr int32_t kVelocityShiftId = 10001;
    static constexpr int32_t kLengthCompressionId = 10002;
    static constexpr int32_t kVelocityCompressionId = 10003;
    static constexpr int32_t kRandom1MinId = 10004;
    static constexpr int32_t kRandom1MaxId = 10005;
    static constexpr int32_t kRandom1TargetId = 10006;
    static constexpr int32_t kRandom2MinId = 10007;
    static constexpr int32_t kRandom2MaxId = 10008;
    static constexpr int32_t kRandom2TargetId = 10009;
    static constexpr int32_t kRange1MinId = 10010;
    static constexpr int32_t kRange1MaxId = 10011;
    static constexpr int32_t kRange1TargetId = 10012;
    static constexpr int32_t kRange2MinId = 10013;
    static constexpr int32_t kRange2MaxId = 10014;
    static constexpr int32_t kRange2TargetId = 10015;
    static constexpr int32_t kScaleId = 10016;
    static constexpr int32_t kScaleNoteId = 10017;
    static constexpr int32_t kDelayId = 10018;
    static constexpr int32_t kChannelizerId = 10019;
    // Random targets.
    enum RandomTarget : int32_t { kRandomOff = 0, kRandomPosition = 1, kRandomPitch = 2, kRandomVelocity = 3, kRandomLength = 4 };
    // Range modes.
    enum RangeMode : int32_t { kRangeOff = 0, kVelocityLimit = 1, kVelocityFilter = 2, kNoteLimit = 3, kNoteFilter = 4 };
    static constexpr int32_t kModeChoices = 5;
    // The bytes of an old-format track record that the import reads.
    static constexpr size_t kLegacyRecordSize = 191;

    // "Track FX", unbound: as the slots' menus make it.
    TrackParaEffect();
    // A channel's own, bound to its slot at once.
    TrackParaEffect(const char* name, PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend);
    ~TrackParaEffect() override;

    void bind(PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend) override;
    // The automatable ids, once per effect, in the order their positions in the tags follow.
    void registerParameters();

    // The track parameters on one event, in place; false: drop it.
    bool applyToEvent(PEvent* event);
    bool processEvent(PEvent* event) override;
    // Any parameter away from neutral.
    bool isActive() override;
    // The played copies change nothing (automation may move them off the shown values).
    bool playsNeutral() const;
    // Fills the effect from an old-format track record; false (nothing changed) for a record
    // shorter than kLegacyRecordSize.
    bool importLegacyTrackParameters(const uint8_t* record, size_t size);

    // A fraction as stored: 1/1 as 1, else numerator x 65536 + denominator.
    static int32_t packFraction(int32_t numerator, int32_t denominator);
    // A stored number below 4096 is 1/number; else the two halves.
    static void unpackFraction(int32_t packed, int32_t& numerator, int32_t& denominator);

    UValue* queryParameterKind5(int32_t tag) override;
    UValue* getParameterTag(const char* name) override { return parameters_.byName(*this, name); }
    bool getParameterName(int32_t tag, CmStr& text) override { return nameOf(tag, text); }
    bool getEffectParameterName(int32_t tag, CmStr& text) const override { return nameOf(tag, text); }
    bool parameterChanged(UValue* value, double time) override;
    bool applyParamEvent(const PParamEvent& event) override;
    bool setParameterFromEvent(const PParamEvent& event) override { return applyParamEvent(event); }
    bool handleGenericEvent(int32_t tag, double time, double value) override
    {
        return playTaggedAutomation(*this, tag, time, value);
    }
    bool hasInspector() const override { return true; }
    bool hasEditor() const override { return true; }
    UView* openEditor(int32_t mode, const char* title) override;
    bool closeEditors() override { return closeBuiltinEditors(*this); }

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // The random draws, for a test that repeats them.
    void seedRandom(uint32_t seed) { random_.seed(seed); }
    int32_t getRealTimeTranspose() const { return rtTranspose_.load(std::memory_order_relaxed); }
    int32_t getRealTimeDelay() const { return rtDelay_.load(std::memory_order_relaxed); }
    int32_t getRealTimeScale() const { return rtScale_.load(std::memory_order_relaxed); }

protected:
    bool answersSendCondition() const override { return true; }

private:
    // One random or range modifier: its choice, its two bounds and their played copies.
    template <class Bound>
    struct Modifier {
        UStringListValue target;
        Bound min;
        Bound max;
        int32_t targetId;
        std::atomic<int32_t> rtTarget{0};
        std::atomic<int32_t> rtMin{0};
        std::atomic<int32_t> rtMax{0};
        Modifier(const char* const* texts, int32_t id) : target(texts), targetId(id) {}
    };
    using RandomModifier = Modifier<TrackParaRandomBoundValue>;
    using RangeModifier = Modifier<TrackParaRangeBoundValue>;

    void setUpValues();
    bool nameOf(int32_t tag, CmStr& text) const;
    void applyRandom(PMidiEvent& event, const RandomModifier& modifier, bool noteOff);
    static bool applyRange(PMidiEvent& event, const RangeModifier& modifier, bool noteOff);
    // The bounds take the kind of the modifier's target, at its start value.
    template <class M>
    void retarget(M& modifier);
    // The bounds' cross-limits (min's value caps max's minimum and the other way round).
    template <class M>
    static void crossLimit(M& modifier);
    template <class M>
    static void copyModifier(M& modifier);
    template <class M>
    void setModifier(M& modifier, int32_t target, int32_t min, int32_t max);
    void copyCompressions();
    void copyAll();
    // The channel's "track parameters active" value, for insert slot 0.
    void tellHost();
    template <class Visit>
    void forEachModifier(Visit visit);

    UIntValue transpose_{-127, 127};
    UIntValue velocityShift_{-126, 126};
    UIntValue delay_{-50, 50};
    URationalValue lengthCompression_;
    URationalValue velocityCompression_;
    PMidiScaleValue scale_{PMidiScaleValue::kNoScale};
    PMidiKeyValue scaleNote_{0};
    PMidiChannelValue channelizer_;
    std::array<RandomModifier, 2> randoms_;
    std::array<RangeModifier, 2> ranges_;
    PEffectParameterTable parameters_;
    bool parametersRegistered_ = false;

    // Written on the main thread (edits, loading, import) and by automation; read per event.
    std::atomic<int32_t> rtTranspose_{0};
    std::atomic<int32_t> rtVelocityShift_{0};
    std::atomic<int32_t> rtDelay_{0};
    // Numerator in the high half, denominator in the low, so that a fraction reads whole.
    std::atomic<uint64_t> rtLengthCompression_{(1ull << 32) | 1u};
    std::atomic<uint64_t> rtVelocityCompression_{(1ull << 32) | 1u};
    std::atomic<int32_t> rtScale_{PMidiScaleValue::kNoScale};
    std::atomic<int32_t> rtScaleNote_{0};
    // Drawn on the thread that plays.
    PEffectRandom random_;
};

} // namespace lumetra
