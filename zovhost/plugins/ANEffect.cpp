/*
 * Carries the host's calls into one plug-in and keeps the host's own picture of it in step. Nearly
 * every call goes through guardedDispatch, which needs a record from attachEffect and turns an
 * exception into a failed call, so before that most methods answer 0 or false. Rate, block size
 * and on-state changes meet in setActive, which switches the effect while the engine's processing
 * is held. The program list and name value are copies of the plug-in's state, made on demand and
 * refreshed after a change. The destructor takes down values, events and editor first and closes
 * the plug-in last.
 */
#include "zovhost/plugins/ANEffect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "devices/audio/AEngineInterface.h"
#include "devices/audio/AOperatorContainer.h"
#include "foundation/text/UTranslator.h"
#include "model/playback/PParamEvent.h"
#include "ui/controls/UValue.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/AFxManagerHooks.h"
#include "zovhost/plugins/ZOVParamValue.h"

namespace lumetra {

namespace {

// Holds the engine's processing for the lifetime of the object (the engine nests holds).
class ProcessingHold {
public:
    // The release sits in the destructor, so leaving the block by an exception also ends the hold.
    ProcessingHold() { AEngineInterface::instance()->engineHoldProcessing(); }
    ~ProcessingHold() { AEngineInterface::instance()->engineReleaseProcessing(); }
    ProcessingHold(const ProcessingHold&) = delete;
    ProcessingHold& operator=(const ProcessingHold&) = delete;
};

// One mixer for all instances, not owned. While it is null, setUpChannels treats an insert as
// mono.
ANEffectMixer* gMixer = nullptr;

const char* translate(const char* text) { return UTranslator::instance().translate(text); }

void releaseValue(UValue*& value)
{
    if (value == nullptr)
        return;
    // Somebody else may still hold a reference to the value, so it must forget its owner before
    // this one is dropped.
    value->setOwner(nullptr, value->getTag());
    value->release();
    value = nullptr;
}

} // namespace

// Needs a size of at least 1. The forced last 0 ends the loop even when the plug-in filled the
// whole buffer. For example, two blanks, "Lead", a line feed, " 1" and a blank become "Lead 1".
std::string ANEffect::takeText(char* buffer, size_t size)
{
    buffer[size - 1] = 0;
    std::string text;
    // The cast matters where char is signed: bytes from 0x80 up would be negative and dropped,
    // breaking UTF-8 names.
    for (const char* c = buffer; *c != 0; ++c)
        if (uint8_t(*c) >= 0x20 && uint8_t(*c) != 0x7F)
            text += *c;
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void ANEffect::setMixer(ANEffectMixer* mixer) { gMixer = mixer; }
ANEffectMixer* ANEffect::getMixer() { return gMixer; }

ANEffect::ANEffect(const char* name) : PDeviceNode(name, nullptr), name_(name != nullptr ? name : "") {}

ANEffect::~ANEffect()
{
    if (DestroyListener listener = destroyListener().load(std::memory_order_acquire))
        listener(this);
    // A device tree may show the instance without owning it.
    if (FNode* parent = getParent())
        parent->removeChild(this);
    // Every parameter value detaches now, while the instance still exists.
    changed(UValue::kHintDestroyed);
    if (editorOpen) {
        if (AFxManagerHooks& hooks = fxManagerHooks(); hooks.closeEffectEditor != nullptr)
            hooks.closeEffectEditor(this);
    }
    closeEditorWindow();
    releaseValue(onOffValue_);
    releaseValue(nextValue_);
    releaseValue(previousValue_);
    releaseValue(editorValue_);
    // releaseValue takes a UValue*&, which these derived pointer types cannot bind to, hence the
    // locals. The members are null before the release, so nothing reached from it finds a dying
    // value here.
    UValue* name = programNameValue_;
    UValue* list = programList_;
    programNameValue_ = nullptr;
    programList_ = nullptr;
    releaseValue(name);
    releaseValue(list);
    // The list holds one reference to each value; the value leaves this instance's dependents
    // before that reference goes.
    for (ZOVParamValue* value : paramValues_) {
        removeDependent(value);
        value->release();
    }
    paramValues_.clear();
    while (PEvent* event = automationQueue_.getFirstEvent()) {
        automationQueue_.unlink(event);
        event->release();
    }
    // With a manager the closing is left to closeFx. Without one it happens here, inside a catch,
    // because an exception leaving a destructor would end the program.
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

// A 0 can be the plug-in's answer or a failed call. Callers that must tell them apart, such as
// setProgram, use guardedDispatch.
intptr_t ANEffect::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    intptr_t result = 0;
    return guardedDispatch(opcode, index, value, ptr, &result, opt) ? result : 0;
}

// True means the plug-in returned, whatever it answered. On failure *result is left untouched, so
// callers set it beforehand.
bool ANEffect::guardedDispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, intptr_t* result, float opt)
{
    ZovEffectRecord* record = record_;
    if (record == nullptr || record->dispatcher == nullptr || record->magic != kEffectMagic)
        return false;
    try {
        const intptr_t answer = record->dispatcher(record, opcode, index, value, ptr, opt);
        if (result != nullptr)
            *result = answer;
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Plug-in \"%s\" failed in opcode %d: %s\n", name_.c_str(), int(opcode), e.what());
    } catch (...) {
        std::fprintf(stderr, "Plug-in \"%s\" failed in opcode %d\n", name_.c_str(), int(opcode));
    }
    return false;
}

