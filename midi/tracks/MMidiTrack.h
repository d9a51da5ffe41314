#pragma once
// A MIDI track's connection to the studio: where its input comes from, its own ports
// "MIDI In" and "MIDI Out", the MIDI mixer channel it plays through and the port that
// channel sends to, the MIDI channel it forces on its events, thru and monitoring, solo
// and mute, bank and patch, the queue through which the MIDI player hands it playback
// events, the chase state re-sent after a locate, the reset messages and a 0-127 activity
// value for meters.
//
// Threads: the MIDI input threads call receiveInput and thruEvent, which touch only the
// input queue (a lock-free ring of copies from the event pool's reserve), the input
// activity (atomics, published into the value on the idle pass) and the output port:
// neither locks nor allocates. The player's timer thread calls the playback operations, all
// under the playback lock. Everything else is the main thread's. Lock order: the MIDI
// player's lock before the playback lock; the record lock before the playback lock, and
// never the record lock while the playback lock is held.

#include "devices/core/PMidiPort.h"
#include "devices/core/PortReference.h"
#include "devices/core/SoloMuteSwitch.h"
#include "foundation/containers/CmMpscRing.h"
#include "foundation/threads/FLock.h"
#include "midi/tracks/MMidiTrackRecording.h"
#include "model/MTrack.h"
#include "model/playback/PEvent.h"
#include "ui/controls/UValue.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace lumetra {

class FMessage;
class MContext;
class MMacroCommand;
class MMidiEvent;
class MMidiNote;
class MMidiPartEvent;
class MPlayContext;
class MPlayer;
class PDrumMap;
class PDrumMapTrackDevice;
class PPresetBank;
class PMidiChannel;
class PMidiEvent;

class MMidiTrack : public MTrack, public PMidiInputHandler, public SoloMuteSwitch {
    LUMETRA_DECLARE_CLASS(MMidiTrack, MTrack)
public:
    static constexpr int16_t kStoredVersion = 4;
    // Status bits.
    enum : uint16_t {
        kDrumMapActive = 0x1,
        kRestoreDrumMap = 0x2,
        kEditorRecordTaken = 0x4,
        kRecordWasOn = 0x8,
        kStreaming = 0x10,
        kThruInDevice = 0x20,
        kMonitor = 0x40,
        kRestoreRecordAtStop = 0x80,
        kOwnEdit = 0x100,
        kResumeRecording = 0x200,
        kPartsMuted = 0x400,
        kStoppedByDisconnect = 0x800,
    };
    // Playback event flags.
    static constexpr uint16_t kUrgentFlag = 0x10;
    static constexpr uint16_t kPlayTimeFlag = 0x20;
    static constexpr uint16_t kKeepTimeFlag = 0x400;
    static constexpr uint16_t kLiveInputFlag = 0x800;
    // A chase-pass system-exclusive event longer than this is dropped.
    static constexpr int32_t kMaxChaseSysex = 32;
    // The channel's MIDI processor runs this far past an event before it is sent.
    static constexpr double kProcessorLead = 0.0001;
    // Input events beyond this many waiting for the idle pass are dropped and counted (as
    // are those the event pool's reserve has no copy for).
    static constexpr int32_t kMaxInputQueue = 1024;
    // How long input activity holds the meter.
    static constexpr double kActivityHold = 0.1;
    static constexpr int32_t kIdleMessage = 1000;
    static constexpr const char* kAllMidiInputs = "All MIDI Inputs";

    // Loading: the fields and the defaults; ports and channel come from the archive.
    MMidiTrack();
    // The defaults, the ports "MIDI In" and "MIDI Out", and a new channel.
    MMidiTrack(MRoot* root, const PortReference& connection);
    // Member-wise: the settings and connections, ports and channel of its own.
    MMidiTrack(const MMidiTrack& other);
    ~MMidiTrack() override;
    CmObject* clone() const override { return new MMidiTrack(*this); }

    // The MIDI player the tracks register with (set at start-up; tests set a plain one).
    static void setPlayer(MPlayer* player);
    static MPlayer* getPlayer();
    // The recording layer's steps of a take (set at start-up; none: no take starts).
    static void setRecorder(MMidiTrackRecorder* recorder);
    static MMidiTrackRecorder* getRecorder();

