/*
 * Passes each transport operation to a list of clients and, for the queries, combines their
 * answers into the largest. The calls go through broadcast, which holds the client lock, so adding
 * or removing a client from another thread waits until it ends. What the clients return from
 * operations such as start or locate is ignored, and the transport itself answers true.
 */
#include "transport/TTransport.h"

#include "foundation/object/FClass.h"

#include <algorithm>

namespace lumetra {

bool TTransport::start()
{
    broadcast([](TTransportClient& client) { client.start(); });
    return true;
}

double TTransport::alignStart(double clockSeconds)
{
    double at = clockSeconds;
    // Each client gets the original time, not the maximum so far: if 10.0 brings answers of 10.4
    // and 10.2, the result is 10.4.
    broadcast([&](TTransportClient& client) { at = std::max(at, client.alignStart(clockSeconds)); });
    return at;
}

double TTransport::playableFrom()
{
    double from = 0.0;
    broadcast([&](TTransportClient& client) { from = std::max(from, client.playableFrom()); });
    return from;
}

bool TTransport::stop()
{
    broadcast([](TTransportClient& client) { client.stop(); });
    return true;
}

bool TTransport::locate(const TTime& position)
{
    broadcast([&](TTransportClient& client) { client.locate(position); });
    return true;
}

void TTransport::setState(int32_t newState)
{
    // A client that asks for the state during the broadcast therefore sees the new one.
    state.store(newState, std::memory_order_release);
    broadcast([&](TTransportClient& client) { client.setState(newState); });
}

bool TTransport::prepareLocate(const TTime& position)
{
    broadcast([&](TTransportClient& client) { client.prepareLocate(position); });
    return true;
}

bool TTransport::locateDone()
{
    broadcast([](TTransportClient& client) { client.locateDone(); });
    return true;
}

void TTransport::setLocators(const TTime& left, const TTime& right)
{
    broadcast([&](TTransportClient& client) { client.setLocators(left, right); });
}

bool TTransport::cycleWrapped()
{
    broadcast([](TTransportClient& client) { client.cycleWrapped(); });
    return true;
}

double TTransport::getMaxLatency()
{
    double latency = 0.0;
    broadcast([&](TTransportClient& client) { latency = std::max(latency, client.getLatency()); });
    return latency;
}

bool TTransport::addClient(TTransportClient* client)
{
    std::lock_guard<FLock> hold(clientLock_);
    // The list does not own its clients, so each must be removed before it is destroyed. One added
    // during a broadcast is still reached by it, since the size is read again at every step.
    clients_.push_back(client);
    return true;
}

bool TTransport::removeClient(TTransportClient* client)
{
    std::lock_guard<FLock> hold(clientLock_);
    auto found = std::find(clients_.begin(), clients_.end(), client);
    if (found != clients_.end())
        clients_.erase(found);
    return true;
}

int32_t TTransport::getClientCount()
{
    std::lock_guard<FLock> hold(clientLock_);
    return static_cast<int32_t>(clients_.size());
}

void registerTransportBaseClasses()
{
    registerClass<TTransport>(CmObject::classRecord(), &createDefaultInstance<TTransport>);
}

} // namespace lumetra