void ANEffect::attachEffect(ZovEffectRecord* record)
{
    record_ = record;
    // Pins count as connected until the host says otherwise.
    inputConnections = outputConnections = ~uint64_t(0);
    // A null record is allowed: the editor flag becomes false, and the counts and dispatch then
    // give 0.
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
    // Set before the call, so that an exception from the plug-in or a second close cannot send
    // effClose twice.
    closed_ = true;
    record_->dispatcher(record_, effClose, 0, 0, nullptr, 0.0f);
}

// The rate travels in the float argument, the block size in the integer one.
void ANEffect::setSampleRate(float rate) { dispatch(effSetSampleRate, 0, 0, nullptr, rate); }

void ANEffect::setBlockSize(int32_t size) { dispatch(effSetBlockSize, 0, size, nullptr, 0.0f); }

// Bit n of a set stands for channel n. A send takes one channel and gives two, a master takes and
// gives two, and an instrument takes none. Kinds not listed keep the sets they had.
void ANEffect::setUpChannels()
{
    switch (getKind()) {
    case kSendEffectKind:
        inputChannels_.clearAll();
        outputChannels_.clearAll();
        inputChannels_.set(0);
        outputChannels_.set(0);
        outputChannels_.set(1);
        break;
    case kMasterEffectKind:
        inputChannels_.clearAll();
        outputChannels_.clearAll();
        for (int32_t i : {0, 1}) {
            inputChannels_.set(i);
            outputChannels_.set(i);
        }
        break;
    case kInsertEffectKind:
        inputChannels_.clearAll();
        outputChannels_.clearAll();
        inputChannels_.set(0);
        outputChannels_.set(0);
        // Channel 0 is already set, so a mono channel, or an insert without a mixer, stays at one
        // in and one out.
        if (gMixer != nullptr && gMixer->isChannelStereo(getChannel())) {
            inputChannels_.set(1);
            outputChannels_.set(1);
        }
        break;
    case kInstrumentKind:
        inputChannels_.clearAll();
        // All 32 bits of the set are written, so the outputs need no clearing first.
        for (int32_t i = 0; i < 32; ++i)
            outputChannels_.set(i);
        break;
    case kInputEffectKind:
        inputChannels_.clearAll();
        outputChannels_.clearAll();
        inputChannels_.set(0);
        outputChannels_.set(0);
        break;
    default:
        break;
    }
}

