/*
 * Shows the folder entries of a tree as rows of equal height and keeps one of them selected.
 * rebuild takes a snapshot of the tree into rows_ and depths_, two lists that share one index;
 * sizing, drawing and clicking all work from that index and do not walk the tree again. After the
 * tree's entries change, rebuild has to run before the rows are used, since they are plain
 * pointers into the tree.
 */
#include "framework/trees/GTreeListScrollView.h"

#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeInformer.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"

#include <algorithm>

namespace lumetra {

namespace {

constexpr int32_t kLeftAligned = 1;
constexpr int32_t kSelectionColor = 1;

CmStr nameOf(GTree* tree, const GTreeEntry* entry)
{
    CmStr name;
    if (tree && !tree->getEntryName(entry, name))
        name = "";
    return name;
}

} // namespace

GTreeListView::GTreeListView(const URect& frame, GTreeInformer* informer)
    : UView(frame, "GTreeViewer"), informer_(informer)
{
    if (informer_)
        informer_->addView(this);
    rebuild();
}

// The view leaves the informer's list before giving up its reference, because the release may be
// the last one.
GTreeListView::~GTreeListView()
{
    if (informer_) {
        informer_->removeView(this);
        informer_->release();
    }
}

GTree* GTreeListView::getTree() const { return informer_ ? informer_->getTree() : nullptr; }

// Lists a folder before its own subfolders. An entry without the folder flag is left out with
// everything below it, and the parent passed in gets no row, so the root's children stand at depth
// 0.
void GTreeListView::collect(GTreeEntry* parent, int32_t depth)
{
    for (GTreeEntry* child = parent->getFirstChild(); child; child = child->getNextSibling()) {
        if (!child->hasFlag(GTreeEntry::kFolder))
            continue;
        rows_.push_back(child);
        depths_.push_back(depth);
        collect(child, depth + 1);
    }
}

void GTreeListView::rebuild()
{
    rows_.clear();
    depths_.clear();
    if (GTree* tree = getTree())
        collect(tree->getRoot(), 0);
    // The old selection is only compared, not read, so this works even if its entry is gone.
    // Dropping it here sends no change notice.
    if (std::find(rows_.begin(), rows_.end(), selected_) == rows_.end())
        selected_ = nullptr;
}

int32_t GTreeListView::depthOf(const GTreeEntry* entry) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i] == entry)
            return depths_[i];
    return 0;
}

void GTreeListView::selectEntry(GTreeEntry* entry)
{
    if (entry && std::find(rows_.begin(), rows_.end(), entry) == rows_.end())
        return;
    if (entry == selected_)
        return;
    // Stored before the notice goes out, so a dependent that asks for the selection gets the new
    // entry.
    selected_ = entry;
    invalidateAll();
    changed(1);
}

void GTreeListView::sizeToContent()
{
    UScheme* scheme = getScheme();
    UScheme standard;
    const UFont& font = (scheme ? scheme : &standard)->getFont(SchemeFont::kListFont);
    int32_t width = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const CmStr name = nameOf(getTree(), rows_[i]);
        // At depth 2 a name 50 wide needs 2 * 16 + 4 + 50 + 4 = 90.
        width = std::max(width, depths_[i] * kIndent + kTextInset + measureTextWidth(font, name.text()) + kTextInset);
    }
    setFrame(URect(frame_.left, frame_.top, frame_.left + width, frame_.top + int32_t(rows_.size()) * kRowHeight),
             true);
}

void GTreeListView::draw(const URect&)
{
    UDrawPort port(this);
    // The font the rows were measured in (sizeToContent).
    UScheme* scheme = getScheme();
    // Stands in when the view has no scheme, and lives as long as the font is needed.
    UScheme standard;
    port.setFont((scheme ? scheme : &standard)->getFont(SchemeFont::kListFont));
    for (size_t i = 0; i < rows_.size(); ++i) {
        const int32_t top = int32_t(i) * kRowHeight;
        URect row(0, top, getWidth(), top + kRowHeight);
        // The bar is filled before the left edge moves in for the text, so it spans the full width
        // and lies under the name.
        if (rows_[i] == selected_) {
            port.setBrushColor(kSelectionColor);
            port.fillRect(row);
        }
        row.left = depths_[i] * kIndent + kTextInset;
        const CmStr name = nameOf(getTree(), rows_[i]);
        port.drawTextInRect(name.text(), row, kLeftAligned, 0);
    }
}

bool GTreeListView::onMouseDown(const UPoint& where)
{
    const int32_t row = where.y / kRowHeight;
    // Division rounds towards zero, so y = -5 would give row 0 without the sign test. A click
    // below the last row keeps the selection.
    if (where.y >= 0 && row < int32_t(rows_.size()))
        selectEntry(rows_[size_t(row)]);
    return true;
}

GTreeListScrollView::GTreeListScrollView(const URect& frame, GTreeInformer* informer, int32_t viewFlags, int32_t viewerFlags,
                     int32_t scrollFlags)
    : UScrollView(frame, scrollFlags | kVerticalBar, new GTreeListView(URect(0, 0, 10, 10), informer), 0)
{
    (void)viewFlags;
    if (GTreeListView* viewer = getViewer())
        viewer->setViewerFlags(viewerFlags);
}

GTreeListView* GTreeListScrollView::getViewer() const { return dynamic_cast<GTreeListView*>(getContentView()); }

void registerTreeListScrollViewClasses()
{
    // Instances made this way have no informer, which is why getTree and the destructor accept
    // null.
    registerClass<GTreeListView>(UView::classRecord(), &createDefaultInstance<GTreeListView>);
    registerClass<GTreeListScrollView>(UScrollView::classRecord(), &createDefaultInstance<GTreeListScrollView>);
}

} // namespace lumetra
