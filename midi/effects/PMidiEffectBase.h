#pragma once
// The MIDI effects a MIDI mixer channel chains: each sits in one insert or send slot, reads
// its events through one input and passes its results on through one output. An empty slot
// holds "No Effect", which passes events through unchanged. An insert that is bypassed
// passes events on unprocessed, a bypassed send drops them, and a send with a channel of its
// own gives the events it sends that channel.

#include "devices/core/PDevice.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PortReference.h"
#include "foundation/misc/FComponentManager.h"
#include "midi/effects/PMidiMergeTarget.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

namespace lumetra {

class PDeviceAutomation;
class PEvent;
class PMidiEvent;
class PSysexEvent;
class PParamEvent;
class UValue;
class UView;

// The channel as its effect nodes see it (the mixer layer implements it). The switches are
// read on the thread that sends through the chain, so an implementation keeps them atomic.
class PMidiEffectHost {
public:
    virtual bool isInsertSlotOn(int32_t slot) const = 0;
    virtual bool isSendOn(int32_t index) const = 0;
    // 0-15, or -1 to keep each event's channel.
    virtual int32_t getSendChannel(int32_t index) const = 0;
    virtual bool areInsertsBypassed() const = 0;
    virtual bool areSendsBypassed() const = 0;
    virtual bool isChannelActive() const = 0;
    // Whether insert slot `slot` processes events now (the channel active, the slot on and,
    // past slot 0, the inserts not bypassed), and whether send `index` does (on, the sends
    // not bypassed). Every node of the chain asks for every event, so an implementation may
    // answer from its own fields in one call; the answer is the one these defaults give.
    virtual bool processesInsert(int32_t slot) const
    {
        return !(slot > 0 && areInsertsBypassed()) && isChannelActive() && isInsertSlotOn(slot);
    }
    virtual bool processesSend(int32_t index) const { return !areSendsBypassed() && isSendOn(index); }
    // The track's MIDI channel, 0-15.
    virtual int32_t getHostMidiChannel() const = 0;
    // An automated slot switch (the main thread's values follow).
    virtual void setSlotSwitch(bool isInsert, int32_t index, bool on) = 0;
    // The channel's automation recorder, which records its effects' edits; none without.
    virtual PDeviceAutomation* getEffectRecorder() const { return nullptr; }
    // Whether the track parameters of insert slot 0 change what plays (main thread).
    virtual void setTrackParametersActive(bool active) { (void)active; }

protected:
    ~PMidiEffectHost() = default;
};

// One step of the MIDI player as the timed effects see it.
struct PMidiPlayerState {
    bool active = false;
    bool cycleOn = false;
    // Cycle passes played so far.
    int32_t passes = 0;
    // Seconds.
    double cycleLength = 0.0;
    double startOffset = 0.0;
    // The player's current time, in seconds.
    double now = 0.0;

