/*
 * Shows a project root in a browser window and keeps its two panes, the tree and the folder table,
 * in step with the project's own selection. The window owns an edit controller whose unit,
 * PArrExplorerController, builds the view, supplies the toolbars' values and listens to the
 * project document, the pane selections and the sync switch. With sync on, a user's selection goes
 * out through update and selectInProject, and a change in the project comes in through
 * handleMessage and syncFromProject. Both directions need createView to have registered the pane
 * viewers first.
 */
#include "project/browser/PArrExplorer.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GViewer.h"
#include "framework/treeviewers/GExplorerView.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/treeviewers/GTreeSelection.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeIterator.h"
#include "framework/GActionProcessor.h"
#include "model/MEvent.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "project/browser/PArrInformer.h"
#include "editors/timeview/PTimeScale.h"
#include "transport/values/TTimeDomainValue.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/USeparatorView.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

namespace lumetra {

namespace {

constexpr int16_t kFollowAll = 0xF00;
// The same bit as PArrBrowseLink::kTrack, tested against a link's kind flags; the two must stay
// equal.
constexpr uint32_t kTrackFlag = 0x80;

UTranslatedString kTitleFormat{"Browse Project - %s"};
UTranslatedString kStructure{"Project Structure"};

PArrBrowseLink* linkOf(const GTreeEntry* entry)
{
    return entry ? dynamic_cast<PArrBrowseLink*>(entry->getDataObject()) : nullptr;
}

// The root's owner when that is a CmObject, else null. The controller depends on this object, not
// on the root, and looks up the project window by it.
CmObject* documentOf(MRoot* root) { return root ? dynamic_cast<CmObject*>(root->getOwner()) : nullptr; }

// The caller keeps the reference from new. Changes are reported to `owner`, told apart by `tag`,
// so the owner has to be cleared before it goes away.
UValue* onOffValue(CmObject* owner, int32_t tag)
{
    auto* value = new UValue;
    value->setType(UValue::kTypeOnOff);
    value->setOwner(owner, tag);
    return value;
}

} // namespace

// --- The window --------------------------------------------------------------------------------

PArrExplorer::PArrExplorer(MRoot* root, PTimeScale* timeScale)
    : UDocWindow(URect(kLeft, kTop, kRight, kBottom), kStyle, nullptr)
{
    setContentTitle("browser");
    auto* edit = new GEditController();
    setOwner(edit); // the window's use is the only reference from here on
    edit->release();
    auto* unit = new PArrExplorerController(root, timeScale);
    edit->addUnit(unit);
    unit->release();
    if (root && root->getActionProcessor()) {
        root->getActionProcessor()->retain();
        edit->setActionProcessor(root->getActionProcessor());
    }
    const URect& frame = getFrame();
    if (UView* content = edit->createContentView(URect(0, 0, frame.getWidth(), frame.getHeight()))) {
        content->setSizeMode(kFollowAll);
        addChild(content);
        setName(content->getName().text() ? content->getName().text() : "");
    } else {
        setName("");
    }
    URect limits;
    getSizeLimits(limits);
    limits.left = kMinimumWidth;
    setSizeLimits(limits);
}

PArrExplorer::~PArrExplorer() = default;

PArrExplorer* PArrExplorer::findFor(MRoot* root)
{
    UDesktop* desktop = UDesktop::getDesktop();
    if (!desktop || !root)
        return nullptr;
    return dynamic_cast<PArrExplorer*>(desktop->findWindowForModel("PArrExplorer", root));
}

PArrExplorer* PArrExplorer::openFor(MRoot* root, PTimeScale* timeScale)
{
    if (!root || !UController::getController())
        return nullptr;
    // An open window for this root is reused, and `timeScale` is then ignored.
    if (PArrExplorer* open = findFor(root)) {
        open->show();
        open->bringToFront();
        return open;
    }
    return new PArrExplorer(root, timeScale);
}

// --- The edit unit ----------------------------------------------------------------------------

PArrExplorerController::PArrExplorerController(MRoot* root, PTimeScale* timeScale) : root_(root), timeScale_(timeScale)
{
    // The root is retained for the controller's life. The time scale is kept as a plain pointer,
    // so it must still exist when getValue first makes the "domain" value.
    if (root_) {
        root_->retain();
        if (CmObject* document = documentOf(root_))
            document->addDependent(this);
    }
}

PArrExplorerController::~PArrExplorerController()
{
    followSelections(false);
    for (int32_t i = 0; GViewer* viewer = getSubController(i); ++i)
        if (GSelection* selection = viewer->getSelection())
            selection->removeDependent(this);
    if (root_) {
        // The document is found through the root, so the dependency has to go before the root is
        // released.
        if (CmObject* document = documentOf(root_))
            document->removeDependent(this);
        root_->release();
        root_ = nullptr;
    }
    if (FDefaults* section = FDefaultPool::getSection(kSection, kSectionVersion, true))
        section->setInt(kSyncKey, syncSelection_ ? 1 : 0);
    // The owner is cleared first: a control may still hold a value after this release, and the
    // value must not report to an informer or controller that is gone.
    for (UValue** value : {&expandAllValue_, &collapseAllValue_, &addValue_, &syncValue_})
        if (*value) {
            (*value)->setOwner(nullptr, 0);
            (*value)->release();
            *value = nullptr;
        }
    for (UStringListValue** value : {&insertKindValue_, &filterKindValue_})
        if (*value) {
            (*value)->setOwner(nullptr, 0);
            (*value)->release();
            *value = nullptr;
        }
    if (domainValue_) {
        domainValue_->setOwner(nullptr, 0);
        domainValue_->release();
    }
}

// Looks the viewer up on each call, so the answer is null until createView has registered it;
// callers must test it.
GTreeViewer* PArrExplorerController::getTreeViewer() const
{
    for (int32_t i = 0; GViewer* viewer = getSubController(i); ++i)
        if (auto* tree = dynamic_cast<GTreeViewer*>(viewer))
            return tree;
    return nullptr;
}

GFolderViewer* PArrExplorerController::getFolderViewer() const
{
    for (int32_t i = 0; GViewer* viewer = getSubController(i); ++i)
        if (auto* folder = dynamic_cast<GFolderViewer*>(viewer))
            return folder;
    return nullptr;
}

bool PArrExplorerController::getTitle(CmStr& text)
{
    const char* name = root_ && root_->getName() ? root_->getName() : "";
    const char* format = kTitleFormat.getText();
    // The first call only measures. With the untranslated format and the name "Demo" it returns 17
    // + 4 = 21 and the buffer gets 22 bytes, one for the closing zero; a negative result counts as
    // 0.
    const int size = std::snprintf(nullptr, 0, format, name);
    std::vector<char> buffer(size_t(size > 0 ? size : 0) + 1);
    std::snprintf(buffer.data(), buffer.size(), format, name);
    text = buffer.data();
    return true;
}

UView* PArrExplorerController::createView(const URect& rect)
{
    if (!root_)
        return nullptr;
    auto* frame = new GEditFrame(rect, this);
    GTree* tree = PArrInformer::createTree(root_);
    // The containers' rows are sorted by the table's sort column as they are listed.
    tree->setFlags(tree->getFlags() | GTree::kReleaseData | GTree::kSortNewEntries);
    // Made before the toolbars, which are built with this controller: getValue answers null as
    // long as informer_ is unset.
    informer_ = new PArrInformer(tree, root_, false);

    UScheme* scheme = UScheme::getCurrentScheme();
    const int32_t m = scheme ? scheme->getMetric(0) : 0;
    UView* left = UIWizard::exists() ? UIWizard::instance().createView("BrowserToolbarLeft", this) : nullptr;
    UView* right = UIWizard::exists() ? UIWizard::instance().createView("BrowserToolbarRight", this) : nullptr;

    URect area(m, m, rect.getWidth() - m, rect.getHeight() - m);
    // The area already starts at m, so adding the toolbar's height less m puts its top at exactly
    // that height: with m = 4 and a height of 30, 4 + 30 - 4 = 30.
    if (left)
        area.top += left->getFrame().getHeight() - m;
    auto* explorer = new GExplorerView(area, informer_, kStructure.getText(), true, kTreePaneWidth, kScrollStyle);
    explorer->setSizeMode(kFollowAll);
    frame->addChild(explorer);
    // getTreeViewer and getFolderViewer search the registered sub-controllers, so without these
    // calls syncing would find no pane and return at once.
    if (GTreeView* treeView = explorer->getTreeView())
        if (GTreeViewer* viewer = treeView->getViewer())
            addSubController(viewer);
    if (GFolderView* folderView = explorer->getFolderView())
        if (GFolderViewer* viewer = folderView->getViewer())
            addSubController(viewer);
    if (left) {
        left->setSizeMode(int16_t(UView::kAttachLeft | UView::kAttachTop));
        frame->addChild(left);
        // The explorer begins m in from the frame's left, so `right - m` is the toolbar's right
        // edge in the explorer's own coordinates; the tree pane can't get narrower than the
        // toolbar above it.
        if (USeparatorView* separator = explorer->getSeparator())
            separator->setFirstMinimum(left->getFrame().right - m);
    }
    if (right) {
        // Along the right edge, where it stays when the window grows.
        const URect& made = right->getFrame();
        const int32_t at = rect.getWidth() - made.getWidth();
        right->setFrame(URect(at, made.top, at + made.getWidth(), made.bottom), false);
        right->setSizeMode(int16_t(UView::kAttachRight | UView::kAttachTop));
        frame->addChild(right);
    }
    tree->release();
    informer_->release();

    FDefaults* section = FDefaultPool::getSection(kSection, kSectionVersion, true);
    // A missing section reads as sync off. The value exists by now only if a toolbar asked for it;
    // one made later takes syncSelection_ in getValue.
    syncSelection_ = section && section->getInt(kSyncKey) != 0;
    if (syncSelection_) {
        if (syncValue_)
            syncValue_->setValue(1);
        // Tracks have child entries only once these are fetched, so they are loaded first;
        // otherwise a selected part below an unopened track would have no entry to find.
        loadTrackEntries();
        syncFromProject();
    }
    return frame;
}

bool PArrExplorerController::removeSubController(GViewer* viewer)
{
    // Done while the viewer is still listed, since followSelections and the destructor only reach
    // registered viewers.
    if (viewer)
        if (GSelection* selection = viewer->getSelection())
            selection->removeDependent(this);
    return GEditUnitController::removeSubController(viewer);
}

UValue* PArrExplorerController::getValue(const char* name)
{
    // Each value is made on the first request and kept, so a name gives the same object again. The
    // controller holds the reference that its destructor releases. Unknown names, and any name
    // before createView, give null.
    if (!informer_ || !name)
        return nullptr;
    if (std::strcmp(name, "collapseAll") == 0) {
        if (!collapseAllValue_)
            collapseAllValue_ = onOffValue(informer_, kCollapseAllTag);
        return collapseAllValue_;
    }
    if (std::strcmp(name, "expandAll") == 0) {
        if (!expandAllValue_)
            expandAllValue_ = onOffValue(informer_, kExpandAllTag);
        return expandAllValue_;
    }
    if (std::strcmp(name, "insert") == 0) {
        if (!insertKindValue_) {
            insertKindValue_ = new UStringListValue();
            informer_->setInsertValue(insertKindValue_);
            insertKindValue_->setEnabled(false);
        }
        return insertKindValue_;
    }
    if (std::strcmp(name, "filter") == 0) {
        if (!filterKindValue_) {
            filterKindValue_ = new UStringListValue();
            filterKindValue_->setEnabled(false);
            filterKindValue_->setOwner(informer_, 0);
            filterKindValue_->retain(); // the informer's reference
            informer_->setFilterValue(filterKindValue_);
        }
        return filterKindValue_;
    }
    if (std::strcmp(name, "domain") == 0) {
        if (!domainValue_) {
            domainValue_ = new TTimeDomainValue();
            if (timeScale_)
                domainValue_->setDomain(timeScale_->getDomain());
            informer_->setDisplayFormatValue(domainValue_);
        }
        return domainValue_;
    }
    if (std::strcmp(name, "add") == 0) {
        if (!addValue_)
            addValue_ = onOffValue(informer_, kInsertTag);
        return addValue_;
    }
    if (std::strcmp(name, "sync") == 0) {
        if (!syncValue_) {
            // The one value owned by this controller instead of the informer, so its changes
            // arrive in update, which knows it by kSyncTag.
            syncValue_ = onOffValue(this, kSyncTag);
            syncValue_->setValue(syncSelection_ ? 1 : 0);
        }
        return syncValue_;
    }
    return nullptr;
}

// --- Selections ------------------------------------------------------------------------------

void PArrExplorerController::followSelections(bool follow)
{
    GTreeViewer* tree = getTreeViewer();
    GFolderViewer* folder = getFolderViewer();
    for (GViewer* viewer : {static_cast<GViewer*>(folder), static_cast<GViewer*>(tree)})
        if (viewer)
            if (GSelection* selection = viewer->getSelection()) {
                // Removed even when about to be added, so repeated calls don't register this
                // controller twice.
                selection->removeDependent(this);
                if (follow)
                    selection->addDependent(this);
            }
    following_ = follow;
}

void PArrExplorerController::loadTrackEntries()
{
    GTreeViewer* viewer = getTreeViewer();
    GTree* tree = viewer ? viewer->getTree() : nullptr;
    if (!tree || !tree->getRoot())
        return;
    // Breadth first, through tracks only: a child that isn't a track is neither fetched nor
    // queued, so parts stay unopened, while tracks inside folder tracks are reached level by
    // level.
    std::deque<GTreeEntry*> queue{tree->getRoot()};
    while (!queue.empty()) {
        GTreeEntry* entry = queue.front();
        queue.pop_front();
        for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling()) {
            PArrBrowseLink* link = linkOf(child);
            if (!link || !(link->getKind() & kTrackFlag))
                continue;
            if (!child->getChildren())
                tree->fetchChildren(child);
            queue.push_back(child);
        }
    }
}

