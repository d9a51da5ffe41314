/*
 * Wraps a loadable MIDI module as an effect of the player, translating between the player's
 * seconds and the module's ticks. attach() connects the module and its optional interfaces;
 * processEvent() then hands it copies of events, and what it sends back returns through
 * scheduleFromModule(). Module calls made while playing run inside a StepScope, and eventOffset_
 * and eventPass_ carry the timing of the current player event from one direction to the other.
 * State is saved as the module's own chunk or, failing that, as named integer values. The wrappers
 * share one counted PMidiPlugDevice, and the rest finds module folders and registers the classes.
 */
#include "midi/effects/PMidiEffectPlugin.h"

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "foundation/components/FComponentScanner.h"
#include "foundation/misc/CmUnknown.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "midi/effects/PBuiltinEffects.h"
#include "model/playback/PParamEvent.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UPlugInterfaces.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lumetra {

namespace {

// The counter follows acquire() and relinquish() and is separate from the device's own reference
// count, which the studio may also hold a part of.
PMidiPlugDevice* shared = nullptr;
int32_t holds = 0;
PMidiEffectPlugin::EditorMaker editorMaker = nullptr;
PMidiEffectPlugin::HostViewMaker hostViewMaker = nullptr;

// Yields null for a null object or a refused interface. The reference gained by a successful query
// belongs to the caller, who must release it.
template <class Face>
Face* queryFace(CmUnknownInterface* object, const uint8_t* iid)
{
    void* face = nullptr;
    if (!object || object->queryInterface(iid, &face) != kCmResultOk)
        return nullptr;
    return static_cast<Face*>(face);
}

// Clears the caller's pointer as well, so a second call on the same pointer does nothing.
template <class Face>
void releaseFace(Face*& face)
{
    if (face)
        face->release();
    face = nullptr;
}

// Clamping comes first because converting a double outside the int32 range is undefined. The
// fraction is dropped toward zero: 3840.9 becomes 3840 and -0.5 becomes 0.
int32_t cut(double value) { return int32_t(std::clamp(value, -2147483648.0, 2147483647.0)); }

// Marks a call into the module on the MIDI thread, so that what it schedules there goes
// straight to the wrapper's queues.
class StepScope {
public:
    explicit StepScope(PMidiEffectPluginHost* host) : host_(host)
    {
        if (host_)
            host_->enterStep();
    }
    ~StepScope()
    {
        if (host_)
            host_->leaveStep();
    }
    // A copy would call leaveStep() a second time for a single enterStep().
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;

private:
    PMidiEffectPluginHost* host_;
};

} // namespace

// ---- PMidiPlugDevice

PMidiPlugDevice::PMidiPlugDevice() : PMidiDevice(kDeviceName)
{
    port_ = new PMidiOutput(this, kPortName);
    addOutput(port_, true);
}

PMidiPlugDevice::~PMidiPlugDevice()
{
    // Covers a shared device that is destroyed by a way other than relinquish(), so that
    // getShared() does not return a dead pointer.
    if (shared == this) {
        shared = nullptr;
        holds = 0;
    }
}

PMidiPlugDevice* PMidiPlugDevice::getShared() { return shared; }

// The first call creates the device and, if there is a studio, adds it there. Each call counts one
// hold, to be paired with one relinquish().
PMidiPlugDevice* PMidiPlugDevice::acquire()
{
    if (!shared) {
        shared = new PMidiPlugDevice;
        holds = 0;
        if (PStudio* studio = PStudio::getStudio()) {
            // The studio takes over a reference of its own.
            shared->retain();
            studio->addDevice(shared, 0);
        }
    }
    ++holds;
    return shared;
}

// Gives back one hold; the last one takes the device out of the studio and drops the reference
// made by acquire(). Surplus calls do nothing.
void PMidiPlugDevice::relinquish()
{
    if (!shared || holds <= 0)
        return;
    if (--holds > 0)
        return;
    PMidiPlugDevice* device = shared;
    PStudio* studio = PStudio::getStudio();
    // Compares the pointer too, so a different device registered under the same name stays in the
    // studio.
    if (studio && studio->findDeviceByName(kDeviceName) == device)
        studio->removeDevice(device);
    shared = nullptr;
    device->release();
}