    // What the player time runs ahead of the transport's seconds.
    double getOffset() const { return passes * cycleLength + startOffset; }
};

class PMidiEffectBase;

// An effect's input: hands MIDI events to its effect in the delivery order of the effect
// framework; parameter events meant for later devices pass on through the effect's output.
class PEventReader : public PMidiInput {
    LUMETRA_DECLARE_CLASS(PEventReader, PMidiInput)
public:
    PEventReader() = default;
    PEventReader(PMidiEffectBase* owner, const char* name);
    PEventReader(const PEventReader& other) : PMidiInput(other) {}
    CmObject* clone() const override { return new PEventReader(*this); }
    intptr_t receiveEvent(CmObject* event) override;
    // Passed to the effect (false without one).
    bool handleMessage(FMessage* message) override;
    // The name and flags: a chain's wiring is its channel's, never stored with the port.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    void setOwnerEffect(PMidiEffectBase* owner) { owner_ = owner; }
    PMidiEffectBase* getOwnerEffect() const { return owner_; }

private:
    PMidiEffectBase* owner_ = nullptr; // not counted
};

// A fixed number of events made in advance: one that only the store holds is free to be
// handed out again. Made and destroyed on the main thread; any thread may take, so that
// the player's thread and the MIDI input thread share one.
class PEventStore {
public:
    enum Kind : int32_t { kMidi = 0, kParameter = 1, kSysex = 2 };
    // A system exclusive store's events each own a chunk of `sysexBytes` bytes; one is free
    // again only once no copy shares its chunk either.
    PEventStore(Kind kind, int32_t count, int32_t sysexBytes = 0);
    ~PEventStore();
    PEventStore(const PEventStore&) = delete;
    PEventStore& operator=(const PEventStore&) = delete;
    // A cleared event the caller owns one reference of; none when every one is in use
    // (counted).
    PEvent* take();
    // For a MIDI store: a copy of a message of three bytes as a clone makes it (its bytes,
    // times, flags, note extra, origin and source); none when every event is in use
    // (counted).
    PMidiEvent* copyMidi(const PMidiEvent& event);
    // For a system exclusive store: a message of these bytes (at most the store's size);
    // none when every event is in use or the bytes do not fit (counted).
    PSysexEvent* makeSysex(const uint8_t* bytes, int32_t length);
    // The fields copyMidi copies, onto an event of the caller's.
    static void copyPlain(PMidiEvent& copy, const PMidiEvent& event);
    // The copy as copyMidi makes it, onto one of the store's events that is out again.
    static void refill(PMidiEvent& copy, const PMidiEvent& event);
    // A message of three bytes: no bytes of its own (system exclusive, a string of events).
    static bool isPlainMidi(const CmObject* event)
    {
        // Nearly every event is of the class itself: one comparison, on every copy.
        return event && (typeid(*event) == typeid(PMidiEvent) || isPlainMidiKind(event));
    }
    // The status byte as it stands, channel and all.
    static void setRawStatus(PMidiEvent& event, uint8_t status);
    int32_t getCount() const { return count_; }
    int64_t getRefusedCount() const { return refused_.load(std::memory_order_relaxed); }

private:
    static bool isPlainMidiKind(const CmObject* event);

    std::unique_ptr<PEvent*[]> events_;
    int32_t count_ = 0;
    std::atomic<uint32_t> cursor_{0};
    Kind kind_;
    int32_t sysexBytes_ = 0;
    std::atomic<int64_t> refused_{0};
};

// An effect's output: where it feeds several inputs each gets its own copy of an event, and a
// lone input has the event lent. The last node of a channel's chain marks its output as the
// channel's output.
class PDuplicator : public PMidiOutput {
    LUMETRA_DECLARE_CLASS(PDuplicator, PMidiOutput)
public:
    // Copies of the events a duplicator that feeds several inputs hands out at once.
    static constexpr int32_t kStoredCopies = 256;
    PDuplicator();
    PDuplicator(PMidiEffectBase* owner, const char* name);
    PDuplicator(const PDuplicator& other);
    ~PDuplicator() override;
    CmObject* clone() const override { return new PDuplicator(*this); }
    intptr_t sendEvent(CmObject* event) override;
    // A second input, or any input of a send's output, makes the store the copies come
    // from (either way round: an input's connect attaches it here).
    bool connect(PPort* port) override;
    bool attach(PPort* port) override;
    // As the reader's: the name and flags, no connections.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    virtual void addRoute() {}
    virtual void removeRoute() {}
    void setChannelOutput(bool on) { channelOutput_.store(on, std::memory_order_relaxed); }
    bool isChannelOutput() const { return channelOutput_.load(std::memory_order_relaxed); }
    void setOwnerEffect(PMidiEffectBase* owner) { owner_ = owner; }
    PMidiEffectBase* getOwnerEffect() const { return owner_; }
    // Copies that could not be made: past the store and the event pool's reserve, or a
    // clone the heap refused.
    int64_t getLostCopyCount() const { return lostCopies_.load(std::memory_order_relaxed); }
    // Copies of MIDI messages the store could not hold, taken from the event pool's reserve
    // instead (or lost when it was empty).
    int64_t getOverflowCount() const;

