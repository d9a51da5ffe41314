/*
 * Wraps one audio effect processor as a device in the node graph: it makes the nodes, keeps the
 * pointer tables the processor reads and writes through, and passes on parameters, programs, state
 * and automation. An operator is useful only after initialise, which makes its nodes; setActive
 * then lets process run. The main thread fills the tables; for a slice, setCurrentSlice picks a
 * row and process hands it to the processor. Automation crosses to the audio thread in a ring that
 * queueParameterEvent fills and process empties while playing. Tables and ring are reallocated
 * only while an AProcessingHold stops processing.
 */
#include "devices/audio/AOperator.h"

#include "devices/audio/AEngineInterface.h"
#include "devices/audio/AFxManagerInterface.h"
#include "devices/audio/ANEffectInterface.h"
#include "devices/audio/ANode.h"
#include "devices/audio/AOpNativePresets.h"
#include "devices/audio/AOpXYZ.h"
#include "devices/audio/AudioGraph.h"
#include "foundation/object/FClass.h"
#include "include/zov2/zov2.h"
#include "model/playback/PParamEvent.h"
#include "persistence/streams/FStream.h"

#include <cstring>
#include <vector>

namespace lumetra {

AOperator::AOperator() : PDevice("") {}

// Giving a processor here also sends it the graph's sample rate and block size through
// setProcessor, but makes no nodes: the operator stays uninitialised until initialise is called.
AOperator::AOperator(const char* name, ZovEffectRecord* processor) : PDevice(name != nullptr ? name : "") {
    if (processor != nullptr)
        setProcessor(processor);
}

AOperator::AOperator(const AOperator& other) : PDevice(other.getName().text()) { copyOperatorFields(other); }

// The copy drives the same processor record as the original. The editor window and the preset bank
// are left out, because they belong to the one operator that opened or made them.
void AOperator::copyOperatorFields(const AOperator& other) {
    processor_ = other.processor_;
    effect_ = other.effect_;
    // Both would release the one effect: the copy only uses it.
    sharesEffect_ = effect_ != nullptr ? 1 : other.sharesEffect_;
    template_ = other.template_;
    viewX_ = other.viewX_;
    viewY_ = other.viewY_;
    listIndex_ = other.listIndex_;
    slotIndex_ = other.slotIndex_;
    operatorId_ = other.operatorId_;
    plugInIndex_ = other.plugInIndex_;
    scheduled_ = other.scheduled_;
    fedExternally_ = other.fedExternally_;
    initialised_ = other.initialised_;
    active_.store(other.active_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    plugIn_ = other.plugIn_;
    hasEditor_ = other.hasEditor_;
    registrable_ = other.registrable_;
    processedExternally_ = other.processedExternally_;
    instancing_ = other.instancing_;
    group_ = other.group_;
    canReplace_ = other.canReplace_;
    useReplacing_ = other.useReplacing_;
    queueEnabled_ = other.queueEnabled_;
    playing_.store(other.playing_.load());
    suspended_.store(other.suspended_.load());
    selected_ = other.selected_;
    // Only the capacity carries over: the copy gets a ring of its own, and events waiting in the
    // original stay there.
    if (other.ringCapacity_ > 0) {
        ring_ = new QueuedEvent[other.ringCapacity_];
        ringCapacity_ = other.ringCapacity_;
    }
    // Nodes of its own, of the same kinds, unconnected.
    for (int32_t i = 0; i < other.getNumInputs(); ++i) {
        ANode* node = other.getInputNode(i);
        addInput(new ANode(this, true, node != nullptr ? node->getBufferMode() : ANode::kOwned), false);
    }
    // Output nodes need no buffers, because fillTables points an output at the buffer of the input
    // it is connected to.
    for (int32_t i = 0; i < other.getNumOutputs(); ++i)
        addOutput(new ANode(this, false, ANode::kNoBuffers), false);
    updateBufferTables();
}

namespace {
// Main thread only, like the editors.
AOperator::EditorHooks gEditorHooks;
} // namespace

void AOperator::setEditorHooks(const EditorHooks& hooks) { gEditorHooks = hooks; }

// The editor closes first, while the effect it may be showing still exists. The presets and the
// effect go next, then the nodes and their tables.
AOperator::~AOperator() {
    if (editor_ != nullptr && gEditorHooks.close != nullptr)
        gEditorHooks.close(editor_); // it calls setEditor(nullptr) as it goes
    editor_ = nullptr;
    if (nativePresets_ != nullptr)
        nativePresets_->release();
    releaseEffect();
    removeNodes();
    // removeNodes has put the flag back to 0. Setting it again makes any later updateBufferTables
    // return at once instead of building tables for an operator that is going away.
    destroying_ = 1;
    delete[] ring_;
}

// Only an owned effect goes back to the manager. A shared one is just forgotten, since its owner
// will release it.
void AOperator::releaseEffect() {
    if (effect_ != nullptr && sharesEffect_ == 0) {
        if (AFxManagerInterface* manager = AFxManagerInterface::instance())
            manager->releaseEffect(effect_);
    }
    effect_ = nullptr;
}

// The previous effect is released before the new one is stored, so an effect this operator already
// owns must not be passed in again.
void AOperator::setEffect(ANEffectInterface* effect, bool shared) {
    releaseEffect();
    effect_ = effect;
    sharesEffect_ = shared ? 1 : 0;
}

// The answer 0 can mean that there is no processor or dispatcher as well as a plain 0 from the
// plug-in, so callers that need a clear yes compare with 1.
intptr_t AOperator::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    if (processor_ == nullptr || processor_->dispatcher == nullptr)
        return 0;
    return processor_->dispatcher(processor_, opcode, index, value, ptr, opt);
}

// --- Device node ---------------------------------------------------------------------------

int32_t AOperator::getParameterCount() { return processor_ != nullptr ? processor_->numParams : 0; }

bool AOperator::getParameterName(int32_t tag, CmStr& text) {
    if (processor_ != nullptr && tag >= 0 && tag < processor_->numParams) {
        char name[64] = {};
        dispatch(effGetParamName, tag, 0, name, 0.0f);
        // Ends the text even when the plug-in has filled the last byte.
        name[sizeof name - 1] = '\0';
        text = name;
        return true;
    }
    text = "Unknown";
    return false;
}

UView* AOperator::createView(int32_t kind) {
    if (kind == 0 && effect_ != nullptr)
        return effect_->createEditorWindow();
    return nullptr;
}

int32_t AOperator::getPresetBankCount() { return getNumPrograms() > 0 ? 1 : 0; }

// The one bank is made on first request and kept until the destructor releases it. The caller gets
// the operator's own pointer, with no reference added here.
PPresetBank* AOperator::getPresetBank(int32_t index) {
    if (index != 0 || getNumPrograms() <= 0)
        return nullptr;
    if (nativePresets_ == nullptr)
        nativePresets_ = new AOpNativePresets(this);
    return nativePresets_;
}

// --- Parameters and programs -----------------------------------------------------------------

float AOperator::getParameter(int32_t index) {
    if (processor_ == nullptr || processor_->getParameter == nullptr)
        return 0.0f;
    return processor_->getParameter(processor_, index);
}

// An index outside 0 to numParams - 1 is dropped silently. Automation arrives here too, through
// applyParameterEvent.
void AOperator::setParameter(int32_t index, float value) {
    if (processor_ != nullptr && processor_->setParameter != nullptr && index >= 0 && index < processor_->numParams)
        processor_->setParameter(processor_, index, value);
}

int32_t AOperator::getNumPrograms() { return processor_ != nullptr ? processor_->numPrograms : 0; }

void AOperator::setProgram(int32_t index) { dispatch(effSetProgram, 0, index, nullptr, 0.0f); }

// Has no effect before initialise. Turning on clears the inputs first, so that old audio left in
// the buffers is not played. The effect is resumed only on the change from inactive to active,
// while a repeated call just clears the buffers again.
void AOperator::setActive(bool on) {
    if (initialised_ == 0)
        return;
    if (on) {
        for (int32_t i = 0; i < getNumInputs(); ++i)
            if (ANode* node = getInputNode(i))
                node->clearBuffers();
        if (processor_ != nullptr && active_.load(std::memory_order_relaxed) == 0) {
            if (effect_ != nullptr)
                effect_->resume();
            else
                dispatch(effMainsChanged, 0, 1, nullptr, 0.0f);
        }
    }
    // Stored last, with release order: when process reads 1 with acquire order, the cleared
    // buffers and the resumed effect are already in place.
    active_.store(on ? 1 : 0, std::memory_order_release);
}

// --- Nodes -----------------------------------------------------------------------------------

void AOperator::removeInputs() {
    // Taking the last port first keeps the indices of the remaining ones unchanged. The port is
    // disconnected before removal so that its peers do not keep a link to it.
    while (getNumInputs() > 0) {
        PPort* port = getInput(getNumInputs() - 1);
        port->disconnectAll();
        removeInput(port);
    }
}

void AOperator::removeOutputs() {
    while (getNumOutputs() > 0) {
        PPort* port = getOutput(getNumOutputs() - 1);
        port->disconnectAll();
        removeOutput(port);
    }
}

// While the flag is set, updateBufferTables returns at once, so disconnecting ports cannot rebuild
// tables for a half-removed set of nodes. The flag is cleared at the end because the operator may
// be given new nodes afterwards.
void AOperator::removeNodes() {
    // Unlinked first, so that no table of another operator still names these buffers.
    destroying_ = 1;
    removeInputs();
    removeOutputs();
    destroying_ = 0;
    freeTables();
}

// Cuts the connections but keeps the nodes, unlike removeNodes.
void AOperator::disconnectAll() {
    for (int32_t i = 0; i < getNumOutputs(); ++i)
        getOutput(i)->disconnectAll();
    for (int32_t i = 0; i < getNumInputs(); ++i)
        getInput(i)->disconnectAll();
}

// Indices out of range give null nodes, so they end in false just as a refused connection does.
bool AOperator::connectNodes(AOperator* source, int32_t output, AOperator* target, int32_t input) {
    if (source == nullptr || target == nullptr)
        return false;
    ANode* from = source->getOutputNode(output);
    ANode* to = target->getInputNode(input);
    return from != nullptr && to != nullptr && from->connect(to);
}

bool AOperator::isInputConnected(int32_t i) {
    ANode* node = getInputNode(i);
    return node != nullptr && node->getConnection(0) != nullptr;
}

bool AOperator::isOutputConnected(int32_t i) {
    ANode* node = getOutputNode(i);
    return node != nullptr && node->getConnection(0) != nullptr;
}

bool AOperator::getInputProperties(void* record, int32_t index) {
    return processor_ != nullptr && dispatch(effGetInputProperties, index, 0, record, 0.0f) == 1;
}

bool AOperator::getOutputProperties(void* record, int32_t index) {
    return processor_ != nullptr && dispatch(effGetOutputProperties, index, 0, record, 0.0f) == 1;
}

// The input arrangement travels in the dispatcher's value argument and the output arrangement in
// its pointer argument. Without an output arrangement the input one serves for both sides.
bool AOperator::setSpeakerArrangement(void* inputArrangement, void* outputArrangement) {
    if (processor_ == nullptr || inputArrangement == nullptr || effect_ == nullptr)
        return false;
    // The effect is suspended around the change only if it is running now, and resumed only if
    // this call suspended it. An operator that was already suspended or inactive therefore stays
    // so.
    const bool suspendHere = !isSuspended() && active_.load(std::memory_order_acquire) != 0;
    if (suspendHere)
        effect_->suspend();
    const intptr_t answer =
        dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(inputArrangement),
                 outputArrangement != nullptr ? outputArrangement : inputArrangement, 0.0f);
    if (suspendHere)
        effect_->resume();
    return answer == 1;
}

