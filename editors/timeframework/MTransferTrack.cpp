/*
 * Stores event copies in an owning list that the destructor empties; a null kind name becomes "",
 * so its text can always be compared.
 */
#include "editors/timeframework/MTransferTrack.h"


namespace lumetra {


MTransferTrack::MTransferTrack(const char* kindName, CmObject* source, const TTimeDomain& domain, int32_t index)
    : kindName_(kindName ? kindName : ""), source_(source), index_(index), domain_(domain)
{
    events_.setOwnershipMode(CmContainer::kModeOwned);
}

MTransferTrack::~MTransferTrack() { events_.removeAll(); }

bool MTransferTrack::addEvent(CmIDLink* event) { return event && events_.addLast(event); }

} // namespace lumetra