void PArrExplorerController::syncFromProject()
{
    GTreeViewer* treeViewer = getTreeViewer();
    GFolderViewer* folderViewer = getFolderViewer();
    GTree* tree = treeViewer ? treeViewer->getTree() : nullptr;
    if (!treeViewer || !folderViewer || !tree)
        return;
    // Detached while the panes are changed from here; otherwise update could send the same
    // selection back to the project.
    const bool wasFollowing = following_;
    followSelections(false);

    GTreeEntry* best = nullptr;
    int32_t bestDepth = -1;
    CmLinkedList found;
    found.setOwnershipMode(CmContainer::kModeShared);
    for (GTreeIterator walk(tree, GTreeIterator::kAll); !walk.isDone();) {
        const int32_t depth = walk.getDepth();
        GTreeEntry* entry = walk.next();
        PArrBrowseLink* link = linkOf(entry);
        GTreeEntry* parent = entry ? entry->getParent() : nullptr;
        PArrBrowseLink* parentLink = linkOf(parent);
        if (!link || !parentLink)
            continue;
        // At depth 2 or more an entry counts only when its parent is a track, which leaves out the
        // events inside parts.
        if (!(parentLink->getKind() & kTrackFlag) && depth >= 2)
            continue;
        auto* event = dynamic_cast<MEvent*>(link->getObject());
        if (!event || !event->isSelected())
            continue;
        // Only the deepest selected group survives, since the folder pane shows one parent's rows.
        // Suppose track A at depth 1, its parts P1 and P2 at depth 2 and then track B at depth 1
        // are selected: P1 replaces A, P2 joins it as a sibling, and B is dropped. At equal depth
        // under different parents the first one met wins.
        if (!best || depth > bestDepth) {
            found.removeAll();
            found.add(entry);
            best = entry;
            bestDepth = depth;
        } else if (parent == best->getParent()) {
            found.add(entry);
        }
    }
    if (best) {
        PArrBrowseLink* link = linkOf(best);
        // Anything but a track is shown by making its parent current in the tree and selecting it
        // as a row in the folder pane. The flush in between delivers waiting notifications, so
        // that the folder pane can take up the new parent before its rows are selected.
        if (!(link->getKind() & kTrackFlag) && best->getParent()) {
            treeViewer->setCurrentEntry(best->getParent(), false);
            FDependencies::getTable().flushDeferred(nullptr);
            folderViewer->selectEntries(found, true);
        } else {
            treeViewer->setCurrentEntry(best, false);
        }
    }
    // With sync on, following starts here even if it was off before, as on the first call from
    // createView.
    if (wasFollowing || syncSelection_)
        followSelections(true);
}

