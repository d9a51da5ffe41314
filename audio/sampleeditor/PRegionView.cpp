/*
 * Shows a clip's region markers as table rows and turns cell edits and button presses into
 * commands that the viewer performs. The row source keeps no list: it walks the clip's events
 * afresh for a count or a lookup, so a row is just an index among the regions. Typed text comes
 * back to the row source's update(), while presses and selection changes arrive at the view's
 * update(). After a change the clip notifies the row source, which corrects the row count and the
 * viewer's current region. A different clip is taken over in takeViewerClip(), which refresh() and
 * createTable() call.
 */
#include "audio/sampleeditor/PRegionView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "audio/sampleeditor/PSampleEditController.h"
#include "audio/sampleeditor/PSampleInformation.h"
#include "audio/sampleeditor/PSampleViewer.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MReplaceCommand.h"
#include "platform/dialogs/Alerts.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {

constexpr int32_t kCellInset = 3;
constexpr int32_t kHeaderHeight = 16;
constexpr int32_t kLeftAligned = 1;
constexpr int32_t kTableFlags = 0x20101a;
constexpr int32_t kBeingDestroyed = 2;
// Base of the cell editors' tags in the three text columns: the row is added to it, so it must
// match the subtraction in PRegionListDef::update().
constexpr int32_t kNameEditTag = 1;
constexpr int32_t kColumnCount = 4;
constexpr int32_t kMaxColumnWidth = 4000;
const char* const kButtonNames[4] = {"addRegion", "removeRegion", "selectRegion", "playRegion"};

UScheme& schemeOf(const UView& view)
{
    // One fallback is shared by the views without a scheme and lives until the program ends, so
    // the returned reference stays valid.
    static UScheme standard;
    UScheme* scheme = view.getScheme();
    return scheme ? *scheme : standard;
}

// The exact class name has to match, so a derived class doesn't count. regionAt() relies on this
// test for its cast to MRegionMarker.
bool isRegion(const MEvent* event) { return event && std::strcmp(event->getClassName(), "MRegionMarker") == 0; }

// Which button a note with two answers got: 2 for the second.
int32_t askNote(const char* message, const char* second)
{
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    request.message = tr(message);
    request.buttons = {tr("OK")};
    if (second)
        request.buttons.push_back(tr(second));
    return dialogs::alertBackend().run(request).button;
}

// A settings file is outside data: a table takes each of its columns once, with widths it
// can lay out.
bool isUsableArrangement(const UColumnList* columns)
{
    if (!columns || columns->countColumns() != kColumnCount)
        return false;
    // With the count known to be four, finding the numbers 0 to 3 proves that none occurs twice: a
    // list numbered 0, 1, 1, 3 fails at 2.
    for (int32_t number = 0; number < kColumnCount; ++number) {
        const UColumn* column = columns->findColumn(number);
        if (!column || column->getWidth() < 1 || column->getWidth() > kMaxColumnWidth ||
            column->getMinWidth() > kMaxColumnWidth)
            return false;
    }
    return true;
}

} // namespace

// --- PRegionListDef ----------------------------------------------------------------------------

PRegionListDef::PRegionListDef(PSampleViewer* viewer) : viewer_(viewer) {}

// Gives back the clip's reference and the registration with it; otherwise the clip would go on
// notifying a destroyed object.
PRegionListDef::~PRegionListDef() { setClip(nullptr); }

// The reference and the registration as dependent are taken and given up together. The
// registration goes first, because the release may be the clip's last.
void PRegionListDef::setClip(PAudioClip* clip)
{
    if (clip == clip_)
        return;
    if (clip_) {
        clip_->removeDependent(this);
        clip_->release();
    }
    clip_ = clip;
    if (clip_) {
        clip_->retain();
        clip_->addDependent(this);
    }
}

void PRegionListDef::takeViewerClip()
{
    PAudioClip* shown = viewer_ ? viewer_->getClip() : nullptr;
    if (shown == clip_)
        return;
    // Selected rows are indexes into the old clip's regions and mean nothing in the new one, so
    // they are cleared before the clip is exchanged.
    if (view_)
        view_->deselectAll();
    setClip(shown);
}

