/*
 * Lets a test drive a timed effect by hand: the clock's position, times and locators and the
 * host's switches are plain fields that the test sets, and neither a thread nor real time moves
 * them. An effect is given the clock, bound to the host and connected to a listener before it is
 * activated, and what it then puts out lands in the listener's `heard`. Timers run when `fire` is
 * called and are otherwise just listed, so a test can check how many are live and with what
 * period.
 */
#pragma once
// A transport of the tests' own for the timed MIDI effects (120 quarters a minute, 4/4
// bars), a host with chosen switches, a recorder and an input that writes down what
// reaches it.

#include "devices/core/PDeviceAutomation.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "midi/effects/PMidiEffect.h"
#include "model/playback/PParamEvent.h"
#include "ui/controls/UValue.h"

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

namespace lumetra::test {

class FakeClock : public PMidiEffectClock {
public:
    // One record per timer ever added. It stays in `timers` after removal, so a test can still
    // read its period, and the handles of later timers keep their meaning.
    struct Timer {
        int32_t id;
        double period;
        bool musical;
        bool whenStopped;
        TEventReceiver* receiver;
    };
    bool isRunning() const override { return running; }
    double getPositionTicks() const override { return position; }
    double getClockTime() const override { return clockTime; }
    // Between two steps when set; the last step's time otherwise.
    double getPresentClockTime() const override { return presentClockTime >= 0.0 ? presentClockTime : clockTime; }
    double getLiveOutputLatency() const override { return liveOutputLatency; }
    double getTempoAtTicks(double) const override { return 120.0; }
    // Two quarters pass in a second at 120, so a quarter is 480 ticks, a bar of 1920 ticks lasts 2
    // s, and 0.25 s is 240 ticks.
    double secondsToTicks(double seconds) const override { return seconds * 960.0; }
    double ticksToSeconds(double ticks) const override { return ticks / 960.0; }
    double getLeftLocatorTicks() const override { return left; }
    double getRightLocatorTicks() const override { return right; }
    double getLocatorDistance() const override { return (right - left) / 960.0; }
    TBarPosition getBarPosition(double ticks) const override
    {
        TBarPosition bar;
        // Rounds down rather than towards zero: tick 6260 gives bar 3 starting at 5760, and tick
        // -1 gives bar -1 starting at -1920, where a plain cast would give bar 0.
        bar.barStart = int32_t(std::floor(ticks / 1920.0)) * 1920;
        bar.bar = bar.barStart / 1920;
        return bar;
    }
    TTimedCallback* addTimer(TEventReceiver* receiver, int32_t id, double period, bool musical,
                             bool whenStopped) override
    {
        // A timer without a positive period is refused with null and leaves no record.
        if (period <= 0.0)
            return nullptr;
        timers.push_back({id, period, musical, whenStopped, receiver});
        // Taken after the push, the size is the new record's index plus one. The handle is that
        // number cast to a pointer, so the first timer gets 1 and no real timer has a null handle.
        live.insert(timers.size());
        return reinterpret_cast<TTimedCallback*>(uintptr_t(timers.size()));
    }
    void restartTimer(TTimedCallback* timer, double period) override
    {
        timers[size_t(reinterpret_cast<uintptr_t>(timer)) - 1].period = period;
    }
    // Takes the handle out of `live` and leaves the record alone; `fire` and `liveTimers` go by
    // `live`, so the timer is silent from here on.
    void removeTimer(TTimedCallback* timer) override { live.erase(size_t(reinterpret_cast<uintptr_t>(timer))); }
    void addClient(TTransportClient*) override { ++clients; }
    void removeClient(TTransportClient*) override { --clients; }

    // Every live timer of the id fires once, as the transport's timer thread fires it.
    void fire(int32_t id, double time)
    {
        for (size_t handle : live)
            if (timers[handle - 1].id == id)
                timers[handle - 1].receiver->onEvent(id, time);
    }

    // The live timers of an id.
    int32_t liveTimers(int32_t id) const
    {
        int32_t count = 0;
        for (size_t handle : live)
            count += timers[handle - 1].id == id ? 1 : 0;
        return count;
    }

