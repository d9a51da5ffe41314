#pragma once
// "Chorder": each played note becomes a chord. Every trigger key has up to eight chord
// variations; the velocity or the interval of two held keys chooses one, and the chord mode
// decides whether each key has chords of its own, one octave of chords repeats, or one chord
// is moved to the played key. Two keyboards in its window pick the trigger key and edit the
// chord.
//
// The chords and settings are written on the main thread and read while events are sent, so
// each zone's bits and each setting are atomic words; the keys held, the note ends and the
// remembered variations belong to the sending thread alone.

#include "midi/effects/PBuiltinEffects.h"
#include "midi/effects/PMidiEffectBase.h"
#include "midi/effects/PEffectPresets.h"
#include "midi/effects/builtin/PEffectKeyboard.h"
#include "midi/setup/PMidiValues.h"
#include "ui/controls/UValue.h"

#include <array>
#include <atomic>
#include <limits>

namespace lumetra {

class CmBitSet;
class FMemoryStream;

class ChordProcessor : public PMidiEffectBase, public PKeyboardEffect, public PPresetDataSource {
    LUMETRA_DECLARE_CLASS(ChordProcessor, PMidiEffectBase)
public:
    static constexpr const char* kComponent = "Chorder";
    static constexpr int32_t kKeys = 128;
    static constexpr int32_t kVariations = 8;
    static constexpr int32_t kZones = kKeys * kVariations;
    static constexpr int32_t kZoneWords = kKeys / 32;
    static constexpr int32_t kNone = -1;
    enum ChordMode : int32_t { kAllNotes, kOneOctave, kGlobalTranspose };
    enum SwitchMode : int32_t { kVelocitySwitch, kNoteRangeSwitch, kNoSwitch };
    // The values by tag; the local id of each is kFirstId + tag.
    enum Tag : int32_t {
        kChordMode,
        kChannel,
        kSwitchMode,
        kChordZones,
        kReset,
        kThru,
        kVariationLimit,
        kFirstChordModeRadio,
        kFirstSwitchModeRadio = kFirstChordModeRadio + 3,
        kFirstVariationRadio = kFirstSwitchModeRadio + 4,
        kTagCount = kFirstVariationRadio + kVariations
    };
    static constexpr int32_t kFirstId = 0x2000;
    static constexpr int32_t kDefaultDisplayKey = 60;
    // The trigger and chord keyboards: toggling keys across.
    static constexpr int16_t kKeyboardOptions = 5;

    ChordProcessor();
    ~ChordProcessor() override;
    CmObject* clone() const override;

    bool processEvent(PEvent* event) override;

    UValue* queryParameterKind5(int32_t tag) override;
    UValue* getParameterTag(const char* name) override;
    bool parameterChanged(UValue* value, double time) override;
    // The keyboards' clicks; any other change fills the empty variations first.
    void update(CmObject* sender, int32_t hint) override;
    // A window of its own (mode 1); the track inspector embeds no view of it.
    bool hasInspector() const override { return true; }
    bool hasEditor() const override { return false; }
    UView* openEditor(int32_t mode, const char* title) override;
    bool closeEditors() override;
    // "KeyboardView1" the trigger keyboard, "KeyboardView2" the chord keyboard.
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    bool getKeyboardLook(const char* name, PEffectKeyboard::Look& look) override;
    void adoptKeyboard(const char* name, PEffectKeyboard* keyboard) override;

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The chorder's block: 1024 zones as bit sets, then channel, chord mode, switch mode,
    // thru and variation limit. A block cut short reads as zeros.
    bool writeBlock(FArchive& archive) const;
    bool readBlock(FArchive& archive);
    // "Preset": the list of the effect's presets (made on first use); other names none.
    CmObject* findObject(const char* name) { return preset_.find(name); }
    FMemoryStream* createPresetData() const override;
    bool applyPresetData(CmObject* object) override;

    UValue& value(int32_t tag) { return *values_[size_t(tag)]; }
    const UValue& value(int32_t tag) const { return *values_[size_t(tag)]; }
    static int32_t zoneIndex(int32_t key, int32_t variation) { return key * kVariations + variation; }
    bool hasNote(int32_t zone, int32_t note) const;
    void setNote(int32_t zone, int32_t note, bool on);
    bool isZoneEmpty(int32_t zone) const;
    // The zone as a bit set of 128 bits.
    void getZone(int32_t zone, CmBitSet& bits) const;
    void clearZones();
    // An empty variation repeats the nearest lower one that has notes (variation 0 as it is).
    void fillEmptyVariations();
    int32_t getDisplayKey() const { return displayKey_; }
    // The key whose zones the editor shows: by chord mode from the display key.
    int32_t getZoneKey();
    int32_t getEditedZone() { return zoneIndex(getZoneKey(), chordZones_.getValue()); }
    // The sending thread's memory of the variation each key's last note-on chose.
    int32_t getRememberedVariation(int32_t key) const { return memory_[size_t(key & 0x7F)]; }
    PEffectKeyboard* getKeyboard(bool trigger) const { return trigger ? trigger_ : chordKeys_; }

protected:
    bool answersSendCondition() const override { return true; }

private:
    using ZoneWords = std::array<std::atomic<uint32_t>, kZoneWords>;

    // The sending thread.
    void makeChord(const PMidiEvent& played);
    int32_t chooseVariation(const PMidiEvent& played, int32_t& key) const;
    void followHeldKeys(const PMidiEvent& played);
    void takeUpClearing();
    // The main thread.
    void showRadios();
    void publish();
    void refreshEditor();
    void showEditedZone();
    void layOutTrigger();
    void triggerClicked();
    void chordClicked();
    void dropKeyboards();
    void copyFrom(const ChordProcessor& other);

    UStringListValue chordMode_;
    PMidiChannelValue channel_;
    UStringListValue switchMode_;
    UIntValue chordZones_{0, kVariations - 1};
    UIntValue reset_{0, 1};
    UIntValue thru_{0, 1};
    UIntValue variationLimit_{1, kVariations};
    std::array<UIntValue, 3 + 4 + kVariations> radios_{};
    std::array<UValue*, kTagCount> values_{};

    std::array<ZoneWords, kZones> zones_{};
    std::atomic<int32_t> playedChordMode_{kGlobalTranspose};
    std::atomic<int32_t> playedSwitchMode_{kNoSwitch};
    std::atomic<int32_t> playedLimit_{1};
    std::atomic<bool> playedThru_{true};
    // Count the main thread's requests to forget the held keys, and the note ends too.
    std::atomic<uint32_t> clearings_{0};
    std::atomic<uint32_t> resets_{0};

    // The sending thread's.
    uint32_t seenClearings_ = 0;
    uint32_t seenResets_ = 0;
    std::array<uint32_t, kZoneWords> held_{};
    // When each key's last played-back note ends; a key sounds while its end lies after the
    // note in hand (no list of copies: one time per key).
    std::array<double, kKeys> ends_{};
    double lastStart_ = std::numeric_limits<double>::lowest();
    std::array<int8_t, kKeys> memory_{};

    int32_t displayKey_ = kDefaultDisplayKey;
    PEffectKeyboard* trigger_ = nullptr;   // its view retained
    PEffectKeyboard* chordKeys_ = nullptr; // its view retained
    PEffectPreset preset_{*this, kComponent, *this};
};

void registerChordProcessorClass();

} // namespace lumetra
