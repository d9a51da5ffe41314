#pragma once
// "Dorvik 5": the arpeggiator among the slots' effects. Its values are the controls' settings;
// two engines play them, one over the notes the track plays, one over live input, and the
// settings reach them through atomic copies the main thread publishes.

#include "midi/effects/PBuiltinEffects.h"
#include "midi/effects/PMidiEffect.h"
#include "midi/effects/PEffectPresets.h"
#include "midi/effects/builtin/ArpEngine.h"
#include "midi/effects/builtin/ArpSettings.h"
#include "midi/effects/builtin/PEffectKeyboard.h"
#include "midi/setup/PMidiValues.h"
#include "ui/controls/UValue.h"

#include <array>
#include <atomic>
#include <memory>

namespace lumetra {

class FByteStream;
class FMemoryStream;

class PMidiArpeggiator : public PMidiEffect, public ArpEngineOwner, public PKeyboardEffect, public PPresetDataSource {
    LUMETRA_DECLARE_CLASS(PMidiArpeggiator, PMidiEffect)
public:
    static constexpr const char* kComponent = "Dorvik 5";
    static constexpr int32_t kTag = 0x61727067; // "arpg"
    static constexpr int32_t kVersion = 0x20010801;
    static constexpr double kLookahead = 15.0;
    static constexpr int32_t kReservedWords = 12;
    // The values by tag; the local id of each is kFirstId + tag.
    enum Tag : int32_t {
        kMute,
        kMode,
        kThreshold,
        kQuantize,
        kLength,
        kLowerLimit,
        kUpperLimit,
        kNoteMin,
        kNoteMax,
        kRecMode,
        kRange,
        kImmediateRange,
        kUseClassic,
        kPort,
        kChannel,
        kFirstTab,
        kThru = kFirstTab + ArpSharedState::kPatternSteps,
        kFirstModeSwitch,
        kReset = kFirstModeSwitch + int32_t(arpsettings::kChoiceCount),
        kTagCount
    };
    static constexpr int32_t kFirstId = 0x2000;
    // The chord keyboard: toggling keys across, from C1, marked as the chorder marks a chord.
    static constexpr int16_t kKeyboardOptions = 5;
    static constexpr int32_t kKeyboardLowestKey = 36;
    static constexpr int32_t kKeyboardMarkColour = 19;

    PMidiArpeggiator();
    ~PMidiArpeggiator() override;
    CmObject* clone() const override;

    void bind(PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend) override;
    bool processEvent(PEvent* event) override;
    bool processLiveEvent(PEvent* event) override;
    // Note-ons and note-offs only.
    bool ignoresEvent(PEvent* event) override;
    // flag 0: the played engine over [from, to); any other: the live engine.
    int32_t processRange(double fromTicks, double toTicks, int32_t flag) override;
    void onTimer(int32_t id) override;
    void onLocated(const TBarPosition& signature) override;
    void onCycleJump(double leftTicks, double lengthTicks, const TBarPosition& signature) override;
    bool onCycleWrapped() override;
    bool onStopped() override;
    bool onStarted() override;

    UValue* queryParameterKind5(int32_t tag) override;
    UValue* getParameterTag(const char* name) override;
    bool parameterChanged(UValue* value, double time) override;
    // A panel of its own (mode 1; the common window without an installed panel); no view to
    // embed.
    bool hasInspector() const override { return true; }
    bool hasEditor() const override { return false; }
    UView* openEditor(int32_t mode, const char* title) override;
    bool closeEditors() override;

    // The preset control "Preset" and the chord keyboard "KeyboardView"; none for other
    // elements.
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    // Toggling keys across, showing the chord the RecMode plays.
    bool getKeyboardLook(const char* name, PEffectKeyboard::Look& look) override;
    void adoptKeyboard(const char* name, PEffectKeyboard* keyboard) override;
    // A click on the chord keyboard: its marked keys become the chord.
    void update(CmObject* sender, int32_t hint) override;
    PEffectKeyboard* getKeyboard() const { return keyboard_; }

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The "arpg" block (no magic), in the stream's order; another tag or version leaves the
    // settings as they are and the stream where the block began.
    bool writeBlock(FByteStream& stream) const;
    bool readBlock(FByteStream& stream, FArchive* archive = nullptr);
    // "Preset": the list of the effect's presets (made on first use); other names none.
    CmObject* findObject(const char* name) { return preset_.find(name); }
    FMemoryStream* createPresetData() const override;
    bool applyPresetData(CmObject* object) override;
    // The chord the RecMode plays: up to twelve keys 0..127 in rising order, the rest ended.
    void setChord(const bool (&marked)[ArpEngine::kKeys]);

