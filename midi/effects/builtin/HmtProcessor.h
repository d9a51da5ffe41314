#pragma once
// "Micro Tuner": notes retuned by a cent offset per pitch class. For a plug-in instrument each
// note-on carries its offset as the note's detune; for MIDI hardware the offsets go out as a
// tuning message (a real-time or a non-real-time one) before the notes. The twelve offsets are
// the effect's automation parameters.
//
// The offsets and modes are written on the main thread and read on the player's, so the copies
// the player reads are atomic; the tuning messages the player's thread sends come from a ring
// of messages made in advance.

#include "midi/effects/PBuiltinEffects.h"
#include "midi/effects/PMidiEffect.h"
#include "midi/effects/PEffectPresets.h"
#include "midi/effects/builtin/PEffectKeyboard.h"
#include "midi/setup/PMidiValues.h"
#include "ui/controls/UValue.h"

#include <array>
#include <atomic>
#include <vector>

namespace lumetra {

class FByteStream;
class FMemoryStream;
class PSysexEvent;

class HmtProcessor : public PMidiEffect, public PKeyboardEffect, public PPresetDataSource {
    LUMETRA_DECLARE_CLASS(HmtProcessor, PMidiEffect)
public:
    static constexpr const char* kComponent = "Micro Tuner";
    // The preset list of its tunings.
    static constexpr const char* kPresetList = "Micro Tunings";
    static constexpr int32_t kPitchClasses = 12;
    static constexpr int32_t kUserMap = 7;
    enum ConvertMode : int32_t { kInstrument, kRealTime, kNonRealTime };
    static constexpr int32_t kRealTimeLength = 20;
    static constexpr int32_t kNonRealTimeLength = 36;
    // The values by tag; the local id of each is kFirstId + tag (0x2002 and 0x2003 unused).
    enum Tag : int32_t { kTuningMode = 0, kConvertMode = 1, kChannel = 4, kPurity = 5, kFirstOffset = 6, kTagEnd = 18 };
    static constexpr int32_t kFirstId = 0x2000;
    // Tuning messages the player's thread may have waiting at once.
    static constexpr int32_t kRingMessages = 64;
    static constexpr double kAuditionSeconds = 0.4;

    HmtProcessor();
    ~HmtProcessor() override;
    CmObject* clone() const override;

    void bind(PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend) override;
    bool processEvent(PEvent* event) override;
    bool processLiveEvent(PEvent* event) override { return processEvent(event); }
    bool ignoresEvent(PEvent*) override { return false; }
    int32_t processRange(double fromTicks, double toTicks, int32_t flag) override;
    void onLocated(const TBarPosition& signature) override;

    UValue* queryParameterKind5(int32_t tag) override;
    UValue* getParameterTag(const char* name) override;
    // " C " .. " B " and the slot's name, for the offsets.
    bool getParameterName(int32_t tag, CmStr& text) override;
    bool getEffectParameterName(int32_t tag, CmStr& text) const override;
    bool parameterChanged(UValue* value, double time) override;
    bool setParameterFromEvent(const PParamEvent& event) override;
    // The slot switches' ids are not the tuner's: every automation event goes to its offsets.
    bool applyParamEvent(const PParamEvent& event) override;
    // The keyboard's keys audition their tuning.
    void update(CmObject* sender, int32_t hint) override;
    // A window of its own (mode 1); the track inspector embeds no view of it.
    bool hasInspector() const override { return true; }
    bool hasEditor() const override { return false; }
    UView* openEditor(int32_t mode, const char* title) override;
    bool closeEditors() override;
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    bool getKeyboardLook(const char* name, PEffectKeyboard::Look& look) override;
    void adoptKeyboard(const char* name, PEffectKeyboard* keyboard) override;

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The magic word, channel, tuning mode, convert mode, purity and the twelve offsets; a
    // block without the magic is the older one after a stored base record (skipped through
    // `archive` when given).
    bool writeBlock(FByteStream& stream) const;
    bool readBlock(FByteStream& stream, FArchive* archive = nullptr);
    // "Preset": the list of the effect's presets (made on first use); other names none.
    CmObject* findObject(const char* name) { return preset_.find(name); }
    FMemoryStream* createPresetData() const override;
    bool applyPresetData(CmObject* object) override;

    UValue* value(int32_t tag) { return tag >= 0 && tag < kTagEnd ? values_[size_t(tag)] : nullptr; }
    int32_t getOffset(int32_t pitchClass) const { return offsets_[size_t(pitchClass)].load(std::memory_order_relaxed); }
    std::array<int32_t, kPitchClasses> getOffsets() const;
    // The message of the convert mode over the offsets (empty for the instrument's).
    static std::vector<uint8_t> tuningMessage(int32_t convertMode, const std::array<int32_t, kPitchClasses>& offsets);
    // The same into `bytes`; its length (0 for the instrument's).
    static int32_t fillTuningMessage(int32_t convertMode, const std::array<int32_t, kPitchClasses>& offsets,
                                     std::array<uint8_t, kNonRealTimeLength>& bytes);
    PEffectKeyboard* getKeyboard() const { return keyboard_; }
    // The note's detune: its pitch class's offset, on note-ons above velocity 0.
    void detune(PMidiEvent& note) const;

protected:
    bool answersSendCondition() const override { return true; }

private:
    int32_t tagOf(int32_t localId) const;
    void publish();
    // A message of the ring over the current offsets, none when every one is still waiting.
    PSysexEvent* ringMessage(int32_t convertMode);
    // Main thread: the table at once to the output.
    void sendTable();
    void audition();

    UStringListValue tuningMode_;
    UStringListValue convertMode_;
    PMidiChannelValue channel_;
    UIntValue purity_{1, 100};
    std::array<UIntValue, kPitchClasses> offsetValues_{};
    std::array<UValue*, kTagEnd> values_{};

    std::array<std::atomic<int32_t>, kPitchClasses> offsets_{};
    std::atomic<int32_t> playedTuning_{kUserMap};
    std::atomic<int32_t> playedConvert_{kInstrument};
    // Made on the main thread; the player's thread takes one only it holds.
    std::array<PSysexEvent*, kRingMessages> ring_{};
    uint32_t ringCursor_ = 0;
    PEffectKeyboard* keyboard_ = nullptr; // its view retained
    PEffectPreset preset_{*this, kPresetList, *this};
};

void registerHmtProcessorClass();

} // namespace lumetra
