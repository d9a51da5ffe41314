/*
 * Carries audio between the operator graph and the busses of the engine and the host. A template
 * makes an initialised instance through createInstance; process then handles one slice per call.
 * The send and virtual busses add their samples to the buffer a connected output points at and
 * zero the source, so nothing is added twice. The master bus works the other way: its inputs lie
 * directly in engine memory, so its process has work only while a tap is set. Buffer addresses can
 * change, and resume is where the operators bind to them again.
 */
#include "devices/audio/ABusOps.h"

#include "devices/audio/AEngineInterface.h"
#include "devices/audio/AHostBussesInterface.h"
#include "devices/audio/ANode.h"
#include "devices/audio/AOperatorContainer.h"
#include "devices/audio/AudioGraph.h"
#include "foundation/object/FClass.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {

// The sample block of a slice inside a per-slice buffer of the graph (silent or scratch).
float* sliceOf(float* buffer, int32_t slice) {
    // Slices lie one after another: with a block of 64 samples, slice 3 starts at sample 192. A
    // null buffer stays null instead of becoming a small invalid address.
    return buffer != nullptr ? buffer + static_cast<size_t>(slice) * AudioGraph::instance().blockSize() : nullptr;
}

// An output row entry that names a real target: an unconnected output writes to scratch.
float* targetOf(float* const* row, int32_t i, int32_t slice) {
    float* d = row != nullptr ? AOperator::rowEntry(row, i) : nullptr;
    // Null covers both a missing row and the scratch block, so callers need a single test. The
    // comparison uses this slice's block, so the slice passed must be the one the row belongs to.
    return d != nullptr && d != sliceOf(AudioGraph::instance().scratchBuffer(), slice) ? d : nullptr;
}

// An input row entry that names a real buffer: an input without one reads silence.
float* sourceOf(float* const* row, int32_t i, int32_t slice) {
    float* s = row != nullptr ? AOperator::rowEntry(row, i) : nullptr;
    // Filtering out the shared silence keeps the master's tap from being handed a buffer that
    // other inputs read too.
    return s != nullptr && s != sliceOf(AudioGraph::instance().silentBuffer(), slice) ? s : nullptr;
}

// The last number handed out, shared by all virtual busses of the process. After a reset to -1 the
// first instance gets 0 and the next 1; an instance that fails to initialise does not give its
// number back.
std::atomic<int32_t> gBusNumber{-1};

// The one graph instance of a bus template: null when the template is an instance itself or
// has made its instance already (then `made`, unused, is dropped).
AOperator* makeOnlyInstance(AOperator& templ, uint8_t& hasInstance, AOperator* made) {
    if (templ.isInitialised() || hasInstance != 0) {
        made->release();
        return nullptr;
    }
    made->setTemplate(&templ);
    // The flag is set only after this succeeds, so a failed attempt can be repeated. Nothing
    // clears it afterwards: the template makes no second instance even when the first is gone.
    if (!made->initialise()) {
        made->release();
        return nullptr;
    }
    hasInstance = 1;
    return made;
}

} // namespace

// --- Send bus ----------------------------------------------------------------------------

ASendBus::ASendBus(int32_t outputCount) : AOperator("Sends", nullptr), outputCount_(std::max(outputCount, 0)) {}

// hasInstance_ is not copied and starts at 0, so an instance made by the original does not count
// against the copy.
ASendBus::ASendBus(const ASendBus& other) : AOperator(other), outputCount_(other.outputCount_) {}

AOperator* ASendBus::createInstance() { return makeOnlyInstance(*this, hasInstance_, new ASendBus(outputCount_)); }

bool ASendBus::initialise() {
    if (isInitialised())
        return false;
    createOutputNodes(outputCount_);
    setInitialised(true);
    return true;
}

bool ASendBus::process(int32_t slice) {
    AEngineInterface* engine = AEngineInterface::instance();
    const int32_t block = AudioGraph::instance().blockSize();
    float* const* row = getCurrentOutputRow();
    const int32_t outputs = std::min(outputCount_, getNumOutputs());
    for (int32_t i = 0; i < outputs; ++i) {
        float* d = targetOf(row, i, slice);
        float* s = engine->engineGetBusSlot(i);
        if (d == nullptr || s == nullptr)
            continue;
        // The slot holds the bus's slices in sequence. The pointer moves only after the null test
        // above.
        s += static_cast<size_t>(block) * slice;
        for (int32_t k = 0; k < block; ++k) {
            // Added rather than stored, because other sources may already have written to the same
            // input.
            d[k] += s[k];
            s[k] = 0.0f;
        }
    }
    return true;
}

// --- Master bus --------------------------------------------------------------------------

AMasterBus::AMasterBus(int32_t channelCount) : AOperator("Master", nullptr), channelCount_(channelCount) {}

AMasterBus::AMasterBus(const AMasterBus& other) : AOperator(other), channelCount_(other.channelCount_) {}

