/*
 * Runs an audio file search from a panel of controls and shows the hits in a list that fills while
 * the walk goes on. Control changes reach update() by their tags, and startSearch() hands the
 * pattern and a folder to a PSearchThread. The thread's posted messages come back through
 * handleMessage() to answer(), which appends each path to results_ and widens the columns.
 * searchFinished() then deletes the thread and restores the controls. The cell definition and the
 * pane read the same results_ list. A non-null thread_ marks a search as running, and the thread
 * must be joined before posted messages are cancelled.
 */
#include "project/pool/PSearchView.h"

#include "project/pool/PoolMetrics.h"
#include "audio/clips/PAudioClip.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "model/PPool.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "project/pool/PAudioPreviewController.h"
#include "project/pool/PFilePreview.h"
#include "project/pool/PSearchThread.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UAnimation.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UFilmStrip.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"

#include <algorithm>
#include <vector>

namespace lumetra {

namespace {


// The list holds the references of its elements, so removing an element or releasing the list can
// free it. Pointers taken from such a list, searchRoot_ among them, are borrowed.
CmLinkedList* ownedList()
{
    auto* list = new CmLinkedList;
    list->setOwnershipMode(CmContainer::kModeOwned);
    return list;
}

CmStr fullPath(const FPath* path)
{
    // A null path gives an empty text, so callers can append the result without a check.
    CmStr text;
    if (path)
        path->getFullPath(text);
    return text;
}

constexpr int32_t kResultListFlags = 5312539;
constexpr int32_t kHeaderHeight = 16;
constexpr int32_t kNameColumnWidth = 100;
constexpr int32_t kPathColumnWidth = 250;

// The column order is a contract: drawCell() paints the name in column 0 and the folder in column
// 1, and startSearch() and answer() set the widths by the same indices.
UColumnList* resultColumns()
{
    auto* columns = new UColumnList(3 | UColumnList::kTranslateTitles);
    columns->addColumn(kNameColumnWidth, "Name", 50, 0);
    columns->addColumn(kPathColumnWidth, "Path", 100, 0);
    return columns;
}

} // namespace

// --- PFileFinderDef --------------------------------------------------------------------------

FNPath* PFileFinderDef::pathAt(int32_t row) const
{
    if (!results_ || row < 0)
        return nullptr;
    // Between beginDrawing() and endDrawing() the running counter rowIndex_ picks the path and the
    // argument is ignored. Outside a drawing pass the counter is -1 and the argument counts. The
    // cast gives null for an element that is no FNPath.
    return dynamic_cast<FNPath*>(results_->at(rowIndex_ >= 0 ? rowIndex_ : row));
}

bool PFileFinderDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    FNPath* path = pathAt(row);
    if (!path || !port)
        return false;
    // The cell is inset on a copy: a cell from 100 to 200 draws its text between 103 and 197.
    URect inner = cell;
    inner.left += 3;
    inner.right -= 3;
    CmStr text;
    if (column == 0)
        text = path->getName();
    else if (column == 1)
        path->copyFolder(text);
    else
        return true;
    port->drawTextInRect(text.text(), inner, 1, 0);
    return true;
}

const char* PFileFinderDef::getRowText(int32_t row)
{
    // Looks the row up directly, not through pathAt(), so a text asked for during drawing is still
    // that of the given row and not of the one being painted.
    FNPath* path = results_ && row >= 0 ? dynamic_cast<FNPath*>(results_->at(row)) : nullptr;
    return path ? path->getName() : nullptr;
}

