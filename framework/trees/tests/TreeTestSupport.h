#pragma once
// Shared pieces of the tree tests: named model objects, an informer over a fixed model of
// parents and children that counts what it is asked and can veto, and a view that logs
// the updates it hears.

#include "foundation/containers/CmLinkedList.h"
#include "framework/GModel.h"
#include "framework/GSelection.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeInformer.h"
#include "ui/windows/UView.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lumetra::test {

// Owns named models for one test.
class Models {
public:
    ~Models();
    GModel* make(const char* name);
    std::vector<GModel*> all;
};

class CountingInformer : public GTreeInformer {
public:
    explicit CountingInformer(GTree* tree, int32_t options = 0) : GTreeInformer(tree, options) {}

    // The model: an object's children, in the informer's order. An object with an entry
    // here is a folder.
    std::map<CmObject*, std::vector<CmObject*>> children;
    int32_t outFlags = 0;
    bool countKnown = false;
    bool allowRemove = true;
    bool allowMove = true;
    bool allowInsert = true;

    int32_t getChildrenCalls = 0;
    int32_t countCalls = 0;
    int32_t removeCalls = 0;
    int32_t moveCalls = 0;
    std::vector<std::string> log;

    bool hasChildren(CmObject* object) override { return children.count(object) > 0; }
    bool getChildren(CmObject* object, CmContainer& list, int32_t& flags) override;
    int32_t countChildren(CmObject* object, bool foldersOnly) override;
    bool removeObjects(CmContainer& objects, CmObject* parent) override;
    bool moveObjects(CmContainer& objects, CmObject* from, CmObject* to) override;
    bool insertObjects(CmContainer& objects, GTreeEntry* target) override;
};

// A view that logs every update as "<entry name>:<hint>" and, when given, offers a
// selection.
class LoggingView : public UView, public GTreeSelectionSource {
public:
    LoggingView(GTree* tree, std::vector<std::string>* log) : tree(tree), log(log), selection(this) {}
    void update(CmObject* sender, int32_t hint) override;
    GSelection* getTreeSelection() override { return &selection; }
    GTree* tree;
    std::vector<std::string>* log;
    GSelectionList selection;
    // The entry bits seen with each update.
    std::vector<int16_t> flagsSeen;
};

// The names of an entry's children, space-separated (own names, else titles).
std::string childNames(GTree* tree, GTreeEntry* entry);

} // namespace lumetra::test
