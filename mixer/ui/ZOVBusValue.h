#pragma once
// Values that choose a bus: a channel's output, input or send destination (ZOVBusValue),
// the master's output pair and a send effect's output. They keep the bus identifier and
// the list index, so that a stored choice follows its bus when the lists change.

#include "ui/controls/UValue.h"

namespace lumetra {

class UMenu;

class ZOVBusValue : public UValue {
    LUMETRA_DECLARE_CLASS(ZOVBusValue, UValue)
public:
    enum Kind : int32_t {
        kOutputPair = 0,
        kMonoInput = 1,
        kStereoInput = 2,
        kSend = 3,
        kSendByOutput = 4,
        kActiveOutputPair = 5,
        kNumberedOutputPair = 6,
    };

    explicit ZOVBusValue(int32_t kind = kOutputPair);
    CmObject* clone() const override;

    // The index in the kind's list; storing it updates the identifier.
    void setValue(int32_t index) override;
    // The index, derived from the identifier when it is not known yet.
    int32_t getValue() const override;
    int32_t getMin() const override { return 0; }
    int32_t getMax() const override;
    void getString(CmStr& text) const override;

    // Kinds 0 and 3 to 6 store the identifier, 1 and 2 the index, as int32.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    // Switching between mono and stereo inputs doubles or halves the index.
    void setBusWidth(int32_t kind, int32_t channel);
    int32_t getKind() const { return kind_; }
    int32_t getChannel() const { return channel_; }
    int32_t getBusId() const { return busId_; }
    void setBusId(int32_t id);
    int32_t getIndex() const { return index_; }
    // The top byte of the identifier; 1 for 0.
    int32_t getBusType() const;
    void updateBusId();
    // The index, doubled for output pairs.
    int32_t getChannelIndex() const;
    // One item per bus the channel may use (tag: the index), separators between bus
    // types, the present choice checked.
    void fillMenu(UMenu& menu);

protected:
    QuietState saveQuietState() const override { return {index_, busId_}; }
    void restoreQuietState(const QuietState& state) override
    {
        index_ = int32_t(state.first);
        busId_ = int32_t(state.second);
    }

private:
    int32_t derivedIndex() const;

    int32_t kind_;
    int32_t channel_ = -1;
    int32_t busId_ = 0;
    mutable int32_t index_ = -1;
};

// The master's output: the numbered output pair name of channel 2v.
class ZOVMasterBusValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(ZOVMasterBusValue, UIntValue)
public:
    ZOVMasterBusValue() : UIntValue(0, 5) {}
    CmObject* clone() const override;
    void getString(CmStr& text) const override;
};

// A send effect's output: 0 the master, v the destination 2v.
class ZOVFxOutputBusValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(ZOVFxOutputBusValue, UIntValue)
public:
    ZOVFxOutputBusValue() : UIntValue(0, 5) {}
    CmObject* clone() const override;
    // The active output pairs - 1.
    int32_t getMax() const override;
    void getString(CmStr& text) const override;
};

void registerBusValueClasses();

} // namespace lumetra