// The cast relies on the ports being ANode objects, which is what createInputNodes and the copy
// add.
ANode* AOperator::getInputNode(int32_t i) const {
    return i >= 0 && i < getNumInputs() ? static_cast<ANode*>(getInput(i)) : nullptr;
}

ANode* AOperator::getOutputNode(int32_t i) const {
    return i >= 0 && i < getNumOutputs() ? static_cast<ANode*>(getOutput(i)) : nullptr;
}

// The tables hold raw buffer addresses, so they are refilled after the nodes have been prepared.
void AOperator::prepareInputs() {
    for (int32_t i = 0; i < getNumInputs(); ++i)
        if (ANode* node = getInputNode(i))
            node->prepare();
    updateBufferTables();
}

// When a node is refused, it is released here and the ones added before it stay. The tables are
// brought up to date either way, so they match the nodes that exist even after a false answer.
bool AOperator::createInputNodes(int32_t count, int32_t bufferMode) {
    for (int32_t i = 0; i < count; ++i) {
        ANode* node = new ANode(this, true, bufferMode);
        if (!addInput(node, false)) {
            node->release();
            updateBufferTables();
            return false;
        }
    }
    updateBufferTables();
    return true;
}

bool AOperator::createOutputNodes(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        ANode* node = new ANode(this, false, ANode::kNoBuffers);
        if (!addOutput(node, false)) {
            node->release();
            updateBufferTables();
            return false;
        }
    }
    updateBufferTables();
    return true;
}