// The clicked row is not used. A double click replays the clip the preview already holds, which
// update() loads from the first selected row, and a drag goes by the list's selection.
bool PFileFinderDef::editCell(const URect&, int32_t column, int32_t row, bool fromKeyboard)
{
    if (column != 0 || fromKeyboard)
        return true;
    UController* controller = UController::getController();
    if (controller && controller->isDoubleClick()) {
        // Played again from its start.
        if (preview_ && preview_->getController()) {
            PAudioClip* clip = preview_->getController()->getClip();
            if (clip) {
                // Our own reference keeps the clip alive between the two calls, even if the
                // preview lets go of its clip in the first one.
                clip->retain();
                preview_->togglePlay(nullptr);
                preview_->togglePlay(clip);
                clip->release();
            }
        }
        return true;
    }
    if (controller && view_ && controller->waitForDrag()) {
        auto* pack = new UDragPack(nullptr, view_, 0);
        int32_t items = 0;
        // Each selected row gets a clip made for the drag alone; our reference to it ends as soon
        // as the pack has been offered it. Only accepted items count, so a drag with nothing in it
        // is not tracked.
        for (int32_t i = 0; results_ && i < results_->getCount(); ++i)
            if (view_->isRowSelected(i))
                if (auto* path = dynamic_cast<FNPath*>(results_->at(i))) {
                    auto* clip = new PAudioClip(path);
                    items += pack->addItem(clip) ? 1 : 0;
                    clip->release();
                }
        if (items > 0)
            pack->track();
        pack->release();
    }
    (void)row;
    return true;
}

// --- PSearchAnimation ------------------------------------------------------------------------

PSearchAnimation::PSearchAnimation(const URect& frame, UBitmap* strip, int32_t frames, int32_t intervalMs)
    : UView(frame, nullptr)
{
    // Without a strip both pointers stay null: start() and stop() still keep the running state,
    // and draw() paints nothing.
    if (!strip)
        return;
    strip_ = new UFilmStrip(strip, std::max(1, frames), UFilmStrip::kVertical, intervalMs, 0);
    animation_ = new UFilmStripAnimation(this, strip_);
    animation_->setRepeat(1);
}

PSearchAnimation::~PSearchAnimation()
{
    // The animation goes before the strip because it was built on the strip and on this view.
    if (animation_) {
        animation_->stop();
        animation_->release();
    }
    if (strip_)
        strip_->release();
}

void PSearchAnimation::start()
{
    running_ = true;
    if (animation_)
        animation_->start();
    invalidateAll();
}

void PSearchAnimation::stop()
{
    running_ = false;
    if (animation_)
        animation_->stop();
    invalidateAll();
}

bool PSearchAnimation::isRunning() const { return running_; }

void PSearchAnimation::draw(const URect&)
{
    // A stopped animation paints nothing, so the repaint asked for by stop() takes the last frame
    // off the panel.
    if (!animation_ || !running_)
        return;
    UDrawPort port(this);
    const URect all(0, 0, getWidth(), getHeight());
    animation_->draw(&port, all, all, 4);
}

// --- PSearchView ------------------------------------------------------------------------------

PSearchView::PSearchView() : results_(ownedList()), recent_(ownedList()), volumes_(ownedList()) {}

