/*
 * Keeps a binary search tree whose nodes link only downwards, so the way back up has to be
 * remembered: by a stack in the iterator, by a trailing parent variable in the removals. Lookups
 * and removals repeat the walk that insertion took, left when below and right otherwise, so the
 * outcome of an element's compare must not change while it is stored. Both removal searches end in
 * deleteNode, which relinks the tree and then gives the element up. Rebuilding reads the elements
 * out through the iterator and adds them again with the mode switched off; the copy constructor
 * and read finish with it.
 */
#include "foundation/containers/CmBinaryTree.h"

#include "foundation/object/FClass.h"

#include <vector>

namespace lumetra {

// --- CmBinaryTreeIterator ----------------------------------------------------------------

CmBinaryTreeIterator::CmBinaryTreeIterator(const CmBinaryTree& tree) : tree_(&tree) { first(); }

void CmBinaryTreeIterator::descend(CmBinaryTreeNode* node, bool leftward)
{
    node_ = node;
    while (CmBinaryTreeNode* child = leftward ? node_->getLeft() : node_->getRight()) {
        // Keeps the rule climb depends on: the stack holds the path from the root down to the
        // parent of node_, never node_ itself.
        ancestors_.push(node_);
        node_ = child;
    }
}

void CmBinaryTreeIterator::climb(bool fromLeft)
{
    CmBinaryTreeNode* child = node_;
    while (auto* parent = static_cast<CmBinaryTreeNode*>(ancestors_.pop())) {
        // A parent whose link on the far side is the subtree just finished was visited before it,
        // so it is passed over. In a tree of 2 with children 1 and 3, going forward from 1 stops
        // at 2, while going forward from 3 passes 2 and runs out of ancestors.
        if ((fromLeft ? parent->getRight() : parent->getLeft()) != child) {
            node_ = parent;
            return;
        }
        child = parent;
    }
    node_ = nullptr;
}

void CmBinaryTreeIterator::first()
{
    ancestors_.removeAll();
    node_ = nullptr;
    if (tree_->root_)
        descend(tree_->root_, true);
}

void CmBinaryTreeIterator::last()
{
    ancestors_.removeAll();
    node_ = nullptr;
    if (tree_->root_)
        descend(tree_->root_, false);
}

CmObject* CmBinaryTreeIterator::step(bool forward)
{
    if (!node_)
        return nullptr;
    // Taken before the move, because the call returns the element it leaves: next on the greatest
    // element returns that element and only then is the iterator done.
    CmObject* element = node_->getElement();
    // Forward: into the right subtree and down its left links, else up to the first
    // ancestor reached from the left. Back: the mirror image.
    if (CmBinaryTreeNode* child = forward ? node_->getRight() : node_->getLeft()) {
        ancestors_.push(node_);
        descend(child, forward);
    } else {
        climb(forward);
    }
    return element;
}

// --- CmBinaryTree ------------------------------------------------------------------------

CmBinaryTree::CmBinaryTree(const CmContainer& other) : CmContainer(other)
{
    copyFrom(other);
    rebuild();
}

CmBinaryTree::~CmBinaryTree() { removeAll(); }

bool CmBinaryTree::add(CmObject* element)
{
    if (!element)
        return false;
    // The walk follows the address of a link rather than a node, so an empty tree needs no case of
    // its own: the new node is hung on root_ just as on any null child link.
    Node** slot = &root_;
    while (Node* node = *slot)
        slot = element->compare(node->element_) < 0 ? &node->left_ : &node->right_;
    *slot = new Node(nullptr, element, nullptr);
    retainElement(element);
    ++size_;
    return true;
}

// Picks the node that takes the place of the deleted one so that the order holds, then redirects
// the one link that led there. With no right child, the left subtree simply moves up, and it may
// be null.
void CmBinaryTree::deleteNode(Node* node, Node* parent)
{
    Node* replacement;
    if (!node->right_) {
        replacement = node->left_;
    } else if (!node->right_->left_) {
        replacement = node->right_;
        replacement->left_ = node->left_;
    } else {
        // The leftmost node of the right subtree takes over both subtrees.
        Node* above = node->right_;
        // Example: deleting 4 with left child 2 and right child 8, where 6 is left of 8 and 5 left
        // of 6, ends with above at 6 and replacement at 5. 6 inherits the right subtree of 5, and
        // 5 gets 2 and 8 as children.
        replacement = above->left_;
        while (replacement->left_) {
            above = replacement;
            replacement = replacement->left_;
        }
        above->left_ = replacement->right_;
        replacement->left_ = node->left_;
        replacement->right_ = node->right_;
    }
    if (!parent)
        root_ = replacement;
    else if (parent->left_ == node)
        parent->left_ = replacement;
    else
        parent->right_ = replacement;

    // The element is read before its node is freed and released last, when links and count already
    // describe the tree without it.
    CmObject* element = node->element_;
    delete node;
    --size_;
    releaseElement(element);
}

bool CmBinaryTree::remove(const CmObject* object)
{
    if (!object || !root_)
        return false;
    Node* parent = nullptr;
    for (Node* node = root_; node;) {
        const int32_t c = object->compare(node->element_);
        if (c == 0) {
            deleteNode(node, parent);
            return true;
        }
        parent = node;
        node = c < 0 ? node->left_ : node->right_;
    }
    return false;
}

bool CmBinaryTree::deleteIdentical(const CmObject* element)
{
    if (!element || !root_)
        return false;
    Node* parent = nullptr;
    for (Node* node = root_; node;) {
        // Identity decides the match and compare only steers, so an equal but different element
        // met on the way is passed.
        if (node->element_ == element) {
            deleteNode(node, parent);
            return true;
        }
        // Equal elements lie to the right.
        const int32_t c = element->compare(node->element_);
        parent = node;
        node = c < 0 ? node->left_ : node->right_;
    }
    return false;
}

bool CmBinaryTree::removeCurrent(CmIterator& iterator)
{
    auto* it = dynamic_cast<CmBinaryTreeIterator*>(&iterator);
    if (!it || it->tree_ != this || !it->node_)
        return false;
    CmObject* element = it->node_->element_;
    // The iterator lets go of its node and ancestors before the deletion frees a node they may
    // refer to. The search then starts from the root, as the deletion needs the parent.
    it->node_ = nullptr;
    it->ancestors_.removeAll();
    return deleteIdentical(element);
}

bool CmBinaryTree::removeAt(int32_t index) { return deleteIdentical(at(index)); }

void CmBinaryTree::removeAll()
{
    Node* root = root_;
    // The tree is already empty, in root and count, before the first element is released.
    root_ = nullptr;
    size_ = 0;
    // Iterative, so that a degenerate tree (sorted input) cannot exhaust the stack.
    std::vector<Node*> pending;
    if (root)
        pending.push_back(root);
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        if (node->left_)
            pending.push_back(node->left_);
        if (node->right_)
            pending.push_back(node->right_);
        CmObject* element = node->element_;
        delete node;
        releaseElement(element);
    }
}