int32_t PRegionListDef::countRegions() const
{
    if (!clip_)
        return 0;
    MAudioClipAccessor accessor(clip_, MAudioClipAccessor::kRead);
    accessor.first();
    int32_t count = 0;
    while (MEvent* event = accessor.next())
        count += isRegion(event) ? 1 : 0;
    return count;
}

// The region comes back without a reference for the caller, so it must not be kept beyond changes
// to the clip. A row below 0, as an empty selection gives, or past the last region yields null.
MRegionMarker* PRegionListDef::regionAt(int32_t row) const
{
    if (!clip_ || row < 0)
        return nullptr;
    MAudioClipAccessor accessor(clip_, MAudioClipAccessor::kRead);
    accessor.first();
    int32_t index = 0;
    // The index moves on regions alone, since && skips the increment for other events. With events
    // X, A, X, B, where A and B are regions, row 1 passes A at index 0 and returns B.
    while (MEvent* event = accessor.next())
        if (isRegion(event) && index++ == row)
            return static_cast<MRegionMarker*>(event);
    return nullptr;
}

// Compares pointers, not contents: a region that was replaced by an edited copy gives -1, and so
// does null. update() uses this to notice that the viewer's current region has left the clip.
int32_t PRegionListDef::rowOf(const MRegionMarker* region) const
{
    if (!clip_ || !region)
        return -1;
    MAudioClipAccessor accessor(clip_, MAudioClipAccessor::kRead);
    accessor.first();
    int32_t index = 0;
    while (MEvent* event = accessor.next()) {
        if (!isRegion(event))
            continue;
        if (event == region)
            return index;
        ++index;
    }
    return -1;
}

// Start positions pass true for `fromOne` and ends pass false. takeTypedText() has to parse with
// the same flags, or an untouched text would read back as a different frame.
std::string PRegionListDef::positionText(int64_t frames, bool fromOne)
{
    CmStr text;
    TTimeValue::frameText(frames, fromOne, text);
    return text.text();
}

bool PRegionListDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    MRegionMarker* region = regionAt(row);
    // The table's row count can lag behind the clip, so a row may have no region left; its cell
    // then stays empty.
    if (!port || !region)
        return true;
    const int64_t start = int64_t(region->getStart());
    std::string text;
    switch (column) {
    case kDescriptionColumn: text = region->getName(); break;
    case kStartColumn: text = positionText(start, true); break;
    case kEndColumn: text = positionText(start + int64_t(region->getLength()), false); break;
    default: return true;
    }
    URect r = cell;
    r.left += kCellInset;
    port->drawTextInRect(text.c_str(), r, kLeftAligned, 0);
    return true;
}

bool PRegionListDef::editCell(const URect& cell, int32_t column, int32_t row, bool)
{
    if (column < kDescriptionColumn || column > kEndColumn || !regionAt(row))
        return false;
    startCellEdit(cell, column, row);
    return true;
}

void PRegionListDef::startCellEdit(const URect& cell, int32_t column, int32_t row)
{
    MRegionMarker* region = regionAt(row);
    if (!view_ || !region)
        return;
    const int64_t start = int64_t(region->getStart());
    const std::string text = column == kStartColumn ? positionText(start, true)
                             : column == kEndColumn ? positionText(start + int64_t(region->getLength()), false)
                                                    : std::string(region->getName());
    // The editor starts with the same text that drawCell() shows, so leaving it unchanged leads to
    // no command.
    auto* edit = new UTextEdit(cell, 0, text.c_str(), nullptr, 0);
    UScheme& scheme = schemeOf(*view_);
    edit->setFont(scheme.getFont(9));
    edit->setTextBrush(scheme.getBrush(24));
    edit->setAlignment(UTextDisplay::kAlignLeft);
    // The tag carries the row: row 3 gets tag 4, and update() subtracts the base again to find the
    // region.
    edit->setOwner(this, kNameEditTag + row);
    // The tag has no room for the column, so it is remembered here for takeTypedText(), which
    // decides by it whether the text is a name, a start or an end.
    editColumn_ = column;
    view_->setCellEditor(edit);
}

