#pragma once
// The mixer channel of one MIDI track. It sits between the track's output and the port the
// track plays to and routes the track's events through a chain of MIDI effect nodes: the
// first splitter, insert slot 0 (the track parameters), the five user insert slots and the
// second splitter, with four sends taken off before or after the inserts. Its volume and
// pan become controller 7 and 10 messages into the chain's entry; its switches (solo, mute,
// record, monitor, meter) are what the mixer strips show. It answers the device-node
// parameter interface for its own parameters and those of its effects, and the track
// stores it with itself (object stream and attributes).
//
// The chain is rewired on the main thread only, and never in view of a sender: its entry
// is a gate that a pass through the chain holds. While the main thread holds it to rewire,
// arriving events wait in a fixed ring (no sender ever waits) and go through the finished
// chain, in order, before anything newer does; what a full ring cannot hold is counted.

#include "devices/core/PMidiPort.h"
#include "foundation/object/FAutoRelease.h"
#include "midi/effects/PMidiEffectBase.h"
#include "mixer/model/PMixerChannel.h"
#include "mixer/model/PMixerGroupValue.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/UValue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lumetra {

class FMessage;
class InputTransformer;
class MMidiTrack;
class PEffectListValue;
class PMidiChannelValue;
class PMidiEvent;
class PMidiPanVolumeValue;
class TrackParaEffect;
class UValueProxy;

class PMidiChannel : public PMixerChannel, public PMidiEffectHost, public USlotProvider {
    LUMETRA_DECLARE_CLASS(PMidiChannel, PMixerChannel)
public:
    enum : int32_t {
        kNameTag = 1024,
        kVolumeTag = 1025,
        kScaleTag = kVolumeTag,
        kPanTag = 1026,
        kMuteTag = 1027,
        kSoloTag = 1028,
        kEnableInsertTag = 1031,
        kPanVolumeTag = 1032,
        kMonitorTag = 4001,
        kRecordEnableTag = 4002,
        kChannelTag = 4006,
        kInputTag = 4007,
        kOutputTag = 4008,
        kParameter4008 = kOutputTag,
        kMeterMaxTag = 4010,
        kClipTag = 4013,
        kPeakTag = 4014,
        kEditTag = 4041,
        kSoloDefeatTag = 8202,
        kInsertsBypassTag = 10020,
        kSendsBypassTag = 10021,
        kTrackParamsBypassTag = 10022,
        kTrackParamsActiveTag = 10023,
        kInsertActiveTag = 10024,
        kSendActiveTag = 10025,
        kSendTypeTag = 10026,   // + send
        kSendOnTag = 10030,     // + send
        kSendOutTag = 10034,    // + send
        kSendPreTag = 10038,    // + send
        kSendEditTag = 10042,   // + send
        kInsertTypeTag = 10046, // + slot
        kInsertOnTag = 10052,   // + slot
        kInsertEditTag = 10070, // + slot
        kEffectIndexTag = 60000,
    };
    static constexpr int32_t kInsertSlots = 6;
    static constexpr int32_t kSends = 4;
    static constexpr int32_t kOwnParameters = 29;
    static constexpr int32_t kVolumeOff = -1;
    static constexpr int32_t kPanOff = -64;
    // Stored for a volume or pan that is off.
    static constexpr int32_t kStoredOff = 128;
    // Controller messages the channel makes are marked as generated.
    static constexpr uint16_t kGeneratedFlag = 0x20;
    static constexpr uint32_t kOptionKey = 2;
    static constexpr uint32_t kCommandKey = 4;

    using Factory = PMidiChannel* (*)(MMidiTrack* track);
    // Pass 4 of findDestination (a synth input): the node for the track's channel, or none
    // to go on with pass 5. Installed by the layer that knows synth inputs.
    using SynthFinder = PDeviceNode* (*)(PPort* port, int32_t midiChannel, bool& handled);

    // By class name: the values and their defaults; no effects, splitters or track until a
    // read, an attribute load or a track fills them in.
    PMidiChannel();
    // The channel of `track`: owner device "Midi Mixer", the whole chain, the defaults.
    explicit PMidiChannel(MMidiTrack* track);
    PMidiChannel(const PMidiChannel&) = delete;
    ~PMidiChannel() override;
    CmObject* clone() const override { return nullptr; }

    // A new channel from the installed factory (this class's own without one).
    static PMidiChannel* create(MMidiTrack* track);
    static void setFactory(Factory factory);
    static void setSynthFinder(SynthFinder finder);

