#pragma once
// B-trees of object references ordered by the elements' own compare: CmBTree (equal
// elements allowed, each behind the equal ones), CmBTreeSet (no two equal elements) and
// CmBTreeDictionary (associations ordered by key, keys unique).
//
// A node of a tree of order m holds at most m - 1 keys and m children; every node but the
// root holds at least the minimum (m / 2, one less when m is even); all leaves are at the
// same depth. Search, insertion and deletion are logarithmic.
//
// Removals move keys between nodes and free nodes, so an iterator over a tree is used only
// while the tree is unchanged; after removeCurrent it is done, and first or last start it
// again.

#include "foundation/containers/CmAssociation.h"
#include "foundation/containers/CmContainer.h"

namespace lumetra {

class CmBTree;

// A plain record owned by its tree. Key slots hold `order` keys (one more than a node
// keeps, for the moment of a split) and child slots `order + 1` children; slots beyond
// the key count (children beyond key count + 1) are null.
struct CmBTreeNode {
    int32_t keyCount;
    CmBTreeNode* parent;
    CmObject** keys;
    CmBTreeNode** children;

    bool isLeaf() const { return children[0] == nullptr; }
};

class CmBTreeIterator : public CmIterator {
public:
    explicit CmBTreeIterator(const CmBTree& tree);

    bool isDone() const override { return node_ == nullptr; }
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override { return node_ ? node_->keys[index_] : nullptr; }
    void first() override;
    void last() override;

private:
    friend class CmBTree;
    void stepForward();
    void stepBack();

    const CmBTree* tree_;
    CmBTreeNode* node_ = nullptr;
    int32_t index_ = 0;
};

class CmBTree : public CmContainer {
    LUMETRA_DECLARE_CLASS(CmBTree, CmContainer)
public:
    static constexpr int32_t kMinimumOrder = 3;

    // An order below 3 becomes 3.
    explicit CmBTree(int32_t order = kMinimumOrder);
    // An empty tree of the source's order, then copyFrom.
    CmBTree(const CmBTree& other);
    CmBTree& operator=(const CmBTree&) = delete;
    ~CmBTree() override;

    CmObject* clone() const override { return new CmBTree(*this); }

    int32_t getOrder() const { return order_; }
    // Keys every node but the root holds at least.
    int32_t getMinimumKeys() const;
    const CmBTreeNode* getRoot() const { return root_; }

    // Inserts behind the equal elements; false for null. Retained in mode 2.
    bool add(CmObject* element) override;
    // Deletes the first key on the search path for which object.compare(key) is 0.
    bool remove(const CmObject* object) override;
    bool removeCurrent(CmIterator& iterator) override;
    bool removeAt(int32_t index) override;
    // Frees every node; mode 1 releases every element, mode 2 every FShared element,
    // mode 0 none.
    void removeAll() override;

    // The stored key for which object.compare(key) is 0, found as remove finds it.
    CmObject* find(const CmObject* object) const override;
    bool contains(const CmObject* object) const override { return find(object) != nullptr; }
    // Over the whole tree: the elements for which object.compare(element) is 0.
    int32_t occurrencesOf(const CmObject* object) const override;
    CmIterator* newIterator() const override { return new CmBTreeIterator(*this); }

protected:
    friend class CmBTreeIterator;
    using Node = CmBTreeNode;

    // Mode 2 gives back only elements that keep a count.
    bool givesBack(Mode mode, const CmObject* element) const override;

    // The node and key index of the first key on the search path that compares equal.
    Node* search(const CmObject* object, int32_t& index) const;
    // Deletes the key at `index` of `node`: released per mode, count - 1, then the tree
    // is mended.
    void deleteKey(Node* node, int32_t index);

private:
    Node* newNode(Node* parent) const;
    static void freeNode(Node* node);
    // Where an element goes among a node's keys: behind every key it is not below.
    static int32_t positionIn(const Node* node, const CmObject* element);
    static int32_t placeInParent(const Node* node);
    // Opens slot `index` for `key` with `child` on its right.
    static void insertAt(Node* node, int32_t index, CmObject* key, Node* rightChild);
    // Takes key `index` and the child on its right out.
    static void eraseAt(Node* node, int32_t index);
    void splitWhileOverfull(Node* node);
    void mendUnderflow(Node* node);
    // Frees the nodes below and including `node`, handing each key to `visit`.
    template <class Visit>
    static void freeSubtree(Node* node, Visit visit);

    int32_t order_;

protected:
    Node* root_ = nullptr;
};

class CmBTreeSet : public CmBTree {
    LUMETRA_DECLARE_CLASS(CmBTreeSet, CmBTree)
public:
    explicit CmBTreeSet(int32_t order = kMinimumOrder) : CmBTree(order) {}
    CmBTreeSet(const CmBTreeSet& other) : CmBTree(other.getOrder()) { copyFrom(other); }
    ~CmBTreeSet() override = default;

    CmObject* clone() const override { return new CmBTreeSet(*this); }

    // False when an equal element is stored.
    bool add(CmObject* element) override;
};

// The protocol's find, contains, occurrencesOf and remove take a key here.
//
// A dictionary makes and destroys its associations itself in every mode. Modes 1 and 2
// release the key and the value when an association leaves through removeKey or
// removeAll; mode 2 retains them when an association enters, so that the releases are
// balanced.
class CmBTreeDictionary : public CmBTree {
    LUMETRA_DECLARE_CLASS(CmBTreeDictionary, CmBTree)
public:
    explicit CmBTreeDictionary(int32_t order = kMinimumOrder) : CmBTree(order) {}
    CmBTreeDictionary(const CmBTreeDictionary& other);
    ~CmBTreeDictionary() override;

    CmObject* clone() const override { return new CmBTreeDictionary(*this); }

    // False unless an association with a key that no stored one compares equal to.
    bool add(CmObject* association) override;
    // A new association of key and value; false (and the new association destroyed) when
    // the key is stored already or is null.
    bool put(CmObject* key, CmObject* value);
    CmAssociation* findAssociation(const CmObject* key) const;
    // The value stored for the key, or null.
    CmObject* get(const CmObject* key) const;
    CmObject* findKey(const CmObject* key) const;
    bool containsKey(const CmObject* key) const { return findAssociation(key) != nullptr; }
    CmObject* find(const CmObject* key) const override { return findKey(key); }
    bool contains(const CmObject* key) const override { return containsKey(key); }
    int32_t occurrencesOf(const CmObject* key) const override;
    // Takes the association out and destroys it; releases its key and value in modes 1
    // and 2.
    bool removeKey(const CmObject* key);
    bool remove(const CmObject* key) override { return removeKey(key); }
    // Releases keys and values in modes 1 and 2, and destroys every association.
    void removeAll() override;
    // removeCurrent and removeAt are the tree's: the association leaves and is released
    // per mode (destroyed in modes 1 and 2); its key and value are not released.

protected:
    // Copies hold associations of their own: a clone in mode 1, a new association of the
    // same key and value otherwise; null (nothing added) for anything that add would
    // refuse.
    CmObject* copyOfElement(CmObject* element) const override;
    // The associations are the dictionary's own in every mode.
    bool givesBack(Mode, const CmObject*) const override { return true; }

private:
    // Retains the key and the value in mode 2.
    void retainContents(const CmAssociation& association) const;
};

} // namespace lumetra
