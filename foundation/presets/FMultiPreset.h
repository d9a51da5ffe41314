#pragma once
// A multi-preset groups several shared settings objects into one preset. A live
// multi-preset holds a pointer (with itself as owner) to each live part; a copy, made for
// storing, holds copies of the part objects. Applying a copy to the live multi-preset
// replaces each live part, everywhere it is held, by the stored one.

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FShared.h"

#include <cstdint>

namespace lumetra {

class FPresetPointer;

class FMultiPreset : public FShared {
    LUMETRA_DECLARE_CLASS(FMultiPreset, FShared)
public:
    // How many parts holds looks at before it treats the parts as holding anything: no
    // setting nests that many, and a file could make the walk endless otherwise.
    static constexpr int32_t kMaxPartVisits = 10000;

    // Live, no parts.
    FMultiPreset();
    // A copy (isCopy true) whose parts are clones of the source's part objects.
    FMultiPreset(const FMultiPreset& other);
    FMultiPreset& operator=(const FMultiPreset&) = delete;
    ~FMultiPreset() override;
    CmObject* clone() const override { return new FMultiPreset(*this); }

    bool isCopy() const { return isCopy_; }
    int32_t getPartCount() const { return parts_.getCount(); }

    // Takes over the caller's reference: a live multi-preset points a new part pointer at
    // the object, a copy keeps it. A part that is or holds this multi-preset is refused
    // (and released): the two would keep each other alive.
    bool addPart(FShared* object);
    // Whether the object is one of the parts, at any depth of the parts' own parts.
    bool holds(const CmObject* object) const;
    // The index-th part's object (for a live multi-preset, what its pointer points at);
    // null when out of range.
    FShared* getPart(int32_t index) const;
    // Applies the object to the index-th part of a live multi-preset (every holder gets
    // it), releases the caller's reference and announces a change (hint 1). Nothing when
    // the part does not exist (the reference is still released).
    void setPart(int32_t index, FShared* object);
    // When a part reported a change since the last delivered notification, adds every such
    // part to the container and answers true.
    bool getChangedParts(CmContainer& container) const;
    // A live multi-preset takes the parts of the target (a multi-preset with as many
    // parts): each live part is replaced everywhere by the target's part; then the owners
    // of pointers at this multi-preset, except exceptOwner, hear update(this, 1).
    // Anything else does nothing.
    void apply(FShared* target, CmObject* exceptOwner);

    // Exactly the same class, as many parts, each pair equal by the parts' own equality.
    bool isEqual(const CmObject* other) const override;
    // A part reported a change: remembered, and a deferred change (hint 1) is queued.
    void update(CmObject* sender, int32_t hint) override;
    void didChange() override;

    // isCopy (16-bit), int32 part count, the parts as archived objects (remembered).
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "IsCopy" (0 or 1) and the object list "Objects"; loading fails without "IsCopy".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    FShared* partObject(CmObject* part) const;
    bool holds(const CmObject* object, int32_t& budget) const;

    CmLinkedList parts_;
    CmLinkedList changedParts_;
    bool isCopy_ = false;
};

void registerMultiPresetClasses();

} // namespace lumetra
