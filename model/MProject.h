#pragma once
// The one list of open project roots, with the active one. Making a root active switches
// the program to that project: the transport takes its tempo and signature maps, the
// studio its device settings. The list also keeps the media pools that belong to no open
// project, and the play context (a context and an event in it) that the players follow.

#include "model/MListNode.h"

#include <vector>

namespace lumetra {

class MContext;
class MEvent;
class FPath;
class MRoot;
class MRootRemovalListener;
class PPool;

class MProject : public MListNode {
    LUMETRA_DECLARE_CLASS(MProject, MListNode)
public:
    MProject();
    MProject(const MProject&) = delete;
    ~MProject() override;

    CmObject* clone() const override { return nullptr; }

    // Made on first use and never destroyed.
    static MProject& instance();
    // Tests: forgets every root and pool and the play context (releasing nothing but the
    // context pair it holds).
    static void resetForTesting();

    // The list is never stored: both succeed and do nothing.
    bool read(FArchive&) override { return true; }
    bool write(FArchive&) override { return true; }

    // At the front; the first root tells the window manager that a project is open.
    void addRoot(MRoot* root);
    // Removing the active root leaves none active; it does not activate another.
    bool removeRoot(MRoot* root);
    // Under the transport's lock: the old root goes inactive, the new one to the front
    // and active. False for null.
    bool activateRoot(MRoot* root);
    MRoot* getActiveRoot() const { return activeRoot_; }
    // A root going away unlisted by its owner (the last reference was, say, the play
    // context's) leaves the list and the active slot; nothing is made when no project is.
    static void rootDestroyed(MRoot* root);
    int32_t getRootCount() const { return int32_t(roots_.size()); }
    MRoot* getRootAt(int32_t index) const;

    void addPool(PPool* pool);
    int32_t getPoolCount() const { return int32_t(pools_.size()); }
    void removePool(PPool* pool);
    // The extra pools, then the pool of every open root in list order.
    void collectPools(std::vector<PPool*>& pools) const;
    bool poolContains(const CmObject* object) const;
    // Whether a media item of any of those pools uses the file.
    bool isPathInPools(const FPath* path) const;
    PPool* findPoolByID(int32_t id) const;

    void addRemovalListener(MRootRemovalListener* listener);
    void removeRemovalListener(MRootRemovalListener* listener);

    // Stores both (retained) under the transport's lock, so that no player reads a pair
    // that goes away; true when either differs from the stored pair. Never called inside a
    // section of a root's lock (the tick lock comes first).
    bool setPlayContext(MContext* context, MEvent* event);
    MEvent* getPlayContextEvent() const { return playEvent_; }
    // Both members; true when both are set.
    bool getPlayContext(MContext*& context, MEvent*& event) const;

private:
    void clear();

    std::vector<MRoot*> roots_;                          // not owned
    std::vector<PPool*> pools_;                          // not owned
    std::vector<MRootRemovalListener*> removalListeners_; // not owned
    MRoot* activeRoot_ = nullptr;
    MContext* playContext_ = nullptr; // counted
    MEvent* playEvent_ = nullptr;     // counted
};

} // namespace lumetra