void PArrExplorerController::selectInProject(GSelection* selection)
{
    if (!selection || !root_)
        return;
    CmLinkedList objects;
    objects.setOwnershipMode(CmContainer::kModeShared);
    auto collect = [&objects](CmObject* item) {
        if (auto* entry = dynamic_cast<GTreeEntry*>(item))
            item = entry->getDataObject();
        if (auto* link = dynamic_cast<PArrBrowseLink*>(item))
            if (link->getObject())
                objects.add(link->getObject());
    };
    if (auto* entries = dynamic_cast<GTreeSelection*>(selection)) {
        const CmLinkedList& list = entries->getEntries();
        for (int32_t i = 0; i < list.getCount(); ++i)
            collect(list.at(i));
    } else {
        for (int32_t i = 0; i < selection->getCount(); ++i)
            collect(selection->at(i));
    }
    // An empty selection is not sent on, so clearing a pane leaves the project's selection as it
    // was.
    if (objects.getCount() == 0)
        return;
    UDesktop* desktop = UDesktop::getDesktop();
    UWindow* project = desktop ? desktop->findWindowForModel("UWindow", documentOf(root_)) : nullptr;
    if (!project)
        return;
    FMessage message("Select Objects");
    message.setObject("List", &objects, 0);
    project->handleMessage(&message);
}