// ---- PMidiEffectPlugin

PMidiEffectPlugin::PMidiEffectPlugin()
{
    PMidiPlugDevice::acquire();
}

PMidiEffectPlugin::~PMidiEffectPlugin()
{
    // The controllers hold plain pointers to the preset's value, so they go before preset_. The
    // module is still attached during deactivate(), and the shared device is given up last.
    valueControllers_.clear();
    preset_.reset(); // the preset value outliving the wrapper then recalls nothing
    deactivate();
    releaseModule();
    PMidiPlugDevice::relinquish();
}

// The module is terminated while its interfaces and host context still exist. The context goes
// last because the module was given its host interface in attach(). All pointers end up null, so a
// repeated call is harmless.
void PMidiEffectPlugin::releaseModule()
{
    if (module_) {
        module_->terminate();
        releaseFace(chunk_);
        releaseFace(values_);
        releaseFace(parameters_);
        module_->release();
        module_ = nullptr;
    }
    if (component_)
        component_->release();
    component_ = nullptr;
    delete hostContext_;
    hostContext_ = nullptr;
}

// Returns false if the component offers no module interface, a module is already attached or
// initialization fails. The caller keeps its own reference either way; on success the wrapper
// retains another.
bool PMidiEffectPlugin::attach(CmObject* component)
{
    auto* unknown = dynamic_cast<CmUnknown*>(component);
    if (!unknown || module_)
        return false;
    // Events the module makes come from the pool's reserve.
    PMidiEvent::reserveBlocks(PMidiEvent::kPoolReserveCapacity);
    auto* module = queryFace<PMidiModuleInterface>(unknown->getUnknown(), PMidiModuleInterface::iidBytes);
    if (!module)
        return false;
    auto* context = new PMidiEffectPluginHost(this);
    // The members are set only after initialize() succeeds, so a failure leaves the wrapper as it
    // was and only the two locals need undoing.
    if (module->initialize(context->getMidiHost()) != kCmResultOk) {
        module->release();
        delete context;
        return false;
    }
    module_ = module;
    hostContext_ = context;
    component->retain();
    component_ = component;
    // These three interfaces are optional. A null one simply switches off what depends on it:
    // parameters, values by name, or the chunk form of the state.
    parameters_ = queryFace<UPlugParameterList>(module_, kPlugParameterListIID);
    values_ = queryFace<UPlugValueOwner>(module_, kPlugValueOwnerIID);
    chunk_ = queryFace<PMidiModuleChunkInterface>(module_, PMidiModuleChunkInterface::iidBytes);
    return true;
}

// The accessors lend the pointers without adding a reference. They are null before attach() and
// after releaseModule().
UPlugParameterList* PMidiEffectPlugin::parameterList() const { return parameters_; }
UPlugValueOwner* PMidiEffectPlugin::valueOwner() const { return values_; }
PMidiModuleChunkInterface* PMidiEffectPlugin::chunk() const { return chunk_; }

void PMidiEffectPlugin::bind(PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend)
{
    PMidiEffect::bind(host, index, isInsert, isSend);
    if (!module_)
        return;
    setTimerInterval(kTimerTicks);
    // Insert wins if both flags are set; with neither, the module is told it sits in another kind
    // of slot.
    module_->setSlotKind(isInsert ? kMidiModuleInsert : isSend ? kMidiModuleSend : kMidiModuleOther);
    // Emptied first so that binding again does not list the parameters twice.
    clearParameters();
    const int32_t count = parameters_ ? parameters_->countParameters() : 0;
    for (int32_t i = 0; i < count; ++i)
        addParameter(i);
}

// The structure's first member tells the module how large it is. Without a module, or if the query
// fails, the result is 0 and both editor queries answer false.
int32_t PMidiEffectPlugin::moduleFlags() const
{
    PMidiModuleInfo info{int32_t(sizeof(PMidiModuleInfo)), 0};
    if (!module_ || module_->getInfo(&info) != kCmResultOk)
        return 0;
    return info.flags;
}

