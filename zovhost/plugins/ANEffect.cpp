#include "zovhost/plugins/ANEffect.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "devices/audio/AEngineInterface.h"
#include "devices/audio/AOperatorContainer.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/AFxManagerHooks.h"

namespace lumetra {

namespace {

// Holds the engine's processing for the lifetime of the object (the engine nests holds).
class ProcessingHold {
public:
    ProcessingHold() { AEngineInterface::instance()->engineHoldProcessing(); }
    ~ProcessingHold() { AEngineInterface::instance()->engineReleaseProcessing(); }
    ProcessingHold(const ProcessingHold&) = delete;
    ProcessingHold& operator=(const ProcessingHold&) = delete;
};

} // namespace

ANEffect::ANEffect(const char* name) : name_(name != nullptr ? name : "") {}

ANEffect::~ANEffect()
{
    if (AFxManager* manager = AFxManager::get()) {
        manager->closeFx(this);
        return;
    }
    try {
        close();
    } catch (...) {
        std::fprintf(stderr, "Plug-in \"%s\" failed while closing\n", name_.c_str());
    }
}

intptr_t ANEffect::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    ZovEffectRecord* record = record_;
    if (record == nullptr || record->dispatcher == nullptr || record->magic != kEffectMagic)
        return 0;
    try {
        return record->dispatcher(record, opcode, index, value, ptr, opt);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Plug-in \"%s\" failed in opcode %d: %s\n", name_.c_str(), int(opcode), e.what());
    } catch (...) {
        std::fprintf(stderr, "Plug-in \"%s\" failed in opcode %d\n", name_.c_str(), int(opcode));
    }
    return 0;
}

void ANEffect::attachEffect(ZovEffectRecord* record)
{
    record_ = record;
    // Pins count as connected until the host says otherwise.
    inputConnections = outputConnections = ~uint64_t(0);
    hasEditor = record != nullptr && (record->flags & effFlagsHasEditor) != 0;
}

void ANEffect::open()
{
    dispatch(effOpen, 0, 0, nullptr, 0.0f);
    open_ = true;
}

// effClose is what frees the plug-in's effect, so an accepted effect gets it once, opened
// or not. Unguarded: the plug-in manager's close runs it under its own guard, which reports
// a crash.
void ANEffect::close()
{
    open_ = false;
    if (closed_ || record_ == nullptr || record_->dispatcher == nullptr)
        return;
    closed_ = true;
    record_->dispatcher(record_, effClose, 0, 0, nullptr, 0.0f);
}

void ANEffect::setSampleRate(float rate) { dispatch(effSetSampleRate, 0, 0, nullptr, rate); }

void ANEffect::setBlockSize(int32_t size) { dispatch(effSetBlockSize, 0, size, nullptr, 0.0f); }

// Inserts are put into (on) or taken out of (off) the engine's insert slot of their channel;
// send, master and instrument effects are switched in the operator graph when there is one.
bool ANEffect::setActive(bool on)
{
    const bool wasOn = isActive();
    {
        ProcessingHold hold;
        const int32_t kind = getKind();
        AOperatorContainer* root = rootContainer();
        AFxManager* manager = AFxManager::get();
        // The graph switches the effects of its own slots, and resumes them itself.
        const bool inGraph = root != nullptr && manager != nullptr && manager->getEffect(kind, -1, getSlot()) == this &&
                             (kind == kSendEffectKind || kind == kMasterEffectKind || kind == kInstrumentKind);
        if (inGraph && kind == kSendEffectKind)
            root->setSendActive(getSlot(), on);
        else if (inGraph && kind == kMasterEffectKind)
            root->setMasterInsertActive(getSlot(), on);
        else if (inGraph)
            root->setInstrumentActive(getSlot(), on);
        else if (on && !wasOn)
            dispatch(effMainsChanged, 0, 1, nullptr, 0.0f);
        active_.store(on, std::memory_order_release);
        // Only an insert that holds its slot reaches the engine: a free-standing effect must
        // not take a channel's insert.
        if (kind == kInsertEffectKind && manager != nullptr &&
            manager->getInsertEffect(getChannel(), getSlot()) == this)
            AEngineInterface::instance()->engineSetChannelInsert(getChannel(), getSlot(), on ? record_ : nullptr);
    }
    if (wasOn && !on)
        dispatch(effMainsChanged, 0, 0, nullptr, 0.0f);
    return true;
}

void ANEffect::setBlockSizeAndSampleRate(int32_t newBlockSize, int32_t oldBlockSize, double newRate, double oldRate)
{
    const bool wasOn = isActive();
    if (wasOn)
        setActive(false);
    if (newRate != oldRate)
        setSampleRate(float(newRate));
    if (newBlockSize != oldBlockSize)
        setBlockSize(newBlockSize);
    if (wasOn)
        setActive(true);
}

void ANEffect::changeSampleRate(double rate)
{
    const bool wasOn = isActive();
    if (wasOn)
        setActive(false);
    setSampleRate(float(rate));
    if (wasOn)
        setActive(true);
}

