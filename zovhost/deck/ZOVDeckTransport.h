#pragma once
// The deck's view of the transport device, through the model's transport-device hook: the
// deck is the device's clock, may be its timecode source, and shows its sync status
// there. Without a transport device every call does nothing.

#include "zovhost/deck/ZOVDeckHooks.h"

namespace lumetra {

class ZOVDeckTransport final : public ZOVDeckTransportDevice {
public:
    static ZOVDeckTransport& instance();
    void setClockClient(ZOVDeck* deck) override;
    bool isSyncSource(const ZOVDeck* deck) const override;
    void displayMessage(const char* text) override;
};

} // namespace lumetra