// --- Tables ----------------------------------------------------------------------------------

void AOperator::sizeTable(float**& table, int32_t& built, int32_t count) {
    // An unchanged count keeps the array, whose entries fillTables then overwrites in place.
    if (table != nullptr && built == count)
        return;
    delete[] table;
    // One block holds kMaxSlices rows of `count` pointers, all starting as null. A count of 0
    // gives no table at all.
    table = count > 0 ? new float*[static_cast<size_t>(count) * AudioGraph::kMaxSlices]() : nullptr;
    built = count;
}

void AOperator::freeTables() {
    // The audio thread could be reading a row, so processing is held before the arrays go. The
    // current rows point into those arrays and must be dropped with them.
    AProcessingHold hold;
    currentInputRow_ = nullptr;
    currentOutputRow_ = nullptr;
    delete[] inputTable_;
    delete[] outputTable_;
    inputTable_ = outputTable_ = nullptr;
    inputTableCount_ = outputTableCount_ = 0;
}

void AOperator::fillTables() {
    const AudioGraph& graph = AudioGraph::instance();
    float* silent = graph.silentBuffer();
    float* scratch = graph.scratchBuffer();
    const int32_t inputs = inputTableCount_;
    // Rows are slices and columns are nodes: with 2 inputs, input 1 of slice 3 is entry 3 * 2 + 1
    // = 7.
    for (int32_t s = 0; s < AudioGraph::kMaxSlices; ++s) {
        for (int32_t n = 0; n < inputs; ++n) {
            ANode* node = getInputNode(n);
            float* buffer = node != nullptr ? node->getChannelBuffer(s) : nullptr;
            // An input without a buffer reads silence. Slices at or beyond the graph's slice count
            // get no substitute and stay null, which makes process refuse them.
            if (buffer == nullptr && silent != nullptr && s < graph.sliceCount())
                buffer = silent + static_cast<size_t>(s) * graph.blockSize();
            // Written atomically because a table of unchanged size is refilled without holding
            // processing, so the audio thread may be reading the entry at that moment.
            std::atomic_ref<float*>(inputTable_[s * inputs + n]).store(buffer, std::memory_order_release);
        }
    }
    const int32_t outputs = outputTableCount_;
    for (int32_t s = 0; s < AudioGraph::kMaxSlices; ++s) {
        for (int32_t n = 0; n < outputs; ++n) {
            ANode* node = getOutputNode(n);
            // Only the first connection counts: the processor writes straight into that input's
            // buffer. An unconnected output writes into the scratch buffer, so the processor still
            // gets a valid address.
            ANode* target = node != nullptr ? static_cast<ANode*>(node->getConnection(0)) : nullptr;
            float* buffer = target != nullptr ? target->getChannelBuffer(s) : nullptr;
            if (buffer == nullptr && scratch != nullptr && s < graph.sliceCount())
                buffer = scratch + static_cast<size_t>(s) * graph.blockSize();
            std::atomic_ref<float*>(outputTable_[s * outputs + n]).store(buffer, std::memory_order_release);
        }
    }
}