PSearchView::PSearchView(const URect& frame, PPool* pool)
    : UFrame(frame, 1, nullptr), results_(ownedList()), recent_(ownedList()), volumes_(ownedList()), pool_(pool)
{
    if (UScheme* scheme = getScheme())
        setBrush(scheme->getBrush(18));
    // The volumes are read here, before rebuildFolderMenu() needs them. Menu indices are computed
    // from their count, so a change to this list must be followed by a rebuild of the menu.
    FNFileSystem::getNativeFileSystem().listVolumes(*volumes_, kVolumeMask);
    preview_ = new PFilePreview(kPreviewName);
    const int32_t m0 = poolMetric(0), m1 = poolMetric(1), m2 = poolMetric(2), m3 = poolMetric(3);

    auto* panel = new UView(URect(0, 0, kPanelWidth, getHeight()), nullptr);
    URect r(m0, m0, m0 + kPanelWidth, m0 + m3);
    name_ = new UStringValue();
    // The owner and tag route the value's changes to update(), which switches on the tag.
    name_->setOwner(this, kNameTag);
    auto* edit = new UTextEdit(r, 49, name_, tr("Name"), 160);
    name_->release();
    panel->addChild(edit);

    r.offset(0, m0 + m3);
    menu_ = new UMenu("No Title");
    folderValue_ = new UMenuValue(menu_, false);
    folderValue_->setOwner(this, kFolderTag);
    folderMenu_ = new UOptionMenu(r, 24593, folderValue_, tr("Folder"), 160);
    folderValue_->release();
    menu_->release();
    if (UScheme* scheme = getScheme()) {
        UFont font = scheme->getFont(2);
        font.setColor(scheme->getBrush(10).getColor());
        folderMenu_->setFont(font);
    }
    panel->addChild(folderMenu_);
    // Needs menu_, folderValue_ and folderMenu_ in place, since it fills the first and updates the
    // other two.
    rebuildFolderMenu();

    r.offset(0, m0 + m3);
    r.right = r.left + m2;
    r.bottom = r.top + m1;
    auto* search = new UIntValue(0, 1);
    search->setOwner(this, kSearchTag);
    searchButton_ = new UTextButton(r, 0, search, tr("Search"));
    search->release();
    searchButton_->setSizeMode(0x100);
    searchButton_->sizeToChildren(0, 0);
    panel->addChild(searchButton_);

    r.offset(m0 + m2, 0);
    r.right = m0 + 164;
    auto* import = new UIntValue(0, 1);
    import->setOwner(this, kImportTag);
    importButton_ = new UTextButton(r, 0, import, tr("Import"));
    import->release();
    importButton_->setSizeMode(0x100);
    importButton_->sizeToChildren(0, 0);
    importButton_->setEnabled(false);
    panel->addChild(importButton_);

    if (UIDescription* skin = UIDescription::getCurrent())
        if (UBitmap* strip = skin->findBitmap("bmSearchAni")) {
            // The frames lie one below the other, so a strip 120 high holds 6 frames of 20. The
            // view is centred in the space right of the Import button: with the button ending at
            // 170 and a strip 20 wide, left is 170 + (230 - 170 - 20) / 2 = 190.
            const int32_t h = strip->getHeight() / kAnimationFrames, w = strip->getWidth();
            // Read from the button and not from r, because sizeToChildren() may have changed its
            // size.
            const URect buttons = importButton_->getFrame();
            const int32_t left = buttons.right + (kPanelWidth - buttons.right - w) / 2;
            const int32_t top = buttons.top + (buttons.getHeight() - h) / 2;
            animation_ = new PSearchAnimation(URect(left, top, left + w, top + h), strip, kAnimationFrames,
                                              kAnimationInterval);
            panel->addChild(animation_);
        }

    r.offset(-(m0 + m2), 2 * m0 + m1);
    // Only the top of the moved rectangle is kept; the left edge and the width are set anew.
    r = URect(m0, r.top, m0 + 20, r.top + m1);
    if (UView* controls = preview_->createView(r))
        panel->addChild(controls);
    // Must come before the list is made, whose height is at least that of the finished panel.
    panel->sizeToChildren(0, 0);
    panel->setSizeMode(0x300);
    addChild(panel);

    def_ = new PFileFinderDef(results_, preview_);
    list_ = new UMatrixView(URect(kPanelWidth, 0, getWidth(), std::max(getHeight(), panel->getHeight())),
                            kResultListFlags, def_, resultColumns(), kHeaderHeight);
    list_->setSizeMode(int16_t(kSizeModeMask));
    addChild(list_);
    // Makes the list report to update(), where it is recognised by its pointer and not by a tag.
    // The destructor takes the dependency back.
    list_->addDependent(this);
    // The status line is a child of list_, so the list has to exist first.
    setStatusText(tr("Search Audio Files..."));
}