// --- Notifications and messages ------------------------------------------------------------

void PArrExplorerController::update(CmObject* sender, int32_t hint)
{
    if (!sender)
        return;
    // Any notice from the document refreshes the title, whatever the hint, as the project's name
    // may have changed.
    if (root_ && sender == documentOf(root_)) {
        if (UWindow* window = getWindow()) {
            CmStr title;
            getTitle(title);
            window->setName(title.text() ? title.text() : "");
        }
        return;
    }
    if (auto* selection = dynamic_cast<GSelection*>(sender)) {
        if (!syncSelection_ || hint == UValue::kHintDestroyed)
            return;
        GTreeViewer* tree = getTreeViewer();
        GFolderViewer* folder = getFolderViewer();
        if (!tree || !folder)
            return;
        // Only what the user changed in the focused pane reaches the project.
        for (GViewer* viewer : {static_cast<GViewer*>(tree), static_cast<GViewer*>(folder)})
            if (sender == viewer->getSelection() && !viewer->isFocus())
                return;
        selectInProject(selection);
        return;
    }
    if (auto* value = dynamic_cast<UValue*>(sender); value && value->getTag() == kSyncTag) {
        if (hint == UValue::kHintDestroyed)
            return;
        syncSelection_ = value->getValue() != 0;
        if (syncSelection_) {
            // Switching on sends the tree's selection out to the project, the opposite way from
            // createView, which takes the project's in. The folder pane's selection isn't sent.
            if (GTreeViewer* tree = getTreeViewer())
                selectInProject(tree->getSelection());
            followSelections(true);
        } else {
            followSelections(false);
        }
        return;
    }
    GEditUnitController::update(sender, hint);
}

