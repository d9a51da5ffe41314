#pragma once
// The metronome: one studio device "Metronome" that clicks on the song's beats while the
// transport plays or records and counts in before a recording. Each click sounds as a MIDI
// note on its output "Metronome Output" and as the engine's audio click, both handed out
// ahead of time with exact time stamps.
//
// Song clicks follow the song's musical time: positions in ticks on the grid of the
// signature in force (or of a count base), turned into clock time through the transport's
// maps and reference clock. Count-in clicks are timed on the clock alone, with the tempo
// and signature at the record position, because the transport stands still meanwhile.
//
// Threads: the transport's "Timer" thread calls start, stop, locate and onEvent while it
// holds its tick lock; the main thread switches the metronome on and off, resets it,
// counts in and stops a count-in. One device lock guards every field. It is taken inside
// the transport's callbacks (so it comes after the transport's locks), and nothing that
// holds it calls an operation of the transport that locks, a port or the engine: the
// decisions are made under it, the calls after it is released. The transport's lock-free
// getters may be read under it.

#include "devices/midi/PMidiDevice.h"
#include "transport/TSignatureMap.h"
#include "transport/TTime.h"
#include "transport/TTransport.h"

#include <mutex>

namespace lumetra {

class FMessage;
class TGTransport;
class TTempoMap;
struct TTimedCallback;

class TMetronome : public PMidiDevice, public TTransportClient, public TEventReceiver {
    LUMETRA_DECLARE_CLASS(TMetronome, PMidiDevice)
public:
    enum State : int32_t { kIdle = 83, kRunning = 84, kCountingIn = 86, kCountInDone = 87 };
    enum Flags : int16_t { kRecordPending = 1, kPastPunchOut = 2, kStartingFromActivation = 4 };
    static constexpr int32_t kClockCallbackId = 82;
    static constexpr double kClockPeriod = 0.02;
    // Added to the transport's lead time: how early a click is handed out.
    static constexpr double kLookAheadMargin = 0.05;
    static constexpr double kInitialLookAhead = 0.2;
    static constexpr double kNoteLength = 0.1;
    // Device-list flags: fixed and not listed in the studio setup dialog.
    static constexpr uint32_t kDeviceFlags = 5;
    static constexpr const char* kDeviceName = "Metronome";
    static constexpr const char* kOutputName = "Metronome Output";
    // Every message it answers writes its answer (1, -1 or 0) into this integer attribute.
    static constexpr const char* kResultAttribute = "Result";

    // The settings the metronome reads; the constructor's values are the defaults.
    struct Settings {
        int32_t midiClick = 1;
        int32_t channel = 9; // 0-based: MIDI channel 10
        int32_t highNote = 60;
        int32_t highVelocity = 100;
        int32_t lowNote = 60;
        int32_t lowVelocity = 80;
        int32_t audioClick = 1;
        int32_t beepVolume = 16383;
        int32_t precount = 1;
        int32_t precountBars = 2;
        int32_t useSignature = 0;
        int32_t signatureN = 4;
        int32_t signatureD = 4;
        int32_t useCountBase = 0;
        int32_t countBaseN = 1;
        int32_t countBaseD = 4;
        int32_t inPlay = 1;
        int32_t inRecord = 1;
    };

    // A metronome named "Metronome" with its output, on the transport's musical domain and
    // signature map, a dependent of the transport. It takes no process-wide role: the
    // start-up hook makes the one metronome.
    TMetronome();
    // The same settings and state, but inactive; the copy holds a reference of its own to
    // the map and is registered nowhere.
    TMetronome(const TMetronome& other);
    ~TMetronome() override;
    CmObject* clone() const override { return new TMetronome(*this); }

    // The one metronome (null until the start-up hook made it, and after it went).
    static TMetronome* getMetronome();

    // --- Device ----------------------------------------------------------------------------
    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;
    // Deactivates and activates again, which reads every setting anew.
    bool reset(bool flag) override;
    // "Activate", "Deactivate", "CountIn", "CountInStop", "IsPrecountActive", "WillRecord";
    // true when the answer is not 0. Every other message answers 0 and goes nowhere.
    bool handleMessage(FMessage* message) override;
    // The transport installed a new signature map (hint 1): the metronome takes it and
    // locates to the transport's position again. The transport going (hint 2) is
    // forgotten.
    void update(CmObject* sender, int32_t hint) override;