PSearchView::~PSearchView()
{
    if (thread_) {
        // With the flag set, the join in the thread's destructor waits only for the entry in
        // progress and not for the whole walk.
        thread_->requestStop();
        delete thread_;
        thread_ = nullptr;
    }
    // Comes after the join: a thread still walking could post to this pane again once the queue
    // had been cleared.
    FMessenger::getMessenger()->cancelPosted(this, nullptr);
    if (list_)
        list_->removeDependent(this);
    if (preview_)
        preview_->release();
    // searchRoot_ needs no release of its own, as it points into one of these lists.
    for (CmLinkedList* list : {results_, recent_, volumes_})
        list->release();
}

// With two volumes the menu rows are 0 for the local drives, 1 and 2 for the volumes and 3 for the
// separator, so the first recent folder is row 4. Any row added to the menu above the recent
// folders must be counted here.
int32_t PSearchView::getFirstRecentIndex() const { return volumes_->getCount() + 2; }

// The row order is what folderChosen() decodes: local drives, volumes, separator, recent folders
// with a separator of their own if there are some, and the folder chooser last. A pane made by the
// default constructor has no menu and returns at once.
void PSearchView::rebuildFolderMenu()
{
    if (!menu_)
        return;
    menu_->removeAllItems();
    CmStr local(tr("Local Drives"));
    // The disks are listed afresh at each rebuild and serve only the label, as in "Local Drives
    // (C:, D:)". The selectable volumes come from volumes_.
    CmLinkedList disks;
    disks.setOwnershipMode(CmContainer::kModeOwned);
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    files.listVolumes(disks, FNFileSystem::kVolumeHarddisk);
    if (disks.getCount() > 0) {
        local += " (";
        for (int32_t i = 0; i < disks.getCount(); ++i) {
            if (i > 0)
                local += ", ";
            local += fullPath(static_cast<FPath*>(disks.at(i)));
        }
        local += ")";
    }
    menu_->appendItem(local.text(), 0);
    for (int32_t i = 0; i < volumes_->getCount(); ++i) {
        auto* volume = static_cast<FPath*>(volumes_->at(i));
        const CmStr path = fullPath(volume);
        CmStr name;
        // An ejectable volume is labelled with the name of its kind, any other with its own name.
        // If that name is empty, the path stands alone without brackets.
        if (files.getVolumeKind(volume) == FNFileSystem::kVolumeEjectable)
            name = files.getVolumeKindName(FNFileSystem::kVolumeEjectable);
        else
            files.getVolumeName(volume, name);
        CmStr item;
        if (!name.isEmpty()) {
            item = name;
            item += " (";
            item += path;
            item += ")";
        } else {
            item = path;
        }
        menu_->appendItem(item.text(), 0);
    }
    menu_->addSeparator();
    for (int32_t i = 0; i < recent_->getCount(); ++i)
        menu_->appendItem(fullPath(static_cast<FPath*>(recent_->at(i))).text(), 0);
    if (recent_->getCount() > 0)
        menu_->addSeparator();
    menu_->appendItem(tr("Select Search Path..."), 0);
    folderValue_->syncWithMenu();
    // A value left without a row falls back to row 0, the local drives.
    if (folderValue_->getValue() < 0)
        folderValue_->setValue(0);
    folderMenu_->invalidateAll();
}