void ANEffect::resume()
{
    // The sets must be current by the time the plug-in handles effMainsChanged.
    setUpChannels();
    dispatch(effMainsChanged, 0, 1, nullptr, 0.0f);
}

// The engine's processing is held throughout, so it never sees a half-inserted plug-in: a
// plug-in is resumed before the engine gets it and suspended only after the engine let it
// go. Send, master and instrument effects are switched in the operator graph when there is
// one, which resumes them itself.
bool ANEffect::setActive(bool on)
{
    const bool wasOn = isActive();
    bool suspendAfter = false;
    {
        ProcessingHold hold;
        try {
            const int32_t kind = getKind();
            AOperatorContainer* root = rootContainer();
            AFxManager* manager = AFxManager::get();
            // Only the effect that holds the slot is the graph's (a free-standing one is not).
            const bool inGraph = root != nullptr && manager != nullptr &&
                                 (kind == kSendEffectKind || kind == kMasterEffectKind || kind == kInstrumentKind) &&
                                 manager->getEffect(kind, -1, getSlot()) == this;
            if (inGraph && kind == kSendEffectKind)
                root->setSendActive(getSlot(), on);
            else if (inGraph && kind == kMasterEffectKind)
                root->setMasterInsertActive(getSlot(), on);
            else if (inGraph)
                root->setInstrumentActive(getSlot(), on);
            // Switching on an effect that is already on does not resume it again.
            if (on && !wasOn && !inGraph)
                resume();
            // Unlike the resume, the suspend is sent from here for graph effects too. It waits
            // until the steps below have taken the effect out of the engine.
            if (!on && wasOn)
                suspendAfter = true;
            active_.store(on, std::memory_order_release);
            if (UValue* value = getValueForTag(kOnOffTag))
                value->setValue(on ? 1 : 0);
            if (kind == kSendEffectKind)
                AEngineInterface::instance()->engineSetChannelParameter(0, 13, on ? 1 : 0, 0, getSlot());
            // Only an insert that holds its slot reaches the engine: a free-standing effect
            // must not take a channel's insert.
            if (kind == kInsertEffectKind && manager != nullptr &&
                manager->getInsertEffect(getChannel(), getSlot()) == this)
                AEngineInterface::instance()->engineSetChannelInsert(getChannel(), getSlot(), on ? record_ : nullptr);
            // For an insert that holds its slot, the engine was given a null record just above, so
            // it no longer calls the plug-in that is now suspended.
            if (suspendAfter)
                suspend();
        } catch (...) {
            std::fprintf(stderr, "Plug-in \"%s\" failed while being switched %s\n", name_.c_str(), on ? "on" : "off");
        }
    }
    return true;
}

void ANEffect::setBlockSizeAndSampleRate(int32_t newBlockSize, int32_t oldBlockSize, double newRate, double oldRate)
{
    // Remembered here because setActive(false) clears the state that decides whether to switch on
    // again.
    const bool wasOn = isActive();
    if (wasOn)
        setActive(false);
    if (newRate != oldRate)
        setSampleRate(float(newRate));
    // Only what differs is sent: going from 512 to 256 samples at an unchanged 44100 sends the
    // block size alone. A running effect is switched off and on even when neither differs.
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
    // Sent even when the rate is the one the plug-in already has; no old rate is compared.
    setSampleRate(float(rate));
    if (wasOn)
        setActive(true);
}

// A plug-in may change its counts at any time: every loop over them stays within the bounds.
int32_t ANEffect::getDeviceTrackType()
{
    switch (getKind()) {
    case kSendEffectKind:
    case kInsertEffectKind:
        return 2;
    case kMasterEffectKind:
        return 3;
    case kInstrumentKind:
        return 6;
    default:
        return 0;
    }
}

