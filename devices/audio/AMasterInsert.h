#pragma once
// The master inserts: the engine's output taken into the graph, its stereo pair routed
// through the plug-ins of insert slot 0 (before the master gain) and slot 1 (after it), and
// every further channel passed straight to the master bus. A patch (`AOPatch`) says how a
// slot's plug-in takes and gives back the two channels. The routing adds splitters where a
// channel must both enter a plug-in and bypass it, and delays that compensate plug-in
// latency when delay compensation is on. Two virtual busses, "Left" and "Right", let the
// host feed the master pair.

#include "devices/audio/AOperator.h"
#include "foundation/object/CmObject.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class ADelayOp;
class AOperatorContainer;
class AOpVirtualBus;
class FByteStream;
class Merge2to1Op;
class SplitIn2Op;

// The channel routing of one insert slot. Per channel: the operator id that takes the
// channel and its input (-1: no operator takes it, the channel passes the slot by; -2: the
// slot's operator does not take it), and the operator id that gives it back and its output
// (-2: the channel ends in the source operator; -1: none named, so the routing also leads
// the channel around the source operator).
class AOPatch : public CmObject {
    LUMETRA_DECLARE_CLASS(AOPatch, CmObject)
public:
    static constexpr int32_t kNone = -1;
    static constexpr int32_t kNotTaken = -2;
    // Bounds of a patch read from a project file.
    static constexpr int32_t kMaxChannels = 64;
    static constexpr int32_t kMaxPatches = 16;

    AOPatch() : AOPatch(2, 0) {}
    // A channel count outside 0 … kMaxChannels counts as 0.
    AOPatch(int32_t channelCount, int32_t slotIndex);
    AOPatch(const AOPatch& other) = default;
    AOPatch& operator=(const AOPatch& other) = default;
    CmObject* clone() const override { return new AOPatch(*this); }

    // Big-endian int32: the channel count, then per channel source, source input, target,
    // target output. An operator id whose operator has a processor is written as the
    // processor's unique plug-in id.
    bool writePatch(FByteStream& stream) const;
    // Refuses a channel count outside 0 … kMaxChannels or beyond the bytes left. Stored
    // operator references above 0 become the operator id of the slot's insert operator
    // (the stored plug-in need not be the one the slot holds now); inputs and outputs are
    // reset to the channel's own index. Never creates an operator.
    bool readPatch(FByteStream& stream);

    int32_t getSlotIndex() const { return slotIndex_; }
    int32_t getChannelCount() const { return static_cast<int32_t>(source_.size()); }
    // -1 for a channel outside the patch.
    int32_t getSource(int32_t c) const { return at(source_, c); }
    int32_t getSourceInput(int32_t c) const { return at(sourceInput_, c); }
    int32_t getTarget(int32_t c) const { return at(target_, c); }
    int32_t getTargetOutput(int32_t c) const { return at(targetOutput_, c); }
    void setChannel(int32_t c, int32_t source, int32_t sourceInput, int32_t target, int32_t targetOutput);

private:
    static int32_t at(const std::vector<int32_t>& v, int32_t c) {
        return c >= 0 && c < static_cast<int32_t>(v.size()) ? v[static_cast<size_t>(c)] : kNone;
    }
    void resize(int32_t n);

    int32_t slotIndex_;
    std::vector<int32_t> source_;
    std::vector<int32_t> sourceInput_;
    std::vector<int32_t> target_;
    std::vector<int32_t> targetOutput_;
};

class AMasterInsert : public AOperator {
    LUMETRA_DECLARE_CLASS(AMasterInsert, AOperator)
public:
    explicit AMasterInsert(int32_t channelCount = 2);
    // A copy shares nothing the original owns: it starts uninitialised, with empty patches.
    AMasterInsert(const AMasterInsert& other);
    // Takes the virtual busses and every operator the routing inserted out of the root.
    ~AMasterInsert() override;
    CmObject* clone() const override { return new AMasterInsert(*this); }

    AOperator* createInstance() override;
    // Makes the two virtual busses in the root and the templates of the routing.
    bool initialise() override;
    // Inputs on the engine's output busses, one per channel.
    void resume() override;
    // Moves the engine's output into the graph.
    bool process(int32_t slice) override;
    int32_t getLatency() override { return compensation_; }
    // Wires the virtual busses to the stereo inputs and rebuilds the routing.
    bool setSpeakerArrangement(void* inputArrangement, void* outputArrangement) override;
    // The object archive form: int32 2, then both patches; reading rebuilds the routing.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // Reading a project's state may make patches and nothing else.
    const FClassFilter& getStateClasses() const override;
    bool writePatches(FByteStream& stream) const;
    // At most kMaxPatches patches; the first two go to the slots.
    bool readPatches(FByteStream& stream);

    void setChannelCount(int32_t n);
    // Slot 0 or 1; null leaves the slot to a plain 2-in, 2-out pass.
    void setPatchOperator(int32_t slot, AOperator* op);
    void rebuildRouting();
    // While a send effect on the main pair has latency, the routing takes the send returns
    // itself (each delayed to the latest) and delays the dry mix by as much.
    bool takesSendReturns() const { return sendCompensation_ > 0; }

    int32_t getChannelCount() const override { return channelCount_; }
    const AOPatch& getPatch(int32_t slot) const { return patches_[slot == 1 ? 1 : 0]; }
    AOpVirtualBus* getVirtualBus(int32_t i) const { return i == 0 ? left_ : i == 1 ? right_ : nullptr; }
    int32_t getSplitterCount() const { return static_cast<int32_t>(splitters_.size()); }
    int32_t getDelayCount() const { return static_cast<int32_t>(delays_.size()); }
    ADelayOp* getDelay(int32_t i) const;
    SplitIn2Op* getSplitter(int32_t i) const;
    bool hasOutputBuffer(int32_t channel) const;

private:
    struct Source {
        AOperator* op;
        int32_t output;
    };

    AOperator* insertFromTemplate(AOperator* templ, AOperator* before);
    ADelayOp* insertDelay(int32_t samples, int32_t channels, AOperator* before);
    void removeInserted();
    void removeFromOwner(AOperator* op);

    // The container the virtual busses and routing operators live in (the root when this
    // was initialised); their templates are this operator's, so they go before it does.
    AOperatorContainer* owner_ = nullptr;
    AOpVirtualBus* virtualTemplate_ = nullptr;
    AOpVirtualBus* left_ = nullptr;
    AOpVirtualBus* right_ = nullptr;
    std::vector<uint16_t> outputFlags_;
    AOPatch patches_[2];
    SplitIn2Op* splitterTemplate_ = nullptr;
    ADelayOp* delayTemplate_ = nullptr;
    Merge2to1Op* mergerTemplate_ = nullptr;
    std::vector<AOperator*> splitters_;
    std::vector<AOperator*> delays_;
    std::vector<AOperator*> mergers_;
    int32_t channelCount_;
    int32_t builtCount_ = 0;
    int32_t compensation_ = 0;
    int32_t sendCompensation_ = 0; // the latest send return's latency, in compensation_
};

void registerMasterInsertClasses();

} // namespace lumetra
