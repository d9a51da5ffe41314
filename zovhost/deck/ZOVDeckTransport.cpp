/*
 * Passes the deck's clock, sync-source and status-text calls to the model's transport-device hook,
 * looked up anew on each call, so the shared adapter keeps no device pointer of its own.
 */
#include "zovhost/deck/ZOVDeckTransport.h"

#include "model/MModelServices.h"
#include "zovhost/deck/ZOVDeck.h"

namespace lumetra {

namespace {

MTransportDeviceHook* transportDevice() { return MModelServices::instance().transportDevice; }

} // namespace

ZOVDeckTransport& ZOVDeckTransport::instance()
{
    static ZOVDeckTransport adapter;
    return adapter;
}

void ZOVDeckTransport::setClockClient(ZOVDeck* deck)
{
    if (MTransportDeviceHook* device = transportDevice())
        device->setClockDevice(deck);
}

bool ZOVDeckTransport::isSyncSource(const ZOVDeck* deck) const
{
    MTransportDeviceHook* device = transportDevice();
    // A null deck is ruled out first, since it would compare equal to a null timecode source.
    return device && deck && device->getTimecodeSource() == static_cast<const CmObject*>(deck);
}

void ZOVDeckTransport::displayMessage(const char* text)
{
    if (MTransportDeviceHook* device = transportDevice())
        device->showMessage(text);
}

} // namespace lumetra
