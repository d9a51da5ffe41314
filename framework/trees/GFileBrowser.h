#pragma once
// The native file browser: a tree whose data objects are native paths, the informer that
// names them and lists a folder's items (down to a depth limit, leaving out one file
// type), and the document window that shows it. The tree should hold its data
// (GTree::kReleaseData): each child the informer lists is a new path handed to its entry.

#include "framework/trees/GTree.h"
#include "framework/trees/GTreeInformer.h"
#include "ui/windows/UDocWindow.h"

namespace lumetra {

class FFileType;

class GFileBrowserTree : public GTree {
    LUMETRA_DECLARE_CLASS(GFileBrowserTree, GTree)
public:
    GFileBrowserTree() = default;
    using GTree::GTree;
    CmObject* clone() const override { return new GFileBrowserTree(*this); }
};

class GNFileInformer : public GTreeInformer {
    LUMETRA_DECLARE_CLASS(GNFileInformer, GTreeInformer)
public:
    static constexpr int32_t kNoLimit = -1;

    // Options 3, no depth limit, no excluded type.
    explicit GNFileInformer(GTree* tree = nullptr, int32_t options = 3, int32_t depthLimit = kNoLimit,
                            const FFileType* excluded = nullptr);
    GNFileInformer(const GNFileInformer& other);
    ~GNFileInformer() override;
    CmObject* clone() const override { return new GNFileInformer(*this); }

    bool getTitle(CmObject* object, CmStr& title) override;
    bool hasChildren(CmObject* object) override;
    bool getChildren(CmObject* object, CmContainer& list, int32_t& outFlags) override;

    int32_t getDepthLimit() const { return depthLimit_; }
    const FFileType* getExcludedType() const { return excluded_; }

private:
    int32_t depthLimit_;
    FFileType* excluded_ = nullptr; // owned
};

class GFileBrowserWindow : public UDocWindow {
    LUMETRA_DECLARE_CLASS(GFileBrowserWindow, UDocWindow)
public:
    GFileBrowserWindow() = default;
    using UDocWindow::UDocWindow;
    CmObject* clone() const override { return nullptr; }
};

void registerFileBrowserClasses();

} // namespace lumetra
