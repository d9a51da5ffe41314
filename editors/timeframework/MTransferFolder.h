#pragma once
// The copies of a folder track on their way between tracks: the folder's own copies, as a
// transfer track, and the transfer tracks of the tracks inside it, which it owns.

#include "editors/timeframework/MTransferTrack.h"

namespace lumetra {

class MTransferFolder : public MTransferTrack {
    LUMETRA_DECLARE_CLASS(MTransferFolder, MTransferTrack)
public:
    MTransferFolder() { children_.setOwnershipMode(CmContainer::kModeOwned); }
    MTransferFolder(const char* kindName, CmObject* source, const TTimeDomain& domain, int32_t index);
    ~MTransferFolder() override;

    bool isFolder() const override { return true; }

    // Appends a child and takes over the caller's reference; false for none.
    bool addChild(MTransferTrack* track);
    const CmILinkedList& getChildren() const { return children_; }
    int32_t countChildren() const { return children_.getCount(); }

private:
    CmILinkedList children_; // owned
};

} // namespace lumetra