const char* PRegionListDef::getRowText(int32_t row)
{
    MRegionMarker* region = regionAt(row);
    if (!region)
        return nullptr;
    // The name is copied into a member so that the returned pointer outlives the region; it holds
    // until the next call.
    rowText_ = region->getName();
    return rowText_.c_str();
}

void PRegionListDef::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == clip_) {
        if (view_) {
            // Counted anew from the clip, as an insertion, a removal or an undo may have happened;
            // the table is told just when the number differs.
            const int32_t count = countRegions();
            if (view_->getRowCount() != count)
                view_->setRowCount(count);
            view_->invalidate(view_->getBounds());
            // A changed region is a new event (and an undo brings the old one back): the
            // chosen row's region stays the viewer's current one.
            if (viewer_ && rowOf(viewer_->getCurrentRegion()) < 0)
                viewer_->setCurrentRegion(regionAt(view_->getFirstSelectedRow()), false);
        }
        return;
    }
    if (sender && sender->isA("UStringValue")) {
        // The editor's text value reports here. If the row has no region any more, the typed text
        // is dropped.
        auto* value = static_cast<UValue*>(sender);
        if (MRegionMarker* region = regionAt(value->getTag() - kNameEditTag))
            takeTypedText(region, static_cast<UStringValue*>(value)->getText().text());
        return;
    }
    UMatrixDef::update(sender, hint);
}

void PRegionListDef::takeTypedText(MRegionMarker* region, const char* typed)
{
    if (!viewer_ || !clip_ || !typed)
        return;
    // A copy with the typed name or edge takes the region's place: one step that undo reverses.
    const char* step = nullptr;
    // The region in the clip is left untouched, and the edits go into this copy. It ends up either
    // in the replace command or, when nothing changed, released below.
    auto* changed = static_cast<MRegionMarker*>(region->clone());
    const int64_t start = int64_t(region->getStart());
    const int64_t end = start + int64_t(region->getLength());
    int64_t frames = 0;
    if (editColumn_ == kDescriptionColumn) {
        if (std::strcmp(typed, region->getName()) != 0) {
            changed->setName(typed);
            step = "Rename Region";
        }
    } else if (TTimeValue::framesFromText(typed, editColumn_ == kStartColumn, frames)) {
        // A region keeps at least one frame; its end stays inside the clip.
        if (editColumn_ == kStartColumn) {
            // Moving the start keeps the end, so the length changes with it. For a region from 100
            // to 150, a typed frame of 200 is held at 149, which leaves a length of 1.
            frames = std::clamp<int64_t>(frames, 0, end - 1);
            if (frames != start) {
                changed->setStart(double(frames));
                changed->setLength(double(end - frames));
                step = "Set Region Start";
            }
        } else {
            // The inner maximum keeps the lower bound from exceeding the upper, which std::clamp
            // requires. For a region starting at 1000 in a clip of 1000 frames, both bounds become
            // 1001.
            frames = std::clamp<int64_t>(frames, start + 1, std::max(start + 1, clip_->getLength()));
            if (frames != end) {
                changed->setLength(double(frames - start));
                step = "Set Region End";
            }
        }
    }
    // No step means that the text could not be read or gave the value already there. No command is
    // made, so no empty undo step appears, and the repaint brings back the stored text.
    if (!step) {
        changed->release();
        if (view_)
            view_->invalidate(view_->getBounds());
        return;
    }
    // Asked before the command runs, because it takes the old region out of the clip and the
    // clip's notice may already change the viewer's current one.
    const bool current = viewer_->getCurrentRegion() == region;
    if (viewer_->performElementCommand(new MReplaceCommand(clip_, region, changed), step) && current)
        viewer_->setCurrentRegion(changed, false);
}

