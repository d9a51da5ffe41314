#pragma once
// An audio port of an operator. An output node feeds at most one input node; an input node
// sums any number of sources into the sample buffers it holds (one block per slice).

#include "devices/core/PPort.h"

#include <cstdint>

namespace lumetra {

class AOperator;

class ANode : public PPort {
    LUMETRA_DECLARE_CLASS(ANode, PPort)
public:
    enum BufferMode : int32_t {
        kNoBuffers = 0, // every output node
        kExternal = 1,  // slice buffers point into memory someone else owns
        kOwned = 2,     // one block from the sample buffer cache
    };

    // A node without operator (the class registry's factory).
    ANode();
    ANode(AOperator* op, bool isInput, int32_t bufferMode);
    // A copy starts without buffers or links (`prepare` gives it buffers): the buffers and
    // partners stay the original's.
    ANode(const ANode& other);
    ~ANode() override;
    CmObject* clone() const override { return new ANode(*this); }

    bool connect(PPort* other) override;
    // Null: an input node drops all its sources, an output node its target.
    bool disconnect(PPort* other) override;
    bool disconnectAll() override { return disconnect(nullptr); }
    int32_t isConnected() const override { return connectionCount_ != 0 ? 1 : 0; }
    // Output node: its target (any index); input node: source `index`, null past the end.
    PPort* getConnection(int32_t index) const override;
    // No playback event travels through the operator graph.
    bool acceptsEventClass(const char*) const override { return false; }

    virtual bool isInputNode() const { return isInput_ != 0; }
    virtual bool isOutputNode() const { return isInput_ == 0; }
    virtual int32_t getConnectionCount() const { return connectionCount_; }
    virtual AOperator* getOperator() const { return operator_; }
    virtual bool prepare();
    virtual float* getChannelBuffer(int32_t slice) const;
    virtual void setExternalBuffer(float* block);
    virtual void allocateBuffers();
    virtual void freeBuffers();
    // Zeroes a block at every slice buffer of an input node, unless no-clear is set.
    virtual void clearBuffers();
    virtual void setNoClear();

    ANode* getTarget() const { return target_; }
    int32_t getBufferMode() const { return bufferMode_; }

private:
    void tablesChanged();
    ANode* asNode(PPort* port) const;

    AOperator* operator_ = nullptr;
    ANode* target_ = nullptr;
    ANode* sourceLink_ = nullptr; // input: first source; output: next source of the same input
    int32_t connectionCount_ = 0;
    float* sliceBuffers_[4] = {nullptr, nullptr, nullptr, nullptr};
    float* ownedBlock_ = nullptr;
    uint8_t busy_ = 0;
    uint8_t noClear_ = 0;
    uint8_t isInput_ = 0;
    int32_t bufferMode_ = kNoBuffers;
};

} // namespace lumetra
