#pragma once
// One effect instance around a plug-in's effect record: the calls the plug-in manager and
// the slots make into the plug-in, each one checked and guarded, and the state the host
// keeps beside the record (slot, kind, on-state, program names).

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "devices/audio/ANEffectInterface.h"
#include "devices/core/PDeviceNode.h"
#include "foundation/containers/CmBitSet.h"
#include "include/zov2/zov2.h"
#include "model/playback/PEvent.h"

namespace lumetra {

class ANEffect;
class PDeviceAutomation;
class UStringListValue;
class UStringValue;
class ZOVParamValue;

// Slot kinds of an effect.
enum ANEffectKind : int32_t {
    kSendEffectKind = 0,
    kMasterEffectKind = 1,
    kInsertEffectKind = 2,
    kOfflineEffectKind = 3,
    kInstrumentKind = 4,
    kSurroundPannerKind = 5,
    kInputEffectKind = 6,
};

// What an instance asks of the mixer it sits in: the values the mixer and its channels keep
// for the instance's slot, the channel's automation, and the slot switch. The mixer device
// installs one; without it an instance serves its own values.
class ANEffectMixer {
public:
    virtual ~ANEffectMixer() = default;
    // The mixer device's value by tag (5014 + master slot, 5018 + send slot); null when none.
    virtual UValue* getMixerValue(int32_t tag) = 0;
    // A mixer channel's value by tag (5030 + slot, 5034 + slot, 4015, 4016); null when none.
    virtual UValue* getChannelValue(int32_t channel, int32_t tag) = 0;
    // The channel's device node (the node automation of its inserts is recorded on); null
    // when there is no such channel.
    virtual PDeviceNode* getChannelNode(int32_t channel) = 0;
    virtual bool isChannelStereo(int32_t channel) = 0;
    // The mixer switches the slot; it ends in ANEffect::setActive.
    virtual void setEffectActive(int32_t kind, int32_t channel, int32_t slot, bool on) = 0;
};

// Where editor panes come from: the plug-in's own editor or the generic parameter editor,
// each in a window of its own. The editor windows install one; without it no editor opens.
class ANEffectEditorFactory {
public:
    virtual ~ANEffectEditorFactory() = default;
    // Makes the pane and opens its window (kind 1 without a tool bar, else kind 4, which
    // restores the stored window state); null when it could not.
    virtual UView* createPane(ANEffect* effect, const char* name, UView* parent, bool generic, bool noToolBar) = 0;
    // False when the pane's editor view was not created.
    virtual bool isValid(UView* pane) = 0;
    virtual void closePane(UView* pane) = 0;
    virtual void bringToFront(UView* pane) = 0;
};

// The instrument rack, told of an instrument's new name.
class ANEffectInstrumentRack {
public:
    virtual ~ANEffectInstrumentRack() = default;
    virtual void instrumentRenamed(ANEffect* effect) = 0;
    // The editor switch (value 10097) of the first object the rack lists for the
    // instrument; null when none.
    virtual UValue* getEditorValue(ANEffect* effect) = 0;
};

class ANEffect : public PDeviceNode, public ANEffectInterface {
    LUMETRA_DECLARE_CLASS(ANEffect, PDeviceNode)
public:
    // Value tags.
    static constexpr int32_t kNextProgramTag = 4096;
    static constexpr int32_t kPreviousProgramTag = 4097;
    static constexpr int32_t kOnOffTag = 4098;
    static constexpr int32_t kProgramNameTag = 4099;
    static constexpr int32_t kProgramListTag = 4100;
    static constexpr int32_t kEditorTag = 4101;
    static constexpr int32_t kFirstParameterTag = 4201;
    static constexpr int32_t kInsertBlockFirst = 6000;
    static constexpr int32_t kInsertBlockLast = 10095;
    static constexpr int32_t kInsertBlockSize = 256;
    static constexpr int32_t kStateTag = 0x414E4566; // 'ANEf'
    static constexpr int32_t kStateVersion = 2;
    // readState's channel overrides.
    static constexpr int32_t kKeepChannel = -1;
    static constexpr int32_t kSkipRecord = -2;
    // Program names are cut to this many characters.
    static constexpr size_t kProgramNameLength = 24;