AMasterBus::~AMasterBus() { delete tap_.exchange(nullptr); }

AOperator* AMasterBus::createInstance() {
    return makeOnlyInstance(*this, hasInstance_, new AMasterBus(channelCount_));
}

bool AMasterBus::initialise() {
    if (isInitialised())
        return false;
    // Must come before resume, which returns early on an operator that is not initialised and
    // would leave it without inputs.
    setInitialised(true);
    resume();
    return true;
}

void AMasterBus::resume() {
    AOperator::resume();
    if (!isInitialised())
        return;
    removeNodes();
    // One channel still gives two inputs, of which only input 0 is bound to an engine bus below;
    // six channels give six, all bound.
    createInputNodes(std::max(int32_t{2}, channelCount_), ANode::kExternal);
    AEngineInterface* engine = AEngineInterface::instance();
    for (int32_t i = 0; i < channelCount_ && i < getNumInputs(); ++i) {
        ANode* node = getInputNode(i);
        node->setExternalBuffer(engine->engineGetBusBuffer(i));
        node->setNoClear();
    }
    updateBufferTables();
}

void AMasterBus::setChannelCount(int32_t n) {
    if (!isInitialised())
        return;
    // An equal count is not enough to skip the work: the engine may have moved its bus buffers, so
    // each input's address is compared with the current one. A single mismatch or missing node
    // leads to a rebuild.
    if (n == channelCount_) {
        AEngineInterface* engine = AEngineInterface::instance();
        bool same = true;
        for (int32_t i = 0; i < channelCount_ && same; ++i) {
            ANode* node = getInputNode(i);
            same = node != nullptr && node->getChannelBuffer(0) == engine->engineGetBusBuffer(i);
        }
        if (same)
            return;
    }
    channelCount_ = n;
    resume();
}

void AMasterBus::setTap(bool enabled, TapCallback callback, uintptr_t user) {
    // Enabling with a null callback still makes a record: isTapEnabled then returns true, but
    // process passes over the inputs without silencing them.
    Tap* record = enabled ? new Tap{callback, user} : nullptr;
    Tap* old = tap_.exchange(record, std::memory_order_acq_rel);
    // The exchange comes first, so a block that starts later loads the new record and only one
    // already running can still use the old. The hold lives until the closing brace, past the
    // delete.
    if (old != nullptr) {
        // The audio thread may be inside a block with the old record.
        AProcessingHold hold;
        delete old;
    }
}

bool AMasterBus::isTapEnabled() const { return tap_.load(std::memory_order_acquire) != nullptr; }

bool AMasterBus::process(int32_t slice) {
    // Loaded once, so the whole slice uses the same callback and user data even if setTap swaps
    // the record meanwhile.
    const Tap* tap = tap_.load(std::memory_order_acquire);
    if (tap == nullptr)
        return true;
    const int32_t block = AudioGraph::instance().blockSize();
    float* const* row = getCurrentInputRow();
    for (int32_t i = 0; i < getNumInputs(); ++i) {
        float* b = sourceOf(row, i, slice);
        if (b == nullptr || tap->callback == nullptr)
            continue;
        // The size is in bytes, four per float: 64 samples are passed as 256. The channel is the
        // input's index, so skipped inputs leave gaps in the numbers rather than shifting them.
        const int16_t r = tap->callback(static_cast<int16_t>(i), b, block * 4, tap->user);
        // Cleared before the result is tested, so the channel whose callback returned 0 is
        // silenced as well; the channels after it are left untouched.
        std::memset(b, 0, sizeof(float) * static_cast<size_t>(block));
        if (r == 0)
            break;
    }
    return true;
}

// --- Virtual bus -------------------------------------------------------------------------

AOpVirtualBus::AOpVirtualBus() : AOperator("Virtual Bus", nullptr) {}

AOpVirtualBus::AOpVirtualBus(const char* name) : AOperator(name, nullptr) {}

// hostBus_ stays -1 in the copy, since the host bus belongs to the original; otherwise destroying
// the copy could remove it.
AOpVirtualBus::AOpVirtualBus(const AOpVirtualBus& other) : AOperator(other), busNumber_(other.busNumber_) {}

AOpVirtualBus::~AOpVirtualBus() {
    if (isInitialised() && hostBus_ >= 0)
        if (AHostBussesInterface* busses = AHostBussesInterface::instance())
            busses->removeExternalBus(hostBus_);
}

void AOpVirtualBus::resetBusNumbers() { gBusNumber.store(-1); }

AOperator* AOpVirtualBus::createInstance() {
    if (isInitialised() && !isInstancing())
        return nullptr;
    auto* instance = new AOpVirtualBus();
    // fetch_add returns the value before the addition, hence the + 1.
    instance->busNumber_ = gBusNumber.fetch_add(1) + 1;
    instance->setRegistrable(isRegistrable());
    instance->setInstancing(isInstancing());
    instance->setTemplate(this);
    instance->setPlugIn(isPlugIn());
    if (!instance->initialise()) {
        instance->release();
        return nullptr;
    }
    return instance;
}

