/*
 * Holds a project's drum maps as an ordered list in which the pool owns one reference to each map,
 * and stores or reloads that list through an archive. Reading validates the count before it drops
 * the current maps, then either fills the list or, for class version 0, only steps over the old
 * records. Adding a map makes its name unique, while reading keeps names as stored, so the name
 * lookups have to cope with duplicates. Removal asks the user when tracks are involved, detaches
 * those users and only then gives up the pool's reference.
 */
#include "project/document/PDrumMapPool.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PDrumMapDevice.h"
#include "platform/dialogs/Alerts.h"

#include <cstring>

namespace lumetra {

namespace {
// No class may be made while an old list is passed over: each record is skipped by size.
class RefuseAll : public FClassFilter {
public:
    // Returning false for each class makes the archive report kArchiveWrongClass, which the
    // version 0 branch of read counts as a record passed over.
    bool allows(const FClass&) const override { return false; }
};

// A null name is compared as empty text, because strcmp must not be given null.
bool sameName(const PDrumMap* map, const char* name) { return std::strcmp(map->getName(), name ? name : "") == 0; }
} // namespace

PDrumMapPool::PDrumMapPool(bool withGMMap)
{
    if (withGMMap)
        maps_.push_back(PDrumMap::makeGMMap());
}

PDrumMapPool::PDrumMapPool(const PDrumMapPool& other) : FShared(other), PDrumMapLookup(other), maps_(other.maps_)
{
    // Both pools release their maps when destroyed, so the copied pointers need a reference of
    // their own.
    for (PDrumMap* map : maps_)
        map->retain();
}

PDrumMapPool::~PDrumMapPool() { clear(); }

void PDrumMapPool::clear()
{
    for (PDrumMap* map : maps_)
        map->release();
    maps_.clear();
}

bool PDrumMapPool::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(countMaps()))
        return false;
    for (PDrumMap* map : maps_)
        if (!archive.writeObject(map, false))
            return false;
    return archive.getError() == kArchiveNoError;
}

// A bad count returns before clear, so the pool keeps its maps; a failure after that point leaves
// it empty.
bool PDrumMapPool::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t count;
    if (!stream || !stream->readInt32(count) || count < 0 || count > kMaxStoredMaps)
        return false;
    clear();
    if (archive.getClassVersion() == 0) {
        static const RefuseAll refuseAll;
        const FClassFilter* previous = archive.getClassFilter();
        const int32_t previousError = archive.getError();
        // The filter and the error state belong to the archive and outlive this call, so both are
        // put back after the loop, also when a record fails.
        archive.setClassFilter(&refuseAll);
        bool ok = true;
        skipped_ = 0;
        for (int32_t i = 0; i < count && ok; ++i) {
            // Reset for each record, otherwise the refusal of the previous one would still be set
            // when this one is judged.
            archive.setError(kArchiveNoError);
            if (CmObject* old = archive.readObject(nullptr, false))
                old->release();
            // Refused records were skipped by their size; anything else is damage.
            ok = archive.getError() == kArchiveWrongClass || archive.getError() == kArchiveNoError;
            if (ok)
                ++skipped_;
        }
        archive.setClassFilter(previous);
        archive.setError(previousError);
        return ok;
    }
    for (int32_t i = 0; i < count; ++i) {
        CmObject* object = archive.readObject("PDrumMap", false);
        auto* map = dynamic_cast<PDrumMap*>(object);
        if (!map) {
            if (object)
                object->release();
            // A half-read list is not kept: if the third of five records is no PDrumMap, the two
            // already taken are released as well.
            clear();
            return false;
        }
        // As stored: names that repeat stay as they are.
        maps_.push_back(map);
    }
    return true;
}

void PDrumMapPool::addMap(PDrumMap* map)
{
    if (!map)
        return;
    // Copied because setName changes the map's name, and each attempt must start from the
    // original. With "Kit" and "Kit 2" in the pool, a new "Kit" tries "Kit 2" and ends as "Kit 3",
    // not "Kit 2 3".
    const std::string came = map->getName();
    for (int32_t number = 2; containsName(map); ++number)
        map->setName((came + " " + std::to_string(number)).c_str());
    maps_.push_back(map);
}