    // ---- Track
    // Leaves the old track's dependents and depends on the new one; completes the chain.
    void setTrack(MMidiTrack* track);
    void attachTrack(MMidiTrack* track) { setTrack(track); }
    MMidiTrack* getTrack() const { return track_; }
    void finishLoading() { loaded_ = true; }
    bool isLoaded() const { return loaded_; }
    // After a load or copy: fresh port values, the slots' menus, the track's MIDI channel.
    void syncWithEffects();

    // ---- Ports
    // The first splitter's input (the track's output feeds it).
    PPort* getChannelInput() const override;
    PPort* getInputPort() const override { return getChannelInput(); }
    // The second splitter's output (connected to the track's destination).
    PPort* getChannelOutput() const override;
    PPort* getOutputPort() const override { return getChannelOutput(); }
    // The port named by the input (true) or output (false) proxy's port value.
    PPort* getPortValue(bool input) const;
    // The device node that finally receives this channel's events; none without track or
    // connection.
    PDeviceNode* findDestination() const;
    // The owner of the output's first connection when it is a "PMidiInstrument".
    CmObject* getInstrument() const;
    // The drum map stage's outputs while a drum map is active (none: direct).
    void setDrumMapOutputs(PPort* main, PPort* second)
    {
        drumMapMain_ = main;
        drumMapSecond_ = second;
    }
    PPort* getDrumMapMainOutput() const { return drumMapMain_; }
    PPort* getDrumMapSecondOutput() const { return drumMapSecond_; }

    // ---- Effects
    PMidiEffectBase* getInsert(int32_t slot) const;
    PMidiEffectBase* getSend(int32_t index) const;
    PMidiEffectBase* getSplitter(int32_t which) const { return which == 0 ? splitter1_ : splitter2_; }
    TrackParaEffect* getTrackParaEffect() const;
    // Inserts 0-5, sends 0-3 (false otherwise, nothing changes).
    bool setEffect(bool isInsert, int32_t slot, const char* name);
    // Shows the entry `value` in the slot's effect menu, for an effect already put into the
    // slot by another view (no effect is made); the menu's dependents are told. False when
    // the slot does not exist or the menu shows that entry already (then nobody is told).
    bool setEffectChoice(bool isInsert, int32_t slot, int32_t value);
    void replaceInsert(PMidiEffectBase* effect, int32_t slot);
    void replaceSend(PMidiEffectBase* effect, int32_t index);
    // A pasted channel's settings (a channel read from a copy, not in use): its effects
    // move over slot by slot as a chosen effect does, behind the chain's gate, so a
    // playing track goes on through the channel; then its switches, bypasses, input
    // transformer, volume, pan and send channels. The name, the track, the ports and
    // their connections stay this channel's. The source is left without effects.
    void takeSettingsFrom(PMidiChannel& source);
    // The stored class of an effect this program does not know, which the slot read as
    // empty ("" for none); the slot's next effect forgets it.
    const std::string& getUnknownEffectClass(bool isInsert, int32_t slot) const;
    // What the slot of an effect of a class this program does not have shows: the class and
    // that it is not in this program.
    static std::string missingEffectText(const std::string& className);
    void rebuildChain();
    void startEffects();
    void stopEffects();
    void closeEffectWindows();
    virtual void releaseEffects();
    // "Advance" with the player state, straight to the first splitter.
    void advance(int32_t playerState);
    // One step of the MIDI player for every effect of the chain, inserts first, on the
    // player's thread: no message is made. A step that finds the chain being rewired is left
    // out (the next one catches up).
    void advanceEffects(const PMidiPlayerState& state);
    bool isRunning() const { return running_.load(std::memory_order_relaxed); }
    // Events that arrived while the chain was rewired and found the entry's ring full.
    int64_t getDroppedEventCount() const;
    bool isActive() override { return isChannelActive(); }
    bool areInsertsBypassed() const override { return insertsBypassed_.load(std::memory_order_relaxed); }
    bool areSendsBypassed() const override { return sendsBypassed_.load(std::memory_order_relaxed); }
    bool isChannelActive() const override { return running_.load(std::memory_order_relaxed); }
    int32_t getHostMidiChannel() const override;
    // From the thread inside the chain (an effect's switch event) only the switch the chain
    // reads changes at once; the slot's value follows on the main thread's next idle pass
    // (applySwitchRequests), since a value's change may rewire the chain.
    void setSlotSwitch(bool isInsert, int32_t index, bool on) override;
    // The idle pass, which applies them.
    static constexpr uint32_t kIdleMessage = 1000;
    PDeviceAutomation* getEffectRecorder() const override { return getAutomation(); }
    void setTrackParametersActive(bool active) override { tparamsActive_.setValue(active ? 1 : 0); }
    // The main thread: the slot values follow the switches the chain changed.
    void applySwitchRequests();
    bool hasSwitchRequests() const { return switchRequests_.load(std::memory_order_acquire) != 0; }
    bool isInsertSlotOn(int32_t slot) const override;
    bool isSendOn(int32_t index) const override;
    bool processesInsert(int32_t slot) const override;
    bool processesSend(int32_t index) const override;
    int32_t getSendChannel(int32_t index) const override;
    bool isSendPre(int32_t index) const;
    // The stand-in track hooks: the channel's MIDI effects, as the track drives them.
    virtual bool hasMidiProcessor() const { return false; }
    virtual void processMidi(double from, double to)
    {
        (void)from;
        (void)to;
    }
    virtual void activateEffectSlots(bool on) { slotsActive_ = on; }
    bool areEffectSlotsActive() const { return slotsActive_; }
    // False drops an event that a MIDI editor sounds.
    virtual bool passesModifiers(const PMidiEvent&) const { return true; }
    // 2 drops an input event before the track sees it (the input transformer's answer).
    virtual int32_t transformInput(PMidiEvent& event) const;
    InputTransformer* getInputTransformer() const { return inputTransformer_; }