void PSearchView::folderChosen(UValue* folder)
{
    const int32_t v = folder ? folder->getValue() : -1;
    if (v < 0)
        return;
    const int32_t n = getFirstRecentIndex();
    const int32_t last = menu_->countItems() - 1;
    // Tested before the ranges below: with no recent folders the chooser's row equals n, and it
    // would otherwise be taken for the first recent folder.
    if (v == last) {
        FPath* chosen = FNFileSystem::getNativeFileSystem().chooseFolder(tr("Select Search Path..."), nullptr);
        auto* path = dynamic_cast<FNPath*>(chosen);
        // Leaving the chooser without a usable folder keeps searchRoot_ as it was. A path of
        // another type is released here because nothing else takes it.
        if (!path) {
            if (chosen)
                chosen->release();
            return;
        }
        // A folder already in the list is not added twice. searchRoot_ is not set here: that
        // relies on changeValue() reporting to update(), which calls this method again with the
        // row of the recent folder.
        for (int32_t i = 0; i < recent_->getCount(); ++i)
            if (recent_->at(i)->isEqual(path)) {
                path->release();
                folderValue_->changeValue(n + i);
                return;
            }
        // New folders go to the end, so index 0 is the oldest. searchRoot_ is cleared before the
        // removal, which may free the path it points to.
        if (recent_->getCount() >= kMaxRecentFolders) {
            CmObject* oldest = recent_->at(0);
            if (searchRoot_ == oldest)
                searchRoot_ = nullptr;
            recent_->removeObject(oldest);
        }
        // Computed before the folder is added, so the count is its coming index: with n = 4 and
        // three folders kept after the removal, the new row is 7. The rebuild then finds the value
        // pointing at that row.
        folderValue_->setValue(n + recent_->getCount());
        // The list takes over the reference we got from the chooser, so there is no release.
        recent_->addLast(path);
        rebuildFolderMenu();
        searchRoot_ = path;
        return;
    }
    if (v < n) {
        // Row 0 gives a null root, which makes the thread walk the local disks. The volumes start
        // at row 1, hence the v - 1.
        searchRoot_ = v > 0 ? dynamic_cast<FNPath*>(volumes_->at(v - 1)) : nullptr;
        return;
    }
    // The check leaves out the separator behind the recent folders, whose offset equals their
    // count.
    if (v - n < recent_->getCount())
        searchRoot_ = dynamic_cast<FNPath*>(recent_->at(v - n));
}

void PSearchView::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == list_) {
        // The first selected row alone decides what the preview holds, while Import and a drag
        // take every selected row.
        const int32_t row = list_->getFirstSelectedRow();
        FNPath* path = row >= 0 ? dynamic_cast<FNPath*>(results_->at(row)) : nullptr;
        if (!path) {
            importButton_->setEnabled(false);
            preview_->setFile(nullptr);
            return;
        }
        importButton_->setEnabled(true);
        PAudioPreviewController* controller = preview_->getController();
        PAudioClip* current = controller ? controller->getClip() : nullptr;
        // If the preview already holds this file its clip stays, so a repeated report for the same
        // row does not replace it.
        if (current && current->getFile(0) && current->getFile(0)->isEqual(path))
            return;
        auto* clip = new PAudioClip(path);
        preview_->setFile(clip);
        clip->release();
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value)
        return UFrame::update(sender, hint);
    const int32_t tag = value->getTag();
    // A button reports its release too: it acts when pressed.
    if ((tag == kSearchTag || tag == kStopTag || tag == kImportTag) && value->getValue() == 0)
        return;
    switch (tag) {
    case kFolderTag:
        folderChosen(value);
        break;
    case kSearchTag:
        startSearch();
        break;
    case kStopTag:
        if (thread_)
            thread_->requestStop();
        break;
    case kNameTag:
        // Posted instead of called: startSearch() disables name_, and this way it runs when the
        // message is delivered and not inside the value's own change report.
        if (!name_->getText().isEmpty())
            FMessenger::getMessenger()->post(this, new FMessage(PSearchThread::kStartMessage));
        break;
    case kImportTag: {
        // The paths are borrowed from results_ for the length of the call. Files the pool uses
        // already are skipped, and without a pool the list stays empty, which is why pool_ needs
        // no check below.
        std::vector<CmObject*> paths;
        for (int32_t i = 0; i < results_->getCount(); ++i)
            if (list_->isRowSelected(i))
                if (auto* path = dynamic_cast<FNPath*>(results_->at(i)); path && pool_ && !pool_->usesFile(path))
                    paths.push_back(path);
        if (!paths.empty())
            pool_->importMedia(paths, false, nullptr, nullptr);
        break;
    }
    default:
        break;
    }
}