bool PMidiEffectPlugin::hasInspector() const { return (moduleFlags() & PMidiModuleInfo::kWindowEditor) != 0; }

bool PMidiEffectPlugin::hasEditor() const { return (moduleFlags() & PMidiModuleInfo::kEmbeddedEditor) != 0; }

void PMidiEffectPlugin::setEditorMaker(EditorMaker maker) { editorMaker = maker; }

// The maker is common to all wrappers. Without one, without a module or with a mode other than 0
// or 1, there is no view.
UView* PMidiEffectPlugin::openEditor(int32_t mode, const char* title)
{
    if (!module_ || !editorMaker || (mode != 0 && mode != 1))
        return nullptr;
    return editorMaker(this, mode, title);
}

bool PMidiEffectPlugin::closeEditors() { return closeBuiltinEditors(*this); }

void PMidiEffectPlugin::advance(const PMidiPlayerState& state)
{
    // Events from the editor are drained before the base class advances.
    if (hostContext_)
        hostContext_->drainEditorEvents();
    PMidiEffect::advance(state);
}

void PMidiEffectPlugin::handleMidiEvent(int32_t, PMidiEvent* event)
{
    if (event)
        processEvent(event);
}

// Gives the module a copy timed in ticks, leaving the caller's event with its times in seconds.
// Events that are not MIDI go to the base class, and a bypassed effect passes the event on without
// consulting the module. False means that nothing reached the module.
bool PMidiEffectPlugin::processEvent(PEvent* event)
{
    auto* midi = dynamic_cast<PMidiEvent*>(event);
    if (!midi)
        return PMidiEffect::processEvent(event);
    if (isBypassed())
        return passOnThroughSlot(event, !event->hasFlag(kNoChannelMessageFlag));
    if (!module_)
        return false;
    StepScope step(hostContext_);
    PMidiEvent* copy = nullptr;
    // Plain events are copied into a block from the reserve; others need a full clone. If neither
    // yields a copy, the event is not processed.
    if (PEventStore::isPlainMidi(midi)) {
        copy = PMidiEvent::fromReserve();
        if (copy)
            PEventStore::copyPlain(*copy, *midi);
    } else {
        copy = static_cast<PMidiEvent*>(midi->clone());
    }
    if (!copy)
        return false;
    PMidiEffectClock& clock = getClock();
    // Three timings follow: a player event with a time, live input with a time, and an event with
    // a negative time, which means now.
    const bool live = midi->hasFlag(PMidiEvent::kLiveInputFlag);
    const PMidiPlayerState& state = getPlayerState();
    double offset = state.getOffset();
    int32_t pass = state.passes;
    if (!live && midi->getTime() >= 0.0) {
        // Player seconds: the passes the player made come off before the conversion.
        double start = clock.secondsToTicks(midi->getTime() - offset);
        double end = clock.secondsToTicks(midi->getEnd() - offset);
        // An event the player made ahead, past the right locator, is of the next pass.
        const double left = clock.getLeftLocatorTicks();
        const double right = clock.getRightLocatorTicks();
        // With locators at 0 and 3840, a start of 3900 becomes 60 in the next pass, and the end
        // moves by the same 3840 so the length holds. A start exactly on the right locator is not
        // moved.
        if (state.cycleOn && right > left && start > right) {
            start -= right - left;
            end -= right - left;
            // The offset grows by the cycle's length in seconds to make up for the ticks just
            // taken off, since scheduleFromModule() adds it back when it converts to seconds.
            offset += clock.getLocatorDistance();
            ++pass;
        }
        copy->setTime(start);
        copy->setEnd(end);
    } else if (midi->getTime() >= 0.0) {
        const double start = secondsToTicks(midi->getTime());
        const double end = secondsToTicks(midi->getEnd());
        copy->setTime(start);
        copy->setEnd(end);
    } else {
        // The present moment.
        const double length = midi->getLength();
        // The flag makes scheduleFromModule() send this copy out at once, should the module pass
        // it on, instead of queueing it by time.
        copy->setFlag(PMidiEvent::kLiveInputFlag, true);
        // While the clock is stopped its position stands still, so the running clock time serves
        // as the tick source. A negative length becomes 0.
        copy->setTime(clock.isRunning() ? clock.getPresentPositionTicks() : secondsToTicks(clock.getPresentClockTime()));
        copy->setLength(length >= 0.0 ? secondsToTicks(length) : 0.0);
    }
    // Valid only during the module call below; scheduleFromModule() reads both to place what the
    // module makes from this event. An offset of 0 is valid, which is why -1 marks that there is
    // none.
    if (!live && midi->getTime() >= 0.0) {
        eventOffset_ = offset;
        eventPass_ = pass;
    }
    module_->processEvent(PMidiEffectPluginHost::toHandle(copy));
    eventOffset_ = -1.0;
    copy->release();
    return true;
}