    bool initDefaults() override;

    // ---- Routing
    bool connect() override;
    void disconnect() override;
    void setOutputDevice(PPort* port);
    void setInputPort(PPort* port);
    void setMidiChannel(int32_t channel);
    int32_t getMidiChannel() const { return midiChannel_; }
    PPort* getInputPort() const override { return input_; }
    PPort* getOutputPort() const override;
    // With a drum map, the stage's main output.
    PPort* getNamingOutputPort() const override;
    PMidiOutput* getTrackOutputPort() const { return output_; }
    // The drum map output connection while a drum map is active, else the output
    // connection.
    const PortReference& getConnection() const;
    const PortReference& getDrumMapInputConnection() const { return drumMapInput_; }
    const PortReference& getInputConnection() const { return inputConnection_; }
    void setInputConnection(const PortReference& connection) { inputConnection_ = connection; }
    PMidiChannel* getChannel() const { return channel_; }
    // Takes over the caller's reference; the output port feeds its input.
    void setChannel(PMidiChannel* channel);
    // While the track is played (the MIDI player holds it) its channel's effects run, a
    // channel given to it later too; stopped, they pass what comes unprocessed.
    void setEffectsRunning(bool on);
    bool areEffectsRunning() const { return effectsRunning_; }
    const char* getDrumMapName() const { return drumMapName_.text(); }

    // ---- Drum map
    // Connected: the drum map stage goes between the channel and the output, and between
    // the input connection and the input port (or the stage takes the new map). Not
    // connected: the map's name is kept and the stage is made at the next connect.
    void setDrumMap(PDrumMap* map);
    // The connections go back; the name stays only when it is to be restored by name.
    void removeDrumMap();
    PDrumMap* getDrumMap() const;
    PDrumMapTrackDevice* getDrumMapDevice() const { return drumMapDevice_; }
    void connectDrumMapOutput();
    void disconnectDrumMapOutput();

    // ---- Linked instruments (observed: the first one)
    int32_t countLinkedInstruments() const { return int32_t(linked_.size()); }
    CmObject* getLinkedInstrument(int32_t index) const;
    void addLinkedInstrument(CmObject* instrument, bool atFront);
    void removeLinkedInstrument(CmObject* instrument);
    // The instrument the channel plays into becomes the only linked one.
    void refreshLinkedInstrument();

    // ---- Playback output (the player's thread)
    void queuePlaybackEvent(PEvent* event) override;
    void prepareStart();
    void flushQueue() override;
    void transportStopped();
    void restartPlayback() override;
    void sendChaseEvents();
    // A locate's or a late join's chase is over: what it gathered goes out.
    void finishChase(double) override { sendChaseEvents(); }
    void cycleJumped(double time);
    // At a new cycle pass the chase state is replayed.
    void cycleWrapped(double start) override { cycleJumped(start); }
    void recordChaseEvent(PMidiEvent* event);
    void emitChaseTable(double time);
    void clearChaseQueue();
    void sendReset();
    void queueControllerReset(double time);
    void sendBankAndPatch();
    // Sounds one MIDI event at once through the channel (the MIDI editors); the player
    // makes the playback event.
    void playEventNow(MMidiEvent* event, const MContext& context);
    // The channel's MIDI modifier test; true without a channel.
    bool passesChannelModifiers(const PMidiEvent& event) const;
    // Locked by the caller: the events sent and not yet counted by the meter.
    int32_t getSentCount() const { return int32_t(sent_.size()); }
    PEventQueue& getChaseQueue() { return chaseQueue_; }