    // A copy for each input in `channel`, even a lone one; the event stays as it came.
    intptr_t sendInChannel(PMidiEvent* event, int32_t channel);
    // Whether a merge collects what this output sends now: the output of a channel or a
    // send, while merging, for an event that is not live input.
    bool capturesForMerge(const CmObject* event) const
    {
        return PMidiMergeTarget::merging() && capturesWhileMerging(event);
    }
    // An effect's result, sent on as sendEvent sends it (on copies in `channel` unless it is
    // -1): false when it reached neither an input nor a merge, or when a copy in the
    // channel could not be made.
    bool passOn(CmObject* event, int32_t channel);

protected:
    // Each partner's own copy (in `channel` unless it is -1); answers 1 when a partner took
    // one. While MIDI is merged, what a channel's or a send's output would send on to a
    // port goes to the merge instead.
    intptr_t sendCopies(CmObject* event, int32_t channel = -1);
    static bool goesOnInMerge(const PPort* partner);
    static void collectForMerge(CmObject* event, int32_t channel);
    // The store the copies come from, made on the main thread once they are needed.
    void makeStore();

private:
    bool capturesWhileMerging(const CmObject* event) const;
    // What sendCopies sends while a merge captures this output.
    intptr_t sendMerged(const PPartnerArray* array, CmObject* event, int32_t channel);
    // The event (or each input's copy) to every partner; counts the copies lost.
    intptr_t deliver(const PPartnerArray& array, CmObject* event, int32_t channel, int32_t& lost);

    PMidiEffectBase* owner_ = nullptr; // not counted
    std::atomic<bool> channelOutput_{false};
    std::atomic<int64_t> lostCopies_{0};
    // Made on the main thread with the second input, kept while the duplicator lives.
    std::atomic<PEventStore*> store_{nullptr};
};

// A send's output: routed to a MIDI port by device and port name ("No": not routed).
class PExtendedDuplicator : public PDuplicator {
    LUMETRA_DECLARE_CLASS(PExtendedDuplicator, PDuplicator)
public:
    static constexpr const char* kUnrouted = "No";
    // Stored names are cut to this many bytes.
    static constexpr int32_t kMaximumNameLength = 255;
    PExtendedDuplicator();
    PExtendedDuplicator(PMidiEffectBase* owner, const char* name);
    PExtendedDuplicator(const PExtendedDuplicator& other);
    ~PExtendedDuplicator() override;
    CmObject* clone() const override { return new PExtendedDuplicator(*this); }
    void addRoute() override;
    void removeRoute() override;
    bool connect(PPort* input) override;
    bool attach(PPort* input) override;
    PortReference& getRoute();
    bool isRouted() const;
    void setRoute(const char* deviceName, const char* portName);
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    void remember(PPort* input);
    PortReference* route_ = nullptr; // owned; made on demand
};

class PMidiEffectBase : public PDevice, public PMidiInputHandler {
    LUMETRA_DECLARE_CLASS(PMidiEffectBase, PDevice)
public:
    static constexpr const char* kNoEffect = "No Effect";
    static constexpr const char* kModuleCategory = "Midi Module Class";
    // Parameter tags of the slot effects: kTagBase + kSendSpan (sends) + index * kSlotSpan
    // + position; the channel's own parameters lie below.
    static constexpr int32_t kTagBase = 60000;
    static constexpr int32_t kSendSpan = 768;
    static constexpr int32_t kSlotSpan = 128;
    static constexpr int32_t kTagRange = 1280;
    // The channel's slot switches, as parameter events reach the effects.
    static constexpr int32_t kInsertSwitchTag = 10052;
    static constexpr int32_t kSendSwitchTag = 10030;
    // Names read from archives are cut to this many bytes.
    // The class version of the stored form: 1 marks the effect's own part after the device's.
    static constexpr int32_t kStoredVersion = 1;
    // A stored port list longer than this is no port list of an effect (it keeps one port a
    // direction; older builds stored a few more).
    static constexpr int32_t kMaximumStoredPorts = 64;
    static constexpr int32_t kMaximumNameLength = 255;