// Takes what the module sends. Live events, and those made outside the handling of a timed player
// event, go to emitInput(); the others are converted to player seconds and queued. Parameter
// events are ignored.
void PMidiEffectPlugin::scheduleFromModule(PEvent* event)
{
    if (!event || dynamic_cast<PParamEvent*>(event))
        return;
    if (event->hasFlag(PMidiEvent::kLiveInputFlag) || eventOffset_ < 0.0) {
        // The module's own events are of the pass the effect is in.
        event->setCounter(getCyclePass() + 1);
        emitInput(event);
        return;
    }
    PMidiEffectClock& clock = getClock();
    // Read before setTime(), so that moving the start cannot influence the end that is converted.
    const double end = clock.ticksToSeconds(event->getEnd()) + eventOffset_;
    event->setTime(clock.ticksToSeconds(event->getTime()) + eventOffset_);
    event->setEnd(end);
    // Marked with its pass, so that the jump out of the pass before keeps it.
    event->setCounter(eventPass_ + 1);
    getPendingOutput().insertSorted(event);
}

// Lets the module work up to the present moment, then sends what is due. The stop timer goes by
// clock time, the other by song position, and sendDueOutput() gets seconds in both cases.
void PMidiEffectPlugin::onTimer(int32_t id)
{
    if (!isActive() || !module_)
        return;
    StepScope step(hostContext_);
    // No null check is needed here: attach() sets the context together with module_, and
    // releaseModule() clears both.
    hostContext_->drainEditorEvents();
    PMidiEffectClock& clock = getClock();
    if (id == kStopTimer) {
        const double time = clock.getClockTime();
        module_->processRange(0, cut(secondsToTicks(time)), 1);
        sendDueOutput(time);
    } else {
        const double ticks = clock.getPositionTicks();
        module_->processRange(0, cut(ticks), 1);
        sendDueOutput(ticksToOutputSeconds(ticks));
    }
}

// Returns 1 only if the module accepts the range. Emptiness is judged before the fractions are
// cut, so 10.2 to 10.7 still reaches the module, as 10 to 10.
int32_t PMidiEffectPlugin::processRange(double fromTicks, double toTicks, int32_t flag)
{
    if (fromTicks == toTicks || !module_)
        return 0;
    StepScope step(hostContext_);
    return module_->processRange(cut(fromTicks), cut(toTicks), flag) == kCmResultOk ? 1 : 0;
}

void PMidiEffectPlugin::onLocated(const TBarPosition& signature)
{
    if (!module_)
        return;
    StepScope step(hostContext_);
    module_->locate(signature.barStart + signature.tick);
}

void PMidiEffectPlugin::onCycleJump(double leftTicks, double lengthTicks, const TBarPosition&)
{
    // Clearing comes before the module's cycleJump(), so that what the module sends in that call
    // is not swept away with the old pass.
    dropHeld(0);
    // What the pass that ends still had pending goes; what the module already made for the
    // passes after it (from events the player made ahead) stays.
    PEventQueue& pending = getPendingOutput();
    PEvent* event = pending.getFirstEvent();
    while (event) {
        PEvent* next = event->getNextEvent();
        // Counters are stamped as pass plus one. With getCyclePass() at 2, an event stamped 3
        // goes, while one made ahead for the next pass carries 4 and stays. The successor is read
        // first because unlinking takes the event out of the chain.
        if (event->getCounter() <= getCyclePass() + 1)
            pending.unlink(event);
        event = next;
    }
    // Live output is emptied whatever its pass; each link removed is released here.
    while (CmIDLink* link = getLiveOutput().removeFirst())
        link->release();
    if (!module_)
        return;
    StepScope step(hostContext_);
    module_->cycleJump(cut(leftTicks), cut(lengthTicks));
}

