#pragma once
// What the metronome tests share: a signature map from a table of signatures, a transport
// device with a settable metronome switch and pre/post-roll, and a device whose MIDI input
// records every note with its time stamps.

#include "devices/core/PDevice.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "foundation/messaging/FMessage.h"
#include "model/MModelServices.h"
#include "transport/TConstantMaps.h"
#include "transport/TTime.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace lumetra::test {

// Signatures from given positions on; each change lies on a bar line of the one before.
class TableSignatureMap : public TConstantSignatureMap {
public:
    struct Change {
        int32_t position;
        int16_t numerator;
        int16_t denominator;
    };
    explicit TableSignatureMap(std::vector<Change> changes) : changes_(std::move(changes)) {}

    bool getBarPosition(int32_t ticks, TBarPosition& position) const override
    {
        if (changes_.empty())
            return false;
        int32_t bar = 0;
        size_t at = 0;
        // Count the bars of every signature before the one in force.
        while (at + 1 < changes_.size() && ticks >= changes_[at + 1].position) {
            const TSignatureLengths lengths = signatureLengths(changes_[at].numerator, changes_[at].denominator);
            bar += (changes_[at + 1].position - changes_[at].position) / lengths.bar;
            ++at;
        }
        const Change& change = changes_[at];
        const TSignatureLengths lengths = signatureLengths(change.numerator, change.denominator);
        const int64_t into = int64_t{ticks} - change.position;
        int64_t bars = into / lengths.bar;
        if (into < 0 && into % lengths.bar != 0)
            --bars;
        position.barStart = int32_t(change.position + bars * lengths.bar);
        position.nextChange = at + 1 < changes_.size() ? changes_[at + 1].position : INT32_MAX;
        position.bar = bar + int32_t(bars);
        const int32_t inBar = ticks - position.barStart;
        position.beat = inBar / lengths.beat;
        position.tick = inBar % lengths.beat;
        position.signaturePosition = change.position;
        position.numerator = change.numerator;
        position.denominator = change.denominator;
        return true;
    }

private:
    std::vector<Change> changes_;
};

// A tempo map whose conversions run at 120 BPM but whose tempo answer is given.
class AnsweringTempoMap : public TConstantTempoMap {
public:
    explicit AnsweringTempoMap(float answer) : answer_(answer) {}
    float getTempoAtSeconds(double) const override { return answer_; }
    float getTempoAtTicks(double) const override { return answer_; }

private:
    float answer_;
};

// The transport device as the metronome sees it.
class FakeTransportDevice : public MTransportDeviceHook {
public:
    FakeTransportDevice() { MModelServices::instance().transportDevice = this; }
    ~FakeTransportDevice() { MModelServices::instance().transportDevice = nullptr; }

    void setMaxTime(const TTime&) override {}
    void setMarkerDevice(PMarkerDevice*) override {}
    bool locate(const TTime&) override { return true; }
    TTime getPositionTime() override { return TTime(); }
    void setMetronomeOn(CmObject* object) override
    {
        metronome = object;
        if (!object)
            return;
        FMessage message(switchOn ? "Activate" : "Deactivate");
        object->handleMessage(&message);
    }
    bool isPrePostRollOn() override { return prePost.load(); }
    TTime getPrerollTime() override { return TTime(gSecondsDomain, preroll.load()); }
    TTime getPostrollTime() override { return TTime(gSecondsDomain, postroll.load()); }

    bool switchOn = true;
    CmObject* metronome = nullptr;
    std::atomic<bool> prePost{false};
    std::atomic<double> preroll{0.0};
    std::atomic<double> postroll{0.0};
};

// A device named "Sink" whose input "In" records every MIDI event, from any thread.
class NoteSink : public PDevice, public PMidiInputHandler {
public:
    struct Note {
        uint8_t status;
        uint8_t note;
        uint8_t velocity;
        double time;
        double end;
    };

    NoteSink() : PDevice("Sink") { addInput(new PMidiInput(this, "In", this, 0), true); }

    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            notes_.push_back({event->getRawStatus(), event->getData1(), event->getData2(), event->getTime(),
                              event->getEnd()});
        }
        arrived_.notify_all();
    }
    std::vector<Note> notes() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return notes_;
    }
    void clear()
    {
        std::lock_guard<std::mutex> hold(lock_);
        notes_.clear();
    }
    // Waits until more than `count` notes arrived, at most `seconds`.
    bool waitForMoreThan(size_t count, double seconds)
    {
        std::unique_lock<std::mutex> hold(lock_);
        return arrived_.wait_for(hold, std::chrono::duration<double>(seconds), [&] { return notes_.size() > count; });
    }

private:
    mutable std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<Note> notes_;
};

} // namespace lumetra::test