void AOperator::updateBufferTables() {
    if (destroying_ != 0)
        return;
    const int32_t inputs = getNumInputs();
    const int32_t outputs = getNumOutputs();
    // A missing table counts as size 0, so an operator without inputs or outputs does not take the
    // hold on every call.
    if ((inputTable_ != nullptr ? inputTableCount_ : 0) != inputs ||
        (outputTable_ != nullptr ? outputTableCount_ : 0) != outputs) {
        // A new size: the audio thread must not be reading the old table.
        AProcessingHold hold;
        currentInputRow_ = nullptr;
        currentOutputRow_ = nullptr;
        sizeTable(inputTable_, inputTableCount_, inputs);
        sizeTable(outputTable_, outputTableCount_, outputs);
    }
    // Runs after the hold has ended. Until a new table is filled its entries are null, and process
    // returns false on a null entry.
    fillTables();
}

// Must be called again after the tables change size, since that clears the current rows. With 2
// inputs, slice 3 starts at entry 6. A slice out of range leaves the rows as they were.
void AOperator::setCurrentSlice(int32_t slice) {
    if (slice < 0 || slice >= AudioGraph::kMaxSlices)
        return;
    currentInputRow_ = inputTable_ != nullptr ? inputTable_ + slice * inputTableCount_ : nullptr;
    currentOutputRow_ = outputTable_ != nullptr ? outputTable_ + slice * outputTableCount_ : nullptr;
}