    // ---- Switches
    virtual bool setSolo(bool on);
    virtual bool setMute(bool on);

    // ---- Parameters
    int32_t getParameterCount() override;
    // The tag at an index: own rows, then the effects' parameters, then index + 60000.
    int32_t getParameterTagAt(int32_t index);
    bool getParameterName(int32_t tag, CmStr& text) override;
    bool getParameterText(int32_t tag, CmStr& text, int32_t maximumLength) override;
    bool isParameterBracketed(int32_t tag) override;
    bool wantsEditBrackets(int32_t tag) { return isParameterBracketed(tag); }
    // A volume that is off becomes 100, a pan that is off 0, before automation takes over.
    void activateParameter(int32_t tag);
    UValue* queryParameterKind5(int32_t tag) override;
    intptr_t queryParameter(int32_t kind, int32_t tag, const char* name) override;
    UValue* getParameterTag(const char* name) override;
    bool applyValueChange(UValue* value, double time) override;
    bool applyParameter(UValue* value, double time) { return applyValueChange(value, time); }
    void playAutomation(int32_t tag, double time, double normalized) override;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    int32_t getChildCount() const override;
    FNode* getChild(int32_t index) const override;
    // Numeric parameters the track tells by tag and by name (4008, "pan", "volume"); a
    // told pan or volume sends the channel's own again (after a controller reset).
    void setParameter(int32_t tag, double value) { tagged_[tag] = value; }
    bool getParameter(int32_t tag, double& value) const;
    void tellParameter(const char* name, double value);
    bool getParameter(const char* name, double& value) const;

    // ---- Values
    UIntValue& getRecordEnableValue() { return recordEnable_; }
    UIntValue& getMonitorValue() { return monitor_; }
    UIntValue& getScaleValue() { return volume_; }
    PMixerGroupValue& getVolumeValue() { return volume_; }
    UIntValue& getPanValue() { return pan_; }
    UValue& getSoloValue() { return solo_; }
    UValue& getMuteValue() { return mute_; }
    UValue& getSoloDefeatValue() { return soloDefeat_; }
    UValue& getEditValue() { return edit_; }
    UValue& getInsertsBypassValue() { return insertsBypass_; }
    UValue& getSendsBypassValue() { return sendsBypass_; }
    UValue& getTrackParamsBypassValue() { return tparamsBypass_; }
    UValue& getTrackParamsActiveValue() { return tparamsActive_; }
    UValue& getInsertActiveValue() { return insertActive_; }
    UValue& getSendActiveValue() { return sendActive_; }
    UValue& getEnableInsertValue() { return enableInsert_; }
    UIntValue& getPeakValue() { return peak_; }
    UIntValue& getMeterMaxValue() { return meterMax_; }
    UValue& getClipValue() { return clip_; }
    PMidiChannelValue& getChannelValue() { return *channel_; }
    UValueProxy& getInputValue() { return *input_; }
    UValueProxy& getOutputValue() { return *output_; }
    PMidiPanVolumeValue& getPanVolumeValue() { return *panVolume_; }
    PEffectListValue& getInsertTypeValue(int32_t slot) { return *insertType_[size_t(clampSlot(slot))]; }
    UValue& getInsertOnValue(int32_t slot) { return insertOnValue_[size_t(clampSlot(slot))]; }
    UValue& getInsertEditValue(int32_t slot) { return insertEdit_[size_t(clampSlot(slot))]; }
    PEffectListValue& getSendTypeValue(int32_t index) { return *sendType_[size_t(clampSend(index))]; }
    UValue& getSendOnValue(int32_t index) { return sendOnValue_[size_t(clampSend(index))]; }
    UValue& getSendPreValue(int32_t index) { return sendPre_[size_t(clampSend(index))]; }
    UValue& getSendEditValue(int32_t index) { return sendEdit_[size_t(clampSend(index))]; }
    UValueProxy& getSendOutValue(int32_t index) { return *sendOut_[size_t(clampSend(index))]; }
    PMidiChannelValue& getSendChannelValue(int32_t index) { return *sendChannel_[size_t(clampSend(index))]; }
    // The channel is stored with the track: what the user changes in it is the project's.
    void storedEdited();