bool PSearchView::activate(bool active)
{
    if (!active)
        preview_->togglePlay(nullptr);
    return UFrame::activate(active);
}

void PSearchView::startSearch()
{
    // A search that was told to stop still counts as running until its end message arrives, so a
    // second one cannot start in between.
    if (thread_)
        return;
    CmStr pattern;
    if (name_->getText().isEmpty())
        return;
    // Typing "kick" searches for "*kick*", while "kick*" is kept as typed and finds only names
    // that begin with it.
    PSearchThread::makePattern(name_->getText().text(), pattern);
    name_->setEnabled(false);
    folderValue_->setEnabled(false);
    searchButton_->setName(tr("Stop"));
    // One button serves both purposes: its value's tag decides whether update() starts or stops a
    // search, so the label and the tag must change together.
    searchButton_->getValue()->setTag(kStopTag);
    importButton_->setEnabled(false);
    if (animation_)
        animation_->start();
    // The selection goes before the results, because update() looks the selected row up in
    // results_.
    list_->deselectAll();
    results_->removeAll();
    list_->setRowCount(0);
    UColumnList* columns = list_->getColumnList();
    // Back to the starting widths, since answer() only ever widens the columns.
    columns->setColumnWidth(0, kNameColumnWidth);
    columns->setColumnWidth(1, kPathColumnWidth);
    setStatusText(tr("Search Audio Files..."));
    // The thread copies the root, so it does not depend on the path staying in the pane's lists.
    thread_ = new PSearchThread(pattern.text(), searchRoot_, this);
    thread_->setPriority(0);
    if (!thread_->start(nullptr, PSearchThread::kThreadName)) {
        // No thread: the search ends at once, as one that found nothing.
        searchFinished(false);
    }
}

void PSearchView::searchFinished(bool detaching)
{
    // Without a thread there is nothing to finish, so a second call changes nothing.
    if (!thread_)
        return;
    searchButton_->setName(tr("Search"));
    searchButton_->getValue()->setTag(kSearchTag);
    name_->setEnabled(true);
    folderValue_->setEnabled(true);
    if (animation_)
        animation_->stop();
    // The focus moves to the list only if it has rows and the pane stays in its window; a
    // detaching pane leaves the focus alone.
    if (list_->getRowCount() == 0)
        setStatusText(tr("No Files Found..."));
    else if (!detaching)
        if (UController* controller = UController::getController())
            controller->setFocusView(list_->getMatrixClient());
    // Joined: its last act was posting the end.
    delete thread_;
    thread_ = nullptr;
}

void PSearchView::onDetached(UView* parent)
{
    preview_->setFile(nullptr);
    // The order matters: the walk is stopped and joined, searchFinished() resets the controls
    // while they are still attached, and only then is the queue cleared, when no thread can add to
    // it.
    if (thread_) {
        thread_->requestStop();
        thread_->waitForExit();
        searchFinished(true);
    }
    // No result reaches a pane that has left its window.
    FMessenger::getMessenger()->cancelPosted(this, nullptr);
    UFrame::onDetached(parent);
}