// --- Processing ------------------------------------------------------------------------------

bool AOperator::process(int32_t slice) {
    if (isSuspended() || active_.load(std::memory_order_acquire) == 0)
        return false;
    // Due automation is applied before the audio is processed, so this block already uses the new
    // values.
    if (isPlaying())
        flushParameterEvents(slice);
    if (processor_ == nullptr)
        return false;
    const int32_t inputs = getNumInputs();
    const int32_t outputs = getNumOutputs();
    float** in = currentInputRow_;
    float** out = currentOutputRow_;
    // A side without nodes needs no row: an operator with 0 inputs and 2 outputs may run with `in`
    // null.
    if ((inputs > 0 && in == nullptr) || (outputs > 0 && out == nullptr))
        return false;
    // The processor gets the raw row and cannot be expected to check it, so a single null entry
    // cancels the whole block.
    for (int32_t i = 0; i < inputs; ++i)
        if (rowEntry(in, i) == nullptr)
            return false;
    for (int32_t i = 0; i < outputs; ++i)
        if (rowEntry(out, i) == nullptr)
            return false;
    const int32_t block = AudioGraph::instance().blockSize();
    // Replacing mode needs the operator's choice, the plug-in's flag and the callback itself;
    // otherwise the plain process callback is used if there is one.
    if (useReplacing_ != 0 && canReplace_ != 0 && processor_->processReplacing != nullptr)
        processor_->processReplacing(processor_, in, out, block);
    else if (processor_->process != nullptr)
        processor_->process(processor_, in, out, block);
    return true;
}

bool AOperator::setUseReplacing(bool on) {
    if (initialised_ == 0 || canReplace_ == 0)
        return false;
    useReplacing_ = on ? 1 : 0;
    return true;
}

