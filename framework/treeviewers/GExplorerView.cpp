/*
 * Builds a two-pane explorer: a tree on the left, a folder's contents on the right, a separator
 * between them and, on request, a bar with the folder's path. The folder view is built on the tree
 * view, and the bar listens to the folder view's viewer, so construction runs in that order. When
 * the viewer sends an update, the bar asks it for the shown folder, takes the path from the tree
 * and redraws.
 */
#include "framework/treeviewers/GExplorerView.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/trees/GTree.h"
#include "ui/draw/UDrawPort.h"
#include "ui/controls/ControlScheme.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/USeparatorView.h"

namespace lumetra {

namespace {
UTranslatedString gViewingText{"Viewing: "};
constexpr char kPathSeparator = '\\';
} // namespace

// --- GFolderTitleView ---------------------------------------------------------------------

GFolderTitleView::GFolderTitleView(const URect& frame, GFolderViewer* viewer) : UView(frame, nullptr), viewer_(viewer)
{
    if (viewer_) {
        // Retained before registering, and released after unregistering in the destructor, so the
        // viewer stays alive as long as this view depends on it.
        viewer_->retain();
        viewer_->addDependent(this);
    }
    refreshTitle();
}

GFolderTitleView::~GFolderTitleView()
{
    if (viewer_) {
        viewer_->removeDependent(this);
        viewer_->release();
    }
}

void GFolderTitleView::refreshTitle()
{
    GTreeEntry* folder = viewer_ ? viewer_->getShownFolder() : nullptr;
    GTree* tree = viewer_ ? viewer_->getTree() : nullptr;
    // Without a folder, a tree or a path, the previous title stays.
    if (!folder || !tree)
        return;
    CmStr path;
    if (!tree->getPath(folder, path, kPathSeparator))
        return;
    setName(path.text());
    URect area;
    getLocalRect(area);
    // draw() shifts the text by the same inset, so the strip to its left needs no repaint.
    area.left += kTextInset;
    invalidate(area);
}

void GFolderTitleView::getTitleText(CmStr& text) const
{
    // The prefix is added here, so the view's name stays the bare path.
    text = gViewingText.getText();
    text += getName().text();
}

void GFolderTitleView::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == viewer_) {
        refreshTitle();
        return;
    }
    UView::update(sender, hint);
}

void GFolderTitleView::updateBounds()
{
    bounds_ = URect(2, 2, frame_.getWidth() - 1, frame_.getHeight() - 2);
}

bool GFolderTitleView::drawBackground(const URect&)
{
    UDrawPort port(this);
    return controlScheme(*this).drawElement(&port, URect(1, 1, getWidth(), getHeight() - 1), 3, nullptr);
}

void GFolderTitleView::draw(const URect& area)
{
    UDrawPort port(this);
    UScheme& scheme = controlScheme(*this);
    port.setBrush(scheme.getBrush(13));
    port.fillRect(area);
    UFont font = scheme.getFont(1);
    font.setColor(UColor(UColor::kBlack));
    port.setFont(font);
    CmStr text;
    getTitleText(text);
    URect box;
    getLocalRect(box);
    box.left += kTextInset;
    port.drawTextInRect(text.text(), box, 1, 0);
    UView::draw(area);
}

// --- GExplorerView ------------------------------------------------------------------------

GExplorerView::GExplorerView(const URect& frame, GTreeInformer* informer, const char* title, bool withTitleBar,
                             int32_t split, int32_t headerHeight)
    : UView(frame, title)
{
    const int32_t w = frame.getWidth();
    const int32_t h = frame.getHeight();
    // With w = 400, a split of 150 gives 150 and 250; a split of 0 or less gives 200 and 200.
    const int32_t left = split > 0 ? split : w / 2;
    const int32_t right = split > 0 ? w - split : w / 2;
    treeView_ = new GTreeView(URect(0, 0, left, h), informer, 0x1 | (title ? GTreeView::kHeaderFlag : 0), 19,
                              headerHeight);
    if (title) {
        auto* columns = new UColumnList;
        columns->setFlags(3);
        columns->addColumn(kTitleColumnWidth, title, -1, 0);
        treeView_->setColumnList(columns);
        columns->release();
    }
    addChild(treeView_);
    // A title bar adds 2 to the value and a title adds 8, which gives 17, 19, 25 or 27.
    const int32_t scroll = withTitleBar ? (title ? 27 : 19) : (title ? 25 : 17);
    const int32_t top = withTitleBar ? kTitleBarHeight : 0;
    // Coordinates are relative to holder, so the left edge is 0 and not left.
    folderView_ = new GFolderView(URect(0, top, right, h), treeView_, scroll, headerHeight);
    folderView_->setSizeMode(0xF00);
    auto* holder = new UView(URect(left, 0, w, h), nullptr);
    holder->addChild(folderView_);
    if (withTitleBar) {
        titleBar_ = new GFolderTitleView(URect(0, 0, right, kTitleBarHeight), folderView_->getViewer());
        titleBar_->setSizeMode(0x700);
        holder->addChild(titleBar_);
    }
    addChild(holder);
    // Takes both panes, so it has to be created after them.
    separator_ = new USeparatorView(treeView_, holder, 0);
    addChild(separator_);
}

void registerExplorerViewClasses()
{
    registerClass<GFolderTitleView>(UView::classRecord(), &createDefaultInstance<GFolderTitleView>);
    registerClass<GExplorerView>(UView::classRecord(), &createDefaultInstance<GExplorerView>);
}

} // namespace lumetra
