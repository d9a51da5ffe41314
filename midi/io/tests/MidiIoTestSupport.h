/*
 * Process-wide services are swapped for controllable ones in SetUp and put back in TearDown, so
 * tests leave nothing behind for each other. Time moves only through tickAt, which sets the clock
 * and then runs one transport tick on the calling thread. Sockets and the activity display append
 * what they receive to plain vectors, which a test reads afterwards.
 */
#pragma once
// A fresh studio, transport (on the manual clock at 10 s) and settings per test, with an
// output socket that writes down what it transmits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "foundation/settings/FDefaultPool.h"
#include "midi/io/PMidiInterface.h"
#include "midi/io/PMidiSocket.h"
#include "platform/dialogs/Alerts.h"
#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"
#include "transport/TransportActivity.h"

namespace lumetra::test {

// Equality compares the double exactly, so an expected time has to come from the same arithmetic
// as the sent one: 10.15 + 0.1, not 10.25.
struct Sent {
    double time;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    bool operator==(const Sent&) const = default;
};

// Opens like a platform socket and records every transmission.
class RecordingOutSocket : public PMidiOutSocket {
public:
    using PMidiOutSocket::PMidiOutSocket;
    bool open() override
    {
        setOpen(true);
        return true;
    }
    bool close() override
    {
        setOpen(false);
        return true;
    }
    void send(PMidiEvent* event) override
    {
        // EXPECT does not return, so a send made without the queue lock fails the test and is
        // still recorded.
        EXPECT_LE(getQueueLock().getCount(), 0); // held
        sent.push_back({event->getTime(), event->getRawStatus(), event->getData1(), event->getData2()});
    }
    void afterSend() override { ++afterSends; }
    std::vector<Sent> sent;
    int32_t afterSends = 0;
};

class ActivityLevels : public TransportActivity::ActivityDisplay {
public:
    void showMidiInActivity(int32_t) override {}
    // The transport panel's rule: a level above the current value adds to it.
    void showMidiOutActivity(int32_t level) override
    {
        // Recorded before the comparison, so out keeps levels that leave value alone. From 0, the
        // levels 64, 9, 9 end at 64; 9 followed by 64 would end at 73.
        out.push_back(level);
        if (value < level)
            value += level;
    }
    std::vector<int32_t> out;
    int32_t value = 0;
};

class MidiIoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TMonotonicClock::install(&clock);
        TGTransport::resetForTesting();
        dialogs::setAlertBackend(&alerts);
        TransportActivity::setActivityDisplay(&activity);
        PStudio::resetGlobal();
        FDefaultPool::resetForTesting();
        studio = new PStudio();
        tickAt(10.0);
    }
    void TearDown() override
    {
        // The studio goes first, while the clock, settings and display it may use are still in
        // place. The installed pointers are then cleared because they point at members of this
        // fixture.
        studio->deactivate();
        studio->clear();
        delete studio;
        FDefaultPool::resetForTesting();
        TransportActivity::setActivityDisplay(nullptr);
        dialogs::setAlertBackend(nullptr);
        TGTransport::resetForTesting();
        TMonotonicClock::install(nullptr);
    }
    void tickAt(double seconds)
    {
        clock.setSeconds(seconds);
        gTransport().tick();
    }
    // The caller owns the returned reference and must release it.
    static PMidiEvent* makeEvent(uint8_t status, uint8_t data1, uint8_t data2, double time, double length = 0.0)
    {
        auto* event = new PMidiEvent(status, data1, data2);
        event->setTime(time);
        event->setLength(length);
        return event;
    }
    // Sends and gives up the reference.
    static void sendTo(PPort* port, PMidiEvent* event)
    {
        port->receiveEvent(event);
        event->release();
    }

    TManualClock clock;
    dialogs::ScriptedAlerts alerts;
    ActivityLevels activity;
    PStudio* studio = nullptr;
};

} // namespace lumetra::test