bool PMidiEffectPlugin::onStopped()
{
    // Held notes and pending output go before the module's stop(), so what it sends in reply is
    // not dropped by these calls.
    dropHeld(1000);
    dropPending(false, 0.0);
    if (module_) {
        StepScope step(hostContext_);
        module_->stop(cut(getAnchorPosition()));
    }
    return true;
}

bool PMidiEffectPlugin::onStarted()
{
    if (module_) {
        StepScope step(hostContext_);
        module_->start(cut(getAnchorPosition()));
    }
    return true;
}

void PMidiEffectPlugin::onIdle()
{
    // Changes reported by the module are drained here, while the editor's events are drained in
    // advance() and onTimer().
    if (hostContext_)
        hostContext_->drainModuleChanges();
}

double PMidiEffectPlugin::getTimerIntervalSeconds()
{
    double tempo = getTempo();
    if (isStopped()) {
        PMidiEffectClock& clock = getClock();
        tempo = clock.getTempoAtTicks(clock.getPositionTicks());
    }
    if (tempo <= 0.0)
        return 0.0;
    return getTimerInterval() * (60.0 / tempo) / kTicksPerQuarter;
}

bool PMidiEffectPlugin::applyParamEvent(const PParamEvent& event)
{
    if (PMidiEffect::applyParamEvent(event))
        return true;
    // The event is const, so a copy takes the time of -1. The result is true even if no module
    // value matches the tag.
    PParamEvent now(event);
    now.setTime(-1.0);
    setParameterFromEvent(now);
    return true;
}

// Finds the value in two steps: the tag gives slot and position, the position gives the name by
// which the module's value is looked up. Tags for another slot are refused.
bool PMidiEffectPlugin::setParameterFromEvent(const PParamEvent& event)
{
    bool send = false;
    int32_t index = 0;
    int32_t position = 0;
    if (!decodeTag(event.getTag(), send, index, position) || index != getIndex())
        return false;
    CmStr name;
    if (!parameters_ || position < 0 || position >= getParameterCount())
        return false;
    char text[kNameSize] = {};
    if (parameters_->getParameterName(position, text) != kCmResultOk)
        return false;
    UPlugValueInterface* value = findModuleValue(text);
    if (!value)
        return false;
    const auto minimum = float(value->getMin());
    const auto maximum = float(value->getMax());
    const auto normalized = float(event.getValue());
    // The scaled span is truncated before the minimum is added, so results lean toward the
    // minimum: with a range of -10 to 10, 0.33 gives 6.6, then 6, then -4.
    value->setValue(int32_t(minimum + std::trunc(normalized * (maximum - minimum))));
    return true;
}

int32_t PMidiEffectPlugin::getParameterCount() { return parameters_ ? parameters_->countParameters() : 0; }

// A missing interface, a null name and an unknown name all give null. Callers here use the value
// without releasing it.
UPlugValueInterface* PMidiEffectPlugin::findModuleValue(const char* name) const
{
    UPlugValueInterface* value = nullptr;
    if (!values_ || !name || values_->findValue(name, &value) != kCmResultOk)
        return nullptr;
    return value;
}

bool PMidiEffectPlugin::getEffectParameterName(int32_t tag, CmStr& text) const
{
    if (!parameters_)
        return false;
    const int32_t local = localIdForTag(tag);
    char name[kNameSize] = {};
    if (parameters_->getParameterName(local, name) != kCmResultOk)
        return false;
    // Ends the text even if the module filled the whole buffer. On failure the caller's text is
    // left untouched.
    name[kNameSize - 1] = 0;
    text = name;
    return true;
}

bool PMidiEffectPlugin::getParameterName(int32_t tag, CmStr& text) { return getEffectParameterName(tag, text); }

// ---- State