// Refused once initialised, because the nodes were made for the earlier processor's channel
// counts. Success sets plugIn_, without which initialise does nothing.
bool AOperator::setProcessor(ZovEffectRecord* processor) {
    if (processor == nullptr || initialised_ != 0)
        return false;
    processor_ = processor;
    plugIn_ = 1;
    const AudioGraph& graph = AudioGraph::instance();
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(graph.sampleRate()));
    // The size announced covers every slice together: a block of 64 with 4 slices is sent as 256,
    // although process hands over 64 samples at a time.
    dispatch(effSetBlockSize, 0, static_cast<intptr_t>(graph.blockSize()) * graph.sliceCount(), nullptr, 0.0f);
    hasEditor_ = (processor->flags & effFlagsHasEditor) != 0 ? 1 : 0;
    canReplace_ = (processor->flags & effFlagsCanReplacing) != 0 ? 1 : 0;
    return true;
}

int32_t AOperator::getLatency() { return processor_ != nullptr ? processor_->initialDelay : 0; }

// An instance answers with its template's index, so a later change to the template shows in its
// instances too.
int32_t AOperator::getListIndex() const { return template_ != nullptr ? template_->getListIndex() : listIndex_; }

// Accepts only instances made from this operator and ignores others. The instance leaves its
// parent before the release, so the parent's child list does not keep it.
void AOperator::releaseInstance(AOperator* instance) {
    if (instance == nullptr || instance->template_ != this)
        return;
    if (FNode* parent = instance->getParent())
        parent->removeChild(instance);
    instance->release();
}

// --- Lifecycle -------------------------------------------------------------------------------

void AOperator::makeNodes(int32_t inputs, int32_t outputs) {
    if (inputs > 0)
        createInputNodes(inputs, ANode::kOwned);
    if (outputs > 0)
        createOutputNodes(outputs);
}

// There are two ways in. A processor given beforehand, without the instancing flag, is used as it
// is. Otherwise the manager's plug-ins are searched for one with exactly this operator's name, and
// a fresh effect is made from it. The first match decides: if it cannot be instantiated, the
// search does not go on.
bool AOperator::initialise() {
    if (initialised_ != 0 || plugIn_ == 0)
        return false;
    if (processor_ != nullptr && instancing_ == 0) {
        initialised_ = 1;
        makeNodes(processor_->numInputs, processor_->numOutputs);
        return true;
    }
    AFxManagerInterface* manager = AFxManagerInterface::instance();
    if (manager == nullptr)
        return false;
    const int32_t count = manager->getPluginCount();
    for (int32_t i = 0; i < count; ++i) {
        AFxPluginInfo info{};
        if (!manager->getPluginInfo(i, info))
            continue;
        info.name[sizeof info.name - 1] = '\0';
        if (std::strcmp(info.name, getName().text()) != 0)
            continue;
        ANEffectInterface* effect = manager->instantiatePlugin(i);
        if (effect == nullptr)
            return false;
        // This replaces a processor inherited from a template with the new effect's own. It must
        // come before initialised_ is set, as setProcessor refuses afterwards. On failure the
        // effect goes straight back to the manager, because the operator does not own it yet.
        if (!setProcessor(effect->getProcessor())) {
            manager->releaseEffect(effect);
            return false;
        }
        setEffect(effect, false);
        effect->setHost(this);
        makeNodes(processor_->numInputs, processor_->numOutputs);
        initialised_ = 1;
        return true;
    }
    return false;
}

AOperator* AOperator::createInstance() {
    // An initialised operator without the instancing flag already uses its processor, and an
    // instance would have to run the same one.
    if (initialised_ != 0 && instancing_ == 0)
        return nullptr;
    AOperator* instance = new AOperator(getName().text(), processor_);
    // These fields must be set before initialise, which reads the instancing flag to choose
    // between the given processor and a new effect. The template link serves getListIndex and
    // releaseInstance.
    instance->instancing_ = instancing_;
    instance->registrable_ = registrable_;
    instance->template_ = this;
    instance->plugIn_ = plugIn_;
    instance->plugInIndex_ = plugInIndex_;
    if (!instance->initialise()) {
        instance->release();
        return nullptr;
    }
    return instance;
}

// --- State -----------------------------------------------------------------------------------