    // ---- Bank and program
    void setBank(int32_t bank);
    void setPatch(int32_t patch);
    int32_t getBank() const { return bank_; }
    int32_t getPatch() const { return patch_; }
    void setBankAndPatchQuietly(int32_t bank, int32_t patch);
    bool isProgramPending() const { return programPending_; }
    // A pending bank or patch becomes the instrument's program index (the port connected).
    void resolvePendingProgram();
    // The first linked instrument's preset list and program value (none without them).
    PPresetBank* getPresetList() const;
    // The device node that takes the track's programs: the linked instrument's, else the
    // node of the device the channel's output reaches.
    int32_t getPresetTargetCount() const override { return getPresetTarget(0) ? 1 : 0; }
    PDeviceNode* getPresetTarget(int32_t index) const override;
    UIntValue* getProgramValue() const;
    // The value's preset goes to the first linked instrument, when its bank recalls
    // presets from tracks.
    void selectProgramPreset(PPresetBank& list, const UIntValue& value);
    // The bank select (LSB, then MSB) and program change of the bank and patch, each as
    // (status, data 1, data 2) to `send`; what is unset (below 0) is left out.
    template <class Send>
    void forBankAndPatch(Send&& send) const
    {
        if (bank_ >= 0) {
            send(uint8_t(0xB0), uint8_t(32), uint8_t(bank_ & 0x7F));
            send(uint8_t(0xB0), uint8_t(0), uint8_t((bank_ >> 7) & 0x7F));
        }
        if (patch_ >= 0)
            send(uint8_t(0xC0), uint8_t(patch_ & 0x7F), uint8_t(0));
    }
    int32_t getProgram() const { return program_; }
    void setProgram(int32_t program) { program_ = program; }
    // Retains the object; none removes.
    void setStoredPreset(FShared* preset);
    FShared* getStoredPreset() const { return storedPreset_; }

    // ---- Monitor, thru, solo and mute
    void setMonitor(bool on);
    bool isMonitoring() const { return hasStatus(kMonitor); }
    bool isThruActive() const { return isRecordEnabled() || isMonitoring(); }
    void updateMidiThru(bool on, int32_t channel);
    void thruEvent(PMidiEvent* event);
    void receiveInput(PMidiEvent* event);
    void handleMidiEvent(int32_t, PMidiEvent* event) override { receiveInput(event); }
    bool applyMute(bool on) override;
    bool applySolo(bool on) override;
    virtual void soloChanged(bool on);
    void setChannelRecordValue(bool on);
    bool isMuted() const { return muted_.load(std::memory_order_acquire); }
    SoloMuteSwitch& getSoloMuteSwitch() { return *this; }

    // ---- Activity
    UIntValue& getActivityValue() { return activity_; }
    double getActivityHold() const { return hold_.load(std::memory_order_acquire); }
    void updateOutputActivity(double now);
    // The input side's activity moves into the value (the idle pass).
    void publishInputActivity();
    int64_t getDroppedInputCount() const { return droppedInput_.load(std::memory_order_relaxed); }
    int32_t getInputQueueCount() const { return inputQueue_.getCount(); }
    // Empties the input queue (recording takes them from here).
    void drainInputQueue();

    // ---- Recording
    // On: join the punch listeners with a play context from the player (none: the track is
    // not in the played project, nothing happens), thru on, and punch in when the transport
    // is punched in. Off: punch out when recording, leave the punch listeners, drop the
    // context, thru off.
    void setRecordEnable(bool on);
    // Record-enabled: the track has a record context (safe on any thread).
    bool isRecordEnabled() const { return recordEnabled_.load(std::memory_order_acquire); }
    // A take runs: the record part is set (safe on any thread).
    bool isRecording() const { return recording_.load(std::memory_order_acquire); }
    // The recorder's steps; without a recorder punchIn refuses (0), setRecordTarget leaves
    // the target as it is, and the rest do nothing.
    void setRecordTarget(MMidiPartEvent* part, bool on);
    int32_t punchIn(double time);
    int32_t punchOut(double time);
    void recordTick(double now);
    void processRecordInput(PMidiEvent* event);
    // A note-off now for every pending note, then no pending and no held notes.
    void releaseHangingNotes();
    // A note-off now for every pending note; the notes stay pending (their keys are still
    // down and end the take's notes when let go).
    void sendPendingNoteOffs();

    // The take's fields, under the record lock. The setters keep one reference of their
    // own (the context: takes it over) and release the one they replace.
    MMidiPartEvent* getRecordPart() const { return recordPart_; }
    void setRecordPart(MMidiPartEvent* part);
    MMidiPartEvent* getRecordTarget() const { return recordTarget_; }
    void setRecordTargetPart(MMidiPartEvent* part);
    MPlayContext* getRecordContext() const { return recordContext_; }
    void setRecordContext(MPlayContext* context);
    MMacroCommand* getRecordMacro() const { return recordMacro_; }
    void setRecordMacro(MMacroCommand* macro);
    MMidiRecordState& getRecordState() { return recordState_; }
    // Kept by MRecordCleanup itself (not counted).
    MRecordCleanup* getRecordCleanup() const { return recordCleanup_; }
    void setRecordCleanup(MRecordCleanup* cleanup) { recordCleanup_ = cleanup; }
    // Releases the clean-up's own reference, which ends it.
    void releaseRecordCleanup();
    // Counted list helpers for the pending and held notes.
    void addPendingNote(MMidiNote* note);
    void removePendingNote(MMidiNote* note);
    void addHeldNote(MMidiNote* note);
    void clearHeldNotes();