bool PMidiEffectPlugin::saveSnapshot(FAttributes& attributes)
{
    // The chunk is preferred. A first call with no buffer asks for the size, a second fetches the
    // bytes; a failed fetch ends the save instead of falling back to values.
    if (chunk_) {
        int32_t size = 0;
        if (chunk_->getChunk(nullptr, &size) == kCmResultOk && size > 0) {
            std::vector<uint8_t> bytes(static_cast<size_t>(size));
            // The second call may report fewer bytes than the first, but not more than the buffer
            // holds.
            if (chunk_->getChunk(bytes.data(), &size) != kCmResultOk || size <= 0 ||
                size > int32_t(bytes.size()))
                return false;
            // The block is stored under the module's id as text, and loadSnapshot() builds the
            // same name to find it.
            uint8_t id[16] = {};
            chunk_->getId(id);
            UniqueID uid;
            uid.assignBytes(id);
            char name[33];
            uid.toString(name);
            return attributes.setBinary(name, bytes.data(), size, true);
        }
    }
    // Reached without a chunk interface or when the chunk is empty. Parameters whose name or value
    // cannot be found are skipped, and the result is still true.
    if (parameters_ && values_) {
        for (int32_t i = 0, n = parameters_->countParameters(); i < n; ++i) {
            char name[kNameSize] = {};
            if (parameters_->getParameterName(i, name) != kCmResultOk)
                continue;
            name[kNameSize - 1] = 0;
            if (UPlugValueInterface* value = findModuleValue(name))
                attributes.setInt(name, value->getValue());
        }
        return true;
    }
    return false;
}

// Mirrors saveSnapshot(). A record without a block under this module's id falls through to the
// named values, but once a block has been read, setChunk() alone decides the result.
bool PMidiEffectPlugin::loadSnapshot(FAttributes& attributes)
{
    if (chunk_) {
        uint8_t id[16] = {};
        chunk_->getId(id);
        UniqueID uid;
        uid.assignBytes(id);
        char name[33];
        uid.toString(name);
        const int32_t size = attributes.getBinarySize(name);
        if (size > 0) {
            std::vector<uint8_t> bytes(static_cast<size_t>(size));
            if (attributes.getBinary(name, bytes.data(), size))
                return chunk_->setChunk(bytes.data(), size) == kCmResultOk;
        }
    }
    if (!parameters_ || !values_)
        return false;
    for (int32_t i = 0, n = parameters_->countParameters(); i < n; ++i) {
        char name[kNameSize] = {};
        if (parameters_->getParameterName(i, name) != kCmResultOk)
            continue;
        name[kNameSize - 1] = 0;
        int32_t stored = 0;
        UPlugValueInterface* value = findModuleValue(name);
        // A name missing from the record leaves that value as it is.
        if (value && attributes.getInt32(name, stored))
            value->setValue(stored);
    }
    return true;
}

// The caller owns the returned record, which may be empty if the module had nothing to save.
FAttributes* PMidiEffectPlugin::saveState()
{
    auto* attributes = new FAttributes;
    saveSnapshot(*attributes);
    return attributes;
}

bool PMidiEffectPlugin::loadState(CmObject* object)
{
    // The class check is what makes the static cast below valid. Null is refused too, which
    // applyPresetData() relies on when reading yields nothing.
    if (!object || !object->isA("FAttributes"))
        return false;
    return loadSnapshot(*static_cast<FAttributes*>(object));
}

