/*
 * Carries controller lanes to and from three kinds of storage: a single lane in an archive, a lane
 * list held as an object attribute of a part, and a lane list flattened into parallel integer
 * lists of a layout. What is read back goes through sanitize, so stored values outside the limits
 * do not reach the caller. Part lanes are handed out as copies, and changes to them take effect
 * only through setPartLanes.
 */
#include "midi/data/TControllerLaneDef.h"

#include <algorithm>
#include <cstdint>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra {

bool TControllerLaneDef::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // The order height, view mode, controller is the stored format; read takes the fields in the
    // same order, so both must change together.
    return stream && stream->writeInt32(laneHeight) && stream->writeInt16(viewMode) &&
           stream->writeInt16(controller) && archive.getError() == kArchiveNoError;
}

bool TControllerLaneDef::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    // Reading into locals first means that a short stream leaves the lane's fields unchanged.
    int32_t height = 0;
    int16_t mode = 0, number = 0;
    if (!stream->readInt32(height) || !stream->readInt16(mode) || !stream->readInt16(number))
        return false;
    laneHeight = height;
    viewMode = mode;
    controller = number;
    sanitize();
    return archive.getError() == kArchiveNoError;
}

void TControllerLaneDef::sanitize()
{
    // An unknown view mode falls back to Velocity rather than to the nearest valid one; the two
    // numbers below are clamped, so a height of -5 becomes 0.
    if (viewMode < kVelocity || viewMode > kController)
        viewMode = kVelocity;
    controller = int16_t(std::clamp<int32_t>(controller, 0, kMaxController));
    laneHeight = std::clamp<int32_t>(laneHeight, 0, kMaxLaneHeight);
}

CmLinkedList* newLaneList()
{
    auto* list = new CmLinkedList;
    list->setOwnershipMode(CmContainer::kModeOwned);
    return list;
}

// Null in gives null out, which differs from an empty stored list, whose copy is an empty list.
// The caller owns the result.
CmLinkedList* copyLaneList(CmObject* stored)
{
    if (!stored)
        return nullptr;
    CmLinkedList* lanes = newLaneList();
    auto* list = dynamic_cast<CmContainer*>(stored);
    bool readable = list != nullptr;
    for (int32_t i = 0; readable && i < list->getCount(); ++i) {
        auto* lane = dynamic_cast<TControllerLaneDef*>(list->at(i));
        if (!lane) {
            // One foreign object makes the whole list unreadable: lanes already copied are dropped
            // too, and a single Velocity lane of height 0 takes their place.
            readable = false;
            break;
        }
        // Lanes beyond the limit are left out without making the list unreadable.
        if (lanes->getCount() >= TControllerLaneDef::kMaxLanes)
            break;
        auto* copy = new TControllerLaneDef(*lane);
        // Only the copy is corrected; the stored lane keeps its values.
        copy->sanitize();
        lanes->add(copy);
    }
    if (!readable) {
        lanes->removeAll();
        lanes->add(new TControllerLaneDef(0, TControllerLaneDef::kVelocity, 0));
    }
    return lanes;
}

CmLinkedList* getPartLanes(const MEvent* part)
{
    return part ? copyLaneList(part->getAttributes().getObject(TControllerLaneDef::kPartAttribute)) : nullptr;
}

void setPartLanes(MEvent* part, CmLinkedList* lanes)
{
    // The caller gives up its reference in either case, so without a part the list has to be
    // released here.
    if (!part) {
        if (lanes)
            lanes->release();
        return;
    }
    // Mode 1: the attribute takes the caller's reference; stored with the part.
    part->getAttributes().setObject(TControllerLaneDef::kPartAttribute, lanes, 1, false);
}

void writeLayoutLanes(FAttributes& attributes, const CmLinkedList& lanes)
{
    int32_t count = 0;
    for (int32_t i = 0; i < lanes.getCount(); ++i) {
        auto* lane = dynamic_cast<TControllerLaneDef*>(lanes.at(i));
        if (!lane)
            continue;
        // The nth entries of the three lists together describe one lane, so the three values are
        // appended as a group or, for a foreign object, not at all.
        attributes.appendInt(TControllerLaneDef::kHeightKey, lane->laneHeight);
        attributes.appendInt(TControllerLaneDef::kViewModeKey, lane->viewMode);
        attributes.appendInt(TControllerLaneDef::kControllerKey, lane->controller);
        ++count;
    }
    // Counts the lanes appended, not the list's length, so that readLayoutLanes does not expect
    // entries for skipped objects.
    attributes.setInt(TControllerLaneDef::kCountKey, count);
}

CmLinkedList* readLayoutLanes(FAttributes& attributes)
{
    int64_t count = 0;
    // Null tells the caller that no layout was stored; a stored count of 0 gives an empty list
    // instead.
    if (!attributes.getInt64(TControllerLaneDef::kCountKey, count))
        return nullptr;
    CmLinkedList* lanes = newLaneList();
    // The stored count drives the loop below, so it is limited first: -3 reads no lanes, and a
    // huge number at most kMaxLanes.
    count = std::clamp<int64_t>(count, 0, TControllerLaneDef::kMaxLanes);
    // A walk starts over after its end: a list that ran out is asked no more.
    bool more[3] = {true, true, true};
    // With a count of 3 but only two heights, the third lane keeps its default height. Without the
    // flag, a further lane would get the first height again.
    const auto next = [&](int32_t list, const char* key, int64_t& value) {
        return more[list] && (more[list] = attributes.getNextInt(key, value));
    };
    for (int64_t i = 0; i < count; ++i) {
        auto* lane = new TControllerLaneDef;
        int64_t value = 0;
        // Values far outside a field's width saturate before the field's own limits.
        if (next(0, TControllerLaneDef::kHeightKey, value))
            lane->laneHeight = int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
        if (next(1, TControllerLaneDef::kViewModeKey, value))
            lane->viewMode = int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
        if (next(2, TControllerLaneDef::kControllerKey, value))
            lane->controller = int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
        // A missing kind, like any outside 0..6, is the Velocity lane.
        lane->sanitize();
        lanes->add(lane);
    }
    // The loop can stop before a list's end, so the walks are reset; otherwise the next reading
    // would begin in the middle.
    for (const char* key :
         {TControllerLaneDef::kHeightKey, TControllerLaneDef::kViewModeKey, TControllerLaneDef::kControllerKey})
        attributes.rewind(key);
    return lanes;
}

void registerControllerLaneClasses()
{
    registerClass<TControllerLaneDef>(CmObject::classRecord(), &createDefaultInstance<TControllerLaneDef>);
}

} // namespace lumetra