    // By class name: "Noname Device", no host, no ports.
    PMidiEffectBase();
    PMidiEffectBase(const char* name, PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend);
    ~PMidiEffectBase() override;
    // An effect owns its ports and editor values: a slot makes a fresh one by class instead.
    CmObject* clone() const override { return nullptr; }

    // The object itself when it is a MIDI effect; a new wrapper (one reference for the
    // caller, who keeps the object's) when it is an external MIDI module; none otherwise.
    static PMidiEffectBase* fromObject(CmObject* object);
    // The component of that name in "Midi Module Class", as a fresh effect named after it;
    // none for a name that no component knows.
    static PMidiEffectBase* create(const char* name);
    // "No Effect" in "Midi Module Class" (the start-up hook "MModulBase" runs it).
    static void registerNoEffectComponent();
    // Writes which "Midi Module Class" components the user left available to the settings:
    // the settings' save hook, which the start-up hook "MModulBase" installs.
    static void storeModuleAvailability();
    // An effect offered in the slots' menus (once per name).
    static FComponent* registerEffect(const char* name, FComponentFactory factory);
    // An effect the slots' menus offer after the components, made by its class name under
    // the menu's name (a layer above the effects offers it); once per name.
    static void offerByClass(const char* menuName, const char* className);
    // The menu names offered by class, in order; none past the last.
    static const char* getOfferedByClass(int32_t index);

    bool isNoEffect() const { return isNoEffect_; }
    bool isPlaceholder() const { return isNoEffect_; }
    bool isLoaded() const { return loaded_; }
    // Stores host, index (-1 keeps the old one) and kind; makes the ports on first use.
    virtual void bind(PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend);
    PMidiEffectHost* getHost() const { return host_; }
    int32_t getIndex() const { return index_; }
    bool isInsert() const { return isInsert_; }
    bool isSend() const { return isSend_; }
    bool getPlayInStop() const { return playInStop_; }
    void setPlayInStop(bool on) { playInStop_ = on; }
    PEventReader* getEffectInput();
    PDuplicator* getEffectOutput();

    // Delivery of one event from the input, in order: bypass, live input, processEvent.
    void handleMidiEvent(int32_t inputIndex, PMidiEvent* event) override;
    // One event; false when nothing took it. The base passes it on (a send in its channel).
    virtual bool processEvent(PEvent* event);
    virtual bool processLiveEvent(PEvent* event) { return processEvent(event); }
    virtual void activate();
    virtual void deactivate();
    // One step of the MIDI player; the base does nothing.
    virtual void advance(const PMidiPlayerState& state) { (void)state; }
    // Main thread, each idle pass of the channel that runs the effect: what its playing
    // threads left for the main thread. The base has nothing.
    virtual void onIdle() {}
    virtual void sendSettings(double position) { (void)position; }
    // An editor at all (the inspector's edit switch opens nothing without one), and one that
    // can be embedded as a view (mode 0; otherwise a window of its own, mode 1).
    virtual bool hasInspector() const { return false; }
    virtual bool hasEditor() const { return false; }
    virtual UView* openEditor(int32_t mode, const char* title)
    {
        (void)mode;
        (void)title;
        return nullptr;
    }
    // Switches off every value of the editor list and empties it; whether a window was open.
    virtual bool closeEditors();
    bool closeEditor() { return closeEditors(); }
    void addEditorValue(UValue* value);
    bool hasEditorValue(const UValue* value) const;
    bool isEditorOpen() const { return editorOpen_; }
    void setEditorOpen(bool open) { editorOpen_ = open; }
    int32_t getMidiChannel() const;
    virtual bool onStarted() { return false; }
    virtual bool onStopped() { return false; }
    virtual void start();
    virtual void stop();
    bool isStarted() const { return started_; }