std::string PMidiEffectPlugin::presetListName() const
{
    // A module names itself: its name must not lead the list's folder elsewhere.
    std::string name = getName().text();
    // Slashes and control characters become underscores, as does a leading dot below: "../Arp"
    // turns into ".._Arp" and then "_._Arp". The cast to unsigned keeps bytes above 0x7f, as in
    // UTF-8 names, from counting as control characters.
    for (char& c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '_';
    if (name.empty())
        name = "MIDI Module";
    else if (name[0] == '.')
        name[0] = '_';
    return name;
}

const FClassFilter& PMidiEffectPlugin::snapshotClassFilter()
{
    // A preset file comes from anywhere: only the record of attributes and a chunk's block.
    static const FClassAllowList allowed{"FAttributes", "Attributes", "CmBuffer"};
    return allowed;
}

CmObject* PMidiEffectPlugin::findValue(const char* name)
{
    if (!name || std::strcmp(name, "Preset") != 0)
        return nullptr;
    // The preset is made on first request. Its name is kept in a member so that the text behind
    // c_str() stays valid as long as the wrapper does.
    if (!preset_) {
        presetName_ = presetListName();
        PPresetDataSource& source = *this;
        preset_ = std::make_unique<PEffectPreset>(*this, presetName_.c_str(), source);
    }
    return preset_->find(name);
}

// A "host." view's controller that names one of the wrapper's values: each of the view's
// controls shows that value; the rest is the wrapper's.
class PMidiEffectPlugin::ValueController final : public UDescriptionClient {
public:
    ValueController(PMidiEffectPlugin& owner, std::string name, UValue* value)
        : owner_(owner), name_(std::move(name)), value_(value)
    {
    }
    const std::string& name() const { return name_; }
    CmObject* getObject() override { return &owner_; }
    bool handleMessage(FMessage* message) override { return owner_.handleMessage(message); }
    UValue* getValue(const char*) override { return value_; }
    UView* createCustomView(UIElement* element, UIDescription* description) override
    {
        return owner_.createCustomView(element, description);
    }

private:
    PMidiEffectPlugin& owner_;
    std::string name_;
    UValue* value_; // the wrapper's
};

UView* PMidiEffectPlugin::createCustomView(UIElement* element, UIDescription*)
{
    if (!element)
        return nullptr;
    // The lookup is made for its side effect: it creates preset_ if needed. The preset gets the
    // first chance to build the view, then the installed maker.
    if (findValue("Preset"))
        if (UView* view = preset_->makeView(element))
            return view;
    return hostViewMaker ? hostViewMaker(*this, element) : nullptr;
}

void PMidiEffectPlugin::setHostViewMaker(HostViewMaker maker) { hostViewMaker = maker; }

// Returns the wrapper itself for an empty or unknown name. A controller once made is reused for
// the same name, and its address stays valid as the vector grows because the vector holds only
// pointers to it.
UDescriptionClient* PMidiEffectPlugin::getHostViewController(const char* controllerText)
{
    if (!controllerText || !*controllerText)
        return this;
    for (const auto& controller : valueControllers_)
        if (controller->name() == controllerText)
            return controller.get();
    auto* value = dynamic_cast<UValue*>(findValue(controllerText));
    if (!value)
        return this;
    valueControllers_.push_back(std::make_unique<ValueController>(*this, controllerText, value));
    return valueControllers_.back().get();
}

// The caller owns the returned stream. Without a module it holds an empty record.
FMemoryStream* PMidiEffectPlugin::createPresetData() const
{
    auto* stream = new FMemoryStream;
    stream->byteOrder = 0; // as every effect's preset
    FAttributes attributes;
    // Saving reads the module's state through its own interfaces, which change nothing.
    if (module_)
        const_cast<PMidiEffectPlugin*>(this)->saveSnapshot(attributes);
    {
        // The inner block ends the archive before the stream is rewound and handed out.
        FBinaryArchive archive(stream, true);
        archive.writeObject(&attributes, false);
    }
    stream->rewind();
    return stream;
}

// Reads back what createPresetData() wrote, so the byte order must match. The class filter has to
// be set before readObject(), since that call is what creates the stored objects.
bool PMidiEffectPlugin::applyPresetData(CmObject* object)
{
    auto* stream = dynamic_cast<FMemoryStream*>(object);
    if (!stream || !module_)
        return false;
    stream->byteOrder = 0;
    stream->rewind();
    CmObject* stored = nullptr;
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&snapshotClassFilter());
        stored = archive.readObject("FAttributes", false);
    }
    const bool loaded = loadState(stored);
    if (stored)
        stored->release();
    return loaded;
}

bool PMidiEffectPlugin::write(FArchive& archive)
{
    if (!PMidiEffectBase::write(archive))
        return false;
    FAttributes attributes;
    // The record is written even without a module, because read() expects an object at this place.
    if (module_)
        saveSnapshot(attributes);
    return archive.writeObject(&attributes, false);
}

