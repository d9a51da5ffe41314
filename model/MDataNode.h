#pragma once
// The content that events place in time. A node knows the events that show it, counts
// the placements that show it directly or through enclosing events, carries the time
// domain of its children's positions, belongs to one project root, and collects what
// changed in it (one merged time range and change flags) until the root delivers it.

#include "framework/GModel.h"
#include "transport/TTimeDomain.h"

#include <atomic>
#include <vector>

namespace lumetra {

class MAccessor;
class MEvent;
class MRoot;

class MDataNode : public GModel {
    LUMETRA_DECLARE_CLASS(MDataNode, GModel)
public:
    // State flags.
    enum : uint32_t {
        kEditorSolo = 0x1,
        kQueued = 0x2,
        kIndexStale = 0x4,
        kKeepsIndex = 0x8,
    };
    // Change flags.
    enum : uint32_t {
        kChangedRange = 1,
        kChangedName = 2,
        kChangedUsers = 4,
        kChangedEvents = 8,
        kChangedTrackContent = 16,
    };
    static constexpr double kEmptyStart = 9e15;
    static constexpr double kEmptyEnd = 0.0;
    // Accessor modes.
    enum : int32_t { kRead = 0, kWrite = 1, kUnlocked = 2 };

    explicit MDataNode(const char* name = nullptr);
    // Name, root and domain; flags, users and the changed range start empty.
    MDataNode(const MDataNode& other);
    ~MDataNode() override;

    CmObject* clone() const override { return new MDataNode(*this); }

    void changed(int32_t hint) override { deferChanged(hint); }
    // Hands the change to the root, which delivers it later; a root that does not take
    // it makes the node drop it at once. Without a root: the ordinary deferred change.
    void deferChanged(int32_t hint) override;
    void didChange() override;
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    bool isModified() const override { return changedEnd_ >= changedStart_; }
    void setName(const char* name) override;

    virtual int32_t getEventCount() const { return 0; }
    virtual MEvent* getEvent(int32_t) const { return nullptr; }
    // Mode 0 read, 1 write, 2 without locking; the caller releases the answer.
    virtual MAccessor* createAccessor(int32_t) { return nullptr; }
    // Whether an event at or below this node shows this node again: stored data that
    // does would send every walk round the loop. Each node below is looked at once.
    bool showsItself();
    virtual void addUserEvent(MEvent* event);
    virtual void removeUserEvent(MEvent* event);
    // The count grows by the users of `from` (1 without), and so does every node below.
    virtual void addUser(MDataNode* from);
    virtual void removeUser(MDataNode* from);
    virtual void extendChangedRange(double start, double end, bool setFlag);
    virtual void eventChanged(MEvent* event, bool setFlag);
    virtual bool getChangedRange(double& start, double& end) const;
    virtual void resetChangedRange();
    virtual bool hasChangeFlags() const { return changeFlags_ != 0; }
    virtual const TTimeDomain& getDomain() const { return domain_; }
    // A musical domain on a node of a root is always the root's own maps, whatever maps
    // the domain given (or read) carries: another root's, a copy's or the transport's
    // stand-in maps would be saved as a tempo track of their own.
    virtual void setDomain(const TTimeDomain& domain)
    {
        domain_ = domain;
        keepRootMaps();
    }
    virtual bool activate() { return true; }
    virtual bool deactivate() { return true; }
    virtual bool removeEvent(MEvent*) { return false; }
    virtual bool addEvent(MEvent*) { return false; }
    virtual int32_t nextPriority() { return 0; }
    virtual void setRoot(MRoot* root);
    virtual void notifyTrackOwner();

    void setChangeFlags(uint32_t bits) { changeFlags_ |= bits; }
    void clearChangeFlags(uint32_t bits) { changeFlags_ &= ~bits; }
    uint32_t getChangeFlags() const { return changeFlags_; }
    // The state word is shared with readers on other threads (a list node's index bits
    // change under the root's read side), so it changes atomically.
    uint32_t getStateFlags() const { return stateFlags_.load(std::memory_order_acquire); }
    void setStateFlags(uint32_t bits, bool on)
    {
        on ? stateFlags_.fetch_or(bits, std::memory_order_acq_rel) : stateFlags_.fetch_and(~bits, std::memory_order_acq_rel);
    }
    MRoot* getRoot() const { return root_; }
    int32_t getUserCount() const { return userCount_; }
    const std::vector<MEvent*>& getUserEvents() const { return userEvents_; }
    MEvent* getFirstUserEvent() const { return userEvents_.empty() ? nullptr : userEvents_.front(); }

    // The in-memory copy mode: while on, domains are written in the form that is only
    // meaningful inside this running program (maps by reference). Main thread only.
    static void setInMemoryCopyMode(bool on);
    static bool isInMemoryCopyMode();

protected:
    // The root's maps in a musical domain (nothing without a root or a non-musical domain).
    void keepRootMaps();
    // The count alone grows by the users of `from` (1 without), for nodes whose events
    // show no content of their own.
    void countUsers(MDataNode* from, int32_t sign);

private:
    void addUsers(MDataNode* from, int32_t sign);

    std::atomic<uint32_t> stateFlags_{0};
    uint32_t changeFlags_ = 0;
    double changedStart_ = kEmptyStart;
    double changedEnd_ = kEmptyEnd;
    MRoot* root_ = nullptr;
    int32_t userCount_ = 0;
    TTimeDomain domain_;
    std::vector<MEvent*> userEvents_;
};

} // namespace lumetra
