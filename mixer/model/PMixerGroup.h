#pragma once
// A mixer group: channels whose group-linked parameters move together. Values that follow
// the group relatively (PMixerGroupValue) keep their proportions; every other linked
// value is copied as it is. Groups are process-wide: one list, which owns them, serves
// every mixer device.

#include <vector>

#include "foundation/containers/CmArray.h"
#include "foundation/containers/ValueArray.h"
#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

namespace lumetra {

class PMixerChannel;
class PMixerDevice;
class UValue;

class PMixerGroup : public FShared {
    LUMETRA_DECLARE_CLASS(PMixerGroup, FShared)
public:
    // By class name: no device, no name, no members.
    PMixerGroup();
    // The name made unique against the list, then the channels added. The creator puts
    // the group into the list.
    PMixerGroup(PMixerDevice* device, const char* name, const std::vector<PMixerChannel*>& channels);
    // A copy has the device, the name and the words, and no members: a channel is in one
    // group at most.
    PMixerGroup(const PMixerGroup& other);
    PMixerGroup& operator=(const PMixerGroup&) = delete;
    CmObject* clone() const override { return new PMixerGroup(*this); }
    // Removes every member.
    ~PMixerGroup() override;

    // The process-wide list of groups (owning); reset for tests empties it.
    static CmArray& getGroupList();
    static void resetGroupList();
    // The first group in the list with that name (the text comparison rule), or none.
    static PMixerGroup* findGroup(const char* name);
    // Takes the group out of the list after removing its members; the list releases it.
    static void dissolve(PMixerGroup* group);

    void addMember(PMixerChannel* channel);
    void removeMember(PMixerChannel* channel);
    void removeAllMembers();
    // 0 for a member, -1 otherwise.
    int32_t findMember(const PMixerChannel* channel) const;
    int32_t getMemberCount() const { return members_.getCount(); }
    PMixerChannel* getMember(int32_t index) const;

    // Stores the name and re-links every member so that each shows it.
    void setName(const char* name);
    const CmStr& getName() const { return name_; }
    PMixerDevice* getDevice() const { return device_; }
    ValueArray<int32_t>& getWords() { return words_; }

    // Every member's group-following value for the tag takes its scale as its ratio.
    void resetRatios(int32_t tag);
    // Spreads a member's change to the others (rebase: the source alone moves and takes a
    // new proportion).
    void applyValue(PMixerChannel* source, UValue* value, bool rebase, double time);
    // The same over the members whose exact class name is `className`.
    void applyValueToClass(PMixerChannel* source, UValue* value, bool rebase, double time, const CmStr& className);

private:
    void makeUniqueName();
    void spread(PMixerChannel* source, UValue* value, bool rebase, double time, const char* className);

    PMixerDevice* device_ = nullptr; // not counted
    CmStr name_;
    CmArray members_{0, 10};  // not owned
    ValueArray<int32_t> words_{0, 10};
};

void registerMixerGroupClasses();

} // namespace lumetra
