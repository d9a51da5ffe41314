// Untrusted bytes as a project's layout track: layouts travel inside projects received from
// others. The bytes are the track's stored contents, read through the binary archive with the
// classes a project may hold there; a read that fails must leave the track as it was.
#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "score/layout/LayoutMarkerTree.h"
#include "score/layout/MLayout.h"
#include "score/model/ScoreRegistration.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerScore(), true);
    (void)registered;
    std::vector<uint8_t> bytes(data, data + size);
    FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    FBinaryArchive archive(&stream, false);
    static const FClassAllowList allowed{"MLayout",   "ScTrackID",  "LayoutMarkerTree", "CmIDLinkedList", "Xmarker",
                                         "Ymarker",   "GrandStaff", "ScLayoutForm",     "MMidiNote",      "CmString"};
    archive.setClassFilter(&allowed);
    auto* track = new PLayoutTrack;
    const bool read = archive.readContents(track);
    // A failed read keeps nothing of what it read; a good one holds layouts only, each with a
    // tree whose systems cover bars of its list, each bar on a page.
    if (!read && track->getEventCount() != 0)
        std::abort();
    for (int32_t i = 0; i < track->getEventCount(); ++i) {
        auto* layout = dynamic_cast<MLayout*>(track->getEvent(i));
        if (!layout || !layout->markerTree)
            std::abort();
        for (GrandStaff* system = layout->markerTree->firstSystem(); system; system = system->following())
            if (system->barCount > 0 && !system->firstBar)
                std::abort();
        // Every bar read stands on a page: its x and width within what the spacing can hold.
        for (Xmarker* bar = layout->markerTree->firstBarMarker(); bar; bar = bar->following())
            if (!(bar->x >= 0.0f && bar->x <= float(Xmarker::kMaxStoredExtent) && bar->width >= 0.0f &&
                  bar->width <= float(Xmarker::kMaxStoredExtent)))
                std::abort();
    }
    track->release();
    return 0;
}
