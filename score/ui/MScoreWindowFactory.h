#pragma once
// The window factory of score editor windows, found by its name when a stored window layout
// is restored. One lives for the whole run; until the score window exists it restores
// nothing.

#include "editors/eventframework/MWindowFactory.h"

#include <cstdint>

namespace lumetra {

class MScoreWindowFactory : public MWindowFactory {
    LUMETRA_DECLARE_CLASS(MScoreWindowFactory, MWindowFactory)
public:
    static constexpr const char* kFactoryName = "ScoreEditController";

    explicit MScoreWindowFactory(const char* name = kFactoryName, int32_t flags = 0);
    // The same name (shared, not copied) and flags; the copy is not registered again.
    MScoreWindowFactory(const MScoreWindowFactory& other) = default;
    CmObject* clone() const override { return new MScoreWindowFactory(*this); }

    const char* getFactoryId() const override { return factoryName_; }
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