// --- PRegionView -------------------------------------------------------------------------------

const char* const PRegionView::kNeedsSelection = "Please make a selection first!";
const char* const PRegionView::kAlreadyExists = "A region equal to the current selection already exists!";

PRegionView::PRegionView() : UView(URect(), "PRegionView")
{
    // Tags count up from kAddTag in the order of kButtonNames. getValue() and the switch in
    // update() depend on that order, so a new button must be added in step in these places.
    for (int32_t i = 0; i < 4; ++i) {
        auto* value = new UValue;
        value->setType(UValue::kTypeOnOff);
        value->setOwner(this, kAddTag + i);
        buttons_[i] = value;
    }
}

PRegionView::~PRegionView()
{
    // The table is used here without a reference being held, so it must still exist unless
    // setTable(nullptr) came first. A copy of its columns goes to the settings, where the next
    // createTable() finds them.
    if (table_) {
        table_->removeDependent(this);
        if (UColumnList* columns = table_->getColumnList())
            FDefaultPool::setObject(kSettingsSection, "Columns", new UColumnList(*columns), kSettingsVersion);
    }
    for (UValue*& value : buttons_) {
        // Someone else may still hold the value after the release; without an owner it can't
        // report to the destroyed view.
        value->setOwner(nullptr, 0);
        value->release();
        value = nullptr;
    }
}

void PRegionView::setViewer(PSampleViewer* viewer)
{
    // The old viewer's time scale is left before `viewer_` changes, since it can be reached only
    // through that viewer.
    if (viewer_ && observingScale_)
        if (PTimeScale* scale = viewer_->getTimeScale())
            scale->removeDependent(this);
    observingScale_ = false;
    viewer_ = viewer;
    if (PRegionListDef* rows = getListDef())
        rows->setViewer(viewer);
    // Registers at once just for an attached view; otherwise onAttached() does it.
    // `observingScale_` keeps additions and removals paired.
    if (viewer_ && getParent())
        if (PTimeScale* scale = viewer_->getTimeScale())
            observingScale_ = scale->addDependent(this);
}

void PRegionView::setTable(UMatrixView* table)
{
    if (table_)
        table_->removeDependent(this);
    table_ = table;
    if (table_)
        table_->addDependent(this);
}

// Null without a table, and also when the table shows some other kind of rows; callers treat both
// as having no regions.
PRegionListDef* PRegionView::getListDef() const
{
    return table_ ? dynamic_cast<PRegionListDef*>(table_->getMatrixDef()) : nullptr;
}

UValue* PRegionView::getValue(const char* name) const
{
    for (int32_t i = 0; name && i < 4; ++i)
        if (std::strcmp(name, kButtonNames[i]) == 0)
            return buttons_[i];
    return nullptr;
}

int32_t PRegionView::rowCount() const
{
    PRegionListDef* rows = getListDef();
    return rows ? rows->countRegions() : 0;
}

void PRegionView::onAttached(UView* parent)
{
    UView::onAttached(parent);
    // setViewer() may have registered already, and the flag prevents a second registration.
    if (viewer_ && !observingScale_)
        if (PTimeScale* scale = viewer_->getTimeScale())
            observingScale_ = scale->addDependent(this);
    // Regions may have come or gone while the view was detached.
    if (table_ && table_->getRowCount() != rowCount())
        table_->setRowCount(rowCount());
}

void PRegionView::onDetached(UView* parent)
{
    if (viewer_ && observingScale_)
        if (PTimeScale* scale = viewer_->getTimeScale())
            scale->removeDependent(this);
    observingScale_ = false;
    UView::onDetached(parent);
}

void PRegionView::refresh()
{
    PRegionListDef* rows = getListDef();
    if (!rows)
        return;
    // The clip is taken over even while the view is hidden, so lookups refer to the right one; the
    // table's row count can wait for onAttached().
    rows->takeViewerClip();
    if (!isShown())
        return;
    table_->setRowCount(rows->countRegions());
    table_->deselectAll();
    table_->invalidate(table_->getBounds());
}