    // Texts the plug-in writes into host buffers: this many bytes, the last forced to 0.
    static constexpr size_t kTextBuffer = 128;
    // The most programs and parameters a plug-in may have, and its longest initial delay.
    static constexpr int32_t kMaxPrograms = 1024;
    static constexpr int32_t kMaxParams = 65536;
    static constexpr int32_t kMaxDelaySeconds = 10;
    // A plug-in's text in a host buffer: the last byte forced to 0, control characters
    // dropped, then trimmed of blanks.
    static std::string takeText(char* buffer, size_t size);
    // A value for a plug-in's parameter from outside: false for NaN and the infinities, else
    // clamped to 0...1.
    static bool parameterValue(float& value)
    {
        if (!(value >= -FLT_MAX && value <= FLT_MAX))
            return false;
        value = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
        return true;
    }

    explicit ANEffect(const char* name = nullptr);
    ANEffect(const ANEffect&) = delete;
    ANEffect& operator=(const ANEffect&) = delete;
    // Closes the effect through the plug-in manager (without one, directly).
    ~ANEffect() override;
    // An instance owns the plug-in's record: a copy would close it twice.
    CmObject* clone() const override { return nullptr; }

    // The record's dispatcher with these arguments; 0 without a record (or one without the
    // plug-in magic), and 0 when the plug-in raised an exception (reported on stderr).
    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;

    // Takes the record and the has-editor flag (bit 0 of its flags).
    void attachEffect(ZovEffectRecord* record);
    void attach(ZovEffectRecord* record) { attachEffect(record); }
    ZovEffectRecord* getRecord() const { return record_; }

    // effOpen, then the open flag; close sends effClose once (also to an effect that was
    // never opened: it frees the plug-in's object).
    void open();
    void close();
    bool isOpen() const { return open_; }

    void setSampleRate(float rate);
    void setBlockSize(int32_t size);

    // Switches the effect on or off with the engine's processing held (see the .cpp).
    bool setActive(bool on) override;
    bool isActive() const { return active_.load(std::memory_order_acquire); }
    // Off when on, the new rate and block size where they changed, on again.
    void setBlockSizeAndSampleRate(int32_t newBlockSize, int32_t oldBlockSize, double newRate, double oldRate);
    void applyAudioSettings(int32_t newBlockSize, int32_t oldBlockSize, double newRate, double oldRate) {
        setBlockSizeAndSampleRate(newBlockSize, oldBlockSize, newRate, oldRate);
    }
    void changeSampleRate(double rate);

    // 0 without a record.
    int32_t getNumPrograms() const;
    int32_t getNumParams() const;
    int32_t getNumInputs() const;
    int32_t getNumOutputs() const;
    int32_t getFlags() const;

    // effSetProgram for an index below numPrograms; false otherwise.
    bool setProgram(int32_t index) override;
    int32_t getProgram() override;
    void setProgramName(const char* name);
    // The current program's name (at most kTextBuffer - 1 bytes) trimmed of blanks; -1 and
    // the text unchanged when the plug-in answers with a negative value, else its length.
    int32_t getProgramName(std::string& name);
    float getParameter(int32_t index);
    // 1, and the effect is modified; -1 for an index at or above numParams.
    int32_t setParameter(int32_t index, float value);
    void beginSetProgram();
    void endSetProgram();
    // A program file was read into the current program: the list entry and the name value
    // take its name.
    void setProgramEntry(int32_t program, const char* name);
    void storeProgramName(int32_t program, const char* name) { setProgramEntry(program, name); }
    // The program list's texts.
    std::vector<std::string> getProgramNames();
    // Rebuilds the program list from the plug-in and goes back to the program that was current.
    void refreshProgramList();
    void refreshProgramDisplay();
    void refreshProgramName();
    void programsChanged();
    void bankLoaded() { refreshProgramList(); }
    // The plug-in asked for a refresh: names again, and the owner is told.
    void updateDisplay();
    // The plug-in moved a parameter (main thread): the owner is told.
    void automate(int32_t index, float value);
    // An insert's parameter change goes to its mixer channel (tag 6001 + slot x 256 + index).
    void automateInsert(int32_t index, float value);
    // Every value of the effect that is being edited leaves editing.
    void endEdit();
    // The queued automation events due up to `seconds` are applied, in time order.
    void playParameterEvents(double seconds);

    // ANEffectInterface
    ZovEffectRecord* getProcessor() override { return record_; }
    void setHost(void* host) override { host_ = host; }
    // The channel sets for the slot kind, then effMainsChanged 1.
    void resume() override;
    void suspend() override { dispatch(effMainsChanged, 0, 0, nullptr, 0.0f); }
    // 156, then 4 and the chunk for chunk plug-ins, else one program record a program.
    int32_t getBankSize() override;
    UView* createEditorWindow() override { return createEditorWindow("", nullptr, false); }
    uint8_t isOn() override { return isActive() ? 1 : 0; }
    void setOn(uint8_t on) override { setActive(on != 0); }
    int32_t getPluginKind() override { return pluginKind; }
    int32_t getUniqueId() override { return record_ != nullptr ? record_->uniqueID : 0; }
    UValue* getProgramList() override;
    const char* getPluginName() override { return name_.c_str(); }

