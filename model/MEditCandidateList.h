#pragma once
// The pairs of an object (as a rule an event) and the edit context it lives in that an
// edit gathers before it acts, in the order gathered. The retain mode, fixed for the
// list's life, says which sides the list holds references on: bit 1 the contexts, bit 2
// the objects (0 only points, 3 holds both). Every release follows the mode of the list
// that holds the pair at that moment, so each retained side is released exactly once.

#include "foundation/containers/ValueArray.h"
#include "foundation/object/CmObject.h"

namespace lumetra {

class MContext;
class MDataNode;

class MEditCandidateList : public CmObject {
    LUMETRA_DECLARE_CLASS(MEditCandidateList, CmObject)
public:
    enum : int16_t { kRetainContexts = 1, kRetainObjects = 2 };
    // Growth steps: after a given capacity, and from an empty start.
    static constexpr int32_t kGrowthAfterCapacity = 10;
    static constexpr int32_t kGrowthFromEmpty = 50;

    // A capacity above 0 makes room for that many pairs at once, then grows by 10 pairs;
    // otherwise the list starts empty and grows by 50.
    explicit MEditCandidateList(int16_t mode = 0, int32_t capacity = 0);
    // The same mode and pairs in the same order, each side retained again per the mode.
    MEditCandidateList(const MEditCandidateList& other);
    MEditCandidateList& operator=(const MEditCandidateList&) = delete;
    ~MEditCandidateList() override;

    CmObject* clone() const override { return new MEditCandidateList(*this); }

    // Retains the context, then the object, per the mode (a side that is none is left
    // alone) and appends the pair. False when the list cannot grow: the pair is not in it
    // and the retains are taken back.
    bool add(CmObject* object, MContext* context);
    // Releases the pair's context, then its object, per the mode, and removes it; an
    // index out of range changes nothing.
    void removeAt(int32_t index);
    // The first pair whose object is that very object; false when there is none.
    bool remove(const CmObject* object);
    // Releases every context, then every object (front to back), then empties the list.
    void clear();
    // Whether some pair's object is an event of the node.
    bool containsNode(const MDataNode* node) const;
    // Appends the other list's pairs, retained per this list's mode, then lets the other
    // list release them per its own mode and empties it.
    void takeOver(MEditCandidateList& other);

    int32_t getCount() const { return pairs_.getCount(); }
    bool isEmpty() const { return pairs_.isEmpty(); }
    // The pair at the index; (none, none) out of range.
    CmPair getPair(int32_t index) const;
    CmObject* getObject(int32_t index) const { return reinterpret_cast<CmObject*>(getPair(index).first); }
    MContext* getContext(int32_t index) const { return reinterpret_cast<MContext*>(getPair(index).second); }
    const CmPairArray& getPairs() const { return pairs_; }
    int16_t getMode() const { return mode_; }
    // Room for pairs before the next growth.
    int32_t getCapacity() const { return pairs_.getSize(); }

protected:
    // Appends to the pair array; false when it cannot grow.
    virtual bool appendPair(const CmPair& pair) { return pairs_.add(pair); }

private:
    void retainPair(const CmPair& pair) const;
    void releaseContext(const CmPair& pair) const;
    void releaseObject(const CmPair& pair) const;

    CmPairArray pairs_;
    int16_t mode_;
};

} // namespace lumetra
