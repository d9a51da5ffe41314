#pragma once
// Virtual groups: events of different tracks tied together so that they are selected and
// edited as one. The group's node holds its members (each retained, each carrying event
// flag 0x400, each in at most one group); the group event places that node in a group
// event's registry and has no time of its own.

#include "foundation/containers/CmLinkedList.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"

namespace lumetra {

class MVirtualGroup : public MDataNode {
    LUMETRA_DECLARE_CLASS(MVirtualGroup, MDataNode)
public:
    static constexpr int16_t kStoredVersion = 0;

    explicit MVirtualGroup(const char* name = nullptr);
    // The node members and every member reference.
    MVirtualGroup(const MVirtualGroup& other);
    ~MVirtualGroup() override;

    CmObject* clone() const override { return new MVirtualGroup(*this); }

    // The node, then the member list; every member read carries flag 0x400.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    int32_t getEventCount() const override { return members_.getCount(); }
    MEvent* getEvent(int32_t index) const override;
    // A new MVNodeAccessor (no lock sections); the caller releases it.
    MAccessor* createAccessor(int32_t mode) override;
    // Refused for a null event and for one that already belongs to a group.
    bool addEvent(MEvent* event) override;
    // Clears the member's flag 0x400; nothing for a non-member.
    bool removeEvent(MEvent* event) override;
    bool contains(const MEvent* event) const;
    // The member's place among the members, -1 for none.
    int32_t indexOfMember(const MEvent* event) const;
    // As addEvent, at that place (at the end past the last).
    bool insertMemberAt(int32_t index, MEvent* event);

    CmLinkedList& getMembers() { return members_; }
    const CmLinkedList& getMembers() const { return members_; }

private:
    CmLinkedList members_; // shared: each member retained
};

class MVirtualGroupEvent : public MEvent {
    LUMETRA_DECLARE_CLASS(MVirtualGroupEvent, MEvent)
public:
    static constexpr int16_t kStoredVersion = 0;

    // A factory instance: no node until read.
    MVirtualGroupEvent() = default;
    // Over a new MVirtualGroup of that name.
    explicit MVirtualGroupEvent(const char* name);
    // Shares the node.
    MVirtualGroupEvent(const MVirtualGroupEvent& other);
    ~MVirtualGroupEvent() override;

    CmObject* clone() const override { return new MVirtualGroupEvent(*this); }

    // The node's own stored form; the event's flags and times are not stored. Reading
    // makes a node when there is none.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    // No time of its own.
    void setStart(double) override {}
    double getStart() const override { return 0.0; }
    void setLength(double) override {}
    double getLength() const override { return 0.0; }
    // Selects (deselects) every member too.
    void setSelected(bool on) override;
    bool setNode(MDataNode* node) override;
    MDataNode* getNode() const override { return group_; }
    MAccessor* createAccessor(int32_t mode) const override;
    MDataNode* getParentNode() const override { return parentNode_; }
    void setParentNode(MDataNode* node) override { parentNode_ = node; }

    MVirtualGroup* getGroup() const { return group_; }

private:
    MDataNode* parentNode_ = nullptr; // not counted
    MVirtualGroup* group_ = nullptr;  // counted
};

class MVNodeAccessor : public MAccessor {
    LUMETRA_DECLARE_CLASS(MVNodeAccessor, MAccessor)
public:
    static constexpr int16_t kStoredVersion = 0;

    explicit MVNodeAccessor(MVirtualGroup* group = nullptr, int32_t mode = kRead);
    MVNodeAccessor(const MVNodeAccessor& other);
    ~MVNodeAccessor() override;

    CmObject* clone() const override { return new MVNodeAccessor(*this); }

    bool isDone() const override;
    MEvent* next() override;
    MEvent* previous() override;
    MEvent* current() const override;
    // On that member; a non-member leaves the accessor at the end.
    void setCurrent(MEvent* event) override;
    void first() override;
    void last() override;
    bool removeCurrent() override;
    bool remove(MEvent* event) override;
    // Refused for a null event and for one that already belongs to a group.
    bool insert(MEvent* event) override;
    bool contains(MEvent* event) const override;
    // Among the members the filter accepts.
    int32_t indexOf(MEvent* event) const override;
    MEvent* at(int32_t index) const override;
    int32_t count() const override;
    // Every accepted member.
    bool removeAll() override;

    MVirtualGroup* getGroup() const { return group_; }

private:
    MVirtualGroup* group_;
    int32_t position_ = 0; // index into the member list; the count when done
};

void registerVirtualGroupClasses();

} // namespace lumetra