    // ---- parameters, values and automation ----
    // numParams + 8: the switches, the program values, then the plug-in's parameters.
    int32_t getParameterCount() override;
    int32_t getParameterTagAt(int32_t index);
    int32_t getFirstParameterTag() const { return kFirstParameterTag; }
    bool getParameterName(int32_t tag, CmStr& text) override { return getParameterNameLimited(tag, text, 0); }
    // "Program", a plug-in parameter's name (cut to maxLength when above 0), else
    // "notImplemented" and false.
    bool getParameterNameLimited(int32_t tag, CmStr& text, int32_t maxLength);
    bool isParameterAutomatable(int32_t tag);
    // The value object of a tag, made on first request; null for unknown tags.
    UValue* getValueForTag(int32_t tag);
    // Automation playback; nothing for a value a user is editing.
    void applyAutomationValue(double time, int32_t tag, double value);
    void receiveAutomationEvent(CmObject* event) override;
    // The automation that records this instance's edits: an insert's or panner's channel's.
    PDeviceAutomation* getAutomationOwner();
    intptr_t parameterQuery(int32_t kind, int32_t tag, const char* name);
    void update(CmObject* sender, int32_t hint) override;

    // The device node's names for the same questions.
    int32_t getParameterValue(int32_t index) override { return getParameterTagAt(index); }
    bool getParameterText(int32_t tag, CmStr& text, int32_t maximumLength) override
    {
        return getParameterNameLimited(tag, text, maximumLength);
    }
    bool isAutomatable(int32_t tag) override { return isParameterAutomatable(tag); }
    UValue* queryParameterKind5(int32_t tag) override { return getValueForTag(tag); }
    // By slot kind: send and insert effects 2, master effects 3, instruments 6, others 0.
    int32_t getDeviceTrackType() override;
    void playAutomation(int32_t tag, double time, double normalized) override
    {
        applyAutomationValue(time, tag, normalized);
    }
    intptr_t queryParameter(int32_t kind, int32_t tag, const char* name) override
    {
        return parameterQuery(kind, tag, name);
    }
    bool isActive() override { return active_.load(std::memory_order_acquire); }

    // Trimmed parameter texts (the name says "Invalid" for an index at or past numParams).
    void getParamName(int32_t index, std::string& text);
    void getParamLabel(int32_t index, std::string& text);
    void getParamDisplay(int32_t index, std::string& text);
    ZOVParamValue* findParamValue(int32_t tag) const;
    void refreshParamValues();
    void touchForAutomation(UValue* value);
    void endAutomationTouches();
    bool isTouched(int32_t tag) const;
    void setParameterRecorded(int32_t index, float normalized);
    void setChannelParameterRecorded(int32_t offset, float normalized);
    void setProgramRecorded(int32_t program);
    // Automation events queued for a later time, in time order; hold the lock to use it.
    PEventQueue& getAutomationQueue() { return automationQueue_; }
    std::mutex& getAutomationLock() { return automationLock_; }

    // The state record: 'ANEf', version 2, big-endian. False without a record.
    bool write(FArchive& archive) override;
    // An instance is restored into its slot through readState, never read into by class
    // name: refused.
    bool read(FArchive&) override { return false; }
    // Reads a state record and loads what it names into its slot (see the .cpp); false when
    // the record is short or damaged.
    static bool readState(FArchive& archive, int32_t channelOverride);

    // The window title: the slot's title and " - " (when it has one), then the instance name.
    void getTitle(std::string& text, const char* channelName);
    // The plug-in's editor (the generic one when asked for, or past 1024 parameters);
    // null without an editor factory or a plug-in manager, or when the pane failed.
    UView* openEditor(const char* channelName, UView* parent);
    UView* createEditorWindow(const char* name, UView* parent, bool generic);
    void closeEditorWindow();
    UView* getEditorPane() const { return editorPane_; }
    // The editor panes clear it when they close.
    void setEditorPane(UView* pane) { editorPane_ = pane; }
    int32_t getSlotWord() const { return slotWord_; }
    void setSlotWord(int32_t word) { slotWord_ = word; }
    bool isEditorShown() const { return editorOpen; }
    void setEditorShown(bool shown) { editorOpen = shown; }
    void* getOperator() const { return operator_; }
    bool setOperator(void* op)
    {
        operator_ = op;
        return true;
    }
    const std::string& getInstrumentName() const { return instrumentName_; }
    // Kept only with a name and an instrument rack, which is told.
    void setInstrumentName(const char* name);

