#pragma once
// The MIDI effect nodes a MIDI mixer channel chains: a node has one MIDI input and one MIDI
// output, knows its host channel, its slot index and whether it sits in an insert slot or a
// send. The node named "No Effect" is the placeholder of an empty slot. Until real MIDI
// effects exist every node passes what it gets on unchanged, subject to its host's on
// switches: an insert that is off passes events through, a send that is off passes nothing,
// and a send that is on gives its copies its host's send channel (-1 keeps theirs).

#include "devices/core/PDevice.h"
#include "devices/core/PMidiPort.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace lumetra {

class UValue;

// The channel as its effect nodes see it (the mixer layer implements it).
class PMidiEffectHost {
public:
    virtual bool isInsertSlotOn(int32_t slot) const = 0;
    virtual bool isSendOn(int32_t index) const = 0;
    virtual int32_t getSendChannel(int32_t index) const = 0;

protected:
    ~PMidiEffectHost() = default;
};

// An effect's output port: the last node of a channel's chain marks its output as the
// channel's output.
class PMidiEffectOutput : public PMidiOutput {
    LUMETRA_DECLARE_CLASS(PMidiEffectOutput, PMidiOutput)
public:
    PMidiEffectOutput() = default;
    PMidiEffectOutput(PDevice* owner, const char* name) : PMidiOutput(owner, name) {}
    PMidiEffectOutput(const PMidiEffectOutput& other) : PMidiOutput(other) {}
    CmObject* clone() const override { return new PMidiEffectOutput(*this); }
    void setChannelOutput(bool on) { channelOutput_.store(on, std::memory_order_relaxed); }
    bool isChannelOutput() const { return channelOutput_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> channelOutput_{false};
};

class PMidiEffectBase : public PDevice, public PMidiInputHandler {
    LUMETRA_DECLARE_CLASS(PMidiEffectBase, PDevice)
public:
    static constexpr const char* kNoEffect = "No Effect";
    static constexpr const char* kModuleCategory = "Midi Module Class";
    // Effect parameter tags: base + kind * kKindSpan + slot * kSlotSpan + index.
    static constexpr int32_t kEffectTagBase = 20000;
    static constexpr int32_t kKindSpan = 5000;
    static constexpr int32_t kSlotSpan = 500;

    // By class name: a placeholder-free node without a host, named "Noname Device".
    PMidiEffectBase();
    PMidiEffectBase(const char* name, PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend);
    ~PMidiEffectBase() override;
    CmObject* clone() const override { return nullptr; }

    static PMidiEffectBase* fromObject(CmObject* object);
    // The node of that name, from the installed makers ("No Effect": a placeholder).
    // None for a name that no maker knows.
    using Maker = PMidiEffectBase* (*)();
    static PMidiEffectBase* create(const char* name);
    // Visible makers are listed in the slots' effect menus, in the order registered.
    static void registerMaker(const char* name, Maker maker, bool visible);
    static std::vector<const char*> visibleNames();
    static void resetMakersForTesting();

    bool isPlaceholder() const { return placeholder_; }
    bool isLoaded() const { return loaded_; }
    // Stores host, index (-1 keeps the old one) and kind; makes the ports on first use.
    void bind(PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend);
    PMidiEffectHost* getHost() const { return host_; }
    int32_t getIndex() const { return index_; }
    bool isInsert() const { return isInsert_; }
    bool isSend() const { return isSend_; }
    PMidiInput* getEffectInput();
    PMidiEffectOutput* getEffectOutput();

    virtual void start();
    virtual void stop();
    bool isStarted() const { return started_; }
    // Editors: none unless an effect brings one.
    virtual bool hasEditor() const { return false; }
    virtual void openEditor(bool show, const char* title)
    {
        (void)show;
        (void)title;
    }
    // Switches off every value of the editor list and empties it; whether a window was open.
    virtual bool closeEditor();
    void addEditorValue(UValue* value);
    bool isEditorOpen() const { return editorOpen_; }

    // The effect's own parameters (none for the stand-in nodes).
    virtual int32_t countEffectParameters() const { return 0; }
    virtual int32_t getEffectParameterTag(int32_t localIndex) const;
    virtual bool getEffectParameterName(int32_t tag, CmStr& text) const;
    virtual UValue* getEffectParameterValue(int32_t tag) { return queryParameterKind5(tag); }
    virtual bool effectWantsEditBrackets(int32_t tag) const
    {
        (void)tag;
        return false;
    }
    // Automation for one of the effect's tags: below 60000 its own parameters, from 60000 on
    // the generic entry. Answers whether the effect took the event.
    virtual bool handleParameterEvent(int32_t tag, double time, double value);
    virtual bool handleGenericEvent(int32_t tag, double time, double value);
    static int32_t encodeEffectTag(bool isSend, int32_t slot, int32_t index);
    // Splits an effect tag; false for tags outside the effects' range.
    static bool decodeEffectTag(int32_t tag, bool& isSend, int32_t& slot, int32_t& index);

    // The node name through the node's stream form; a node named "No Effect" reads back as
    // a placeholder.
    bool read(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    void setName(const char* text) override;
    // "Advance", "Flush Track", "Deactivate" and "Relocate" pass on through the output; the
    // last one is kept for those who ask.
    bool handleMessage(FMessage* message) override;
    uint32_t getLastMessageID() const { return lastMessage_; }
    int32_t getLastPlayerState() const { return lastPlayerState_; }

    void handleMidiEvent(int32_t inputIndex, PMidiEvent* event) override;

private:
    void makePorts();

    PMidiEffectHost* host_ = nullptr; // not counted
    int32_t index_ = 0;
    bool isInsert_ = false;
    bool isSend_ = false;
    bool placeholder_ = false;
    bool loaded_ = false;
    bool started_ = false;
    bool editorOpen_ = false;
    PMidiInput* input_ = nullptr;         // owned by the device
    PMidiEffectOutput* output_ = nullptr; // owned by the device
    std::vector<UValue*> editorValues_;   // not counted
    uint32_t lastMessage_ = 0;
    int32_t lastPlayerState_ = 0;
};

// Insert slot 0 of every MIDI channel: the track's parameters. Neutral (and so inactive)
// until the MIDI effects exist.
class TrackParaEffect : public PMidiEffectBase {
    LUMETRA_DECLARE_CLASS(TrackParaEffect, PMidiEffectBase)
public:
    static constexpr const char* kName = "TrackParameter";
    TrackParaEffect();
    TrackParaEffect(PMidiEffectHost* host, int32_t slot);
    // True while any setting differs from neutral.
    bool isActive() override { return false; }
    UValue* getValue(const char* name) override
    {
        (void)name;
        return nullptr;
    }
};

void registerMidiEffectClasses();

} // namespace lumetra
