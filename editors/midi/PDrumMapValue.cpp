/*
 * Turns a menu position into a choice of drum map, and the position back into the text shown for
 * it. The map count is read from the pool on each call, so range and texts follow the pool as maps
 * come and go. Choosing the setup entry becomes a call to the pool instead of a stored value.
 */
#include "editors/midi/PDrumMapValue.h"

#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "midi/setup/PDrumMap.h"
#include "midi/tracks/PDrumMapTrackDevice.h"

namespace lumetra {

PDrumMapValue::PDrumMapValue(PDrumMapLookup* pool, MMidiTrack* track) : UIntValue(0, 1), pool_(pool), track_(track) {}

// With three maps the maximum is 5: positions 1 to 3 are maps, 4 the separator and 5 the setup.
int32_t PDrumMapValue::getMax() const { return pool_ ? pool_->countDrumMaps() + 2 : 0; }

void PDrumMapValue::setValue(int32_t value)
{
    if (!pool_)
        return;
    if (flags_ & kMuted) {
        // A text lookup for a position: taken as it is, whatever it names.
        value_ = value;
        return;
    }
    value = limit(value);
    if (value != value_ && value > pool_->countDrumMaps()) {
        pool_->openDrumMapSetup(track_);
        return;
    }
    UIntValue::setValue(value);
}

void PDrumMapValue::changeValue(int32_t value)
{
    // The owner hears only of a value that was taken; after the setup entry the old choice still
    // stands, so nothing is sent.
    setValue(value);
    if (getValue() == value)
        notifyOwner();
}

void PDrumMapValue::getString(CmStr& text) const
{
    if (!pool_)
        return;
    const int32_t maps = pool_->countDrumMaps();
    if (value_ >= 1 && value_ <= maps) {
        PDrumMap* map = pool_->getDrumMapAt(value_);
        // A position in range may still yield no map, and then shows as empty text.
        text = map ? map->getName() : "";
    } else if (value_ == maps + 1) {
        text = kSeparator;
    } else if (value_ == maps + 2) {
        text = tr(kOpenSetup);
    } else {
        text = tr(kNoMap);
    }
}

int32_t PNoteNameSourceValue::getMax() const { return pool_ ? pool_->countDrumMaps() : 0; }

PDrumMap* PNoteNameSourceValue::getChosenMap() const { return pool_ ? pool_->getDrumMapAt(value_) : nullptr; }

void PNoteNameSourceValue::getString(CmStr& text) const
{
    PDrumMap* map = getChosenMap();
    text = map ? map->getName() : tr(kGMDefault);
}

void registerDrumMapValueClasses()
{
    registerClass<PDrumMapValue>(UIntValue::classRecord(), &createDefaultInstance<PDrumMapValue>);
    registerClass<PNoteNameSourceValue>(UIntValue::classRecord(), &createDefaultInstance<PNoteNameSourceValue>);
}

} // namespace lumetra
