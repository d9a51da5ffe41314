/*
 * Links audio ports to each other and manages the sample memory that input nodes mix into. A link
 * is held on both sides: the output keeps its target, the input keeps a chain of sources threaded
 * through the outputs' own sourceLink_. connect and disconnect call the same method on the
 * partner, and busy_ ends that mutual call. Changes to links or external memory end with the
 * operator updating its buffer tables.
 */
#include "devices/audio/ANode.h"

#include "devices/audio/AOperator.h"
#include "devices/audio/AudioGraph.h"
#include "project/tracks/common/buffercache/BufferCache.h"

#include <cstring>

namespace lumetra {

ANode::ANode() : PPort(nullptr, "Node") {}

ANode::ANode(AOperator* op, bool isInput, int32_t bufferMode)
    : PPort(op, "Node"), operator_(op), isInput_(isInput ? 1 : 0), bufferMode_(bufferMode) {
    if (isInput)
        setFlags(getFlags() | kInput);
    allocateBuffers();
}

ANode::ANode(const ANode& other)
    : PPort(other), operator_(other.operator_), noClear_(other.noClear_), isInput_(other.isInput_),
      bufferMode_(other.bufferMode_) {}

ANode::~ANode() {
    operator_ = nullptr; // the operator is going or gone: no table to update
    // Either branch makes the partners forget this node, so none of them keeps a pointer to it.
    if (isInput_ != 0) {
        disconnect(nullptr);
    } else if (target_ != nullptr) {
        disconnect(target_);
    }
    freeBuffers();
}

ANode* ANode::asNode(PPort* port) const {
    return port != nullptr && port->isA("ANode") ? static_cast<ANode*>(port) : nullptr;
}

void ANode::tablesChanged() {
    if (operator_ != nullptr)
        operator_->updateBufferTables();
}

bool ANode::connect(PPort* port) {
    if (busy_ != 0)
        return true; // the echo of this node's own request
    ANode* other = asNode(port);
    if (other == nullptr)
        return false;
    if (isInput_ == 0 && target_ != nullptr && target_ != other)
        disconnect(target_);
    // The partner calls back into this node while it records its own side; busy_ makes that inner
    // call return true at once. So the partner's side is complete before this side is written.
    busy_ = 1;
    const bool linked = other->connect(this);
    busy_ = 0;
    if (!linked)
        return false;
    bool result = true;
    if (isInput_ != 0 && other->isInput_ == 0) {
        other->sourceLink_ = nullptr;
        ANode** link = &sourceLink_;
        while (*link != nullptr) {
            if (*link == other) { // already a source: keep one entry
                tablesChanged();
                return true;
            }
            link = &(*link)->sourceLink_;
        }
        *link = other;
        ++connectionCount_;
    } else if (isInput_ == 0 && other->isInput_ != 0) {
        target_ = other;
        // Set rather than counted up, because connecting again to the same target must leave it at
        // 1.
        connectionCount_ = 1;
    } else {
        // Two inputs or two outputs: undo what the other side recorded.
        busy_ = 1;
        other->disconnect(this);
        busy_ = 0;
        result = false;
    }
    tablesChanged();
    return result;
}

bool ANode::disconnect(PPort* port) {
    if (busy_ != 0)
        return true;
    if (isInput_ != 0 && port == nullptr) {
        // Each pass takes the first source off the chain, so the loop ends with the chain empty.
        while (sourceLink_ != nullptr)
            if (!disconnect(sourceLink_))
                return false;
        tablesChanged();
        return true;
    }
    ANode* other = asNode(port);
    if (other != nullptr) {
        busy_ = 1;
        other->disconnect(this);
        busy_ = 0;
    }
    if (isInput_ == 0) {
        // With null or a port other than the target, the real target has not been told yet;
        // without this call its chain would keep this node.
        if (target_ != nullptr && target_ != other) {
            busy_ = 1;
            target_->disconnect(this);
            busy_ = 0;
        }
        target_ = nullptr;
        connectionCount_ = 0;
        tablesChanged();
        return true;
    }
    // Walking the links rather than the nodes removes the first source like a later one: from A,
    // B, C, dropping B makes A's link point to C.
    ANode** link = &sourceLink_;
    while (*link != nullptr && *link != other)
        link = &(*link)->sourceLink_;
    // A port that is not a node ends here too, since `other` is then null and the walk runs to the
    // end.
    if (*link == nullptr)
        return false;
    *link = other->sourceLink_;
    other->sourceLink_ = nullptr;
    --connectionCount_;
    tablesChanged();
    return true;
}

PPort* ANode::getConnection(int32_t index) const {
    if (isInput_ == 0)
        return target_;
    ANode* source = sourceLink_;
    for (int32_t i = 0; source != nullptr && i < index; ++i)
        source = source->sourceLink_;
    // A negative index skips the loop and would otherwise yield the first source.
    return index < 0 ? nullptr : source;
}

bool ANode::prepare() {
    allocateBuffers();
    return true;
}

float* ANode::getChannelBuffer(int32_t slice) const {
    return slice >= 0 && slice < AudioGraph::kMaxSlices ? sliceBuffers_[slice] : nullptr;
}

void ANode::setExternalBuffer(float* block) {
    freeBuffers();
    // The mode change makes a later prepare keep these pointers. Slice k starts k blocks in: with
    // 64 samples a block, slice 2 starts at sample 128. A null block leaves the node without
    // buffers.
    bufferMode_ = kExternal;
    const AudioGraph& graph = AudioGraph::instance();
    if (block != nullptr)
        for (int32_t k = 0; k < graph.sliceCount(); ++k)
            sliceBuffers_[k] = block + static_cast<size_t>(k) * graph.blockSize();
    tablesChanged();
}

void ANode::allocateBuffers() {
    if (isInput_ == 0)
        return;
    const AudioGraph& graph = AudioGraph::instance();
    // Without a block size nothing can be sized; a node constructed that early gets its buffers
    // from a later prepare.
    if (graph.blockSize() == 0)
        return;
    if (bufferMode_ == kExternal)
        return; // keeps the memory setExternalBuffer gave it
    freeBuffers();
    if (bufferMode_ == kOwned) {
        const int32_t slices = graph.sliceCount();
        ownedBlock_ = bufferCacheAllocate(static_cast<size_t>(graph.blockSize()) * slices);
        if (ownedBlock_ != nullptr)
            for (int32_t k = 0; k < slices; ++k)
                sliceBuffers_[k] = ownedBlock_ + static_cast<size_t>(k) * graph.blockSize();
    }
    clearBuffers();
}

void ANode::freeBuffers() {
    // External memory never gets into ownedBlock_, so it is only forgotten here, not released.
    if (ownedBlock_ != nullptr) {
        bufferCacheRelease(ownedBlock_);
        ownedBlock_ = nullptr;
    }
    for (float*& buffer : sliceBuffers_)
        buffer = nullptr;
}

void ANode::clearBuffers() {
    if (isInput_ == 0 || noClear_ != 0)
        return;
    const size_t bytes = sizeof(float) * static_cast<size_t>(AudioGraph::instance().blockSize());
    for (float* buffer : sliceBuffers_) {
        // Slices are filled from 0 upwards without gaps, so the first null ends the list.
        if (buffer == nullptr)
            break;
        std::memset(buffer, 0, bytes);
    }
}

void ANode::setNoClear() { noClear_ = 1; }

} // namespace lumetra
