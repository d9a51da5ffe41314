#pragma once
// The deck over the engine on the virtual device, as the deck benchmarks run it: alerts
// scripted, the engine's threads off, a fresh deck made by its start-up hook.
#include "engine/EngineCalls.h"
#include "engine/EngineRegistration.h"
#include "engine/bsio/BsioHost.h"
#include "engine/builtin/tests/VirtualDeviceWorld.h"
#include "engine/threads/EngineThreads.h"
#include "platform/dialogs/Alerts.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/deck/ZOVDeck.h"

namespace lumetra::bench {

class DeckBenchWorld {
public:
    DeckBenchWorld()
    {
        static const bool registered = (registerEngine(), registerZovHost(), true);
        (void)registered;
        dialogs::setAlertBackend(&alerts_);
        freshVirtualDeviceWorld();
        engineCallsReset();
        bsioHostReset();
        engineThreads().setThreadsEnabled(false);
        ZOVDeck::resetForTesting();
        ZOVDeck::deckStartup();
        deck = ZOVDeck::get();
    }
    ~DeckBenchWorld()
    {
        deck->deactivatePorts(false);
        deck->freeReleasedBuffers(true);
        ZOVDeck::resetForTesting();
        engineCallsReset();
        engineThreads().reset();
        bsioHostReset();
        releaseVirtualDeviceWorld();
        dialogs::setAlertBackend(nullptr);
    }
    DeckBenchWorld(const DeckBenchWorld&) = delete;
    DeckBenchWorld& operator=(const DeckBenchWorld&) = delete;

    ZOVDeck* deck = nullptr;

private:
    dialogs::ScriptedAlerts alerts_;
};

} // namespace lumetra::bench
