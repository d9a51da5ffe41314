#pragma once
// The copies of events of one track on their way between tracks (copy and paste, range
// copies): the copies in order, each starting relative to the copied range, the class name
// of the track they came from, the source's edited event, the source's time domain and an
// owner value (the position of the source among the tracks copied together). It owns
// the copies and releases them when it goes.

#include "foundation/containers/CmIDLinkedList.h"
#include "foundation/text/CmStr.h"
#include "transport/TTimeDomain.h"

#include <cstdint>

namespace lumetra {

class MTransferTrack : public CmILink {
    LUMETRA_DECLARE_CLASS(MTransferTrack, CmILink)
public:
    MTransferTrack() { events_.setOwnershipMode(CmContainer::kModeOwned); }
    // The source is not retained: the copy keeps only who it came from.
    MTransferTrack(const char* kindName, CmObject* source, const TTimeDomain& domain, int32_t index);
    MTransferTrack(const MTransferTrack&) = delete;
    MTransferTrack& operator=(const MTransferTrack&) = delete;
    ~MTransferTrack() override;

    CmObject* clone() const override { return nullptr; }
    virtual bool isFolder() const { return false; }

    // Appends a copy and takes over the caller's reference; false for none.
    bool addEvent(CmIDLink* event);
    const CmIDLinkedList& getEvents() const { return events_; }
    int32_t countEvents() const { return events_.getCount(); }

    const CmStr& getKindName() const { return kindName_; }
    CmObject* getSource() const { return source_; }
    const TTimeDomain& getDomain() const { return domain_; }
    int32_t getIndex() const { return index_; }
    void setIndex(int32_t index) { index_ = index; }

private:
    CmIDLinkedList events_; // owned
    CmStr kindName_;
    CmObject* source_ = nullptr; // not retained
    int32_t index_ = 0;
    TTimeDomain domain_;
};

} // namespace lumetra