    uint16_t getStatus() const { return status_.load(std::memory_order_acquire); }
    bool hasStatus(uint16_t bit) const { return (getStatus() & bit) != 0; }
    void setStatus(uint16_t bit, bool on);
    FLock& getRecordLock() { return recordLock_; }

    bool handleMessage(FMessage* message) override;
    void update(CmObject* sender, int32_t hint) override;

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    void keepPortToPort();
    void makePorts(const char* inputName, const char* outputName);
    void releasePorts();
    void linkChannel();
    void observeChannel(bool on);
    // The channel forced on the event when the track has one.
    void forceChannel(PMidiEvent& event) const;
    void send(PMidiEvent* event);
    void noteInputActivity(const PMidiEvent& event);
    void addSent(PMidiEvent* event);
    void clearSent();
    void attachLoadedChannel(PMidiChannel* channel, bool fromFile);
    void observeFirstInstrument(bool on);
    void clearRecordFields();
    bool isDrumSoundMuted(int32_t pitch) const;
    void sendNoteOffNow(const MMidiNote& note, int32_t channel);
    void joinPunchListeners(bool on);
    // Main thread, in every constructor.
    static void reserveInputCopies();

    // The transport's punch notifications.
    class PunchListener : public TPunchListener {
    public:
        explicit PunchListener(MMidiTrack& track) : track_(track) {}
        void punchIn(double seconds) override { track_.punchIn(seconds); }
        void punchOut(double seconds) override { track_.punchOut(seconds); }

    private:
        MMidiTrack& track_;
    };

    CmMpscRing<PMidiEvent*> inputQueue_{kMaxInputQueue};
    std::atomic<int64_t> droppedInput_{0};
    PortReference inputConnection_;
    PMidiInput* input_ = nullptr;   // owned
    PMidiOutput* output_ = nullptr; // owned
    PMidiChannel* channel_ = nullptr; // counted
    bool effectsRunning_ = false;
    UIntValue activity_{0, 127};
    std::vector<PMidiEvent*> sent_; // counted; under the playback lock
    std::atomic<double> hold_{-1.0};
    std::atomic<int32_t> inputActivity_{-1};
    FLock recordLock_{"FLock"};
    MMidiPartEvent* recordPart_ = nullptr;   // counted
    MMidiPartEvent* recordTarget_ = nullptr; // counted
    MPlayContext* recordContext_ = nullptr;  // owned
    MMacroCommand* recordMacro_ = nullptr;   // counted
    MMidiRecordState recordState_;
    MRecordCleanup* recordCleanup_ = nullptr; // not counted
    PunchListener punchListener_{*this};
    bool punchListening_ = false;
    // Published under the record lock for the input thread.
    std::atomic<bool> recordEnabled_{false};
    std::atomic<bool> recording_{false};
    PEventQueue chaseQueue_;
    std::atomic<uint16_t> status_{0};
    int32_t midiChannel_ = -1;
    PortReference drumMapOutput_;
    PortReference drumMapInput_;
    CmStr drumMapName_;
    PDrumMapTrackDevice* drumMapDevice_ = nullptr; // counted
    std::vector<CmObject*> linked_; // not counted
    int32_t bank_ = -1;
    int32_t patch_ = -1;
    int32_t program_ = -1;
    FShared* storedPreset_ = nullptr; // counted
    bool programPending_ = false;
    std::atomic<bool> muted_{false};
};

// Sounds one note event of a part at once through the track that holds the part: a note on
// now and its note off after the note's length (the output schedules it). False when the
// context belongs to no MIDI track.
bool playNoteEvent(MMidiEvent* note, const MContext& context);

void registerMidiTrackClasses();

} // namespace lumetra