bool AOperator::writeState(FStream& stream) {
    if (processor_ == nullptr)
        return true;
    const int32_t bankSize = effect_ != nullptr ? effect_->getBankSize() : 0;
    bool ok = stream.writeInt16(static_cast<int16_t>(effect_ != nullptr ? effect_->getProgram() : 0)) &&
              stream.writeInt16(0) && stream.writeInt16(effect_ != nullptr ? effect_->isOn() : 0) &&
              stream.writeInt32(bankSize);
    if (ok && effect_ != nullptr && bankSize > 0) {
        AFxManagerInterface* manager = AFxManagerInterface::instance();
        ok = manager != nullptr && manager->writeBank(effect_, stream);
    }
    return ok;
}

// The mirror of writeState. The effect's on/off state and program are touched only after the whole
// record has been read.
bool AOperator::readState(FStream& stream) {
    if (processor_ == nullptr)
        return true;
    int16_t program = 0;
    int16_t reserved = 0;
    int16_t onOff = 0;
    int32_t bankSize = 0;
    if (!stream.readInt16(program) || !stream.readInt16(reserved) || !stream.readInt16(onOff) ||
        !stream.readInt32(bankSize))
        return false;
    // The record comes from a project file: the bank must fit the bound and the bytes left.
    if (bankSize < 0 || bankSize > kMaxBankSize)
        return false;
    // Seeking to the end and back gives the bytes left. At position 110 in a stream of 500 bytes,
    // 390 remain, so a bank size of 400 is refused before anything is loaded.
    const int64_t position = stream.tell();
    const int64_t end = stream.seek(0, kSeekFromEnd);
    if (position < 0 || end < 0 || stream.seek(position, kSeekFromStart) != position)
        return false;
    if (bankSize > end - position)
        return false;
    if (bankSize > 0) {
        AFxManagerInterface* manager = AFxManagerInterface::instance();
        // Without an effect or a manager the bank is skipped, so that the stream stands after the
        // record for whatever is read next.
        if (effect_ != nullptr && manager != nullptr) {
            if (!manager->readBank(effect_, stream, bankSize))
                return false;
        } else if (stream.seek(position + bankSize, kSeekFromStart) != position + bankSize) {
            return false;
        }
    }
    // The program is chosen after the bank is loaded, so that it selects from the loaded bank.
    if (effect_ != nullptr) {
        effect_->setOn(onOff != 0 ? 1 : 0);
        effect_->setProgram(program);
    }
    return true;
}

// --- Automation events -----------------------------------------------------------------------

bool AOperator::queueParameterEvent(const PParamEvent& event) {
    // One thread may queue while another flushes: this side moves only writeIndex_, the flush only
    // readIndex_. False means there is no ring or it is full, and the event is dropped.
    if (ring_ == nullptr || ringCapacity_ <= 1)
        return false;
    const int32_t write = writeIndex_.load(std::memory_order_relaxed);
    // One slot stays free so that equal indices can only mean empty. With capacity 4, write at 3
    // and read at 0, next wraps to 0 and the ring is full with 3 events.
    const int32_t next = write + 1 == ringCapacity_ ? 0 : write + 1;
    if (next == readIndex_.load(std::memory_order_acquire))
        return false;
    ring_[write] = QueuedEvent{event.getTag(), event.getTime(), event.getEnd(), event.getValue(),
                               event.getTarget()};
    // Published after the slot is filled; the release order lets the flush see a complete event.
    writeIndex_.store(next, std::memory_order_release);
    return true;
}

void AOperator::clearParameterEvents() {
    readIndex_.store(0, std::memory_order_release);
    writeIndex_.store(0, std::memory_order_release);
}

void AOperator::enableParameterQueue(bool on) {
    queueEnabled_ = on ? 1 : 0;
    // The audio thread may be emptying the ring: the ring changes only with processing held.
    AProcessingHold hold;
    delete[] ring_;
    // Events still waiting in the old ring are lost, and both indices restart at 0 to suit the new
    // one.
    ring_ = new QueuedEvent[kQueueCapacity];
    ringCapacity_ = kQueueCapacity;
    clearParameterEvents();
}

