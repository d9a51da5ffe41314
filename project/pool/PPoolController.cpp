/*
 * Drives the pool window: it builds the tree view, tool bar, status strip and search pane, and
 * owns the values their controls are bound to. A control changes a value, the value notifies its
 * owner, and update turns that into an action; news from the pool's tree and from the previewer
 * comes in through the same method and is written back to the values. Switches are set only when
 * their state differs, which keeps this loop from running in circles. The controller holds a
 * counted reference to the informer, strip, pane and values, while the pool, previewer and tree
 * view are plain pointers.
 */
#include "project/pool/PPoolController.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "devices/core/PStudio.h"
#include "foundation/containers/CmBitSet.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "framework/trees/GTree.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "model/MRoot.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "model/PPreviewer.h"
#include "persistence/files/FPath.h"
#include "project/pool/PPoolInformer.h"
#include "project/pool/PPoolStatusView.h"
#include "project/pool/PSearchView.h"
#include "project/pool/PoolMetrics.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/USkinTemplates.h"
#include "ui/controls/UToolBar.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/USeparatorView.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace lumetra {

namespace {

// Follows all four edges, so the view grows with its parent.
constexpr int16_t kFollowAll = 0xF00;
// Left, right and bottom: a bar along the bottom edge.
constexpr int16_t kFollowBottom = 0xD00;

// The "View" menu: the eight optional columns, then the column commands.
UMenu* makeViewMenu(CmObject* target)
{
    static const char* const kColumns[] = {"Use Count", "Status", "Info", "Type", "Date", "Origin Time", "Image", "Path"};
    auto* menu = new UMenu(tr("View"));
    // The names are indexed by tag - 1, so the column tags must run from 1 without a gap and in
    // the order of the table: tag 1 is "Use Count", tag 8 is "Path". A new column needs both a
    // name here and a tag.
    for (int32_t tag = PPoolController::kFirstColumnTag; tag <= PPoolController::kLastColumnTag; ++tag)
        menu->appendItem(tr(kColumns[tag - 1]), tag, target);
    menu->addSeparator();
    menu->appendItem(tr("Show All"), PPoolController::kShowAllTag, target);
    menu->appendItem(tr("Hide All"), PPoolController::kHideAllTag, target);
    menu->addSeparator();
    menu->appendItem(tr("Optimize Width"), PPoolController::kOptimizeWidthTag, target);
    return menu;
}

int32_t toFrames(int64_t value)
{
    // The previewer takes 32 bit positions; larger ones stop at the maximum and negative ones at
    // 0.
    return int32_t(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

} // namespace

PPoolController::PPoolController(PPool* pool) : pool_(pool)
{
    // Watching the tree brings its changes to update. The destructor and the copy constructor must
    // mirror this.
    if (pool_ && pool_->getTree())
        pool_->getTree()->addDependent(this);
    for (UValue** value : {&infoButton_, &showSearch_, &expandAll_, &collapseAll_, &preview_, &previewLoop_})
        *value = makeSwitch();
    import_ = new UValue();
    // The import value belongs to the command itself and not to the controller, so pressing it
    // does not pass through update. If the command is not registered, the value exists without an
    // owner.
    if (GCommand* command = GCommandManager::instance().getCommand("Media", "Import Medium"))
        import_->setOwner(command, 0);
    projectFolder_ = new UStringValue();
    recordFolder_ = new UStringValue();
    updateProjectFolderText();
    // No redraw, because the tree view is only made later in createView.
    updateRecordFolderText(false);
    UMenu* menu = makeViewMenu(this);
    viewOptions_ = new UMenuValue(menu, true);
    // The value keeps the menu from here on, so the reference from its creation is dropped.
    menu->release();
    // Notification is off while the starting value is set, so that it is not taken for a choice
    // from the menu.
    viewOptions_->setNotifying(false);
    viewOptions_->setValue(0);
    viewOptions_->setNotifying(true);
}

PPoolController::PPoolController(const PPoolController& other)
    : GEditUnitController(other), previewer_(other.previewer_), pool_(other.pool_), informer_(other.informer_),
      treeView_(other.treeView_), statusView_(other.statusView_), searchView_(other.searchView_),
      infoButton_(other.infoButton_), showSearch_(other.showSearch_), expandAll_(other.expandAll_),
      collapseAll_(other.collapseAll_), preview_(other.preview_), previewLoop_(other.previewLoop_),
      import_(other.import_), projectFolder_(other.projectFolder_), recordFolder_(other.recordFolder_),
      viewOptions_(other.viewOptions_)
{
    // Every shared object gets a reference of the copy's own; the values keep telling the
    // original, their owner.
    for (CmObject* shared : std::initializer_list<CmObject*>{
             informer_, statusView_, searchView_, infoButton_, showSearch_, expandAll_, collapseAll_, preview_,
             previewLoop_, import_, projectFolder_, recordFolder_, viewOptions_})
        if (shared)
            shared->retain();
    // Observing is not part of what is copied, so the copy registers itself with the tree and the
    // previewer. Its destructor removes exactly these registrations.
    if (pool_ && pool_->getTree())
        pool_->getTree()->addDependent(this);
    if (previewer_)
        previewer_->addDependent(this);
}

PPoolController::~PPoolController()
{
    if (pool_ && pool_->getTree())
        pool_->getTree()->removeDependent(this);
    // No longer watched before the stop, whose announcement would reach a half-gone
    // controller.
    if (PPreviewer* previewer = previewer_) {
        previewer_ = nullptr;
        previewer->removeDependent(this);
        // Stops only a preview this controller started; one that belongs to another client plays
        // on.
        if (previewer->isPlaying() && previewer->getClient() == this)
            previewer->stop();
    }
    for (UValue* value : {infoButton_, showSearch_, expandAll_, collapseAll_, preview_, previewLoop_})
        if (value) {
            // A control of a window that outlives the controller may still hold the value.
            if (value->getOwner() == this)
                value->setOwner(nullptr, 0);
            value->release();
        }
    for (CmObject* value : std::initializer_list<CmObject*>{import_, projectFolder_, recordFolder_, viewOptions_})
        if (value)
            value->release();
    // The tree view is missing from this list because no reference is held to it: it belongs to
    // the frame.
    for (CmObject* kept : std::initializer_list<CmObject*>{statusView_, searchView_, informer_})
        if (kept)
            kept->release();
}

UValue* PPoolController::makeSwitch()
{
    auto* value = new UValue();
    value->setOwner(this, 0);
    return value;
}

void PPoolController::setSwitch(UValue* value, bool on)
{
    // The owner hears of the change later, so what update does with it must hold when the
    // state already matches.
    if (value && (value->getValue() != 0) != on)
        value->setValue(on ? 1 : 0);
}

bool PPoolController::isOwnPreview() const
{
    // The client is the one given to startRange, so a preview that another window started on the
    // same previewer does not count.
    return previewer_ && previewer_->isPlaying() && previewer_->getClient() == this;
}

UValue* PPoolController::getValue(const char* name)
{
    if (!name)
        return nullptr;
    // These names are the contract with whoever asks for a value by name, so renaming one here
    // cuts off its control. An unknown name gives null.
    const struct {
        const char* name;
        UValue* value;
    } values[] = {{"infoButton", infoButton_},       {"showSearch", showSearch_},     {"expandAll", expandAll_},
                  {"collapseAll", collapseAll_},     {"preview", preview_},           {"previewLoop", previewLoop_},
                  {"import", import_},               {"projectFolder", projectFolder_}, {"recordFolder", recordFolder_},
                  {"viewOptions", viewOptions_}};
    for (const auto& entry : values)
        if (std::strcmp(entry.name, name) == 0)
            return entry.value;
    return nullptr;
}

UMenu* PPoolController::getViewMenu() const { return viewOptions_ ? viewOptions_->getMenu() : nullptr; }

// --- Content -------------------------------------------------------------------------------

UView* PPoolController::createView(const URect& frameRect)
{
    // The controller can be asked for a view more than once; the informer of the earlier view is
    // given back before a new one is made.
    if (informer_)
        informer_->release();
    informer_ = new PPoolInformer(pool_);
    informer_->setFolderIcons(findSkinBitmap("bmFolderClosed"), findSkinBitmap("bmFolderOpen"));

    auto* frame = new GEditFrame(frameRect, this);
    // The strip is on at the start only if the stored setting is above 0. A missing section leaves
    // the switch as it is.
    if (FDefaults* settings = FDefaultPool::getSection(PPoolInformer::kSection, PPoolInformer::kSectionVersion, true))
        if (settings->getInt(kShowStatusKey) > 0)
            setSwitch(infoButton_, true);

    // Children are placed in the frame's own coordinates: a frame at 100, 50 gives a tree view at
    // 0, 0 of the same size.
    URect local = frameRect;
    local.offset(-frameRect.left, -frameRect.top);
    // The viewer does nothing with the option bit while it is built, so it goes in with
    // the construction flags.
    treeView_ = new GTreeView(local, informer_, kTreeViewerFlags | kTreeViewerOption, kTreeScrollFlags, kTreeHeaderHeight);
    treeView_->setSizeMode(kFollowAll);
    frame->addChild(treeView_);

    // Shown directly on the new frame, without waiting for the switch to notify. When that notice
    // arrives, showStatusBar finds the strip in place and returns.
    if (infoButton_->getValue())
        showStatusBar(frame, true);

    // The menu ticks are taken from the columns the viewer really shows, so they agree with it
    // from the first opening. The bit number of a column is its menu tag.
    CmBitSet shown;
    GTreeViewer* viewer = treeView_->getViewer();
    if (viewer && viewer->getColumnList() && viewer->getColumnList()->getShownColumns(shown))
        if (UMenu* menu = getViewMenu())
            for (int32_t tag = kFirstColumnTag; tag <= kLastColumnTag; ++tag)
                if (UMenuItem* item = menu->findItemByTag(tag))
                    item->setChecked(shown.test(tag));
    return frame;
}

void PPoolController::setFrame(UView* frame)
{
    GEditUnitController::setFrame(frame);
    // The frame's children go with it.
    if (!frame)
        treeView_ = nullptr;
}

UView* PPoolController::createToolBar(const URect&)
{
    auto* bar = new UToolBar(URect(0, 0, kToolBarWidth, kToolBarHeight), "");
    // The bar is returned even when the skin has no such template; it is empty then and keeps its
    // default size.
    if (UView* content = createSkinTemplateView("PoolToolBar", this)) {
        bar->setFrame(content->getFrame(), false);
        content->setSizeMode(kFollowAll);
        bar->addChild(content);
    }
    return bar;
}

bool PPoolController::getTitle(CmStr& text)
{
    CmStr name;
    if (PPoolInformer::isLibraryPool(pool_)) {
        text = tr("Library - ");
        FPath* document = pool_->getDocumentPath();
        // A library is named after its document, any other pool after its root. Both fall back to
        // "Untitled" when there is no name or an empty one.
        if (!document || !document->getBaseName(name) || name.isEmpty())
            name = tr("Untitled");
    } else {
        text = tr("Pool - ");
        MRoot* root = pool_ ? pool_->getRoot() : nullptr;
        const char* title = root ? root->getName() : nullptr;
        name = title && *title ? title : tr("Untitled");
    }
    text.append(name.text());
    return true;
}

// --- Selection -----------------------------------------------------------------------------

GTreeViewer* PPoolController::getTreeViewer() const { return treeView_ ? treeView_->getViewer() : nullptr; }

CmObject* PPoolController::getFirstSelected() const
{
    GTreeViewer* viewer = getTreeViewer();
    if (!viewer || !informer_)
        return nullptr;
    CmLinkedList selected;
    informer_->getSelection(selected, true, viewer);
    // May be an item, a region or something else, and may lie in the trash; callers check its type
    // themselves.
    return selected.isEmpty() ? nullptr : selected.at(0);
}

PMediaDescriptor* PPoolController::getSelectedMedia() const
{
    GTreeViewer* viewer = getTreeViewer();
    if (!viewer || !informer_ || !pool_)
        return nullptr;
    CmLinkedList selected;
    informer_->getSelection(selected, true, viewer);
    for (int32_t i = 0; i < selected.getCount(); ++i) {
        auto* item = dynamic_cast<PMediaDescriptor*>(selected.at(i));
        // Goes past items in the trash and objects that are not media, so the answer can be a
        // later part of the selection. It is null when nothing fits.
        if (item && !pool_->isInTrash(item))
            return item;
    }
    return nullptr;
}

// --- Status strip and search pane ------------------------------------------------------------

bool PPoolController::isShownIn(const UView* view) const { return view && view->getParent(); }

void PPoolController::showStatusBar(UView* frame, bool show)
{
    if (!frame)
        return;
    if (!show) {
        // The parent decides whether the strip is shown; there is no separate flag. Hiding a strip
        // that is not in this frame does nothing.
        if (statusView_ && statusView_->getParent() == frame) {
            frame->removeChildShifting(statusView_, 0, UView::kShiftVertical);
            // The frame's reference comes back; ours stays for the next show.
            statusView_->release();
        }
        return;
    }
    if (statusView_ && statusView_->getParent() == frame)
        return;
    URect local;
    frame->getLocalRect(local);
    // Ends short of the right edge by the width of the scroll bar. The rectangle is worked out on
    // each show, since the window may have changed size while the strip was hidden.
    const URect bar(local.left, local.bottom - kStatusBarHeight, local.right - poolMetric(kScrollBarMetric), local.bottom);
    if (statusView_) {
        statusView_->setFrame(bar, false);
    } else {
        statusView_ = new PPoolStatusView(bar);
        statusView_->setPool(pool_);
        statusView_->setSizeMode(kFollowBottom);
    }
    // The frame takes over one reference when the view is inserted. This extra one pays for it, so
    // the controller's own survives the removal.
    statusView_->retain();
    frame->insertChildShifting(statusView_, 0, UView::kShiftVertical);
}

void PPoolController::showSearchView(UView* frame, bool show)
{
    if (!frame)
        return;
    if (!show) {
        // The separator is found by its class because no pointer to it is kept. It goes before the
        // pane, since it refers to the pane and the tree, and each show makes a new one.
        std::vector<UView*> children;
        frame->getChildren(children);
        for (UView* child : children)
            if (child->isA("USeparatorView")) {
                frame->removeChild(child);
                child->release();
                break;
            }
        if (searchView_ && searchView_->getParent() == frame) {
            frame->removeChildShifting(searchView_, 0, UView::kShiftVertical);
            searchView_->release();
        }
        return;
    }
    // The pane takes its height from the tree and the separator needs both, so nothing is shown
    // without a tree view. A pane already in the frame is left alone.
    if (!treeView_ || (searchView_ && searchView_->getParent() == frame))
        return;
    URect area;
    frame->getLocalRect(area);
    // With the strip visible the pane ends just above it, otherwise at the lower edge of the
    // frame.
    if (statusView_ && statusView_->getParent() == frame)
        area.bottom = statusView_->getFrame().top - kSearchGap;
    // The tree keeps at least kMinTreeHeight pixels, however small the window is.
    const int32_t highest = std::min(area.bottom, treeView_->getFrame().top + kMinTreeHeight);
    if (searchView_) {
        // A pane shown before comes back at its last height, so a size set with the separator is
        // kept, unless the tree would become too small.
        area.top = std::max(area.bottom - searchView_->getFrame().getHeight(), highest);
        searchView_->setFrame(area, false);
    } else {
        // The first time the pane takes half the height of the tree: with the bottom at 400 and a
        // tree 300 high it starts at 250. If highest lies further down, that wins and the pane
        // gets smaller.
        area.top = std::max(area.bottom - treeView_->getFrame().getHeight() / 2, highest);
        searchView_ = new PSearchView(area, pool_);
        URect made = searchView_->getFrame();
        // The pane may come out of its constructor with a size of its own, so it is moved to end
        // at the intended bottom. If it ended at 380 where 400 was wanted, it moves down by 20.
        made.offset(0, area.bottom - made.bottom);
        searchView_->setFrame(made, false);
    }
    searchView_->retain();
    frame->insertChildShifting(searchView_, 0, UView::kShiftVertical);
    // The search pane keeps its frame; the tree ends above the bar.
    auto* separator = new USeparatorView(treeView_, searchView_, USeparatorView::kHorizontal | USeparatorView::kKeepSecondFrame);
    // Dragging the bar cannot make either the tree or the pane smaller than this limit.
    separator->setFirstMinimum(kSeparatorLimit);
    separator->setSecondMinimum(kSeparatorLimit);
    // On a window resize only the tree changes its height; the pane and the bar move along with
    // the lower edge.
    searchView_->setSizeMode(kFollowBottom);
    separator->setSizeMode(kFollowBottom);
    treeView_->setSizeMode(kFollowAll);
    frame->addChild(separator);
}

// --- Texts -----------------------------------------------------------------------------------

void PPoolController::updateProjectFolderText()
{
    CmStr text;
    FPath* folder = pool_ ? pool_->getFolderPath() : nullptr;
    // One question mark stands for all cases: no pool, no folder and an empty path.
    if (!folder || !folder->getFullPath(text) || text.isEmpty())
        text = "?";
    projectFolder_->setString(text.text());
}

void PPoolController::updateRecordFolderText(bool redraw)
{
    CmStr text;
    // A library pool is treated as having no record folder and shows "-". A null pool also ends
    // here as a null folder, which is why the next line can use pool_ without a test.
    GTreeEntry* folder = pool_ && !PPoolInformer::isLibraryPool(pool_) ? pool_->getRecordFolder() : nullptr;
    if (!folder || !pool_->getTree() || !pool_->getTree()->getPath(folder, text, kPathSeparator) || text.isEmpty())
        text = "-";
    recordFolder_->setString(text.text());
    if (redraw)
        if (GTreeViewer* viewer = getTreeViewer())
            viewer->invalidateAll();
}

// --- Preview ---------------------------------------------------------------------------------

void PPoolController::watchPreviewer(PPreviewer* previewer)
{
    // Returning early for the same previewer keeps the controller from registering twice, which
    // would take two removals to undo.
    if (previewer_ == previewer)
        return;
    if (previewer_)
        previewer_->removeDependent(this);
    previewer_ = previewer;
    if (previewer_)
        previewer_->addDependent(this);
}

bool PPoolController::startPreview(PMediaDescriptor* item, int32_t start, int32_t length)
{
    if (!item || item->getFileStatus() != PMediaDescriptor::kStatusPresent)
        return false;
    // Previewers are registered in the studio under the class name of the media they play, so the
    // class of the item selects the one to use.
    CmObject* found = PStudio::getStudio() ? PStudio::getStudio()->lookupByName(item->getClassName()) : nullptr;
    auto* previewer = dynamic_cast<PPreviewer*>(found);
    // Watching starts before playback, so the announcement of the start already reaches update and
    // sets the switch. If none was found, this ends the watch on the former one.
    watchPreviewer(previewer);
    if (!previewer)
        return false;
    // Passing this as the client is what lets isOwnPreview recognise the preview later.
    previewer->startRange(item, start, length, this);
    return true;
}

void PPoolController::stopPreview()
{
    // Stops the previewer whoever its client is; callers that must spare others ask isOwnPreview
    // first.
    if (previewer_)
        previewer_->stop();
}

bool PPoolController::isPreviewing() const { return previewer_ && previewer_->isPlaying(); }

// --- Notifications ---------------------------------------------------------------------------

void PPoolController::update(CmObject* sender, int32_t hint)
{
    // Has to come first: members such as the previewer can be null, and a null sender would match
    // them in the comparisons below and be followed as a pointer.
    if (!sender) {
        GEditUnitController::update(sender, hint);
        return;
    }
    if (sender == infoButton_) {
        showStatusBar(getFrame(), infoButton_->getValue() != 0);
    } else if (sender == showSearch_) {
        showSearchView(getFrame(), showSearch_->getValue() != 0);
    } else if (sender == expandAll_ || sender == collapseAll_) {
        // The buttons act when pressed and not when they spring back to 0.
        if (static_cast<UValue*>(sender)->getValue() != 0)
            if (GTreeViewer* viewer = getTreeViewer())
                viewer->expandAll(sender == expandAll_);
    } else if (sender == preview_) {
        // Off stops only this window's preview: the previewer may have gone to another client.
        if (preview_->getValue() == 0) {
            if (isOwnPreview())
                stopPreview();
            return;
        }
        // The switch is also turned on from the previewer branch, once playback runs. Without this
        // return, that notice would start the same preview over again.
        if (isOwnPreview())
            return;
        bool started = false;
        CmObject* selected = getFirstSelected();
        if (auto* item = dynamic_cast<PMediaDescriptor*>(selected))
            started = startPreview(item, 0, 0);
        else if (auto* region = dynamic_cast<PRegionClip*>(selected); region && region->getClip())
            started = startPreview(region->getClip(), toFrames(region->getStart()), toFrames(region->getLength()));
        // Nothing playable was selected or no previewer took it, so the button goes back up. The
        // notice that follows finds no preview of its own and stops nothing.
        if (!started)
            setSwitch(preview_, false);
    } else if (sender == previewLoop_) {
        // Passed on only if the previewer differs. Its own announcement sets this switch in turn,
        // and the test ends the exchange after one round.
        if (previewer_ && previewer_->isLooping() != (previewLoop_->getValue() != 0))
            previewer_->setLooping(previewLoop_->getValue() != 0);
    } else if (sender == previewer_) {
        // Also turns the button off when another client takes over the previewer, since the
        // preview is then no longer this window's.
        setSwitch(preview_, isOwnPreview());
        setSwitch(previewLoop_, previewer_->isLooping());
    } else if (pool_ && sender == pool_->getTree()) {
        // A hidden strip is not updated. The record folder text is renewed on any change of the
        // tree, because renaming or moving a folder changes its path.
        if (statusView_ && isShownIn(statusView_))
            statusView_->update(sender, hint);
        updateRecordFolderText(false);
    } else {
        GEditUnitController::update(sender, hint);
    }
}

void registerPoolControllerClasses()
{
    registerClass<PPoolController>(GEditUnitController::classRecord(), &createDefaultInstance<PPoolController>);
}

} // namespace lumetra
