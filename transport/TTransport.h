#pragma once
// What follows the transport: transport clients (players, the engine's deck, sync
// generators, displays), receivers of timed callbacks and scheduled events, and punch
// listeners; and the generic transport, which keeps the clients and broadcasts to them.

#include "foundation/object/CmObject.h"
#include "foundation/threads/FLock.h"
#include "transport/TTime.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace lumetra {

class TTransportClient {
public:
    virtual ~TTransportClient() = default;
    virtual bool start() = 0;
    virtual bool stop() = 0;
    virtual bool locate(const TTime& position) = 0;
    virtual bool prepareLocate(const TTime&) { return true; }
    virtual bool locateDone() { return true; }
    virtual void setLocators(const TTime& left, const TTime& right) = 0;
    virtual bool cycleWrapped() { return true; }
    // Seconds the client needs between the start command and the start of playback.
    virtual double getLatency() { return 0.0; }
    // The clock time a start due at `clockSeconds` is to be heard at instead: a client that
    // starts another machine on a line of its own moves the start onto that line (never
    // earlier).
    virtual double alignStart(double clockSeconds) { return clockSeconds; }
    // The clock time from which the client can be heard (0: now): a start due before it is
    // put there, before any client aligns it.
    virtual double playableFrom() { return 0.0; }
    virtual void setState(int32_t state) { this->state.store(state, std::memory_order_release); }

    // 1: driven from outside.
    std::atomic<int32_t> state{0};
};

class TEventReceiver {
public:
    virtual ~TEventReceiver() = default;
    virtual void onEvent(int32_t id, double seconds) = 0;
};

class TPunchListener {
public:
    virtual ~TPunchListener() = default;
    virtual void punchIn(double seconds) = 0;
    virtual void punchOut(double seconds) = 0;
};

// Broadcasts each client operation to every client, in list order, under the client
// lock; being a client itself, a transport can follow another one.
class TTransport : public CmObject, public TTransportClient {
    LUMETRA_DECLARE_CLASS(TTransport, CmObject)
public:
    static constexpr int32_t kDrivenFromOutside = 1;

    TTransport() = default;
    TTransport(const TTransport&) = delete;
    TTransport& operator=(const TTransport&) = delete;
    CmObject* clone() const override { return nullptr; }

    bool start() override;
    bool stop() override;
    bool locate(const TTime& position) override;
    // Stores the state first, then broadcasts it.
    void setState(int32_t state) override;
    bool prepareLocate(const TTime& position) override;
    bool locateDone() override;
    void setLocators(const TTime& left, const TTime& right) override;
    bool cycleWrapped() override;
    virtual TTime getPosition() const { return TTime(); }
    // The largest latency of the clients; 0 without clients.
    virtual double getMaxLatency();
    double getLatency() override { return getMaxLatency(); }
    // The latest of the clients' alignments of the same time (one client aligns in practice:
    // the driver of an outside transport).
    double alignStart(double clockSeconds) override;
    // The latest of the clients' times.
    double playableFrom() override;
    // Appends (duplicates allowed); removal takes the first equal entry.
    virtual bool addClient(TTransportClient* client);
    virtual bool removeClient(TTransportClient* client);

    int32_t getState() const { return state.load(std::memory_order_acquire); }
    int32_t getClientCount();

protected:
    // Calls the operation on every client; a client may add or remove clients meanwhile.
    template <class Call>
    void broadcast(Call call)
    {
        std::lock_guard<FLock> hold(clientLock_);
        for (size_t i = 0; i < clients_.size();) {
            TTransportClient* current = clients_[i];
            call(*current);
            // A client that left (itself or one before it) moved the next one to i.
            if (i < clients_.size() && clients_[i] == current)
                ++i;
        }
    }

private:
    FLock clientLock_{"TTransport client lock"};
    std::vector<TTransportClient*> clients_;
};

} // namespace lumetra
