// lumetra-cli drummap P --track N [--load FILE]: the drum map of a MIDI track, and a map from
// a drum map file put into the project's pool (its name made unique there) and onto the
// track; then saved.
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PDrumMapFiles.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MRoot.h"
#include "project/cli/CliProject.h"
#include "project/document/PArrangement.h"
#include "project/document/PDrumMapPool.h"

#include <string>
#include <vector>

namespace lumetra::cli {

// Without --load this only looks: the project is opened, the track found and its map reported,
// with nothing saved. With --load the report comes after the save, so a failed save returns its
// own code and prints no report.
int commandDrumMap(const CliOptions& options, CliSession& session)
{
    if (!options.track)
        return failWith(kExitUsage, "drummap takes --track N");
    OpenProject project;
    if (const int opened = openProject(options.operands[0], session, project); opened != kExitDone)
        return opened;
    MRoot* root = project.root();
    const int32_t number = *options.track;
    MTrackEvent* found = nullptr;
    if (const int said = findTrack(root, number, found); said != kExitDone)
        return said;
    // A track event of another kind casts to null, and a null event gives a null track, so the
    // single test below covers both that case and a MIDI event without a track.
    auto* event = dynamic_cast<MMidiTrackEvent*>(found);
    MMidiTrack* track = event ? event->getMidiTrack() : nullptr;
    if (!track)
        return failWith(kExitRefused, "track " + std::to_string(number) + " is not a MIDI track");
    if (options.load) {
        // Looked up before the file is read, so a project without a pool is refused with no map
        // created. The cast also gives null when the key holds some other kind of object.
        auto* pool = dynamic_cast<PDrumMapPool*>(root->getAttributes().getObject(PArrangement::kDrumMapsKey));
        if (!pool)
            return failWith(kExitRefused, "the project keeps no drum maps");
        std::string error;
        PDrumMap* map = readDrumMapFile(*options.load, error);
        if (!map)
            return failWith(kExitRefused, error);
        // The pool may rename the map to keep names unique there, which is why the report asks the
        // map for its name instead of repeating the file's.
        pool->addMap(map);
        track->setDrumMap(map);
        if (const int saved = saveProject(project); saved != kExitDone)
            return saved;
    }
    // Read back from the track, so the same lines serve both uses; a track without a map gives
    // JSON null, not an empty string.
    const PDrumMap* map = track->getDrumMap();
    const std::string said = map ? "drum map " + jsonString(map->getName()) : "no drum map";
    printText(options, "Track " + std::to_string(number) + ": " + said);
    printJson(options, "{\"track\":" + std::to_string(number) +
                           ",\"drumMap\":" + (map ? jsonString(map->getName()) : std::string("null")) + "}");
    return kExitDone;
}

} // namespace lumetra::cli