    // The value of a tag (none for kPort).
    UValue* value(int32_t tag) { return values_[size_t(tag)]; }
    const UValue* value(int32_t tag) const { return values_[size_t(tag)]; }
    // The main thread's copy of the engines' settings.
    uint32_t getModeWord() const { return mode_; }
    const std::array<int16_t, ArpSharedState::kPatternSteps>& getPattern() const { return pattern_; }
    int32_t getPatternLength() const { return patternLength_; }
    const std::array<int8_t, ArpSharedState::kChordBytes>& getChord() const { return chord_; }
    double getPlayedPosition() const { return playedPosition_; }
    // The engines, for the thread that runs them and for tests.
    ArpEngine& engine(bool played) { return played ? *played_ : *live_; }
    const ArpSharedState& engineState(bool played) const { return played ? playedState_ : liveState_; }
    void seedRandom(uint32_t seed) { random_.seed(seed); }

protected:
    bool answersSendCondition() const override { return true; }

private:
    // What the main thread publishes; the engines' thread takes it up at its next call.
    struct Published {
        std::atomic<uint32_t> mode{0};
        std::atomic<int32_t> threshold{1};
        std::atomic<int32_t> quantize{120};
        std::atomic<int32_t> length{120};
        std::atomic<int32_t> range{12};
        std::atomic<int32_t> lowerLimit{1};
        std::atomic<int32_t> upperLimit{127};
        std::atomic<bool> mute{false};
        std::atomic<bool> recMode{false};
        std::atomic<bool> thru{false};
        std::atomic<int32_t> patternLength{4};
        std::array<std::atomic<int16_t>, ArpSharedState::kPatternSteps> pattern{};
        std::array<std::atomic<int8_t>, ArpSharedState::kChordBytes> chord{};
        std::atomic<int32_t> noteMin{1};
        std::atomic<int32_t> noteMax{127};
        // Each counts its kind of change; a side that saw another count takes it up.
        std::atomic<uint32_t> settings{0};
        std::atomic<uint32_t> rebuilds{0};
        std::atomic<uint32_t> ranges{0};
    };
    struct Seen {
        uint32_t settings = ~0u;
        uint32_t rebuilds = 0;
        uint32_t ranges = 0;
    };

    ArpSharedState& arpState(bool played) override { return played ? playedState_ : liveState_; }
    PEvent* takeArpInput(bool played, double fromTicks, double toTicks) override;
    void requeueArpInput(bool played, PEvent* event) override;
    PMidiEvent* makeArpNote() override;
    void sendArpNote(bool played, PMidiEvent* note) override;
    uint32_t arpRandom() override { return uint32_t(random_.next()); }

    // Main thread: the settings to the engines; `rebuild` flags both for a rebuild, `range`
    // sets both engines' range from NoteMin and NoteMax.
    void publish(bool rebuild, bool range);
    void settingsChanged() { mode_ |= ArpSharedState::kRebuild | ArpSharedState::kRebuildToo; }
    // The engines' thread: what was published since its last call.
    void takeUp(bool played);
    void updateEnables();
    // The chord keyboard marks the chord's keys and no other.
    void showChord();
    void showMode(int32_t choice);
    void patternFromTabs();
    void copySettingsFrom(const PMidiArpeggiator& other);
    int32_t indexOf(int32_t localId) const;
    void placeEngine(bool played, double ticks);
    bool isOn(int32_t tag) const { return values_[size_t(tag)]->getValue() != 0; }

    // Main thread.
    uint32_t mode_ = arpsettings::kDefaultModeWord;
    std::array<int16_t, ArpSharedState::kPatternSteps> pattern_{4, 2, 3, 1};
    int32_t patternLength_ = 4;
    std::array<int8_t, ArpSharedState::kChordBytes> chord_{64, 69, 74, 79, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    UIntValue mute_{0, 1};
    UStringListValue modeChoice_;
    UIntValue threshold_{1, 12};
    UStringListValue quantize_;
    UStringListValue length_;
    PMidiNoteValue lowerLimit_{1, 127};
    PMidiNoteValue upperLimit_{1, 127};
    PMidiNoteValue noteMin_{1, 127};
    PMidiNoteValue noteMax_{1, 127};
    UIntValue recMode_{0, 1};
    UIntValue range_{6, 116};
    UIntValue immediateRange_{0, 1};
    UIntValue useClassic_{0, 1};
    PMidiChannelValue channel_;
    std::array<ArpTabValue, ArpSharedState::kPatternSteps> tabs_{};
    UIntValue thru_{0, 1};
    std::array<UIntValue, arpsettings::kChoiceCount> modeSwitches_{};
    UIntValue reset_{0, 1};
    std::array<UValue*, kTagCount> values_{};
    int32_t currentSwitch_ = arpsettings::kDownOnly;

    Published published_;
    // The engines' thread.
    ArpSharedState playedState_;
    ArpSharedState liveState_;
    Seen seenPlayed_;
    Seen seenLive_;
    double playedPosition_ = 0.0;
    PEffectRandom random_;
    std::unique_ptr<ArpEngine> played_;
    std::unique_ptr<ArpEngine> live_;
    PEffectKeyboard* keyboard_ = nullptr; // its view retained
    PEffectPreset preset_{*this, kComponent, *this};
};

// The arpeggiator's own floating panel, which a UI library makes: the opener opens it (or
// brings the open one to the front) with the given name, the closer closes the effect's panel.
using PArpeggiatorPanelOpener = void (*)(PMidiArpeggiator& effect, const char* name);
using PArpeggiatorPanelCloser = void (*)(PMidiArpeggiator& effect);
void setArpeggiatorPanelHooks(PArpeggiatorPanelOpener opener, PArpeggiatorPanelCloser closer);

void registerMidiArpeggiatorClass();

} // namespace lumetra
