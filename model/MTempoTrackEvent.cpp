#include "model/MTempoTrackEvent.h"

#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"

namespace lumetra {

// --- MTempoTrackEvent ----------------------------------------------------------------------

MTempoTrackEvent::MTempoTrackEvent(double tempo) : map_(new TTempoMap(tempo)) {}

MTempoTrackEvent::MTempoTrackEvent(const MTempoTrackEvent& other)
    : MTrackEvent(), map_(static_cast<TTempoMap*>(other.map_->clone()))
{
    setStart(other.getStart());
    setFlags(other.getFlags());
}

MTempoTrackEvent::~MTempoTrackEvent() { map_->release(); }

MEvent* MTempoTrackEvent::copy(int32_t mode) const
{
    return mode >= 0 && mode <= 2 ? new MTempoTrackEvent(*this) : nullptr;
}

bool MTempoTrackEvent::write(FArchive& archive) { return MEvent::write(archive) && map_->write(archive); }

bool MTempoTrackEvent::read(FArchive& archive) { return MEvent::read(archive) && map_->read(archive); }

bool MTempoTrackEvent::saveAttributes(FAttributes& attributes)
{
    return MEvent::saveAttributes(attributes) && attributes.storeMember("Tempo Map", map_);
}

bool MTempoTrackEvent::loadAttributes(FAttributes& attributes)
{
    return MEvent::loadAttributes(attributes) && attributes.restoreMember("Tempo Map", map_);
}

// --- MSignatureTrackEvent ------------------------------------------------------------------

MSignatureTrackEvent::MSignatureTrackEvent(int16_t numerator, int16_t denominator)
    : map_(new TSignatureMap(numerator, denominator))
{
}

MSignatureTrackEvent::MSignatureTrackEvent(const MSignatureTrackEvent& other)
    : MTrackEvent(), map_(static_cast<TSignatureMap*>(other.map_->clone()))
{
    setStart(other.getStart());
    setFlags(other.getFlags());
}

MSignatureTrackEvent::~MSignatureTrackEvent() { map_->release(); }

MEvent* MSignatureTrackEvent::copy(int32_t mode) const
{
    return mode >= 0 && mode <= 2 ? new MSignatureTrackEvent(*this) : nullptr;
}

bool MSignatureTrackEvent::write(FArchive& archive) { return MEvent::write(archive) && map_->write(archive); }

bool MSignatureTrackEvent::read(FArchive& archive) { return MEvent::read(archive) && map_->read(archive); }

bool MSignatureTrackEvent::saveAttributes(FAttributes& attributes)
{
    return MEvent::saveAttributes(attributes) && attributes.storeMember("Signature Map", map_);
}

bool MSignatureTrackEvent::loadAttributes(FAttributes& attributes)
{
    return MEvent::loadAttributes(attributes) && attributes.restoreMember("Signature Map", map_);
}

void registerTempoTrackClasses()
{
    registerClass<MTempoTrackEvent>(MTrackEvent::classRecord(), &createDefaultInstance<MTempoTrackEvent>,
                                    MTempoTrackEvent::kStoredVersion);
    registerClass<MSignatureTrackEvent>(MTrackEvent::classRecord(), &createDefaultInstance<MSignatureTrackEvent>,
                                        MSignatureTrackEvent::kStoredVersion);
}

} // namespace lumetra