    // ---- Parameters
    // The effect's automatable parameters by local id, kept ascending.
    void addParameter(int32_t localId);
    // At the end of the list instead, for an effect whose positions follow an order of its own.
    void appendParameter(int32_t localId);
    void clearParameters() { parameterIds_.clear(); }
    const std::vector<int32_t>& getParameterIds() const { return parameterIds_; }
    // The channel-wide tag of the parameter at `position`, or of `localId` when it is not -1
    // (an id not registered is answered unchanged).
    int32_t makeParameterTag(int32_t position, int32_t localId) const;
    static int32_t makeTag(bool isSend, int32_t index, int32_t position)
    {
        return kTagBase + (isSend ? kSendSpan : 0) + index * kSlotSpan + position;
    }
    // False for a tag outside the effects' range.
    static bool decodeTag(int32_t tag, bool& isSend, int32_t& index, int32_t& position);
    // The local id behind a tag of this slot; any other tag unchanged.
    int32_t localIdForTag(int32_t tag) const;
    // " Ins 2" for insert 2, " Snd 1" for send 0.
    void appendSlotName(CmStr& text) const;
    // Reads over one stored effect base record; false when its name does not read.
    static bool skipStored(FArchive& archive);
    // Whether the stream's next bytes begin the effect's own stored part (name, index, the
    // two flags, the input list's header); the position stays.
    static bool startsEffectPart(FArchive& archive);
    // Slot switches (10052, 10030) go to the host; true for those two tags.
    virtual bool applyParamEvent(const PParamEvent& event);
    virtual void receiveParamEvent(const PParamEvent& event) { applyParamEvent(event); }
    // Automation playback through the device-node parameter interface.
    virtual bool setParameterFromEvent(const PParamEvent& event) { return applyParamEvent(event); }
    bool isBypassed() const
    {
        if (!host_)
            return false;
        if (isInsert_)
            return !host_->processesInsert(index_);
        return isSend_ && !host_->processesSend(index_);
    }

    // The channel's view of the parameters.
    virtual int32_t countEffectParameters() const { return int32_t(parameterIds_.size()); }
    virtual int32_t getEffectParameterTag(int32_t position) const;
    virtual bool getEffectParameterName(int32_t tag, CmStr& text) const;
    virtual UValue* getEffectParameterValue(int32_t tag) { return queryParameterKind5(localIdForTag(tag)); }
    virtual bool effectWantsEditBrackets(int32_t tag) const
    {
        (void)tag;
        return false;
    }
    // Automation for one of the effect's tags: below 60000 the channel's slot switches,
    // from 60000 on the effect's parameters. Answers whether the effect took the event.
    virtual bool handleParameterEvent(int32_t tag, double time, double value);
    // An edit of one of the effect's values: recorded by the host's recorder when the value
    // wants edit brackets (its tag becomes the channel-wide one), otherwise applied at once
    // (parameterChanged). The device node's own recorder is not used.
    virtual void parameterEdited(UValue* value, double time);
    virtual bool parameterChanged(UValue* value, double time) { return PDevice::applyValueChange(value, time); }
    void automateValue(UValue* value, double time) override { parameterEdited(value, time); }
    // An edited value of the effect's is an edit at the transport's play time; the device
    // node's automation switches and preset choice stay the node's.
    void update(CmObject* sender, int32_t hint) override;
    // The skin's question "isSend" while it builds the effect's editor: whether the effect
    // sits in a send slot, for the effects that ask it (answersSendCondition). No other name
    // holds.
    bool testCondition(const char* name) override;
    bool applyValueChange(UValue* value, double time) override { return parameterChanged(value, time); }
    // "ModelCompare": whether its "Model" is this effect; message 0 switches off and empties
    // the editor list. False for any other.
    bool handleModelMessage(FMessage* message);
    virtual bool handleGenericEvent(int32_t tag, double time, double value);