bool AOpVirtualBus::initialise() {
    if (isInitialised())
        return false;
    createInputNodes(2, ANode::kOwned);
    createOutputNodes(1);
    float* l = getInputNode(0)->getChannelBuffer(0);
    float* r = getInputNode(1)->getChannelBuffer(0);
    setInitialised(true);
    if (l != nullptr && r != nullptr) {
        getInputNode(0)->setNoClear();
        getInputNode(1)->setNoClear();
        AHostBussesInterface* busses = AHostBussesInterface::instance();
        const uint32_t tag = kHostBusTag;
        // Spells the tag from its highest byte down: 0x56, 0x49, 0x52, 0x54 become "VIRT", closed
        // by a terminator.
        const char name[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), '\0'};
        // The host receives the raw addresses of the two input buffers, which is why resume passes
        // them again and the destructor removes the bus.
        hostBus_ = busses != nullptr ? busses->addExternalBus(name, kHostBusKind, 0, l, r, busNumber_) : -1;
        if (hostBus_ < 0)
            hostBus_ = -1;
        setActive(true);
        setFedExternally(true);
    }
    return true;
}

void AOpVirtualBus::resume() {
    AOperator::resume();
    if (hostBus_ < 0)
        return;
    // Read after the base class has resumed, so that the host gets the addresses valid from now
    // on.
    float* l = getInputNode(0) != nullptr ? getInputNode(0)->getChannelBuffer(0) : nullptr;
    float* r = getInputNode(1) != nullptr ? getInputNode(1)->getChannelBuffer(0) : nullptr;
    if (l != nullptr && r != nullptr)
        if (AHostBussesInterface* busses = AHostBussesInterface::instance())
            busses->setExternalBusBuffers(hostBus_, l, r);
}

bool AOpVirtualBus::process(int32_t slice) {
    const int32_t block = AudioGraph::instance().blockSize();
    float* d = targetOf(getCurrentOutputRow(), 0, slice);
    float* const* in = getCurrentInputRow();
    float* a = in != nullptr && getNumInputs() > 0 ? rowEntry(in, 0) : nullptr;
    float* b = in != nullptr && getNumInputs() > 1 ? rowEntry(in, 1) : nullptr;
    if (d == nullptr || a == nullptr || b == nullptr)
        return true;
    // With both inputs on one buffer the sum below would count the signal twice: a sample of 0.5
    // would arrive as 1.0.
    if (a == b) {
        for (int32_t k = 0; k < block; ++k) {
            d[k] += a[k];
            a[k] = 0.0f;
        }
        return true;
    }
    for (int32_t k = 0; k < block; ++k) {
        d[k] += a[k] + b[k];
        a[k] = b[k] = 0.0f;
    }
    return true;
}

void AOpVirtualBus::setName(const char* name) {
    AOperator::setName(name);
    // The host gets the name as the base class stored it, not the argument.
    if (hostBus_ >= 0)
        if (AHostBussesInterface* busses = AHostBussesInterface::instance())
            busses->renameExternalBus(hostBus_, getName().text());
}

// --- Engine Out --------------------------------------------------------------------------

ADummyMaster::ADummyMaster() : AOperator("Engine Out", nullptr) {}

AOperator* ADummyMaster::createInstance() {
    if (isInitialised())
        return nullptr;
    auto* instance = new ADummyMaster();
    instance->setTemplate(this);
    if (!instance->initialise()) {
        instance->release();
        return nullptr;
    }
    return instance;
}

bool ADummyMaster::initialise() {
    if (isInitialised())
        return false;
    createOutputNodes(2);
    setInitialised(true);
    resume();
    return true;
}

void ADummyMaster::resume() {
    AOperator::resume();
    AOperatorContainer* root = rootContainer();
    // An instance may not be in a container yet when initialise calls this; it then stays
    // unconnected until a later resume finds the root.
    if (!isInitialised() || root == nullptr)
        return;
    AOperator* inserts = root->findOperator("Master Inserts");
    if (inserts == nullptr)
        return;
    // Two outputs against six insert inputs connect pairs 0 and 1 only.
    const int32_t count = std::min(getNumOutputs(), inserts->getNumInputs());
    for (int32_t i = 0; i < count; ++i)
        root->connectNodes(this, i, inserts, i);
}

void registerBusOperatorClasses() {
    // Each class can be created without arguments; the constructor defaults give four sends and
    // two master channels.
    registerClass<ASendBus>(AOperator::classRecord(), &createDefaultInstance<ASendBus>);
    registerClass<AMasterBus>(AOperator::classRecord(), &createDefaultInstance<AMasterBus>);
    registerClass<AOpVirtualBus>(AOperator::classRecord(), &createDefaultInstance<AOpVirtualBus>);
    registerClass<ADummyMaster>(AOperator::classRecord(), &createDefaultInstance<ADummyMaster>);
}

} // namespace lumetra
