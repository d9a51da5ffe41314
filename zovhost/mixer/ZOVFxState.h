#pragma once
// The saved state of one insert slot of a mixer channel: which plug-in it holds (as a
// reference text that survives changes of the plug-in list), the plug-in's whole state as
// a bank record, its program, and whether it is on and its editor open. The channel writes
// it into the project and reads it back.

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "mixer/ui/ZOVEffectTypeValue.h"
#include "ui/controls/UValue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

struct UTranslatedString;

class ZOVFxState : public FShared {
    LUMETRA_DECLARE_CLASS(ZOVFxState, FShared)
public:
    // The block that carries the user word: its tag, the word, then unused bytes.
    static constexpr uint32_t kUserWordTag = 0x49734D69; // "IsMi"
    static constexpr int32_t kUserWordPadding = 120;
    // A stored bank above this is refused, whatever the stream holds.
    static constexpr int64_t kMaxBankSize = int64_t(64) << 20;

    ZOVFxState();
    ZOVFxState(const ZOVFxState& other);
    CmObject* clone() const override { return new ZOVFxState(*this); }

    // Back to an empty slot; capture allowed again.
    void reset();
    // The state of the plug-in now in the slot; false for an unbound state or one read
    // from a file and not yet restored.
    bool capture();
    // The stored form, with the user word block.
    bool write(FArchive& archive) override;
    // False when the stream ends early or a stored size cannot be right; a read state
    // is not overwritten by a capture until it is reset.
    bool read(FArchive& archive) override;
    // The stored state back into the slot: the listed plug-in is loaded unless the slot
    // holds it already, then it takes the bank, program, user word and on state. A plug-in
    // that is not listed empties the slot and is reported in the mixer's load messages.
    // False only for an unbound state.
    bool restore();

    void bind(int32_t channel, int16_t slot)
    {
        channel_ = channel;
        slot_ = slot;
    }
    int32_t getChannel() const { return channel_; }
    int16_t getSlot() const { return slot_; }

    const CmStr& getReference() const { return reference_; }
    void setReference(const char* reference) { reference_ = CmStr(reference ? reference : ""); }
    const std::vector<uint8_t>& getBankData() const { return bankData_; }
    void setBankData(std::vector<uint8_t> data) { bankData_ = std::move(data); }
    int32_t getUserWord() const { return userWord_; }
    void setUserWord(int32_t word) { userWord_ = word; }
    bool isActive() const { return active_ != 0; }
    void setActive(bool on)
    {
        active_ = on ? 1 : 0;
        activeValue_.setValue(active_);
    }
    bool isCaptureEnabled() const { return captureEnabled_ != 0; }
    // The slot no longer keeps the state of a plug-in that is not installed.
    void forgetPlugIn()
    {
        reference_ = CmStr("");
        bankData_.clear();
        held_ = 0;
    }
    // The plug-in refused the stored state: the stored bytes stay what a capture keeps until
    // the user changes the slot (another plug-in, or a parameter of this one).
    bool isHeld() const { return held_ != 0; }
    void releaseHeld() { held_ = 0; }

    ZOVEffectTypeValue typeValue_;
    UIntValue programValue_{0, 32767};
    UIntValue parameterIndexValue_{0, 32767};
    UIntValue activeValue_{0, 1};
    UIntValue editValue_{0, 1};

private:
    std::string slotText(const char* name, UTranslatedString& group, UTranslatedString& channel) const;
    std::string missingPlugInText(const char* name) const;
    std::string refusedText(const char* name) const;

    int32_t channel_ = -1;
    int16_t slot_ = 0;
    CmStr reference_;
    std::vector<uint8_t> bankData_;
    int32_t userWord_ = 0;
    uint8_t active_ = 0;
    uint8_t editorOpen_ = 0;
    uint8_t captureEnabled_ = 1;
    uint8_t held_ = 0;
};

void registerZovFxStateClasses();

} // namespace lumetra