int32_t ANEffect::getNumPrograms() const
{
    // The field is read afresh on each call and clamped: 2000 programs count as 1024, and -1 as 0.
    return record_ != nullptr ? std::clamp(record_->numPrograms, 0, kMaxPrograms) : 0;
}

int32_t ANEffect::getNumParams() const { return record_ != nullptr ? std::clamp(record_->numParams, 0, kMaxParams) : 0; }
// Pin counts come from the record unclamped, unlike programs and parameters, so a loop over them
// needs its own bound.
int32_t ANEffect::getNumInputs() const { return record_ != nullptr ? record_->numInputs : 0; }
int32_t ANEffect::getNumOutputs() const { return record_ != nullptr ? record_->numOutputs : 0; }
int32_t ANEffect::getFlags() const { return record_ != nullptr ? record_->flags : 0; }

bool ANEffect::setProgram(int32_t index)
{
    if (index < 0 || index >= getNumPrograms())
        return false;
    // The plug-in's answer is not examined; only a call that could not be made or raised an
    // exception fails. The display is then left as it was.
    if (!guardedDispatch(effSetProgram, 0, index, nullptr))
        return false;
    refreshProgramDisplay();
    if (AFxManagerHooks& hooks = fxManagerHooks(); hooks.updateEffectProgramView != nullptr)
        hooks.updateEffectProgramView(this);
    return true;
}

int32_t ANEffect::getProgram() { return int32_t(dispatch(effGetProgram, 0, 0, nullptr, 0.0f)); }

void ANEffect::setProgramName(const char* name)
{
    char buffer[kTextBuffer] = {};
    // Copying at most 127 bytes into a zeroed buffer keeps the last byte 0, so a longer name is
    // cut and still terminated.
    std::strncpy(buffer, name != nullptr ? name : "", sizeof buffer - 1);
    dispatch(effSetProgramName, 0, 0, buffer, 0.0f);
}

int32_t ANEffect::getProgramName(std::string& name)
{
    // Zeroed so that a plug-in that writes nothing gives an empty name rather than stack contents.
    char buffer[kTextBuffer] = {};
    const intptr_t answer = dispatch(effGetProgramName, 0, 0, buffer, 0.0f);
    // Only a negative answer counts as a refusal. An exception reads as 0, so the name is then
    // whatever reached the buffer.
    if (answer < 0)
        return -1;
    name = takeText(buffer, sizeof buffer);
    return int32_t(name.size());
}

float ANEffect::getParameter(int32_t index)
{
    ZovEffectRecord* record = record_;
    if (record == nullptr || record->getParameter == nullptr || index < 0 || index >= getNumParams())
        return 0.0f;
    // Parameters use the record's own functions instead of the dispatcher, so they need a guard of
    // their own.
    try {
        return record->getParameter(record, index);
    } catch (...) {
        std::fprintf(stderr, "Plug-in \"%s\" failed to give parameter %d\n", name_.c_str(), int(index));
        return 0.0f;
    }
}

// The value goes on as given; parameterValue is the check for values from outside. The result
// tells only that the index was valid: it is also 1 when the plug-in has no setter or raised an
// exception.
int32_t ANEffect::setParameter(int32_t index, float value)
{
    ZovEffectRecord* record = record_;
    if (record == nullptr || index < 0 || index >= getNumParams())
        return -1;
    if (record->setParameter != nullptr) {
        try {
            record->setParameter(record, index, value);
        } catch (...) {
            std::fprintf(stderr, "Plug-in \"%s\" failed to take parameter %d\n", name_.c_str(), int(index));
        }
    }
    modified = true;
    tellEditor();
    return 1;
}

void ANEffect::beginSetProgram() { dispatch(effBeginSetProgram, 0, 0, nullptr, 0.0f); }
void ANEffect::endSetProgram() { dispatch(effEndSetProgram, 0, 0, nullptr, 0.0f); }

