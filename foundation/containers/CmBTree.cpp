/*
 * Keeps object references sorted in a B-tree and builds a set and a key-value dictionary on it. An
 * insertion descends by positionIn to a leaf and splits overfull nodes upward; a removal takes a
 * slot out of a leaf and repairs thin nodes upward through mendUnderflow. Both repairs and the
 * iterator climb by the parent links, so code that moves a child to another node must set its link
 * as well. The dictionary stores associations and searches with a probe that carries only a key.
 * Set and dictionary refuse duplicates themselves, because the tree's own add accepts equal
 * elements.
 */
#include "foundation/containers/CmBTree.h"

#include "foundation/object/FClass.h"

#include <algorithm>
#include <new>

namespace lumetra {

// --- CmBTreeIterator ---------------------------------------------------------------------

CmBTreeIterator::CmBTreeIterator(const CmBTree& tree) : tree_(&tree) { first(); }

// In an empty tree node_ becomes null, the same state in which both step methods leave an iterator
// that runs off either end.
void CmBTreeIterator::first()
{
    node_ = tree_->root_;
    index_ = 0;
    while (node_ && !node_->isLeaf())
        node_ = node_->children[0];
}

void CmBTreeIterator::last()
{
    node_ = tree_->root_;
    if (!node_)
        return;
    // Child slot keyCount lies right of the last key, so following it down ends at the leaf with
    // the greatest key.
    while (!node_->isLeaf())
        node_ = node_->children[node_->keyCount];
    index_ = node_->keyCount - 1;
}

CmObject* CmBTreeIterator::next()
{
    CmObject* element = current();
    if (node_)
        stepForward();
    return element;
}

CmObject* CmBTreeIterator::previous()
{
    CmObject* element = current();
    if (node_)
        stepBack();
    return element;
}

// Moves to the in-order successor. Behind an inner key comes the leftmost leaf of the subtree to
// its right; in a leaf, where the child slots are null, the next key; past a leaf's last key, an
// ancestor's key. A leaf of two keys at index 1 that is child 0 of its parent climbs one level and
// lands on the parent's key 0.
void CmBTreeIterator::stepForward()
{
    if (CmBTreeNode* right = node_->children[index_ + 1]) {
        node_ = right;
        while (!node_->isLeaf())
            node_ = node_->children[0];
        index_ = 0;
        return;
    }
    if (index_ < node_->keyCount - 1) {
        ++index_;
        return;
    }
    // Up to the first ancestor reached from a child left of one of its keys.
    while (CmBTreeNode* parent = node_->parent) {
        const int32_t place = CmBTree::placeInParent(node_);
        node_ = parent;
        // Place equal to keyCount means the last child: the parent has no key behind it either, so
        // the climb goes on, and past the root the iteration is over.
        if (place < parent->keyCount) {
            index_ = place;
            return;
        }
    }
    node_ = nullptr;
}

// The mirror of stepForward: child slot index_ lies left of key index_, a climb from child place
// lands on key place - 1, and a climb from child 0 goes on upward.
void CmBTreeIterator::stepBack()
{
    if (CmBTreeNode* left = node_->children[index_]) {
        node_ = left;
        while (!node_->isLeaf())
            node_ = node_->children[node_->keyCount];
        index_ = node_->keyCount - 1;
        return;
    }
    if (index_ > 0) {
        --index_;
        return;
    }
    while (CmBTreeNode* parent = node_->parent) {
        const int32_t place = CmBTree::placeInParent(node_);
        node_ = parent;
        if (place > 0) {
            index_ = place - 1;
            return;
        }
    }
    node_ = nullptr;
}

// --- CmBTree: nodes ----------------------------------------------------------------------

CmBTree::Node* CmBTree::newNode(Node* parent) const
{
    // One block: the record, then `order` key slots, then `order + 1` child slots.
    const size_t keySlots = size_t(order_);
    // One slot more than a settled node needs, to hold the key that makes it overfull until
    // splitWhileOverfull divides it. Order 5 gives 5 key slots and 6 child slots for at most 4
    // settled keys.
    const size_t bytes =
        sizeof(Node) + keySlots * sizeof(CmObject*) + (keySlots + 1) * sizeof(Node*);
    void* block = ::operator new(bytes);
    auto** keys = reinterpret_cast<CmObject**>(static_cast<char*>(block) + sizeof(Node));
    auto** children = reinterpret_cast<Node**>(keys + keySlots);
    std::fill_n(keys, keySlots, nullptr);
    std::fill_n(children, keySlots + 1, nullptr);
    return new (block) Node{0, parent, keys, children};
}

// Frees the record and both slot arrays together, since they share one block. The elements are not
// touched; releasing them is the caller's matter.
void CmBTree::freeNode(Node* node) { ::operator delete(node); }

// Counts the keys the element is not less than, so an equal element goes behind those already
// there; the result is also the child slot to descend into. Both ends are tried first, so an
// element beyond either end costs at most two compares per node. With keys 10, 20, 30, element 5
// gives 0, 20 gives 2 and 30 gives 3.
int32_t CmBTree::positionIn(const Node* node, const CmObject* element)
{
    const int32_t n = node->keyCount;
    if (n == 0 || element->compare(node->keys[0]) < 0)
        return 0;
    if (element->compare(node->keys[n - 1]) >= 0)
        return n;
    for (int32_t i = n - 2; i > 0; --i) {
        if (element->compare(node->keys[i]) >= 0)
            return i + 1;
    }
    // Key 0 is known to be not greater and all later keys are greater, so the place is right
    // behind key 0.
    return 1;
}

// Searches by address, since equal keys would make a compare ambiguous. The node must have a
// parent that lists it, otherwise the loop has no end; callers rule out the root first.
int32_t CmBTree::placeInParent(const Node* node)
{
    const Node* parent = node->parent;
    int32_t place = 0;
    while (parent->children[place] != node)
        ++place;
    return place;
}

// Needs a free key slot, so keyCount may be at most order - 1 on entry. The ranges overlap, hence
// the copy from the back. The child left of the new key stays where it is; rightChild goes to its
// right and gets its parent link here.
void CmBTree::insertAt(Node* node, int32_t index, CmObject* key, Node* rightChild)
{
    const int32_t n = node->keyCount;
    std::copy_backward(node->keys + index, node->keys + n, node->keys + n + 1);
    std::copy_backward(node->children + index + 1, node->children + n + 1,
                       node->children + n + 2);
    node->keys[index] = key;
    node->children[index + 1] = rightChild;
    if (rightChild)
        rightChild->parent = node;
    ++node->keyCount;
}

// Takes out a key together with the child slot to its right. That child is only dropped from the
// array, not freed: after a merge it is the emptied node that mendUnderflow has already given
// back.
void CmBTree::eraseAt(Node* node, int32_t index)
{
    const int32_t n = node->keyCount;
    std::copy(node->keys + index + 1, node->keys + n, node->keys + index);
    std::copy(node->children + index + 2, node->children + n + 1, node->children + index + 1);
    node->keys[n - 1] = nullptr;
    node->children[n] = nullptr;
    --node->keyCount;
}

// Children go before their node, because their pointers live in its block. The first loop includes
// keyCount, as a node has one more child than keys; the null slots of a leaf return at once.
template <class Visit>
void CmBTree::freeSubtree(Node* node, Visit visit)
{
    if (!node)
        return;
    for (int32_t i = 0; i <= node->keyCount; ++i)
        freeSubtree(node->children[i], visit);
    for (int32_t i = 0; i < node->keyCount; ++i)
        visit(node->keys[i]);
    freeNode(node);
}

// --- CmBTree: the protocol ---------------------------------------------------------------

CmBTree::CmBTree(int32_t order) : order_(std::max(order, kMinimumOrder)) {}

CmBTree::CmBTree(const CmBTree& other) : CmContainer(other), order_(other.order_)
{
    copyFrom(other);
}

CmBTree::~CmBTree() { removeAll(); }

// Half the order rounded up, less one: order 4 gives 1, orders 5 and 6 give 2. A split leaves at
// least this many keys on either side, and two nodes that must merge fit into one with their
// separating key.
int32_t CmBTree::getMinimumKeys() const
{
    const int32_t half = order_ / 2;
    return order_ % 2 == 0 ? half - 1 : half;
}

bool CmBTree::add(CmObject* element)
{
    if (!element)
        return false;
    if (!root_) {
        root_ = newNode(nullptr);
        insertAt(root_, 0, element, nullptr);
    } else {
        Node* node = root_;
        int32_t position = positionIn(node, element);
        while (Node* child = node->children[position]) {
            node = child;
            position = positionIn(node, element);
        }
        // A new element always enters at a leaf, so it has no right child; inner nodes gain keys
        // only through splits.
        insertAt(node, position, element, nullptr);
        splitWhileOverfull(node);
    }
    retainElement(element);
    ++size_;
    return true;
}

// Order 5 with the keys 1 to 5: middle is 2 and moved is 2, so the node keeps 1 and 2, the new
// right node gets 4 and 5, and 3 goes up. That may overfill the parent, which the next round then
// checks.
void CmBTree::splitWhileOverfull(Node* node)
{
    while (node->keyCount > order_ - 1) {
        const int32_t middle = node->keyCount / 2;
        const int32_t moved = node->keyCount - middle - 1;
        Node* right = newNode(node->parent);
        std::copy_n(node->keys + middle + 1, moved, right->keys);
        std::fill_n(node->keys + middle + 1, moved, nullptr);
        // The moved keys have moved + 1 children around them, hence the <=. Each child needs its
        // parent link turned to the new node, or later climbs would arrive at the wrong one.
        for (int32_t i = 0; i <= moved; ++i) {
            Node*& child = node->children[middle + 1 + i];
            right->children[i] = child;
            if (child)
                child->parent = right;
            child = nullptr;
        }
        right->keyCount = moved;
        CmObject* up = node->keys[middle];
        node->keys[middle] = nullptr;
        node->keyCount = middle;

        Node* parent = node->parent;
        if (!parent) {
            // A root that splits gets a new root above it, so the tree grows at the top and its
            // leaves stay at one depth. The left half is linked by hand, because insertAt links
            // only the right child.
            root_ = newNode(nullptr);
            root_->children[0] = node;
            node->parent = root_;
            insertAt(root_, 0, up, right);
            return;
        }
        // The middle key goes into the parent right behind the slot of the node it came
        // from. Placing it by compare instead could put it behind an equal key of the
        // parent, away from the half it belongs between.
        insertAt(parent, placeInParent(node), up, right);
        node = parent;
    }
}

// Sets index only on a hit. The first key greater than the object names the child to descend into;
// without one it is the last child. Among equal elements this finds one nearest the root, which
// need not be the first in iteration order.
CmBTree::Node* CmBTree::search(const CmObject* object, int32_t& index) const
{
    Node* node = root_;
    while (node) {
        int32_t child = node->keyCount;
        for (int32_t i = 0; i < node->keyCount; ++i) {
            const int32_t c = object->compare(node->keys[i]);
            if (c == 0) {
                index = i;
                return node;
            }
            if (c < 0) {
                child = i;
                break;
            }
        }
        node = node->children[child];
    }
    return nullptr;
}

CmObject* CmBTree::find(const CmObject* object) const
{
    if (!object)
        return nullptr;
    int32_t index = 0;
    const Node* node = search(object, index);
    return node ? node->keys[index] : nullptr;
}

int32_t CmBTree::occurrencesOf(const CmObject* object) const
{
    if (!object)
        return 0;
    // Walks the whole tree, because equal elements can lie on both sides of a key and in several
    // nodes.
    int32_t n = 0;
    CmBTreeIterator it(*this);
    while (!it.isDone()) {
        if (object->compare(it.next()) == 0)
            ++n;
    }
    return n;
}

bool CmBTree::remove(const CmObject* object)
{
    if (!object || !root_)
        return false;
    int32_t index = 0;
    Node* node = search(object, index);
    if (!node)
        return false;
    deleteKey(node, index);
    return true;
}

// Refuses an iterator of another type, of another tree, or one that has run out. Afterwards the
// iterator is finished, because the deletion may shift, merge or free the node it stood on.
bool CmBTree::removeCurrent(CmIterator& iterator)
{
    auto* it = dynamic_cast<CmBTreeIterator*>(&iterator);
    if (!it || it->tree_ != this || !it->node_)
        return false;
    Node* node = it->node_;
    it->node_ = nullptr;
    deleteKey(node, it->index_);
    return true;
}

bool CmBTree::removeAt(int32_t index)
{
    if (index < 0 || index >= size_)
        return false;
    // The index counts in sorted order, so reaching it takes that many steps. The range check
    // above keeps node_ from becoming null on the way, which stepForward relies on.
    CmBTreeIterator it(*this);
    for (int32_t i = 0; i < index; ++i)
        it.stepForward();
    return removeCurrent(it);
}

void CmBTree::deleteKey(Node* node, int32_t index)
{
    CmObject* key = node->keys[index];
    --size_;
    if (!node->isLeaf()) {
        // The successor, the first key of the leftmost leaf right of the key, takes its
        // place and leaves its leaf instead.
        Node* leaf = node->children[index + 1];
        while (!leaf->isLeaf())
            leaf = leaf->children[0];
        // Removing an inner key 20 whose right subtree starts with 25 puts 25 in its place and
        // then erases slot 0 of that leaf, so the repair can start at the bottom.
        node->keys[index] = leaf->keys[0];
        node = leaf;
        index = 0;
    }
    // In a leaf every child slot is null: the key's right slot is as good as its left.
    eraseAt(node, index);
    mendUnderflow(node);
    // Released once the tree is whole again.
    releaseElement(key);
}

// Brings a node back to the minimum by borrowing one key from a neighbour that can spare it, or
// else by merging the two. A merge takes a key from the parent, so the parent is checked next; the
// root is exempt. Only a last child turns to its left neighbour.
void CmBTree::mendUnderflow(Node* node)
{
    const int32_t minimum = getMinimumKeys();
    while (node != root_ && node->keyCount < minimum) {
        Node* parent = node->parent;
        const int32_t place = placeInParent(node);
        if (place < parent->keyCount) {
            Node* sibling = parent->children[place + 1];
            if (sibling->keyCount > minimum) {
                // Borrow from the right: the parent's key comes down, the sibling's first
                // key goes up, and the sibling's first child moves across.
                Node* moved = sibling->children[0];
                // With order 5, a node 1, separator 2 and sibling 3, 4, 5 become node 1, 2,
                // separator 3 and sibling 4, 5.
                insertAt(node, node->keyCount, parent->keys[place], moved);
                parent->keys[place] = sibling->keys[0];
                // Both shifts use the old keyCount as their bound, so it is lowered only after
                // them.
                std::copy(sibling->children + 1, sibling->children + sibling->keyCount + 1,
                          sibling->children);
                sibling->children[sibling->keyCount] = nullptr;
                std::copy(sibling->keys + 1, sibling->keys + sibling->keyCount, sibling->keys);
                sibling->keys[--sibling->keyCount] = nullptr;
                return;
            }
            // Merge the right sibling into the node.
            insertAt(node, node->keyCount, parent->keys[place], sibling->children[0]);
            // insertAt raises the node's keyCount each time, so each key lands at the current end.
            // Child k + 1 belongs right of key k; child 0 already came in with the separator. With
            // order 5 the result is 1 + 1 + 2 = 4 keys, the most a settled node may have.
            for (int32_t k = 0; k < sibling->keyCount; ++k)
                insertAt(node, node->keyCount, sibling->keys[k], sibling->children[k + 1]);
            freeNode(sibling);
            eraseAt(parent, place);
        } else {
            Node* sibling = parent->children[place - 1];
            if (sibling->keyCount > minimum) {
                // Borrow from the left: the mirror image.
                const int32_t last = sibling->keyCount - 1;
                Node* moved = sibling->children[last + 1];
                // Shifted by hand because insertAt can place a child only to the right of a key,
                // while the borrowed one must become child 0. Its parent link is therefore set
                // here too.
                std::copy_backward(node->keys, node->keys + node->keyCount,
                                   node->keys + node->keyCount + 1);
                std::copy_backward(node->children, node->children + node->keyCount + 1,
                                   node->children + node->keyCount + 2);
                node->keys[0] = parent->keys[place - 1];
                node->children[0] = moved;
                if (moved)
                    moved->parent = node;
                ++node->keyCount;
                parent->keys[place - 1] = sibling->keys[last];
                sibling->keys[last] = nullptr;
                sibling->children[last + 1] = nullptr;
                --sibling->keyCount;
                return;
            }
            // Merge the node into the left sibling.
            insertAt(sibling, sibling->keyCount, parent->keys[place - 1], node->children[0]);
            for (int32_t k = 0; k < node->keyCount; ++k)
                insertAt(sibling, sibling->keyCount, node->keys[k], node->children[k + 1]);
            freeNode(node);
            eraseAt(parent, place - 1);
        }
        node = parent;
    }
    // A merge can take the root's last key. Its one remaining child then becomes the root and the
    // tree loses a level; for an emptied leaf, child 0 is null and so the tree is empty.
    if (root_->keyCount == 0) {
        Node* old = root_;
        root_ = old->children[0];
        if (root_)
            root_->parent = nullptr;
        freeNode(old);
    }
}

bool CmBTree::givesBack(Mode mode, const CmObject* element) const
{
    return mode == kModeOwned || (mode == kModeShared && element && element->isA("FShared"));
}

void CmBTree::removeAll()
{
    Node* root = root_;
    // The tree is already empty before the first release, so anything a release sets off does not
    // meet half-freed nodes.
    root_ = nullptr;
    size_ = 0;
    // Owned elements are released like any that leave an owned container: an element
    // someone else still holds a reference to survives.
    const Mode mode = mode_;
    freeSubtree(root, [mode](CmObject* key) {
        if (mode == kModeOwned || (mode == kModeShared && key->isA("FShared")))
            key->release();
    });
}

// --- CmBTreeSet --------------------------------------------------------------------------

bool CmBTreeSet::add(CmObject* element)
{
    // Duplicates are judged by compare giving 0, not by isEqual. A refused element is neither
    // stored nor retained.
    if (!element || CmBTree::find(element))
        return false;
    return CmBTree::add(element);
}

// --- CmBTreeDictionary -------------------------------------------------------------------

namespace {
const CmAssociation* asAssociation(const CmObject* object)
{
    return object && object->isA("CmAssociation") ? static_cast<const CmAssociation*>(object)
                                                   : nullptr;
}

void releaseIfAny(CmObject* object)
{
    if (object)
        object->release();
}
} // namespace

// Builds the base from the order alone and copies here, because virtual calls made during the
// base's construction would not reach this class's add.
CmBTreeDictionary::CmBTreeDictionary(const CmBTreeDictionary& other) : CmBTree(other.getOrder())
{
    copyFrom(other);
}

// Must run here: the base destructor calls only its own removeAll, which knows nothing of keys and
// values. It then finds the tree empty.
CmBTreeDictionary::~CmBTreeDictionary() { removeAll(); }

// Relies on add having checked that the key is not null; the value may be. In owned mode nothing
// is retained, although removeKey and removeAll release both: the caller's references pass to the
// dictionary.
void CmBTreeDictionary::retainContents(const CmAssociation& association) const
{
    if (mode_ != kModeShared)
        return;
    association.getKey()->retain();
    if (CmObject* value = association.getValue())
        value->retain();
}

bool CmBTreeDictionary::add(CmObject* element)
{
    const CmAssociation* association = asAssociation(element);
    if (!association || !association->getKey() || CmBTree::find(association))
        return false;
    // Nothing has to be undone after this, since the base's add refuses only null, which is ruled
    // out above.
    retainContents(*association);
    return CmBTree::add(element);
}

// Never replaces the value of a key already present. On refusal only the new association is
// deleted; key and value stay with the caller, as an association releases neither.
bool CmBTreeDictionary::put(CmObject* key, CmObject* value)
{
    if (!key)
        return false;
    auto* association = new CmAssociation(key, value);
    if (!add(association)) {
        delete association;
        return false;
    }
    return true;
}

CmAssociation* CmBTreeDictionary::findAssociation(const CmObject* key) const
{
    if (!key)
        return nullptr;
    // The probe only compares through the key; it never changes it.
    const CmAssociation probe(const_cast<CmObject*>(key), nullptr);
    // The cast relies on add letting in nothing but associations.
    return static_cast<CmAssociation*>(CmBTree::find(&probe));
}

CmObject* CmBTreeDictionary::get(const CmObject* key) const
{
    const CmAssociation* association = findAssociation(key);
    return association ? association->getValue() : nullptr;
}

CmObject* CmBTreeDictionary::findKey(const CmObject* key) const
{
    const CmAssociation* association = findAssociation(key);
    return association ? association->getKey() : nullptr;
}

int32_t CmBTreeDictionary::occurrencesOf(const CmObject* key) const
{
    if (!key)
        return 0;
    const CmAssociation probe(const_cast<CmObject*>(key), nullptr);
    return CmBTree::occurrencesOf(&probe);
}

bool CmBTreeDictionary::removeKey(const CmObject* key)
{
    if (!key || !root_)
        return false;
    const CmAssociation probe(const_cast<CmObject*>(key), nullptr);
    int32_t index = 0;
    Node* node = search(&probe, index);
    if (!node)
        return false;
    auto* association = static_cast<CmAssociation*>(node->keys[index]);
    // Both are fetched first, because deleteKey may destroy the association that holds them.
    CmObject* storedKey = association->getKey();
    CmObject* value = association->getValue();
    // Modes 1 and 2 release the association as it leaves; mode 0 destroys it here.
    deleteKey(node, index);
    if (mode_ == kModeNone) {
        association->release();
    } else {
        releaseIfAny(storedKey);
        releaseIfAny(value);
    }
    return true;
}

void CmBTreeDictionary::removeAll()
{
    // Keys and values go first, while the associations that lead to them still exist. The iterator
    // moves by node links and never compares, so it does not need the keys already released.
    if (mode_ == kModeOwned || mode_ == kModeShared) {
        CmBTreeIterator it(*this);
        while (!it.isDone()) {
            const auto* association = static_cast<const CmAssociation*>(it.next());
            releaseIfAny(association->getKey());
            releaseIfAny(association->getValue());
        }
    }
    // The associations are the dictionary's own in every mode.
    const Mode mode = mode_;
    // Owned mode makes the base release every association, even where the dictionary's mode is
    // none; the real mode is put back afterwards.
    mode_ = kModeOwned;
    CmBTree::removeAll();
    mode_ = mode;
}

// Owned mode clones the key and value along with the pair; otherwise a new pair refers to the same
// two objects. Null means there is nothing to add: no association, no key, or a key this
// dictionary already holds.
CmObject* CmBTreeDictionary::copyOfElement(CmObject* element) const
{
    const CmAssociation* association = asAssociation(element);
    if (!association || !association->getKey() || CmBTree::find(association))
        return nullptr;
    if (mode_ == kModeOwned)
        return association->clone();
    return new CmAssociation(association->getKey(), association->getValue());
}

void registerBTreeClasses()
{
    // The tree's record comes first because the set and the dictionary name it as their parent.
    const FClass& tree =
        registerClass<CmBTree>(CmContainer::classRecord(), &createDefaultInstance<CmBTree>);
    registerClass<CmBTreeSet>(&tree, &createDefaultInstance<CmBTreeSet>);
    registerClass<CmBTreeDictionary>(&tree, &createDefaultInstance<CmBTreeDictionary>);
}

} // namespace lumetra