MRegionMarker* PRegionView::getSelectedRegion() const
{
    PRegionListDef* rows = getListDef();
    const int32_t row = table_ ? table_->getFirstSelectedRow() : -1;
    return rows && row >= 0 ? rows->regionAt(row) : nullptr;
}

bool PRegionView::addRegion()
{
    PRegionListDef* rows = getListDef();
    PAudioClip* clip = rows ? rows->getClip() : nullptr;
    int64_t start = 0, count = 0;
    // The order matters: getSelectedFrames() fills `count` before it is tested, and a selection of
    // no frames is refused like a missing one.
    if (!viewer_ || !clip || !viewer_->getSelectedFrames(start, count) || count < 1) {
        askNote(kNeedsSelection, nullptr);
        return false;
    }
    // Start and length decide, not the name: a selection at 100 of 50 frames matches a region with
    // those numbers, but not one of 51 frames. The loop ends when regionAt() runs out of regions.
    for (int32_t row = 0; MRegionMarker* region = rows->regionAt(row); ++row) {
        if (region->getStart() != double(start) || region->getLength() != double(count))
            continue;
        // Either answer refuses the new region; the second one also selects the row of the
        // existing one.
        if (askNote(kAlreadyExists, "Show") == 2) {
            table_->deselectAll();
            table_->selectRow(row);
        }
        return false;
    }
    char name[64];
    const char* const english = "Region %d";
    // Numbered from the row count, so a table with 3 rows suggests "Region 4". A long translation
    // is cut to fit the buffer.
    std::snprintf(name, sizeof name, PSampleInformation::checkedFormat(english, tr(english)), int(table_->getRowCount() + 1));
    auto* region = new MRegionMarker(double(start), double(count), name);
    if (!viewer_->performElementCommand(new MInsertCommand(region, clip), "Add Region"))
        return false;
    // Waiting updates run before the table is used. Should the row count still differ afterwards,
    // it is set directly below.
    if (UController* controller = UController::getController())
        controller->processUpdates();
    const int32_t row = rows->rowOf(region);
    // The insertion itself succeeded, so the result is true even though there is no row to select
    // or edit.
    if (row < 0)
        return true;
    if (table_->getRowCount() != rows->countRegions())
        table_->setRowCount(rows->countRegions());
    // Scrolled to first, because the name editor is placed at the rectangle the cell has
    // afterwards.
    table_->scrollToCell(PRegionListDef::kDescriptionColumn, row);
    URect cell;
    if (table_->getCellRect(PRegionListDef::kDescriptionColumn, row, cell)) {
        table_->deselectAll();
        table_->selectRow(row);
        rows->startCellEdit(cell, PRegionListDef::kDescriptionColumn, row);
    }
    return true;
}

void PRegionView::removeSelected()
{
    MRegionMarker* region = getSelectedRegion();
    PRegionListDef* rows = getListDef();
    if (!region || !rows || !viewer_)
        return;
    // Cleared before the removal, so that the viewer doesn't keep pointing at a region that has
    // left the clip.
    viewer_->setCurrentRegion(nullptr, false);
    if (!viewer_->performElementCommand(new MRemoveCommand(region, rows->getClip()), "Remove Region"))
        return;
    // The clip's own notice may come later: the rows follow at once.
    table_->deselectAll();
    // Set after the command and counted from the clip, so the removed region is already missing
    // from the number.
    table_->setRowCount(rows->countRegions());
    table_->invalidate(table_->getBounds());
}

void PRegionView::selectSelected()
{
    MRegionMarker* region = getSelectedRegion();
    if (!region || !viewer_)
        return;
    // Positions are stored as doubles; the casts drop a fraction of a frame.
    viewer_->setSelectedFrames(int64_t(region->getStart()), int64_t(region->getLength()));
}

void PRegionView::playSelected()
{
    // With no row chosen, null is passed on, so previewRegion() has to accept it.
    if (viewer_)
        viewer_->previewRegion(getSelectedRegion());
}

