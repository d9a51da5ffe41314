#pragma once
// The window factory of score editor windows, found by its name when a stored window layout
// is restored. One lives for the whole run. A stored score window holds the global status set
// ("Status bar") before the window's state, and restoring one restores the status set first.
// The score editor lends the factory its way to a score window's project and parts.

#include "editors/eventframework/MWindowFactory.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class MScoreWindowFactory : public MWindowFactory {
    LUMETRA_DECLARE_CLASS(MScoreWindowFactory, MWindowFactory)
public:
    static constexpr const char* kFactoryName = "ScoreEditController";

    explicit MScoreWindowFactory(const char* name = kFactoryName, int32_t flags = 0);
    // The same name (shared, not copied) and flags; the copy is not registered again.
    MScoreWindowFactory(const MScoreWindowFactory& other) = default;
    CmObject* clone() const override { return new MScoreWindowFactory(*this); }

    static constexpr const char* kStatusBarMember = "Status bar";

    // The run's factory; none before start-up.
    static MScoreWindowFactory* instance();

    // The score editor's answers for one of its windows (none for other windows).
    struct WindowAccess {
        MRoot* (*root)(UWindow*) = nullptr;
        const std::vector<MEditContext*>* (*contexts)(UWindow*) = nullptr;
        // What reopens a stored window (not owned).
        MEditorConstructor* constructor = nullptr;
    };
    static void setWindowAccess(const WindowAccess& access);

    const char* getFactoryId() const override { return factoryName_; }
    // The window's owner is an edit controller whose first unit is a score editor's.
    bool isFactoryOf(UWindow* window) const override;
    MRoot* getWindowRoot(UWindow* window) const override;
    const std::vector<MEditContext*>* getWindowContexts(UWindow* window) const override;
    bool saveWindowAttributes(UWindow* window, FAttributes& attributes, CmObject* model) override;
    UWindow* restoreWindowFromAttributes(FAttributes& attributes, CmObject* model) override;
    const char* getFactoryName() const { return factoryName_; }
    int32_t getFactoryFlags() const { return factoryFlags_; }

private:
    const char* factoryName_; // not owned
    int32_t factoryFlags_;
};

// Makes the run's one factory at start-up, and lists it again with a window manager made
// anew.
void registerScoreWindowFactory();

void registerScoreWindowFactoryClasses();

} // namespace lumetra