    // ---- Skin client and views
    // "meter", the slot names for the current slot, the numbered slot names
    // ("insertOn1".."insertOn5", "insertEdit1".."insertEdit5"; "sendOn1".."sendOn4" and the
    // same of "sendOut", "sendPre", "sendChannel" and "sendEdit" for sends 0-3), then the
    // parameter table by key, then the track parameter effect's own names.
    UValue* getValue(const char* name) override;
    void setCurrentSlot(int32_t slot) { currentSlot_ = slot; }
    int32_t getCurrentSlot() const { return currentSlot_; }
    // The slot lists, by kind 0 (inserts: rows 0-4 are slots 1-5) and 1 (sends).
    static constexpr int32_t kInsertList = 0;
    static constexpr int32_t kSendList = 1;
    int32_t getSlotCount(int32_t kind);
    bool isSlotEmpty(int32_t row, int32_t kind) override;
    UView* createSlotView(int32_t row, int32_t kind) override;
    // A slot column asks with its own kinds (USlotColumn::kSendSlots, kInsertSlots).
    int32_t countSlots(int32_t columnKind) override { return getSlotCount(listOfColumn(columnKind)); }
    static int32_t listOfColumn(int32_t columnKind)
    {
        return columnKind == USlotColumn::kInsertSlots ? kInsertList : kSendList;
    }
    // "Update Slot" with "Index" = row, posted to each slot view of that kind.
    void postSlotUpdate(int32_t kind, int32_t row);
    // The slot views that show this channel's slots (not counted: a view leaves before it
    // goes).
    void addSlotView(CmObject* view, int32_t kind);
    void removeSlotView(CmObject* view);
    // The skin side (views, slot views, settings window) is the mixer layer's: it installs
    // the makers. Without them no view is made.
    struct ViewMakers {
        UView* (*createView)(PMidiChannel& channel, int32_t kind) = nullptr;
        UView* (*createCustomView)(PMidiChannel& channel, UIElement* element, UIDescription* description) = nullptr;
        UView* (*createSlotView)(PMidiChannel& channel, int32_t row, int32_t kind) = nullptr;
        // The settings window: shown for the channel (a new one or the open one).
        void (*openSettings)(PMidiChannel& channel, bool takeOverOpen, bool newWindow) = nullptr;
        void (*closeEditor)(PMidiEffectBase& effect) = nullptr;
    };
    static void setViewMakers(const ViewMakers& makers);
    static const ViewMakers& getViewMakers();
    UView* createView(int32_t kind) override;
    // The skin's "insertSlots" and "sendSlots" elements, from the installed maker.
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    // Kind 1: "Narrow", "Wide", "Inserts", "Sends"; kind 0: "Narrow", "Wide"; none else.
    UValue* createChoiceValue(int32_t kind) override;

    // ---- Storage
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // The classes a stored channel may name.
    static const FClassFilter& storedClasses();

private:
    static const PParameterEntry* parameterTable();
    UValue* numberedSlotValue(const char* name);
    struct StoredMasks {
        int32_t sendOn = 0;
        int32_t sendPre = 0;
        int32_t insertOn = 0;
    };
    StoredMasks storedMasks() const;
    // Masks past the stored sends leave those sends off.
    void applyMasks(const StoredMasks& masks, int32_t storedSends);
    static int32_t clampSlot(int32_t slot) { return slot < 0 ? 0 : (slot >= kInsertSlots ? kInsertSlots - 1 : slot); }
    static int32_t clampSend(int32_t index) { return index < 0 ? 0 : (index >= kSends ? kSends - 1 : index); }
    void makeValues();
    bool initDefaults() override;
    void ensureChain();
    void makeSplitters();
    PMidiEffectBase* makePlaceholder(bool isInsert, int32_t slot);
    void bindEffect(PMidiEffectBase* effect, int32_t index, bool isInsert, bool isSend);
    void afterLoading();
    void recomputeIndicators();
    void sendController(int32_t tag, int32_t value, double time, bool fromAutomation);
    bool handleParamEvent(int32_t tag, double time, double value, bool immediate);
    void chooseEffect(bool isInsert, int32_t slot);
    void switchEditor(bool isInsert, int32_t slot, bool on);
    void setPortOf(int32_t tag, UValue* value);
    void openSettings();
    PPort* feedingPort() const;
    uint32_t modifiers() const;

