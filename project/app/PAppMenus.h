#pragma once
// What the menu bar asks of subsystems that do not exist yet: the studio's registered
// device panels (for the Devices menu) and whether an audio CD grabber exists (for the
// "Audio CD..." items). Without sources: no panels, no grabber.

#include <functional>
#include <string>
#include <vector>

namespace lumetra {

struct PAppMenuSources {
    std::function<std::vector<std::string>()> devicePanels;
    std::function<bool()> hasAudioCDGrabber;
};

void setAppMenuSources(const PAppMenuSources& sources);
const PAppMenuSources& appMenuSources();

// The numeric tags of the Transport, Help and Upgrades items.
enum : int32_t {
    kTagHelp = 1000,
    kTagGettingStarted = 1001,
    kTagOperationManual = 1002,
    kTagHomePage = 1004,
    kTagProductUpdates = 1005,
    kTagProductNews = 1006,
    kTagService = 1007,
    kTagKnowledgeBase = 1009,
    kTagUsersForum = 1010,
    kTagTradeAssociation = 1012,
    kTagSpecialOffers = 1015,
    kTagSyncOnline = 4036,
    kTagPrePostRoll = 4039,
    kTagMetronomeOn = 4099,
    kTagRecordAtLeftLocator = 4103,
    kTagTransportPanel = 5017,
};

} // namespace lumetra
