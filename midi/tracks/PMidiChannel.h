#pragma once
// The MIDI mixer channel a MIDI track plays through, as far as the track needs it: its
// values by tag (name, scale, monitor, record enable, 4008), the parameters "pan" and
// "volume", an input port that the track's output port feeds and an output port that
// carries on what arrives, and the instrument it plays into. The channel is not stored
// with the track: the track writes none and makes a new one when it reads none. The mixer
// layer installs its own channel class through the factory hook.
//
// The MIDI mixer ("Midi Mixer") and the project mixer ("Mixer") are plain channel lists.

#include "devices/core/PDevice.h"
#include "devices/core/PMidiPort.h"
#include "ui/controls/UValue.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lumetra {

class MMidiTrack;
class PMidiChannel;
class PMidiEvent;

class PMidiChannel : public PDevice, public PMidiInputHandler {
    LUMETRA_DECLARE_CLASS(PMidiChannel, PDevice)
public:
    enum : int32_t {
        kNameTag = 1024,
        kScaleTag = 1025,
        kMonitorTag = 4001,
        kRecordEnableTag = 4002,
        kParameter4008 = 4008,
    };
    using Factory = PMidiChannel* (*)(MMidiTrack* track);

    PMidiChannel();
    PMidiChannel(const PMidiChannel&) = delete;
    ~PMidiChannel() override;
    CmObject* clone() const override { return nullptr; }

    // A new channel from the installed factory (the stand-in's own without one).
    static PMidiChannel* create(MMidiTrack* track);
    static void setFactory(Factory factory);

    // Tags 1024, 1025, 4001 and 4002; none for others.
    UValue* queryParameterKind5(int32_t tag) override;
    UStringValue& getNameValue() { return name_; }
    UIntValue& getScaleValue() { return scale_; }
    UIntValue& getMonitorValue() { return monitor_; }
    UIntValue& getRecordEnableValue() { return record_; }

    // Numeric parameters by tag and by name, as the track tells them.
    void setParameter(int32_t tag, double value) { tagged_[tag] = value; }
    bool getParameter(int32_t tag, double& value) const;
    void tellParameter(const char* name, double value) { named_[name ? name : ""] = value; }
    bool getParameter(const char* name, double& value) const;

    PMidiInput* getInputPort() const { return input_; }
    PMidiOutput* getOutputPort() const { return output_; }
    // The MIDI effects the channel runs, as the track drives them. This channel has no
    // processor, its slots hold nothing, and its modifier test and input transformer pass
    // everything; a mixer channel class answers for its own effects.
    virtual bool hasMidiProcessor() const { return false; }
    // Lets the processor run up to `to` (seconds).
    virtual void processMidi(double from, double to)
    {
        (void)from;
        (void)to;
    }
    virtual void activateEffectSlots(bool on) { slotsActive_ = on; }
    bool areEffectSlotsActive() const { return slotsActive_; }
    // False drops an event that a MIDI editor sounds.
    virtual bool passesModifiers(const PMidiEvent&) const { return true; }
    // 2 drops an input event before the track sees it.
    virtual int32_t transformInput(PMidiEvent&) const { return 0; }
    // The drum map stage's outputs while a drum map is active (none: direct).
    void setDrumMapOutputs(PPort* main, PPort* second)
    {
        drumMapMain_ = main;
        drumMapSecond_ = second;
    }
    PPort* getDrumMapMainOutput() const { return drumMapMain_; }
    PPort* getDrumMapSecondOutput() const { return drumMapSecond_; }
    void attachTrack(MMidiTrack* track) { track_ = track; }
    MMidiTrack* getTrack() const { return track_; }
    void finishLoading() { loaded_ = true; }
    bool isLoaded() const { return loaded_; }
    // The owner of the output's first connection when it is a "PMidiInstrument".
    CmObject* getInstrument() const;

    // What arrives at the input goes on through the output.
    void handleMidiEvent(int32_t inputIndex, PMidiEvent* event) override;

private:
    PMidiInput* input_ = nullptr;   // owned by the device
    PMidiOutput* output_ = nullptr; // owned by the device
    MMidiTrack* track_ = nullptr;   // not counted
    UStringValue name_;
    UIntValue scale_{-1, 127};
    UIntValue monitor_{0, 1};
    UIntValue record_{0, 1};
    std::map<int32_t, double> tagged_;
    std::map<std::string, double> named_;
    bool loaded_ = false;
    bool slotsActive_ = false;
    PPort* drumMapMain_ = nullptr;   // the drum map device's
    PPort* drumMapSecond_ = nullptr; // the drum map device's
};

// A list of mixer channels (not counted).
class PMixerChannelList {
public:
    explicit PMixerChannelList(const char* name) : name_(name) {}
    // "Midi Mixer" and "Mixer".
    static PMixerChannelList& midiMixer();
    static PMixerChannelList& projectMixer();
    // Tests: both lists empty.
    static void resetForTesting();

    const char* getName() const { return name_; }
    // Once each.
    bool add(PDeviceNode* channel);
    bool remove(PDeviceNode* channel);
    bool contains(const PDeviceNode* channel) const;
    int32_t count() const { return int32_t(channels_.size()); }
    void clear() { channels_.clear(); }

private:
    const char* name_;
    std::vector<PDeviceNode*> channels_;
};

void registerMidiChannelClasses();

} // namespace lumetra
