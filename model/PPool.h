#pragma once
// The media pool of a project, as far as the project root and the list of open projects
// use it: it learns its root, reports whether it changed, answers whether it holds a clip
// equal to an object, and has an identifier that the application hands out on first
// request. The media pool proper builds on this.

#include "framework/GModel.h"

#include <vector>

namespace lumetra {

class MRoot;

class PPool : public GModel {
    LUMETRA_DECLARE_CLASS(PPool, GModel)
public:
    static constexpr int16_t kStoredVersion = 0;

    explicit PPool(MRoot* root = nullptr) : root_(root) {}
    // A copy holds the same clips and has no identifier yet.
    PPool(const PPool& other);
    ~PPool() override;

    CmObject* clone() const override { return new PPool(*this); }

    // The clips (an int32 count, then the objects).
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    void setRoot(MRoot* root) { root_ = root; }
    MRoot* getRoot() const { return root_; }
    bool isModified() const override { return modified_; }
    void setModified() override { modified_ = true; }
    void clearModified() override { modified_ = false; }
    // Whether a clip equal to the object is in the pool.
    bool contains(const CmObject* object) const;
    // Takes a reference; false for null.
    bool addClip(CmObject* clip);
    int32_t getClipCount() const { return int32_t(clips_.size()); }
    // Given by the application on the first request; never 0.
    int32_t getID();

    // Tests: identifiers start at 1 again.
    static void resetIdentifiersForTesting();

private:
    MRoot* root_ = nullptr; // not counted
    std::vector<CmObject*> clips_; // counted
    int32_t id_ = 0;
    bool modified_ = false;
};

} // namespace lumetra