bool PArrExplorerController::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->is("Selection Changed")) {
        if (!root_ || message->getObject("Model") != static_cast<CmObject*>(root_)) {
            setMessageAnswer(message, 0);
            return false;
        }
        UWindow* window = getWindow();
        // While this window is active the change may come from its own panes, and pulling it back
        // in would disturb what the user is selecting. The message is answered with 1 either way.
        if (!(window && window->isActive()) && syncSelection_)
            syncFromProject();
        setMessageAnswer(message, 1);
        return true;
    }
    if (message->is("ModelCompare")) {
        // Answers for this root alone and doesn't ask the base class, so the sender can tell which
        // project this browser belongs to.
        const bool ours = root_ && message->getObject("Model") == static_cast<CmObject*>(root_);
        setMessageAnswer(message, ours ? 1 : 0);
        return ours;
    }
    UWindow* window = getWindow();
    UWindow* parent = window ? window->getParentWindow() : nullptr;
    // Actions of the categories Project and AddTrack go up to the parent window, both when queried
    // and when performed, so one place decides whether they are available and carries them out.
    // Other actions, and all of them when there is no parent window, go to the base class.
    if (parent && (message->isID(kActionPerform) || message->isID(kActionQuery))) {
        CmObject* object = message->getObject("Action");
        if (auto* action = object && object->isA("GAction") ? static_cast<GAction*>(object) : nullptr) {
            const char* category = action->getCategory().text();
            if (category && (std::strcmp(category, "Project") == 0 || std::strcmp(category, "AddTrack") == 0))
                return parent->handleMessage(message);
        }
    }
    return GEditUnitController::handleMessage(message);
}

void registerExplorerClasses()
{
    registerClass<PArrExplorer>(UDocWindow::classRecord(), &createDefaultInstance<PArrExplorer>);
    registerClass<PArrExplorerController>(GEditUnitController::classRecord(),
                                          &createDefaultInstance<PArrExplorerController>);
}

} // namespace lumetra