    bool running = true;
    double position = 0.0;
    double clockTime = 0.0;
    // Below zero means not set, and the present time is then `clockTime`; zero counts as set.
    double presentClockTime = -1.0;
    double liveOutputLatency = 0.0;
    double left = 0.0;
    double right = 1920.0;
    std::vector<Timer> timers;
    std::set<size_t> live;
    // Goes up and down with each add and remove, so a missed removal or a double registration
    // shows as a wrong number.
    int32_t clients = 0;
};

// A recorder that writes down what it is handed.
class Recorder : public PDeviceAutomation {
public:
    void setWriteEnabled(bool) override {}
    void setReadEnabled(bool) override {}
    bool recordValue(double time, PDeviceNode* node, UValue* value) override
    {
        // A null value is still recorded, as tag -1 with 0.
        records.push_back({time, node, value ? value->getTag() : -1, value ? value->getNormalized() : 0.0F});
        return true;
    }
    void applyEvent(CmObject*) override {}
    void setDevice(PDeviceNode*) override {}
    struct Record {
        double time;
        PDeviceNode* node;
        int32_t tag;
        float normalized;
    };
    std::vector<Record> records;
};

// A host with chosen switches and send channels: every slot off, channels 0, active.
class SwitchHost : public PMidiEffectHost {
public:
    bool isInsertSlotOn(int32_t slot) const override { return slot >= 0 && slot < 6 && inserts[size_t(slot)]; }
    bool isSendOn(int32_t index) const override { return index >= 0 && index < 4 && sends[size_t(index)]; }
    int32_t getSendChannel(int32_t index) const override { return index >= 0 && index < 4 ? channels[size_t(index)] : -1; }
    bool areInsertsBypassed() const override { return bypassInserts; }
    bool areSendsBypassed() const override { return bypassSends; }
    bool isChannelActive() const override { return active; }
    // A fixed channel unlike the sends' default of 0, so a note put in the host's channel can be
    // told apart: a note-on becomes 0x97.
    int32_t getHostMidiChannel() const override { return 7; }
    // An index out of range is ignored, just as the getters report such a slot as off.
    void setSlotSwitch(bool isInsert, int32_t index, bool on) override
    {
        if (isInsert && index >= 0 && index < 6)
            inserts[size_t(index)] = on;
        else if (!isInsert && index >= 0 && index < 4)
            sends[size_t(index)] = on;
    }
    PDeviceAutomation* getEffectRecorder() const override { return recorder; }
    bool inserts[6] = {};
    bool sends[4] = {};
    int32_t channels[4] = {0, 0, 0, 0};
    PDeviceAutomation* recorder = nullptr;
    bool bypassInserts = false;
    bool bypassSends = false;
    bool active = true;
};

// Keeps what it hears in room made in advance, so that it allocates nothing while it listens.
class Listener : public PMidiInput, public PMidiInputHandler {
public:
    struct Heard {
        double time;
        double length;
        uint8_t status;
        uint8_t note;
        uint8_t velocity;
        uint16_t flags;
        double arrival = 0.0;
    };
    Listener() : PMidiInput(nullptr, "Listener") { setHandler(this); heard.reserve(4096); }
    // Counts parameter events here because the handler below is given MIDI events alone; the base
    // class still gets every event.
    intptr_t receiveEvent(CmObject* event) override
    {
        if (dynamic_cast<PParamEvent*>(event))
            ++parameterCount;
        return PMidiInput::receiveEvent(event);
    }
    int32_t parameters() const { return parameterCount; }
    int32_t parameterCount = 0;
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        // Once the reserved room is full, further events are dropped rather than growing the
        // vector, which would allocate on the player's thread.
        if (heard.size() < heard.capacity())
            heard.push_back({event->getTime(), event->getLength(), event->getRawStatus(), event->getData1(),
                             event->getData2(), event->getFlags(), event->getArrival()});
    }
    std::vector<Heard> heard;
};

} // namespace lumetra::test