UStringListValue* ANEffect::programList()
{
    if (programList_ == nullptr) {
        // The member must be set before refreshProgramList runs: finding it null, that method
        // would call back here without end.
        programList_ = new UStringListValue;
        refreshProgramList();
        programList_->setValue(getProgram());
    }
    return programList_;
}

UValue* ANEffect::getProgramList() { return programList(); }

std::vector<std::string> ANEffect::getProgramNames()
{
    // The first request builds the list, which may step the plug-in through its programs.
    UStringListValue* list = programList();
    std::vector<std::string> names;
    for (int32_t i = 0; i < list->countStrings(); ++i)
        names.emplace_back(list->getStringAt(i));
    return names;
}

void ANEffect::setProgramEntry(int32_t program, const char* name)
{
    UStringListValue* list = programList();
    list->setValue(program);
    list->replaceString(program, name != nullptr ? name : "");
    // The name value is written only when the text differs, and only if somebody has already asked
    // for it.
    if (programNameValue_ != nullptr && std::strcmp(programNameValue_->getText().text(), name != nullptr ? name : "") != 0)
        programNameValue_->setText(name != nullptr ? name : "");
}

// Names come from effGetProgramNameIndexed where the plug-in has it; otherwise each program
// is selected to read its name, and the plug-in goes back to the program it was on.
void ANEffect::refreshProgramList()
{
    // programList() makes the list and calls this method again to fill it, so nothing is left to
    // do afterwards.
    if (programList_ == nullptr) {
        programList();
        return;
    }
    programList_->removeAll();
    // Read before the loop, which may move the plug-in to other programs.
    const int32_t current = getProgram();
    const int32_t count = getNumPrograms();
    // While set, refreshProgramDisplay does nothing, so programs selected just to read their names
    // never show up as the current one.
    refilling_ = true;
    bool switched = false;
    for (int32_t i = 0; i < count; ++i) {
        std::string name = "???";
        bool named = false;
        if (dispatch(effGetZovVersion, 0, 0, nullptr, 0.0f) >= 2) {
            char buffer[kTextBuffer] = {};
            // A 0 answer, which a failed call also gives, means no name by index and leads to the
            // selection below.
            if (dispatch(effGetProgramNameIndexed, i, -1, buffer, 0.0f) != 0) {
                name = takeText(buffer, sizeof buffer);
                named = true;
            }
        }
        if (!named) {
            if (!guardedDispatch(effSetProgram, 0, i, nullptr))
                continue; // a program that cannot be selected gets no entry
            getProgramName(name);
            switched = true;
            if (name.empty()) {
                char made[64];
                // Programs count from 0 and the names from 1, so index 4 becomes "Init 5". The
                // plug-in, which is on that program now, is given the name too, so both sides
                // agree.
                std::snprintf(made, sizeof made, translate("Init %d"), int(i + 1));
                name = made;
                setProgramName(made);
            }
        }
        programList_->appendString(name.c_str());
    }
    // Nothing to go back to if no program was selected, or if the plug-in reported a current
    // program outside the list.
    if (switched && current >= 0 && current < count)
        guardedDispatch(effSetProgram, 0, current, nullptr);
    // Cleared before the refresh, which would otherwise return at once.
    refilling_ = false;
    refreshProgramDisplay();
}

void ANEffect::refreshProgramDisplay()
{
    if (refilling_)
        return;
    std::string name;
    // Updates only values that already exist; it makes none.
    if (programNameValue_ != nullptr && getProgramName(name) >= 0)
        programNameValue_->setText(name.c_str());
    if (programList_ != nullptr)
        programList_->setValue(getProgram());
}

void ANEffect::refreshProgramName()
{
    std::string name;
    if (programNameValue_ != nullptr && getProgramName(name) >= 0)
        programNameValue_->setText(name.c_str());
}