    // The mixer the instances sit in, the editor windows and the instrument rack (not
    // owned; null: none).
    static void setMixer(ANEffectMixer* mixer);
    static ANEffectMixer* getMixer();
    static void setEditorFactory(ANEffectEditorFactory* factory);
    static ANEffectEditorFactory* getEditorFactory();
    static void setInstrumentRack(ANEffectInstrumentRack* rack);
    static ANEffectInstrumentRack* getInstrumentRack();
    // Told first thing when an instance is destroyed, so that nobody keeps it in a list.
    using DestroyListener = void (*)(ANEffect* effect);
    static void setDestroyListener(DestroyListener listener);
    // The modifier keys held now (shift 1, option 2, command 4, control 8).
    static uint32_t heldModifiers();

    // Fields the manager and the slots keep. Kind, slot and channel are read by the host
    // callback on any thread.
    const std::string& getInstanceName() const { return name_; }
    void setInstanceName(const std::string& name) { name_ = name; }
    const CmBitSet& getInputChannels() const { return inputChannels_; }
    const CmBitSet& getOutputChannels() const { return outputChannels_; }
    int32_t getKind() const { return kind_.load(std::memory_order_acquire); }
    void setKind(int32_t kind) { kind_.store(kind, std::memory_order_release); }
    int32_t getSlot() const { return slot_.load(std::memory_order_acquire); }
    void setSlot(int32_t slot) { slot_.store(slot, std::memory_order_release); }
    int32_t getChannel() const { return channel_.load(std::memory_order_acquire); }
    void setChannel(int32_t channel) { channel_.store(channel, std::memory_order_release); }

    ANEffect* next = nullptr; // the manager's instance list
    int32_t instanceNumber = 0;
    int32_t listIndex = -1;
    int32_t instanceId = -1;
    int32_t pluginKind = 0;
    int32_t pannerIndex = 0;
    int16_t savedOnState = -1;
    int32_t userWord = 0; // the word the mixer keeps with the slot's saved state
    bool modified = false;
    bool routedToOutputs = false;
    bool hasEditor = false;
    bool needsIdle = false;
    bool editorOpen = false;
    void* owner = nullptr;
    void* editor = nullptr;
    uint64_t inputConnections = 0;  // bit n: input pin n is connected
    uint64_t outputConnections = 0;

private:
    // The dispatcher under a guard that tells whether the plug-in raised an exception.
    bool guardedDispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, intptr_t* result = nullptr,
                         float opt = 0.0f);
    void setUpChannels();
    UStringListValue* programList();
    void own(UValue* value, int32_t tag);
    ZOVParamValue* makeParamValue(int32_t index, int32_t tag, CmObject* owner);
    void recordForAutomation(PDeviceNode* node, UValue* value);
    void tellEditor();
    void markMixerChanged();
    // The slot-relative tag of an insert block mapped to 4100 / 4200 + k; others unchanged.
    int32_t mapInsertTag(int32_t tag) const;
    PDeviceNode* channelNode() const;
    static std::atomic<DestroyListener>& destroyListener();

    PEventQueue automationQueue_;
    // Guards the queue and the touched values (the timer thread plays and stops).
    mutable std::mutex automationLock_;
    ZovEffectRecord* record_ = nullptr;
    std::string name_;
    std::atomic<int32_t> kind_{kSendEffectKind};
    std::atomic<int32_t> slot_{0};
    std::atomic<int32_t> channel_{-1};
    std::atomic<bool> active_{false};
    bool open_ = false;
    bool closed_ = false;
    void* host_ = nullptr;
    CmBitSet inputChannels_{32};
    CmBitSet outputChannels_{32};
    UValue* onOffValue_ = nullptr;
    UValue* nextValue_ = nullptr;
    UValue* previousValue_ = nullptr;
    UValue* editorValue_ = nullptr;
    UStringValue* programNameValue_ = nullptr;
    UStringListValue* programList_ = nullptr;
    bool refilling_ = false;
    UView* editorPane_ = nullptr;
    void* operator_ = nullptr;
    int32_t slotWord_ = 0;
    std::string instrumentName_;
    std::vector<UValue*> touched_;           // not counted
    std::vector<ZOVParamValue*> paramValues_; // one reference each

    friend class AFxManager;
};

} // namespace lumetra
