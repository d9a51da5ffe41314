/*
 * Builds a transfer track that also owns child tracks: every constructor makes the child list
 * owning, and the destructor empties it.
 */
#include "editors/timeframework/MTransferFolder.h"

namespace lumetra {

MTransferFolder::MTransferFolder(const char* kindName, CmObject* source, const TTimeDomain& domain, int32_t index)
    : MTransferTrack(kindName, source, domain, index)
{
    children_.setOwnershipMode(CmContainer::kModeOwned);
}

MTransferFolder::~MTransferFolder() { children_.removeAll(); }

bool MTransferFolder::addChild(MTransferTrack* track) { return track && children_.addLast(track); }

} // namespace lumetra