void ANEffect::programsChanged()
{
    // Parameter values are left alone here; updateDisplay refreshes those as well.
    refreshProgramList();
    if (AFxManagerHooks& hooks = fxManagerHooks(); hooks.effectDisplayChanged != nullptr)
        hooks.effectDisplayChanged(this);
}

void ANEffect::updateDisplay()
{
    refreshProgramList();
    refreshParamValues();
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
    // Read once, since another thread may change it between the check and the tag. The last index
    // allowed is 254: in slot 1 it gives 6001 + 256 + 254 = 6511, while 255 would give 6512, where
    // slot 2's block begins.
    const int32_t slot = getSlot();
    // An index past the slot's block would name a parameter of the next slot.
    if (getKind() != kInsertEffectKind || slot < 0 || slot >= 256 || index < 0 || index + 1 >= kInsertBlockSize)
        return;
    if (AFxManagerHooks& hooks = fxManagerHooks(); hooks.insertParameterChanged != nullptr)
        hooks.insertParameterChanged(this, 6001 + slot * 256 + index, value);
}

void ANEffect::endEdit()
{
    endAutomationTouches();
    for (UValue* value : {onOffValue_, nextValue_, previousValue_, editorValue_})
        if (value != nullptr)
            value->setEditing(false);
    if (programList_ != nullptr)
        programList_->setEditing(false);
    for (ZOVParamValue* value : paramValues_)
        value->setEditing(false);
}

void ANEffect::playParameterEvents(double seconds)
{
    // Taken out under the lock, applied outside it: applying may queue new events.
    std::vector<PParamEvent*> due;
    {
        // The mutex is not recursive, so applying an event that queues another under this lock
        // would deadlock.
        std::lock_guard<std::mutex> lock(automationLock_);
        while (PEvent* event = automationQueue_.getFirstEvent()) {
            // The queue is in time order, so the first later event ends the search. An event
            // exactly at the given time is due: with events at 1.0, 2.0 and 2.5, a call for 2.0
            // takes the first two.
            if (event->getTime() > seconds)
                break;
            automationQueue_.unlink(event);
            // Events of other types are dropped without being applied. Those in the list keep
            // their reference until they are applied below.
            if (auto* param = dynamic_cast<PParamEvent*>(event))
                due.push_back(param);
            else
                event->release();
        }
    }
    for (PParamEvent* event : due) {
        applyAutomationValue(event->getTime(), event->getTag(), event->getValue());
        event->release();
    }
}

std::atomic<ANEffect::DestroyListener>& ANEffect::destroyListener()
{
    // A local static is set up on first use, so it is ready even for an instance made during
    // static initialization.
    static std::atomic<DestroyListener> listener{nullptr};
    return listener;
}

void ANEffect::setDestroyListener(DestroyListener listener)
{
    // There is one listener: a new one replaces the old, and null removes it.
    destroyListener().store(listener, std::memory_order_release);
}

// Without chunks, 128 programs of 10 parameters take 156 + 128 x (56 + 40) = 12444 bytes.
int32_t ANEffect::getBankSize()
{
    if (record_ == nullptr)
        return 0;
    int64_t size = 156;
    if ((record_->flags & effFlagsProgramChunks) != 0) {
        void* chunk = nullptr;
        intptr_t chunkSize = 0;
        // A failed call counts as an empty chunk, which leaves 156 + 4 = 160.
        if (!guardedDispatch(effGetChunk, 0, 0, &chunk, &chunkSize))
            chunkSize = 0;
        size += 4;
        if (chunkSize > 0 && chunk != nullptr)
            size += chunkSize;
    } else {
        size += int64_t(getNumPrograms()) * (56 + 4 * int64_t(getNumParams()));
    }
    // Only a chunk can reach this cap: the clamped counts give at most 156 + 1024 x (56 + 4 x
    // 65536) = 268492956.
    return size > INT32_MAX ? INT32_MAX : int32_t(size);
}

} // namespace lumetra