CmObject* CmBinaryTree::find(const CmObject* object) const
{
    if (!object)
        return nullptr;
    for (const Node* node = root_; node;) {
        const int32_t c = object->compare(node->element_);
        if (c == 0)
            return node->element_;
        node = c < 0 ? node->left_ : node->right_;
    }
    return nullptr;
}

bool CmBinaryTree::read(FArchive& archive)
{
    if (!readElements(archive))
        return false;
    // Only a complete read is rebuilt; after a failure the tree stays as readElements left it.
    rebuild();
    return true;
}

void CmBinaryTree::rebuild()
{
    std::vector<CmObject*> elements;
    elements.reserve(size_t(size_));
    {
        CmBinaryTreeIterator it(*this);
        while (!it.isDone())
            elements.push_back(it.next());
    }
    // With the mode at none, removeAll releases nothing and add retains nothing, so the elements
    // survive the time they are held only by the vector. The mode must be put back afterwards.
    const Mode mode = mode_;
    mode_ = kModeNone;
    removeAll();
    // Middle first, then the upper half, then the lower half, range by range.
    struct Range {
        int32_t low, high;
    };
    std::vector<Range> ranges{{0, int32_t(elements.size()) - 1}};
    while (!ranges.empty()) {
        const Range range = ranges.back();
        ranges.pop_back();
        if (range.low > range.high)
            continue;
        // Seven elements, 0 to 6, go in as 3, 5, 6, 4, 1, 2, 0, giving three levels if all differ.
        // An empty tree starts with the range 0 to -1, which is skipped.
        const int32_t middle = range.low + (range.high - range.low) / 2;
        add(elements[size_t(middle)]);
        // Pushed in reverse: the upper half is filled before the lower one.
        ranges.push_back({range.low, middle - 1});
        ranges.push_back({middle + 1, range.high});
    }
    mode_ = mode;
}

void registerBinaryTreeClasses()
{
    const FClass* object = CmObject::classRecord();
    registerClass<CmBinaryTreeNode>(object, &createDefaultInstance<CmBinaryTreeNode>);
    registerClass<CmBinaryTree>(CmContainer::classRecord(), &createDefaultInstance<CmBinaryTree>);
}

} // namespace lumetra
