#pragma once
// CmBinaryTree: an unbalanced binary search tree of object references ordered by the
// elements' own compare (equal elements go right). Its insertions do not balance it; it
// rebuilds itself balanced after copy construction and after reading.
//
// Removals free nodes, so an iterator over the tree is used only while the tree is
// unchanged; after removeCurrent it is done, and first or last start it again.

#include "foundation/containers/CmContainer.h"
#include "foundation/containers/CmStack.h"

namespace lumetra {

class CmBinaryTree;

class CmBinaryTreeNode : public CmObject {
    LUMETRA_DECLARE_CLASS(CmBinaryTreeNode, CmObject)
public:
    CmBinaryTreeNode(CmBinaryTreeNode* left = nullptr, CmObject* element = nullptr,
                     CmBinaryTreeNode* right = nullptr)
        : left_(left), element_(element), right_(right)
    {
    }
    // Copies the three references.
    CmBinaryTreeNode(const CmBinaryTreeNode& other) = default;
    CmBinaryTreeNode& operator=(const CmBinaryTreeNode&) = delete;
    CmObject* clone() const override { return new CmBinaryTreeNode(*this); }

    CmBinaryTreeNode* getLeft() const { return left_; }
    CmObject* getElement() const { return element_; }
    CmBinaryTreeNode* getRight() const { return right_; }

private:
    friend class CmBinaryTree;
    CmBinaryTreeNode* left_;
    CmObject* element_;
    CmBinaryTreeNode* right_;
};

// Walks in ascending order, keeping the ancestors it must come back through.
class CmBinaryTreeIterator : public CmIterator {
public:
    explicit CmBinaryTreeIterator(const CmBinaryTree& tree);

    bool isDone() const override { return node_ == nullptr; }
    CmObject* next() override { return step(true); }
    CmObject* previous() override { return step(false); }
    CmObject* current() const override { return node_ ? node_->getElement() : nullptr; }
    void first() override;
    void last() override;

private:
    friend class CmBinaryTree;
    CmObject* step(bool forward);
    // Down from `node` along left (right) links, pushing each node passed.
    void descend(CmBinaryTreeNode* node, bool leftward);
    // Pops ancestors until one is reached from its left (right) side; done when none.
    void climb(bool fromLeft);

    const CmBinaryTree* tree_;
    CmBinaryTreeNode* node_ = nullptr;
    CmStack ancestors_;
};

class CmBinaryTree : public CmContainer {
    LUMETRA_DECLARE_CLASS(CmBinaryTree, CmContainer)
public:
    CmBinaryTree() = default;
    // Empty, copyFrom the source, then rebuilt balanced.
    explicit CmBinaryTree(const CmContainer& other);
    CmBinaryTree(const CmBinaryTree& other) : CmBinaryTree(static_cast<const CmContainer&>(other)) {}
    CmBinaryTree& operator=(const CmBinaryTree&) = delete;
    ~CmBinaryTree() override;

    CmObject* clone() const override { return new CmBinaryTree(*this); }

    const CmBinaryTreeNode* getRoot() const { return root_; }

    // Left of a node when element.compare(node's element) < 0, right otherwise. False for
    // null; retained in mode 2.
    bool add(CmObject* element) override;
    // Deletes the first node on the walk whose element compares equal.
    bool remove(const CmObject* object) override;
    // Deletes the node that holds the iterator's very element.
    bool removeCurrent(CmIterator& iterator) override;
    bool removeAt(int32_t index) override;
    // Frees every node; modes 1 and 2 release every element, mode 0 none.
    void removeAll() override;

    // The first element on the walk that compares equal to the object.
    CmObject* find(const CmObject* object) const override;
    bool contains(const CmObject* object) const override { return find(object) != nullptr; }
    // occurrencesOf is the generic one: over the whole tree, object.isEqual(element).
    CmIterator* newIterator() const override { return new CmBinaryTreeIterator(*this); }

    // Reading rebuilds the tree balanced when it succeeded.
    bool read(FArchive& archive) override;

    // Refills the tree from its own elements, middle first, so that it is balanced; no
    // element is retained or released.
    void rebuild();

private:
    friend class CmBinaryTreeIterator;
    using Node = CmBinaryTreeNode;

    // Deletes `node`, the child of `parent` (null for the root).
    void deleteNode(Node* node, Node* parent);
    // Walks to the node holding this very element, going right past equal others.
    bool deleteIdentical(const CmObject* element);

    Node* root_ = nullptr;
};

} // namespace lumetra