void PRegionView::update(CmObject* sender, int32_t hint)
{
    if (!sender)
        return;
    // A notice from the table makes the selected row's region the viewer's current one, or none
    // when no row is selected.
    if (sender == table_) {
        if (viewer_)
            viewer_->setCurrentRegion(getSelectedRegion(), true);
        return;
    }
    // A repaint is enough: drawCell() builds the position texts anew.
    if (sender->isA("PTimeScale")) {
        if (table_)
            table_->invalidate(table_->getBounds());
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    // A notice that a value is being destroyed is no press, so it goes to the base class before
    // the tag is looked at.
    if (!value || hint == kBeingDestroyed) {
        UView::update(sender, hint);
        return;
    }
    const int32_t tag = value->getTag();
    if (tag < kAddTag || tag > kPlayTag)
        return;
    // An open editor knows its region by row number alone. Removing row 0 while row 2 is edited
    // would make that number mean another region, so the editor closes before the action.
    if (table_ && table_->getCellEditor())
        table_->setCellEditor(nullptr);
    // Buttons report switching off as well; just the change to on starts an action.
    if (value->getValue() == 0)
        return;
    switch (tag) {
    case kAddTag: addRegion(); break;
    case kRemoveTag: removeSelected(); break;
    case kSelectTag: selectSelected(); break;
    default: playSelected(); break;
    }
}

// Returns a new list for the caller. The number of columns must equal kColumnCount, or
// isUsableArrangement() would reject even this default and fillSettings() would replace it again
// on the next run.
UColumnList* PRegionView::defaultColumns()
{
    auto* columns = new UColumnList(kColumnFlags);
    columns->addColumn(15, "", 15, 0);
    columns->addColumn(100, tr("Description"), 20, 0);
    columns->addColumn(70, tr("Start Position"), 20, 0);
    columns->addColumn(70, tr("End"), 20, 0);
    return columns;
}

bool PRegionView::fillSettings()
{
    FDefaults* section = FDefaultPool::getSection(kSettingsSection, kSettingsVersion, true);
    if (!section)
        return false;
    // A usable stored arrangement is kept, so running this again doesn't undo the user's widths.
    if (!isUsableArrangement(static_cast<UColumnList*>(section->getObject("Columns", "UColumnList"))))
        section->setObject("Columns", defaultColumns());
    return true;
}

UMatrixView* PRegionView::createTable(const URect& frame, PSampleViewer* viewer)
{
    // A section dropped since start-up (another version read from an old file) is filled
    // again rather than leaving the panel without its table.
    fillSettings();
    FDefaults* section = FDefaultPool::getSection(kSettingsSection, kSettingsVersion, false);
    auto* stored = section ? static_cast<UColumnList*>(section->getObject("Columns", "UColumnList")) : nullptr;
    // The table gets its own copy, so widths changed in it don't touch the stored list until the
    // view's destructor writes them back.
    UColumnList* columns = stored ? new UColumnList(*stored) : defaultColumns();
    auto* rows = new PRegionListDef(viewer);
    auto* table = new UMatrixView(frame, kTableFlags, rows, columns, kHeaderHeight);
    UScheme& scheme = schemeOf(*table);
    table->setRowHeight(scheme.getMetric(SchemeMetric::kListRowHeight));
    rows->setView(table);
    // The clip has to be taken before the rows are counted; without it the count would be 0.
    rows->takeViewerClip();
    table->setRowCount(rows->countRegions());
    return table;
}

void registerRegionViewClasses()
{
    // Both classes are needed, as a stored column list contains column objects. They are allowed
    // before the hook that reads the settings is set up.
    FDefaultPool::allowObjectClass("UColumnList");
    FDefaultPool::allowObjectClass("UColumn");
    // The columns' defaults go into each program's own settings.
    static FInitializer settings(&PRegionView::fillSettings, "PRegionView", nullptr, FHookScope::kProgram);
    registerClass<PRegionView>(UView::classRecord(), &createDefaultInstance<PRegionView>);
}

} // namespace lumetra