    // Name, index, isInsert, playInStop, then the input and output lists; of each stored
    // list only the first port is kept, and only when the effect has none in that direction.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    void setName(const char* text) override;
    // Every message goes down the chain; a send's "Reset MIDI" carries its channel meanwhile.
    bool handleMessage(FMessage* message) override;
    uint32_t getLastMessageID() const { return lastMessage_; }
    int32_t getLastPlayerState() const { return lastPlayerState_; }

    // ---- The same operations under the names the services use. They forward to the
    // names above, which are the ones a subclass overrides.
    int32_t getAutomationId(int32_t position, int32_t localId) const { return makeParameterTag(position, localId); }
    static bool decodeAutomationId(int32_t tag, bool& isSend, int32_t& index, int32_t& position)
    {
        return decodeTag(tag, isSend, index, position);
    }
    int32_t tagForAutomationId(int32_t tag) const { return localIdForTag(tag); }
    void appendSlotSuffix(CmStr& text) const { appendSlotName(text); }
    static bool readLegacyParameterBlock(FArchive& archive) { return skipStored(archive); }
    void setParameterValue(UValue* value, double time) { parameterEdited(value, time); }
    bool applyParameterValue(UValue* value, double time) { return parameterChanged(value, time); }
    bool applyAutomation(const PParamEvent& event) { return setParameterFromEvent(event); }
    bool handleBypassAutomation(const PParamEvent& event) { return applyParamEvent(event); }
    UValue* getValueForTag(int32_t tag) { return queryParameterKind5(tag); }
    UValue* getValueByName(const char* name) { return getParameterTag(name); }
    int32_t getTrackChannel() const { return getMidiChannel(); }
    void setPlayerState(const PMidiPlayerState& state) { advance(state); }
    void setSongPosition(double position) { sendSettings(position); }

protected:
    // Sends the event on; for a send with a channel of its own, a copy in that channel.
    bool passOn(PEvent* event);
    // Whether the effect's editor asks "isSend"; none does by default.
    virtual bool answersSendCondition() const { return false; }

private:
    void insertParameter(int32_t localId, std::vector<int32_t>::iterator at);
    void makePorts();
    void adoptPorts();
    bool readPortList(FArchive& archive, bool inputs);
    bool writePortList(FArchive& archive, bool inputs);

    PMidiEffectHost* host_ = nullptr; // not counted
    int32_t index_ = 0;
    bool isInsert_ = false;
    bool isSend_ = false;
    bool portsCreated_ = false;
    bool isNoEffect_ = false;
    bool playInStop_ = false;
    bool loaded_ = false;
    bool started_ = false;
    bool editorOpen_ = false;
    PEventReader* input_ = nullptr;     // owned by the device
    PDuplicator* output_ = nullptr;     // owned by the device
    std::vector<UValue*> editorValues_; // not counted
    std::vector<int32_t> parameterIds_;
    uint32_t lastMessage_ = 0;
    int32_t lastPlayerState_ = 0;
};

// An end point: sends what it gets on unchanged while its output is connected.
class PUnitEndPoint : public PMidiEffectBase {
    LUMETRA_DECLARE_CLASS(PUnitEndPoint, PMidiEffectBase)
public:
    using PMidiEffectBase::PMidiEffectBase;
    bool processEvent(PEvent* event) override;
};

// Lets played-back events through and stops those that come straight from a MIDI input.
class ThruFilter : public PMidiEffectBase {
    LUMETRA_DECLARE_CLASS(ThruFilter, PMidiEffectBase)
public:
    using PMidiEffectBase::PMidiEffectBase;
    bool processEvent(PEvent* event) override;
    bool processLiveEvent(PEvent* event) override { return processEvent(event); }
};

void registerMidiEffectClasses();

} // namespace lumetra