    // --- Transport client and clock receiver ---------------------------------------------
    bool start() override;
    bool stop() override;
    bool locate(const TTime& position) override;
    void setLocators(const TTime&, const TTime&) override {}
    // The clock step (id 82, clock seconds); also runs while the transport is stopped, as
    // long as a count-in needs it (otherwise it rests until one starts).
    void onEvent(int32_t id, double now) override;

    // --- Counting in ----------------------------------------------------------------------
    void countIn();
    void countInStop();
    // Song time of the first count-in click, its clock time, and the record position
    // (seconds); true while counting in.
    bool getCountInInfo(double& songStart, double& firstClickTime, double& recordStart) const;

    // --- Switching -------------------------------------------------------------------------
    bool startClicking();
    bool stopClicking();

    // --- State, for the setup dialog and tests ----------------------------------------------
    bool isOn() const;
    bool isActive() const;
    int32_t getState() const;
    int16_t getFlags() const;
    Settings getSettings() const;
    double getLookAhead() const;
    double getNextClickTime() const;
    double getCycleOffset() const;
    // The next song click's position in ticks and its bar position.
    double getClickPositionTicks() const;
    TBarPosition getBarRecord() const;
    // The click interval in ticks for the current bar record.
    int32_t getClickInterval() const;

private:
    // One click to sound once the lock is released.
    struct Click {
        bool due = false;
        double time = 0.0;
        bool accent = false;
        bool timeIsClock = false;
    };
    // What one clock step decided.
    struct Step {
        Click songClick;
        Click countInClick;
        bool endCountIn = false;
        double countInEnd = 0.0;
        double recordSeconds = 0.0;
    };

    // Each of these expects the lock to be held.
    void setSignatureMap(TSignatureMap* map);
    void locateLocked(const TTime& time);
    void locateTo(const TTime& time);
    void convertClickPosition();
    int32_t beatTicks() const;
    int32_t clickIntervalLocked() const;
    double clickSeconds() const;
    // Prepares the start and answers the clock time to run the first step with.
    double startLocked();
    // What a clock step reads of the transport and its device before taking the lock.
    struct TransportView;
    static TransportView viewTransport();

    void stepLocked(double now, const TransportView& view, Step& step);
    Click playCountInClick();
    Click countInLocked(double now, TTempoMap* tempo, const TTimeDomain& musical);

    // Without the lock: sounds one click with the settings given.
    void playClick(const Click& click, const Settings& settings);
    void perform(const Step& step, const Settings& settings);
    Settings readSettings() const;
    // The answer to a message, without writing it into the message.
    int32_t answer(FMessage* message);
    bool isDrivenFromOutside() const;

    mutable std::mutex lock_;
    uint8_t on_ = 0;
    uint8_t active_ = 0;
    TTime clickPosition_;
    TBarPosition barRecord_;
    TSignatureMap* signatureMap_ = nullptr;
    Settings settings_;
    double cycleOffset_ = 0.0;
    double lookAhead_ = kInitialLookAhead;
    double nextClickTime_ = 0.0;
    TTimedCallback* clockRegistration_ = nullptr;
    int32_t state_ = kIdle;
    int16_t flags_ = 0;
    double nextCountInClick_ = 0.0;
    double countInEnd_ = 0.0;
    int32_t countBaseTicks_ = 480;
    int32_t countInBarTicks_ = 1920;
    int32_t countInTick_ = 0;
    int32_t countInClickTicks_ = 480;
    double countInClickSeconds_ = 0.5;
    TTime recordPosition_;
    double countInFirstClick_ = 0.0;
    double countInSongStart_ = 0.0;
    // The transport this metronome depends on; null once it went.
    TGTransport* transport_ = nullptr;
};

// The start-up hook "TMetronome": makes the one metronome and adds it to the studio.
bool createMetronome();
void registerMetronomeClasses();
void registerMetronomeHooks();

} // namespace lumetra