    class ChainGate;
    ChainGate* gate_ = nullptr;   // owned; the chain's entry
    MMidiTrack* track_ = nullptr; // not counted; the channel is its dependent
    UIntValue recordEnable_{0, 1};
    UIntValue monitor_{0, 1};
    UIntValue peak_{0, 1};
    UIntValue meterMax_{0, 1};
    UValue clip_;
    PMixerGroupValue volume_{-1, 127};
    UIntValue pan_{-64, 64};
    PMidiPanVolumeValue* panVolume_ = nullptr; // owned
    UValue solo_;
    UValue soloDefeat_;
    UValue mute_;
    UValue edit_;
    UValue insertsBypass_;
    UValue sendsBypass_;
    UValue tparamsBypass_;
    UValue tparamsActive_;
    UValue insertActive_;
    UValue sendActive_;
    UValueProxy* output_ = nullptr;      // owned
    UValueProxy* input_ = nullptr;       // owned
    PMidiChannelValue* channel_ = nullptr; // owned
    UValue enableInsert_;
    // Read by the effects on the thread that sends through the chain.
    std::array<std::atomic<bool>, kSends> sendOn_{};
    std::array<PEffectListValue*, kSends> sendType_{};
    std::array<UValue, kSends> sendOnValue_;
    std::array<UValue, kSends> sendEdit_;
    std::array<UValue, kSends> sendPre_;
    std::array<UValueProxy*, kSends> sendOut_{};
    std::array<PMidiChannelValue*, kSends> sendChannel_{};
    std::array<std::atomic<bool>, kInsertSlots> insertOn_{};
    std::array<PEffectListValue*, kInsertSlots> insertType_{};
    std::array<UValue, kInsertSlots> insertOnValue_;
    std::array<UValue, kInsertSlots> insertEdit_;
    std::atomic<bool> insertsBypassed_{false};
    std::atomic<bool> sendsBypassed_{false};
    PMidiEffectBase* splitter1_ = nullptr; // counted
    PMidiEffectBase* splitter2_ = nullptr; // counted
    // The effects a step reaches, as the chain was last wired (changed with the gate held).
    std::array<PMidiEffectBase*, kInsertSlots + kSends> stepped_{}; // not counted
    std::array<PMidiEffectBase*, kInsertSlots> inserts_{}; // counted
    std::array<PMidiEffectBase*, kSends> sends_{};         // counted
    // A stored effect of a class the program does not know: its class and its whole record,
    // written again in the slot's place until something else is chosen there.
    struct UnknownEffect {
        std::string className;
        FReleasedPtr<CmObject> record;
        void clear()
        {
            className.clear();
            record.reset();
        }
    };
    std::array<UnknownEffect, kInsertSlots> unknownInserts_;
    std::array<UnknownEffect, kSends> unknownSends_;
    InputTransformer* inputTransformer_ = nullptr;         // owned
    std::vector<std::pair<CmObject*, int32_t>> slotViews_; // not counted; with their kind
    int32_t currentSlot_ = -1;
    std::atomic<bool> running_{false};
    // Slot switches changed inside the chain: a request bit per slot (inserts 0-5, sends
    // 6-9) and, 16 bits up, the state asked for.
    std::atomic<uint32_t> switchRequests_{0};
    // While the idle pass moves the slot values to what effects switched.
    bool applyingSwitches_ = false;
    bool idleReceiver_ = false;
    void setIdleReceiver(bool on);
    bool loaded_ = false;
    bool slotsActive_ = false;
    bool rebuilding_ = false;
    bool choosing_ = false;
    PPort* drumMapMain_ = nullptr;   // the drum map device's
    PPort* drumMapSecond_ = nullptr; // the drum map device's
    std::map<int32_t, double> tagged_;
    std::map<std::string, double> named_;
};

void registerMidiChannelClasses();

} // namespace lumetra
