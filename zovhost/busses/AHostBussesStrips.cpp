// The bus strips of the host bus model: group, instrument and ReWire strips, each with a
// kind-2 external bus record so that plain group strips are destinations of other channels.

#include "devices/audio/AEngineInterface.h"
#include "devices/audio/AOperatorContainer.h"
#include "foundation/text/UTranslatedString.h"
#include "zovhost/busses/AHostBusses.h"

#include <cstring>

namespace lumetra {

namespace {

UTranslatedString kGroupName{"Group %d"};
UTranslatedString kGroupRightName{"Group %dR"};

AEngineInterface& engine() { return *AEngineInterface::instance(); }

} // namespace

// Writes only the model's tables and makes no engine call. The channel gets output 0 and send slot
// k gets target k, so slot 1 points at 1. Strip rows follow the audio channel rows, so callers
// pass kAudioChannels plus the strip index.
void AHostBusses::resetRouteChannel(int32_t channel) {
    outputs_[channel] = 0;
    for (int32_t k = 0; k < kSends; ++k)
        sends_[channel][k] = int16_t(k);
}

// The routes of strips move with them, as the engine's strips do when one is inserted or
// removed, so that no strip takes over another's routes.
void AHostBusses::moveStripRoutes(int32_t from, int32_t to, int32_t count) {
    // Appending a strip or removing the last one leaves no rows to move, so the count is 0 here.
    if (count <= 0)
        return;
    // Source and destination overlap whenever more than one row moves by one place, which memmove
    // allows and memcpy does not. Inserting at 0 before two strips moves rows 0 and 1 to rows 1
    // and 2.
    std::memmove(&outputs_[kAudioChannels + to], &outputs_[kAudioChannels + from], sizeof outputs_[0] * size_t(count));
    std::memmove(&sends_[kAudioChannels + to], &sends_[kAudioChannels + from], sizeof sends_[0] * size_t(count));
}

// Returns null when the index is out of range, the table is full or the engine refuses. With
// findByName, an existing strip of that name comes back as it is, and its kind is not changed to
// the one passed.
BusStripRecord* AHostBusses::addBusStrip(int32_t index, const char* name, bool findByName, int32_t kind) {
    checkThread();
    if (findByName && name != nullptr && *name != 0)
        for (int32_t i = 0; i < busStripCount_; ++i)
            if (std::strcmp(busStrips_[i]->name.text(), name) == 0)
                return busStrips_[i];
    if (index == -1)
        index = busStripCount_;
    // An index equal to the count appends; anything larger would leave a hole in the table.
    if (index < 0 || index > busStripCount_ || busStripCount_ >= kBusStrips)
        return nullptr;
    // The engine is asked before anything is allocated or moved, so a refusal needs no undoing.
    if (!engine().engineAddBusStrip(index))
        return nullptr;
    auto* record = new BusStripRecord;
    const int32_t oldCount = busStripCount_;
    // Runs from the top down so that each pointer is copied before its slot is overwritten.
    for (int32_t i = oldCount; i > index; --i)
        busStrips_[i] = busStrips_[i - 1];
    busStrips_[index] = record;
    moveStripRoutes(index, index + 1, oldCount - index);
    resetRouteChannel(kAudioChannels + index);

    // A provisional number; renumberBusStrips below replaces it with the strip's real position.
    record->index = oldCount;
    record->kind = uint8_t(kind);
    record->linked = kind == 0 ? 1 : 0;
    engine().engineLinkBusStripPair(oldCount, record->linked != 0);
    // Default names follow the count before the add, not the insert position: 0 gives "Group 1", 1
    // gives "Group 1R" and 2 gives "Group 2".
    if (name != nullptr && *name != 0)
        record->name = name;
    else
        record->name.format((oldCount & 1) == 0 ? kGroupName.getText() : kGroupRightName.getText(),
                            int(oldCount / 2 + 1));
    // The kind is not passed on, so the external record counts as a plain destination until
    // setBusStripKind classifies it.
    record->busId = addExternalBus(record->name.text(), kExternalBusStrip, 0, nullptr, nullptr, index);
    ++busStripCount_;
    if (!heldStrips_.empty())
        heldStrips_.erase(heldStrips_.begin());
    // Must follow the count increment, or the new last strip would be left unnumbered and its slot
    // set to null.
    renumberBusStrips();
    return record;
}

bool AHostBusses::removeBusStrip(BusStripRecord* record) {
    checkThread();
    // The count is tested first, so an empty table refuses without reading the record. Otherwise
    // its index is read, so the record must still exist. The pointer comparison rejects a record
    // that is not in this table.
    if (busStripCount_ == 0 || record == nullptr || record->index < 0 || record->index >= busStripCount_ ||
        busStrips_[record->index] != record)
        return false;
    // Kinds 1 and 2 are not destinations, so no route can point at them. For other kinds the
    // destination number is taken now, while the external bus still exists, ahead of shiftRoutes.
    if (record->kind != 1 && record->kind != 2) {
        outputRemoved_ = getExternalBusDestination(record->busId, false);
        removedCount_ = 1;
    }
    // Copied because the record is deleted before the table and the routes close the gap.
    const int32_t index = record->index;
    removeExternalBus(record->busId);
    engine().engineRemoveBusStrip(index);
    delete record;
    for (int32_t i = index; i + 1 < busStripCount_; ++i)
        busStrips_[i] = busStrips_[i + 1];
    // Removing strip 0 of three moves rows 1 and 2 to 0 and 1, then resets row 2, so that a strip
    // added there later does not inherit old routes.
    moveStripRoutes(index + 1, index, busStripCount_ - index - 1);
    resetRouteChannel(kAudioChannels + busStripCount_ - 1);
    --busStripCount_;
    renumberBusStrips();
    shiftRoutes(false);
    return true;
}

void AHostBusses::removeAllBusStrips() {
    checkThread();
    heldStrips_.clear();
    // Removes from the front, each removal bringing the next strip to slot 0. The break prevents
    // an endless loop if a removal is refused.
    while (busStripCount_ > 0)
        if (!removeBusStrip(busStrips_[0]))
            break;
}

BusStripRecord* AHostBusses::getBusStrip(int32_t index) const {
    return index >= 0 && index < busStripCount_ ? busStrips_[index] : nullptr;
}

bool AHostBusses::getBusStripName(const BusStripRecord* record, CmStr& text) const {
    text = record != nullptr ? record->name.text() : "";
    return record != nullptr;
}

int32_t AHostBusses::getBusStripIndex(const BusStripRecord* record) const {
    return record != nullptr ? record->index : -1;
}

bool AHostBusses::isBusStripLinked(const BusStripRecord* record) const {
    return record != nullptr && record->linked != 0;
}

float* AHostBusses::getBusStripBus(const BusStripRecord* record) const {
    if (record == nullptr)
        return nullptr;
    const int32_t bus = engine().engineGetBusStripBusIndex(record->index);
    return bus >= 0 ? engine().engineGetBusBuffer(bus) : nullptr;
}

void AHostBusses::setBusStripName(BusStripRecord* record, const char* name) {
    checkThread();
    if (record == nullptr)
        return;
    // A null name is stored as an empty one. The external bus keeps its own name, so it is renamed
    // too and destination lists show the same text.
    record->name = name != nullptr ? name : "";
    setExternalBusName(record->busId, record->name.text());
    if (hooks().busStripRenamed != nullptr)
        hooks().busStripRenamed(1);
}

void AHostBusses::setBusStripKind(BusStripRecord* record, int32_t kind) {
    checkThread();
    if (record == nullptr)
        return;
    // The mixer's "not classified" 32767 keeps its low byte, 255.
    record->kind = uint8_t(kind & 0xFF);
    if (ExternalBusRecord* bus = findExternal(record->busId))
        bus->subKind = record->kind;
}

void AHostBusses::linkBusStripPair(int32_t index, bool link) {
    checkThread();
    if (index < 0 || index >= kBusStrips)
        return;
    // Clearing the lowest bit gives the pair's left strip, so 4 and 5 both name pair 4. Linking
    // needs both strips; with one missing, the request ends as an unlink.
    const int32_t pair = index & ~1;
    BusStripRecord* left = getBusStrip(pair);
    BusStripRecord* right = getBusStrip(pair + 1);
    if (link && left != nullptr && right != nullptr) {
        left->linked = right->linked = 1;
        engine().engineLinkBusStripPair(pair, true);
        return;
    }
    if (left != nullptr)
        left->linked = 0;
    if (right != nullptr)
        right->linked = 0;
    engine().engineLinkBusStripPair(pair, false);
}

int32_t AHostBusses::countBusStripsKind1() const {
    int32_t count = 0;
    for (int32_t i = 0; i < busStripCount_; ++i)
        count += busStrips_[i]->kind == 1 ? 1 : 0;
    return count;
}

int32_t AHostBusses::countBusStripsKind2() const {
    int32_t count = 0;
    for (int32_t i = 0; i < busStripCount_; ++i)
        count += busStrips_[i]->kind == 2 ? 1 : 0;
    return count;
}

// Everything except kinds 1 and 2 counts as plain, including 255.
int32_t AHostBusses::getPlainBusStripCount() { return busStripCount_ - countBusStripsKind1() - countBusStripsKind2(); }

void AHostBusses::renumberBusStrips() {
    for (int32_t i = 0; i < busStripCount_; ++i) {
        busStrips_[i]->index = i;
        if (ExternalBusRecord* bus = findExternal(busStrips_[i]->busId))
            bus->index = i;
    }
    // After a removal, the old last slot still points to a strip that moved down or was deleted;
    // it is cleared here.
    for (int32_t i = busStripCount_; i < kBusStrips; ++i)
        busStrips_[i] = nullptr;
    if (AOperatorContainer* root = rootContainer())
        root->updateHostBusCounts();
}

void AHostBusses::relinkBusStrips() {
    for (int32_t i = 0; i < busStripCount_; ++i)
        engine().engineLinkBusStripPair(i, busStrips_[i]->linked != 0);
}

} // namespace lumetra