void AOperator::setPlaying(bool on) {
    // Stopping works whether or not the queue is enabled and drops the waiting events. Starting
    // takes effect only with the queue enabled.
    if (!on) {
        playing_.store(0, std::memory_order_release);
        clearParameterEvents();
    }
    if (queueEnabled_ != 0)
        playing_.store(on ? 1 : 0, std::memory_order_release);
}

// Uses only the end value: the parameter jumps there at the start of the block in which the event
// falls due, with no ramp between the two times.
void AOperator::applyParameterEvent(int32_t parameter, double, double, float, float endValue) {
    setParameter(parameter, endValue);
}

void AOperator::flushParameterEvents(int32_t slice) {
    if (ring_ == nullptr)
        return;
    const AudioGraph& graph = AudioGraph::instance();
    AEngineInterface* engine = AEngineInterface::instance();
    const int64_t song = engine != nullptr ? engine->engineGetSongPosition() : 0;
    const int64_t block = graph.blockSize();
    // The end of this slice in seconds. With the song at sample 1000, blocks of 64 and slice 2, it
    // is 1000 + 128 + 64 = 1192 samples, about 0.0248 s at 48000 Hz.
    const double endTime = static_cast<double>(song + block * slice + block) * graph.reciprocalSampleRate();
    const double rate = graph.sampleRate();
    int32_t read = readIndex_.load(std::memory_order_relaxed);
    while (read != writeIndex_.load(std::memory_order_acquire)) {
        // Copied out before the read index moves on, since the slot may be overwritten as soon as
        // it is given back.
        const QueuedEvent event = ring_[read];
        // The first event that starts later ends the loop and waits for a later block. Those
        // behind it wait too, so events should be queued in order of start time.
        if (event.start > endTime)
            break;
        read = read + 1 == ringCapacity_ ? 0 : read + 1;
        readIndex_.store(read, std::memory_order_release);
        // Event times are kept in seconds and handed on as sample positions.
        applyParameterEvent(event.parameter, event.start * rate, event.end * rate, event.startValue, event.endValue);
    }
}

// --- Editor ----------------------------------------------------------------------------------

UView* AOperator::createEditor() {
    if (processor_ == nullptr || gEditorHooks.open == nullptr)
        return nullptr;
    return gEditorHooks.open(*this);
}

void AOperator::showEditor() {
    // Opens at most one window, and only for a plug-in that reports an editor. If opening fails,
    // editor_ stays null and the next call tries again.
    if (editor_ == nullptr && initialised_ != 0 && hasEditor_ != 0)
        editor_ = createEditor();
}

// --- Classes ---------------------------------------------------------------------------------

} // namespace lumetra

#include "devices/audio/ADelayOp.h"
#include "devices/audio/AGainOp.h"
#include "devices/audio/SplitMergeOps.h"

namespace lumetra {

namespace {
// These two are made with constructor arguments, so they have factories of their own instead of
// the default one.
CmObject* makeGain() { return new AGainOp(2); }
CmObject* makeDelay() { return new ADelayOp(1, 0); }
} // namespace

// Pairs each class with its parent's record and a factory. AOperator is registered before the
// classes that name it as parent.
void registerAudioOperatorClasses() {
    registerClass<ANode>(PPort::classRecord(), &createDefaultInstance<ANode>);
    registerClass<AOperator>(PDevice::classRecord(), &createDefaultInstance<AOperator>);
    registerClass<SplitIn2Op>(AOperator::classRecord(), &createDefaultInstance<SplitIn2Op>);
    registerClass<Merge2to1Op>(AOperator::classRecord(), &createDefaultInstance<Merge2to1Op>);
    registerClass<AGainOp>(AOperator::classRecord(), &makeGain);
    registerClass<ADelayOp>(AOperator::classRecord(), &makeDelay);
    registerClass<AOpXYZ>(CmObject::classRecord(), &createDefaultInstance<AOpXYZ>);
}

} // namespace lumetra
