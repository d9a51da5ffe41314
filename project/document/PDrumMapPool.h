#pragma once
// The project's drum maps, stored under the root's 'DMAP' attribute: a new project's pool
// holds the GM map, a stored root without one gets an empty pool. Tracks find their map
// here by name when the project is read. Positions are 1-based.

#include "foundation/object/FShared.h"
#include "midi/tracks/PDrumMapTrackDevice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class MMidiTrack;
class PDrumMap;

class PDrumMapPool : public FShared, public PDrumMapLookup {
    LUMETRA_DECLARE_CLASS(PDrumMapPool, FShared)
public:
    static constexpr int16_t kClassVersion = 1;
    // More maps than a project could need is damage.
    static constexpr int32_t kMaxStoredMaps = 4096;

    explicit PDrumMapPool(bool withGMMap = false);
    // Shares the other's maps.
    PDrumMapPool(const PDrumMapPool& other);
    ~PDrumMapPool() override;
    PDrumMapPool& operator=(const PDrumMapPool&) = delete;
    CmObject* clone() const override { return new PDrumMapPool(*this); }

    // int32 count, then one PDrumMap object per map. Version 0 held an old list: read past
    // and dropped, the pool stays empty.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    // Takes over the caller's reference; a name a map of the pool has becomes "%s %d" from 2.
    void addMap(PDrumMap* map);
    bool containsName(const PDrumMap* map) const;
    int32_t countMaps() const { return int32_t(maps_.size()); }
    // None outside 1 to count.
    PDrumMap* getMapAt(int32_t position) const;
    // The first map of that name; none.
    PDrumMap* findMap(const char* name) const;
    PDrumMap* findDrumMap(const char* name) const override { return findMap(name); }
    // The position of the last map of that name; 0 when none.
    int32_t indexOfName(const char* name) const;
    // The position of the map itself; 0 when the pool does not hold it.
    int32_t indexOf(const PDrumMap* map) const;
    int32_t countDrumMaps() const override { return countMaps(); }
    PDrumMap* getDrumMapAt(int32_t position) const override { return getMapAt(position); }
    int32_t positionOfDrumMap(const PDrumMap* map) const override { return indexOf(map); }
    // Runs the setup through the opener the setup's layer installs; nothing without one.
    void openSetup(MMidiTrack* track);
    void openDrumMapSetup(MMidiTrack* track) override { openSetup(track); }
    using SetupOpener = void (*)(PDrumMapPool* pool, MMidiTrack* track);
    static void setSetupOpener(SetupOpener opener);
    // A map tracks use goes only after the user's "Remove"; its users are told first, so no
    // track keeps it. False when nothing was removed.
    bool removeMapAt(int32_t position);
    // Maps of an old list read and dropped.
    int32_t getSkippedCount() const { return skipped_; }
    // The question removeMapAt asks: the name put in as text, never as a format.
    static std::string removalQuestion(const char* name, int32_t tracks);

private:
    void clear();
    std::vector<PDrumMap*> maps_; // one reference each
    int32_t skipped_ = 0;
};

void registerDrumMapPoolClasses();

} // namespace lumetra