int32_t ANEffect::getNumPrograms() const { return record_ != nullptr ? record_->numPrograms : 0; }
int32_t ANEffect::getNumParams() const { return record_ != nullptr ? record_->numParams : 0; }
int32_t ANEffect::getNumInputs() const { return record_ != nullptr ? record_->numInputs : 0; }
int32_t ANEffect::getNumOutputs() const { return record_ != nullptr ? record_->numOutputs : 0; }
int32_t ANEffect::getFlags() const { return record_ != nullptr ? record_->flags : 0; }

bool ANEffect::setProgram(int32_t index)
{
    if (index < 0 || index >= getNumPrograms())
        return false;
    dispatch(effSetProgram, 0, index, nullptr, 0.0f);
    if (AFxManagerHooks& hooks = fxManagerHooks(); hooks.updateEffectProgramView != nullptr)
        hooks.updateEffectProgramView(this);
    return true;
}

int32_t ANEffect::getProgram() { return int32_t(dispatch(effGetProgram, 0, 0, nullptr, 0.0f)); }

void ANEffect::setProgramName(const char* name)
{
    char buffer[kTextBuffer] = {};
    std::strncpy(buffer, name != nullptr ? name : "", sizeof buffer - 1);
    dispatch(effSetProgramName, 0, 0, buffer, 0.0f);
}

int32_t ANEffect::getProgramName(std::string& name)
{
    char buffer[kTextBuffer] = {};
    const intptr_t answer = dispatch(effGetProgramName, 0, 0, buffer, 0.0f);
    if (answer < 0)
        return -1;
    buffer[sizeof buffer - 1] = 0;
    std::string text(buffer);
    const size_t first = text.find_first_not_of(' ');
    name = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
    return int32_t(name.size());
}

float ANEffect::getParameter(int32_t index)
{
    ZovEffectRecord* record = record_;
    if (record == nullptr || record->getParameter == nullptr || index < 0 || index >= record->numParams)
        return 0.0f;
    try {
        return record->getParameter(record, index);
    } catch (...) {
        std::fprintf(stderr, "Plug-in \"%s\" failed to give parameter %d\n", name_.c_str(), int(index));
        return 0.0f;
    }
}

int32_t ANEffect::setParameter(int32_t index, float value)
{
    ZovEffectRecord* record = record_;
    if (record == nullptr || index < 0 || index >= record->numParams)
        return -1;
    if (record->setParameter != nullptr) {
        try {
            record->setParameter(record, index, value);
        } catch (...) {
            std::fprintf(stderr, "Plug-in \"%s\" failed to take parameter %d\n", name_.c_str(), int(index));
        }
    }
    modified = true;
    return 1;
}

void ANEffect::beginSetProgram() { dispatch(effBeginSetProgram, 0, 0, nullptr, 0.0f); }
void ANEffect::endSetProgram() { dispatch(effEndSetProgram, 0, 0, nullptr, 0.0f); }

void ANEffect::setProgramEntry(int32_t program, const char* name)
{
    if (program < 0 || program >= getNumPrograms())
        return;
    if (programNames_.size() <= size_t(program))
        programNames_.resize(size_t(program) + 1);
    programNames_[size_t(program)] = name != nullptr ? name : "";
}

void ANEffect::bankLoaded()
{
    const int32_t current = getProgram();
    const int32_t count = getNumPrograms();
    programNames_.assign(size_t(count > 0 ? count : 0), std::string());
    for (int32_t i = 0; i < count; ++i) {
        char buffer[kTextBuffer] = {};
        // Indexed names leave the current program alone; plug-ins without them are read by
        // selecting each program.
        if (dispatch(effGetProgramNameIndexed, i, -1, buffer, 0.0f) != 0) {
            buffer[sizeof buffer - 1] = 0;
            programNames_[size_t(i)] = buffer;
            continue;
        }
        dispatch(effSetProgram, 0, i, nullptr, 0.0f);
        getProgramName(programNames_[size_t(i)]);
    }
    if (current >= 0 && current < count)
        dispatch(effSetProgram, 0, current, nullptr, 0.0f);
}

void ANEffect::updateDisplay()
{
    bankLoaded();
    if (AFxManagerHooks& hooks = fxManagerHooks(); hooks.effectDisplayChanged != nullptr)
        hooks.effectDisplayChanged(this);
}

void ANEffect::automate(int32_t index, float value)
{
    if (AFxManagerHooks& hooks = fxManagerHooks(); hooks.parameterAutomated != nullptr)
        hooks.parameterAutomated(this, index, value);
}

void ANEffect::automateInsert(int32_t index, float value)
{
    const int32_t slot = getSlot();
    if (getKind() != kInsertEffectKind || slot < 0 || slot >= 256)
        return;
    if (AFxManagerHooks& hooks = fxManagerHooks(); hooks.insertParameterChanged != nullptr)
        hooks.insertParameterChanged(this, 6001 + slot * 256 + index, value);
}

void ANEffect::endEdit() {}

int32_t ANEffect::getBankSize()
{
    // The parameter form: the head, the reserved bytes and one program record a program.
    const int64_t programs = getNumPrograms();
    const int64_t size = 156 + programs * (56 + 4 * int64_t(getNumParams()));
    return size > INT32_MAX ? INT32_MAX : int32_t(size);
}

} // namespace lumetra