bool PDrumMapPool::containsName(const PDrumMap* map) const
{
    if (!map)
        return false;
    // The map itself is passed over by address, so a map already in the pool does not clash with
    // its own name.
    for (const PDrumMap* held : maps_)
        if (held != map && sameName(held, map->getName()))
            return true;
    return false;
}

PDrumMap* PDrumMapPool::getMapAt(int32_t position) const
{
    return position >= 1 && position <= countMaps() ? maps_[size_t(position - 1)] : nullptr;
}

PDrumMap* PDrumMapPool::findMap(const char* name) const
{
    for (PDrumMap* map : maps_)
        if (sameName(map, name))
            return map;
    return nullptr;
}

int32_t PDrumMapPool::indexOfName(const char* name) const
{
    // Runs from the end so that the last duplicate wins: for "A", "B", "A" it answers 3 for "A",
    // while findMap returns the map at position 1.
    for (int32_t position = countMaps(); position >= 1; --position)
        if (sameName(maps_[size_t(position - 1)], name))
            return position;
    return 0;
}

namespace {
PDrumMapPool::SetupOpener gSetupOpener = nullptr;
}

void PDrumMapPool::setSetupOpener(SetupOpener opener) { gSetupOpener = opener; }

void PDrumMapPool::openSetup(MMidiTrack* track)
{
    if (gSetupOpener)
        gSetupOpener(this, track);
}

int32_t PDrumMapPool::indexOf(const PDrumMap* map) const
{
    for (int32_t position = 1; position <= countMaps(); ++position)
        if (maps_[size_t(position - 1)] == map)
            return position;
    return 0;
}

std::string PDrumMapPool::removalQuestion(const char* name, int32_t tracks)
{
    const char* english = "%s is assigned to %d track(s).\nDo you want to remove %s?";
    std::string format = tr(english);
    // Collects the conversions of the translated text in order. A translation that drops, adds or
    // reorders one gives another string than "%s%d%s" and is replaced by the English text, so the
    // loop below finds its three places.
    std::string conversions;
    for (size_t at = format.find('%'); at != std::string::npos; at = format.find('%', at + 2))
        conversions += format.substr(at, 2);
    if (conversions != "%s%d%s")
        format = english;
    std::string text;
    const char* values[] = {name ? name : "", nullptr, name ? name : ""};
    const std::string count = std::to_string(tracks);
    size_t next = 0;
    for (const char* value : values) {
        // The search goes on in format, not in the text built so far, so a map named "Kit %d"
        // appears literally and its percent sign is not taken for a conversion.
        const size_t at = format.find('%', next);
        text += format.substr(next, at - next);
        text += value ? value : count.c_str();
        next = at + 2;
    }
    return text + format.substr(next);
}

bool PDrumMapPool::removeMapAt(int32_t position)
{
    PDrumMap* map = getMapAt(position);
    if (!map)
        return false;
    if (const int32_t tracks = map->countUsers(true); tracks > 0) {
        dialogs::AlertRequest request;
        request.kind = dialogs::AlertKind::caution;
        request.message = removalQuestion(map->getName(), tracks);
        request.buttons = {tr("Remove"), tr("No")};
        // An answer other than button 1 returns before anything has changed.
        if (dialogs::alertBackend().run(request).button != 1)
            return false;
    }
    // A track's device takes the map off its track; mapDeleted detaches, so walk a copy.
    const std::vector<PDrumMapDevice*> users = map->getDevices();
    for (PDrumMapDevice* device : users)
        device->mapDeleted();
    // The position was checked by getMapAt above; position 1 erases element 0.
    maps_.erase(maps_.begin() + (position - 1));
    map->release();
    return true;
}

void registerDrumMapPoolClasses()
{
    registerClass<PDrumMapPool>(FShared::classRecord(), &createDefaultInstance<PDrumMapPool>,
                                PDrumMapPool::kClassVersion);
}

} // namespace lumetra