bool PMidiEffectPlugin::read(FArchive& archive)
{
    if (!PMidiEffectBase::read(archive))
        return false;
    // The base part has to be read first; the module is then looked up by the effect's name.
    CmObject* component =
        FComponentManager::createComponent(nullptr, kModuleCategory, getName().text());
    if (component) {
        // The reference from createComponent() is given up in both cases. Without a module the
        // wrapper stays empty and loading goes on.
        if (!attach(component)) {
            component->release();
            component = nullptr;
        } else {
            component->release(); // attach keeps a reference of its own
        }
    }
    // Read even if no module was attached, so that the archive moves past the record; its contents
    // are then dropped.
    CmObject* stored = archive.readObject("FAttributes", false);
    if (auto* attributes = dynamic_cast<FAttributes*>(stored); attributes && module_)
        loadSnapshot(*attributes);
    if (stored)
        stored->release();
    return true;
}

// ---- Module folders

namespace {

// "/opt/app" gives "/opt", while "/opt", "/" and a path without a slash all give "/". The result
// is never empty.
std::string parentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool isFolder(const std::string& path)
{
    struct stat info {};
    // stat() follows links, so a link to a folder counts as one.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string programFolder()
{
    char buffer[4096];
    // readlink() does not end the text with a zero, so the string is built from the returned
    // length. On failure the empty result skips the search beside the program.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    return parentOf(std::string(buffer, size_t(length)));
}

} // namespace

std::vector<std::string> midiModuleFolders()
{
    std::vector<std::string> folders;
    // A non-empty variable replaces all the default folders, even if none of its entries is
    // usable.
    if (const char* list = std::getenv("LUMETRA_MIDI_MODULE_PATH"); list && *list) {
        const std::string text(list);
        size_t at = 0;
        while (at <= text.size()) {
            const size_t colon = std::min(text.find(':', at), text.size());
            // Empty and relative entries are skipped: "/a::b:/c" gives "/a" and "/c". Without a
            // further colon the entry runs to the end, and the next start lies past the text,
            // which ends the loop.
            if (colon > at && text[at] == '/')
                folders.push_back(text.substr(at, colon - at));
            at = colon + 1;
        }
        return folders;
    }
    std::string folder = programFolder();
    // Looks in the program's folder and up to three above it, and takes the first match. The depth
    // limit also ends the climb at "/", whose parent is itself.
    for (int depth = 0; depth < 4 && !folder.empty(); ++depth, folder = parentOf(folder))
        if (isFolder(folder + "/midi-modules")) {
            folders.push_back(folder + "/midi-modules");
            break;
        }
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_DATA_HOME is passed over in favour of HOME. This folder is listed without
    // checking that it exists.
    if (data && *data == '/')
        folders.push_back(std::string(data) + "/Lumetra/MidiModules");
    else if (home && *home == '/')
        folders.push_back(std::string(home) + "/.local/share/Lumetra/MidiModules");
    return folders;
}

void addMidiModuleFolders()
{
    for (const std::string& folder : midiModuleFolders())
        FComponentScanner::instance().addFolder(folder);
}

// ---- Wrapping

PMidiEffectBase* wrapMidiModule(CmObject* component)
{
    // Components that are already effects need no wrapper, and those that are not CmUnknown cannot
    // be queried for a module. The caller keeps its reference to the component and owns the
    // returned wrapper.
    if (!component || dynamic_cast<PMidiEffectBase*>(component) || !dynamic_cast<CmUnknown*>(component))
        return nullptr;
    auto* wrapper = new PMidiEffectPlugin;
    if (!wrapper->attach(component)) {
        // Releasing the unused wrapper also gives back its hold on the shared device.
        wrapper->release();
        return nullptr;
    }
    return wrapper;
}

void registerMidiEffectPluginClasses()
{
    registerClass<PMidiEffectPlugin>(PMidiEffect::classRecord(), &createDefaultInstance<PMidiEffectPlugin>);
    // A device created through its class record is not the shared one; only acquire() sets that
    // pointer.
    registerClass<PMidiPlugDevice>(PMidiDevice::classRecord(), &createDefaultInstance<PMidiPlugDevice>);
}

} // namespace lumetra