// Returns 0 for a message that is not the pane's, 1 for one handled and -1 for a file message
// without a usable path.
int32_t PSearchView::answer(FMessage* message)
{
    if (message->isID(PSearchThread::kStartMessage)) {
        startSearch();
        return 1;
    }
    if (message->isID(PSearchThread::kEndMessage)) {
        searchFinished(false);
        return 1;
    }
    if (!message->isID(PSearchThread::kFileMessage))
        return 0;
    auto* path = dynamic_cast<FNPath*>(message->getObject(PSearchThread::kFileAttribute));
    if (!path)
        return -1;
    // The message keeps its own reference to the path; this one is for the list.
    path->retain();
    results_->addLast(path);
    UWindow* window = getWindow();
    // If someone else is already deferring updates, that state is left alone and the redraw is
    // left to them. Otherwise the deferral is set here and ended below.
    const bool deferred = window && window->isUpdateDeferred();
    if (window && !deferred)
        window->setUpdateDeferred(true);
    if (UScheme* scheme = getScheme()) {
        const UFont& font = scheme->getFont(9);
        UColumnList* columns = list_->getColumnList();
        CmStr folder;
        path->copyFolder(folder);
        const int32_t nameWidth = measureTextWidth(font, path->getName()) + 10;
        const int32_t folderWidth = measureTextWidth(font, folder.text()) + 10;
        // The widths only grow: a name measuring 140 asks for 150 and widens the starting 100,
        // while a later one of 80 changes nothing.
        if (nameWidth > columns->findColumn(0)->getWidth())
            columns->setColumnWidth(0, nameWidth);
        if (folderWidth > columns->findColumn(1)->getWidth())
            columns->setColumnWidth(1, folderWidth);
    }
    // Follows the append, so each row the list knows of has a path behind it.
    list_->setRowCount(results_->getCount());
    // The first hit replaces the status line, is selected and goes to the preview. The direct call
    // to update() enables Import and loads the file whether or not selectRow() reports the change.
    if (results_->getCount() == 1) {
        setStatusText(nullptr);
        list_->selectRow(0);
        update(list_, 0);
    }
    if (window && !deferred) {
        window->setUpdateDeferred(false);
        window->redraw();
    }
    return 1;
}

bool PSearchView::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    const int32_t result = answer(message);
    if (result == 0)
        return UFrame::handleMessage(message);
    // A result of -1 is recorded in the message as well but returns false, so the sender can tell
    // a bad file message from one that was not recognised.
    setMessageAnswer(message, result);
    return result == 1;
}

const char* PSearchView::getStatusText() const
{
    // No field holds the status label: it is whichever ULabel is found among the list's children,
    // so another label added to the list would be taken for it.
    std::vector<UView*> children;
    list_->getChildren(children);
    for (UView* child : children)
        if (auto* label = dynamic_cast<ULabel*>(child))
            return label->getName().text();
    return "";
}

void PSearchView::setStatusText(const char* text)
{
    std::vector<UView*> children;
    list_->getChildren(children);
    // Works on the collected vector, so removing a child does not disturb the loop.
    for (UView* child : children) {
        auto* label = dynamic_cast<ULabel*>(child);
        if (!label)
            continue;
        // The same text is already showing, so the label stays as it is.
        if (text && label->getName().compare(text) == 0)
            return;
        // Removing the child leaves its reference with us, hence the release.
        list_->removeChild(label);
        label->release();
    }
    if (!text)
        return;
    // The label sits 5 pixels in and 5 below the header: a header from 0 to 16 puts its top at 21.
    // Without a header the height is 0 and the top is 5.
    URect at = list_->getHeaderView() ? list_->getHeaderView()->getFrame() : URect(0, 0, list_->getWidth(), 0);
    const int32_t headerHeight = at.getHeight();
    at.offset(5, headerHeight + 5);
    list_->addChild(new ULabel(at, text, 1, ULabel::kAutoSize));
}

void registerSearchViewClasses()
{
    // Each class is registered with the record of its base class and a factory that uses the
    // default constructor. Instances made that way have no controls, strip or results, so the null
    // checks in the destructors and drawing methods matter for them.
    registerClass<PSearchView>(UFrame::classRecord(), &createDefaultInstance<PSearchView>);
    registerClass<PFileFinderDef>(UMatrixDef::classRecord(), &createDefaultInstance<PFileFinderDef>);
    registerClass<PSearchAnimation>(UView::classRecord(), &createDefaultInstance<PSearchAnimation>);
}

} // namespace lumetra
