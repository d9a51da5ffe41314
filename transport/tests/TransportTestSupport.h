/*
 * SetUp installs the fixture's clock before it resets and starts the global transport, then
 * registers the client and ticks once. From there run and startAt follow each clock advance with a
 * tick, and the client's callbacks end up as text in its list, in call order. Clock and client are
 * members that die with the fixture, while the transport is reached through a global accessor, so
 * TearDown resets it while both still exist. The receiver is not registered here.
 */
#pragma once
// A transport on a manual clock, with a client and a receiver that record what reaches
// them; the test calls tick() itself.

#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace lumetra {

// Answers true to each request, so it never refuses one; getLatency is the one override that
// leaves no entry.
class RecordingClient : public TTransportClient {
public:
    explicit RecordingClient(double latency = 0.0) : latency_(latency) {}
    bool start() override { return note("start"); }
    bool stop() override { return note("stop"); }
    bool locate(const TTime& position) override { return note("locate", position); }
    bool prepareLocate(const TTime& position) override { return note("prepareLocate", position); }
    bool locateDone() override { return note("locateDone"); }
    void setLocators(const TTime& left, const TTime& right) override
    {
        std::ostringstream text;
        text << "setLocators " << left.convertInto(gSecondsDomain) << " " << right.convertInto(gSecondsDomain);
        calls.push_back(text.str());
    }
    bool cycleWrapped() override { return note("cycleWrapped"); }
    double getLatency() override { return latency_; }

    std::vector<std::string> calls;

private:
    bool note(const char* what)
    {
        calls.emplace_back(what);
        return true;
    }
    bool note(const char* what, const TTime& at)
    {
        std::ostringstream text;
        text << what << " " << at.convertInto(gSecondsDomain);
        calls.push_back(text.str());
        return true;
    }
    double latency_;
};

class RecordingReceiver : public TEventReceiver {
public:
    struct Call {
        int32_t id;
        double seconds;
    };
    void onEvent(int32_t id, double seconds) override { calls.push_back({id, seconds}); }
    std::vector<Call> calls;
};

class TransportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        TMonotonicClock::install(&clock);
        clock.setSeconds(100.0);
        TGTransport::resetForTesting();
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(transport().startClock());
        transport().addClient(&client);
        transport().tick();
    }
    void TearDown() override
    {
        TGTransport::resetForTesting();
        TMonotonicClock::install(nullptr);
    }

    static TGTransport& transport() { return gTransport(); }
    static TTime seconds(double value) { return TTime(gSecondsDomain, value); }

    // One tick per 20 ms of clock time.
    void run(double duration)
    {
        // The margin absorbs rounding in the summed steps, so 0.1 gives five ticks and not six. A
        // duration between steps rounds up: 0.05 gives three ticks, 60 ms.
        for (double done = 0.0; done < duration - 1e-9; done += 0.02) {
            clock.advanceSeconds(0.02);
            transport().tick();
        }
    }
    // Locates, starts and ticks until the transport runs.
    void startAt(double position)
    {
        transport().locate(seconds(position));
        transport().tick();
        transport().start();
        transport().tick();
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(transport().getPlayState(), TGTransport::kStarting);
        // The extra millisecond keeps rounding from leaving the clock just short of the lead time.
        clock.advanceSeconds(transport().getLeadTime() + 0.001);
        transport().tick();
        ASSERT_EQ(transport().getPlayState(), TGTransport::kRunning);
    }

    TManualClock clock;
    RecordingClient client;
};

} // namespace lumetra
