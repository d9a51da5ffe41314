/*
 * Shows a marker track as a table in a window of its own, with buttons to add, remove and move
 * markers and a menu that filters the rows. The window owns the controls, and its table definition
 * reads the track afresh for each question and keeps only row numbers, never markers. Edits run as
 * commands under the device's root; changes come back through update(), where a notice from the
 * device recounts and repaints the rows. "Locate" messages move the current-row arrow. A row
 * number means something only under the show mode in force, so refresh() closes an open field
 * before it recounts.
 */
#include "project/tracks/markers/PMarkerWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "editors/eventframework/MRelativeTimeValue.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmStr.h"
#include "framework/GAction.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "project/tracks/markers/MarkerWalk.h"
#include "model/MDataNode.h"
#include "model/MEventFilters.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/PMarkerDevice.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

using markers::AccessorHold;
using markers::asMarker;
using markers::isCycle;

namespace {

UTranslatedString kShowText{"Show"};
UTranslatedString kAllText{"All"};
UTranslatedString kMarkersText{"Markers"};
UTranslatedString kCycleMarkersText{"Cycle Markers"};
// Ends in a space because the root's name is appended to it directly to make the window title.
UTranslatedString kTitlePrefix{"Marker - "};
UTranslatedString kInsertText{"Insert Marker"};
UTranslatedString kMoveMarkerText{"Move Marker"};
UTranslatedString kRemoveMarkerText{"Remove Marker"};
UTranslatedString kSetIdText{"Set ID"};
UTranslatedString kRenameText{"Rename Marker"};
UTranslatedString kMoveText{"Move"};
UTranslatedString kAddText{"Add"};
UTranslatedString kRemoveText{"Remove"};
UTranslatedString kPaneName{"Marker"};
UTranslatedString kIdTitle{"ID"};
UTranslatedString kPositionTitle{"Position"};
UTranslatedString kEndTitle{"End"};
UTranslatedString kLengthTitle{"Length"};
UTranslatedString kDescriptionTitle{"Description"};

constexpr int32_t kLeftCentred = 1;
constexpr int32_t kHeaderHeight = 16;
constexpr uint32_t kAttachAll = 0xF00;

// May be null. The helpers below and the definition's constructor and destructor test for that on
// each use.
MTransportDeviceHook* transportDevice() { return MModelServices::instance().transportDevice; }

// Reading and locating prefer the same source, the device hook if there is one and the global
// transport otherwise. They must stay paired: editCell compares this position with a marker's
// start before it calls locate().
TTime displayedPosition()
{
    MTransportDeviceHook* device = transportDevice();
    return device ? device->getDisplayedPositionTime() : gTransport().getPosition();
}

void locate(const TTime& time)
{
    if (MTransportDeviceHook* device = transportDevice())
        device->locate(time);
    else
        gTransport().locate(time);
}

// Null when the device or its track is missing, so callers can pass any device pointer without
// testing it first.
MRoot* rootOf(PMarkerDevice* device)
{
    MMarkerTrackEvent* track = device ? device->getTrack() : nullptr;
    return track ? track->getRoot() : nullptr;
}

// A view without a scheme shares one default scheme, built on first use and kept for the life of
// the program, so the returned reference stays valid.
UScheme& schemeOf(const UView& view)
{
    static UScheme standard;
    UScheme* scheme = view.getScheme();
    return scheme ? *scheme : standard;
}

// Takes over the caller's reference to the command: it is released here whether or not it
// succeeded, so a caller can pass a freshly made command and must not touch it afterwards. The
// description is the text handed to the command for this step.
bool perform(MCommand* command, const char* description, PMarkerDevice* device)
{
    const bool done = command->perform(description, rootOf(device));
    command->release();
    return done;
}

} // namespace

// --- The table's definition --------------------------------------------------------------

PMarkerListDef::PMarkerListDef(PMarkerDevice* device, PTimeScale* scale) : device_(device), scale_(scale)
{
    // Both sources may be null. Each is retained before this object registers as its dependent, so
    // neither can vanish while it still has this definition on its list.
    if (device_) {
        device_->retain();
        device_->addDependent(this);
    }
    if (scale_) {
        scale_->retain();
        scale_->addDependent(this);
    }
    if (MTransportDeviceHook* transport = transportDevice())
        transport->addListener(this);
}

PMarkerListDef::~PMarkerListDef()
{
    // Undoes the constructor in reverse order. Each registration is removed before the reference
    // is given up, since a source that outlives this object would otherwise send notices to freed
    // memory.
    if (MTransportDeviceHook* transport = transportDevice())
        transport->removeListener(this);
    if (scale_) {
        scale_->removeDependent(this);
        scale_->release();
    }
    if (device_) {
        device_->removeDependent(this);
        device_->release();
    }
}

// Can be called again at any time: it only fills what is absent, so a stored location or size is
// kept. The columns are stricter, as an arrangement that is present but unusable is replaced by
// the default one. False means that there is no section to fill.
bool PMarkerListDef::fillSettings()
{
    FDefaults* section = FDefaultPool::getSection(kSettingsSection, kSettingsVersion, true);
    if (!section)
        return false;
    if (!section->getObject("Location", "UPoint"))
        section->setObject("Location", new UPoint(600, 400));
    if (!section->getObject("Size", "UPoint"))
        section->setObject("Size", new UPoint(PMarkerWindow::kPaneWidth, 205));
    if (!isUsableArrangement(static_cast<UColumnList*>(section->getObject("Columns", "UColumnList"))))
        section->setObject("Columns", defaultColumns());
    return true;
}

// The order of the columns is free, so a user's rearrangement passes. The count and the search by
// number work together: if two columns had the number 2, the total could still match, but some
// other number would then be missing and findColumn() would give null for it.
bool PMarkerListDef::isUsableArrangement(const UColumnList* columns)
{
    // A settings file is outside data: a table takes only each of its columns once, with
    // widths it can lay out.
    if (!columns || columns->countColumns() != kColumnCount)
        return false;
    for (int32_t number = 0; number < kColumnCount; ++number) {
        const UColumn* column = columns->findColumn(number);
        if (!column || column->getWidth() < 1 || column->getWidth() > kMaxColumnWidth ||
            column->getMinWidth() > kMaxColumnWidth)
            return false;
    }
    return true;
}

// Returns a copy that belongs to the caller, so that resizing columns in a table does not alter
// the settings object directly. The arrangement goes back to the settings in setView(). Null when
// the section or its columns are missing.
UColumnList* PMarkerListDef::storedColumns()
{
    FDefaults* section = FDefaultPool::getSection(kSettingsSection, kSettingsVersion, false);
    auto* columns = section ? static_cast<UColumnList*>(section->getObject("Columns", "UColumnList")) : nullptr;
    return columns ? new UColumnList(*columns) : nullptr;
}

UColumnList* PMarkerListDef::defaultColumns()
{
    // The order here is arrow, ID, position, end, length, description, and must agree with the
    // column constants that cellText() and editCell() switch on. The widths add up to 485, and the
    // table stretches the last column over any room beyond that.
    auto* columns = new UColumnList(3);
    columns->addColumn(15, "", 15, 1);
    columns->addColumn(30, kIdTitle.getText(), -1, 0);
    columns->addColumn(90, kPositionTitle.getText(), -1, 0);
    columns->addColumn(90, kEndTitle.getText(), 50, 0);
    columns->addColumn(60, kLengthTitle.getText(), 50, 0);
    columns->addColumn(200, kDescriptionTitle.getText(), 50, 0);
    return columns;
}

// Returns null if no columns can be had even after filling the settings; the window then goes on
// without a table.
UMatrixView* PMarkerListDef::createView(const URect& frame, PMarkerDevice* device, PTimeScale* scale, int32_t flags)
{
    // The start-up hook fills the settings; a section dropped since (another version read
    // from an old file) is filled again rather than leaving the window without its table.
    fillSettings();
    UColumnList* columns = storedColumns();
    if (!columns)
        return nullptr;
    auto* definition = new PMarkerListDef(device, scale);
    auto* table = new UMatrixView(frame, flags | UMatrixView::kStretchLastColumn, definition, columns, kHeaderHeight);
    UScheme& scheme = schemeOf(*table);
    table->setRowHeight(scheme.getMetric(SchemeMetric::kListRowHeight));
    table->setScrollUnits(1, scheme.getMetric(SchemeMetric::kListRowHeight));
    // Comes last because setView() counts the markers and sets the row count on the table, which
    // has to be fully built by then.
    definition->setView(table);
    return table;
}

// The one place that decides what a row is. Counting, finding a marker by row, finding a row by
// marker and placing the arrow all walk this accessor, so their row numbers agree as long as the
// filter is set here alone. Without a filter every event of the track is listed. The caller owns
// the accessor and hands it to an AccessorHold.
MAccessor* PMarkerListDef::listedMarkers() const
{
    MMarkerTrackEvent* track = device_ ? device_->getTrack() : nullptr;
    MAccessor* accessor = track ? track->createAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return nullptr;
    if (showMode_ == kShowPositions)
        accessor->adoptFilter(std::make_shared<MPointEventFilter>());
    else if (showMode_ == kShowCycles)
        accessor->adoptFilter(std::make_shared<MClassEventFilter>("MRangeMarkerEvent"));
    return accessor;
}

int32_t PMarkerListDef::countListed() const
{
    AccessorHold hold(listedMarkers());
    if (!hold.accessor)
        return 0;
    int32_t n = 0;
    hold.accessor->first();
    while (hold.accessor->next())
        ++n;
    return n;
}

// Walks from the start each time, so the cost grows with the row number, and drawing a cell pays
// it too. The gain is that no list of pointers can go stale when the track changes. Null for a
// negative row, a row past the end or a missing track.
MMarkerEvent* PMarkerListDef::markerAt(int32_t row) const
{
    if (row < 0)
        return nullptr;
    AccessorHold hold(listedMarkers());
    if (!hold.accessor)
        return nullptr;
    hold.accessor->first();
    for (int32_t i = 0; MEvent* event = hold.accessor->next(); ++i)
        if (i == row)
            return asMarker(event);
    return nullptr;
}

// Compares pointers, not IDs. Gives -1 for a marker that the current filter leaves out, even
// though it is on the track.
int32_t PMarkerListDef::rowOf(const MMarkerEvent* marker) const
{
    AccessorHold hold(listedMarkers());
    if (!hold.accessor || !marker)
        return -1;
    hold.accessor->first();
    for (int32_t i = 0; MEvent* event = hold.accessor->next(); ++i)
        if (event == marker)
            return i;
    return -1;
}

// Finds the last marker that starts at or before the time, relying on the accessor to deliver
// events in ascending order of start. With starts at 10, 20 and 30, the time 25 gives row 1: the
// third marker is later, count is 2 by then, and the row becomes count - 1. The time 20 stops at
// row 1 by equality, and 40 runs off the end with row 2.
int32_t PMarkerListDef::currentRow(const TTime& time) const
{
    if (!view_ || view_->getRowCount() <= 0)
        return -1;
    AccessorHold hold(listedMarkers());
    if (!hold.accessor)
        return -1;
    // The device and its track are known to exist here, because listedMarkers() gives an accessor
    // only when they do. Starts are stored in the track's domain, so the time is converted once
    // before the walk.
    const double local = device_->getTrack()->getDomain().convertTime(time);
    int32_t row = -1, count = 0;
    bool any = false;
    hold.accessor->first();
    while (MEvent* event = hold.accessor->next()) {
        any = true;
        const double start = event->getStart();
        if (start == local) {
            row = count;
            break;
        }
        if (start > local) {
            // For the very first marker this gives -1, which the return below turns into row 0.
            row = count - 1;
            break;
        }
        row = count++;
    }
    if (!any)
        return -1;
    // Before every listed marker the arrow stays on the first row.
    return row < 0 ? 0 : row;
}

void PMarkerListDef::setShowMode(int32_t mode)
{
    if (mode < kShowAll || mode > kShowCycles)
        return;
    // The mode must change before refresh(), which counts with the new filter, and the arrow is
    // placed only after that because currentRow() gives up on a table whose row count is still 0.
    showMode_ = mode;
    refresh();
    if (view_) {
        currentRow_ = -1;
        currentRow_ = currentRow(displayedPosition());
        view_->invalidateAll();
    }
}

void PMarkerListDef::refresh()
{
    if (!view_)
        return;
    // The field must go first: its edit would be applied to editedRow_, and that number may belong
    // to another marker once the list has changed.
    closeField();
    const int32_t count = countListed();
    // The selection is held by row number, so it is dropped when the number of rows changes. After
    // a rename the count is the same and the user's selection survives.
    if (count != view_->getRowCount()) {
        view_->setRowCount(count);
        view_->deselectAll();
    }
    view_->invalidateAll();
}

void PMarkerListDef::closeField()
{
    if (view_ && view_->getCellEditor())
        view_->setCellEditor(nullptr);
}

void PMarkerListDef::lengthText(MMarkerEvent* marker, char* text, size_t size) const
{
    // The span from the marker's start (bars and beats on a musical display), so it is
    // read the same wherever the marker lies; in the context of the project and the track.
    MMarkerTrackEvent* track = device_ ? device_->getTrack() : nullptr;
    MRoot* root = track ? track->getRoot() : nullptr;
    // Leaves the text as the caller prepared it; cellText() has already made it empty.
    if (!root)
        return;
    // The outer context describes the project, the inner one adds the track. Each local reference
    // is released once the next object has been built on it, so only the value has to be released
    // at the end.
    auto* onRoot = new MContext(root);
    auto* context = new MContext(*onRoot, track);
    onRoot->release();
    auto* value = new MRelativeTimeValue(marker, context, MRelativeTimeValue::kFromStart, true);
    context->release();
    value->setDomain(scale_ ? scale_->getDisplayDomain() : track->getDomain());
    value->setTimeValue(marker->getLength());
    CmStr shown;
    value->getString(shown);
    value->release();
    std::snprintf(text, size, "%s", shown.text());
}

// Writes an empty string for a cell with nothing to show, such as the end of a plain marker, and
// drawCell() relies on that to skip drawing.
void PMarkerListDef::cellText(int32_t column, MMarkerEvent* marker, char* text, size_t size) const
{
    text[0] = 0;
    if (!marker || size == 0)
        return;
    MMarkerTrackEvent* track = device_ ? device_->getTrack() : nullptr;
    const TTimeDomain& domain = track ? track->getDomain() : gSecondsDomain;
    // Takes a time in the track's domain and shows it in the display's domain if there is a time
    // scale, so switching the ruler format changes the column without touching the marker.
    auto timeText = [&](double local) {
        TTime time(domain, local);
        if (scale_)
            time = TTime(scale_->getDisplayDomain(), scale_->getDisplayDomain().convertTime(time));
        auto* value = new TTimeValue(time, false);
        CmStr shown;
        value->getText(shown);
        value->release();
        std::snprintf(text, size, "%s", shown.text());
    };
    switch (column) {
    case kIdColumn:
        if (isCycle(marker)) {
            // Brackets tell cycle markers from the others in a mixed list: ID 3 reads "[3]" there,
            // but plain "3" when only cycles are listed.
            std::snprintf(text, size, showMode_ == kShowCycles ? "%d" : "[%d]", marker->getID());
        } else if (marker->getID() == MCycleEvent::kLeftLocator || marker->getID() == MCycleEvent::kRightLocator) {
            const char* word = tr(marker->getID() == MCycleEvent::kLeftLocator ? "Left" : "Right");
            // The precision in "%.1s" counts bytes, which gives "L" or "R" from the English words.
            // A Japanese character takes more than one byte, so the whole word is shown instead of
            // a broken piece of one.
            if (UFont::isJapanese())
                std::snprintf(text, size, "%s", word);
            else
                std::snprintf(text, size, "%.1s", word);
        } else {
            std::snprintf(text, size, "%d", marker->getID());
        }
        break;
    case kPositionColumn:
        timeText(marker->getStart());
        break;
    case kEndColumn:
        if (isCycle(marker))
            timeText(marker->getStart() + marker->getLength());
        break;
    case kLengthColumn:
        if (isCycle(marker))
            lengthText(marker, text, size);
        break;
    case kDescriptionColumn:
        std::snprintf(text, size, "%s", marker->getName() ? marker->getName() : "");
        break;
    default:
        break;
    }
}

// Only the arrow column depends on currentRow_, which is why moving the arrow means repainting
// both the old and the new row. True also covers a cell left blank; false means there is no marker
// or no port.
bool PMarkerListDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    MMarkerEvent* marker = markerAt(row);
    if (!port || !marker)
        return false;
    URect at(cell.left, cell.top + kTextTop, cell.right, cell.bottom);
    if (column == kArrowColumn) {
        if (row == currentRow_) {
            UIDescription* skin = UIWizard::exists() ? UIWizard::instance().getDescription() : nullptr;
            if (UBitmap* arrow = skin ? skin->findBitmap("bmListArrow") : nullptr) {
                port->drawBitmapAt(arrow, UPoint(cell.left - 2, cell.top + (cell.getHeight() - arrow->getHeight()) / 2), 3);
                return true;
            }
            // Without the skin's arrow, a small right-pointing one, centred in the cell.
            const int32_t cy = (cell.top + cell.bottom) / 2;
            port->setBrushColor(0);
            // Four strips, each one pixel wide, with heights of 7, 5, 3 and 1 as i runs from 0 to
            // 3, which together form a triangle around cy.
            for (int32_t i = 0; i < 4; ++i)
                port->fillRect(URect(cell.left + 3 + i, cy - 3 + i, cell.left + 4 + i, cy + 4 - i));
        }
        return true;
    }
    // A longer name is cut to 255 bytes and a terminator by snprintf; only the display is
    // affected, not the marker.
    char text[256];
    cellText(column, marker, text, sizeof text);
    if (text[0])
        port->drawTextInRect(text, at, kLeftCentred, 0);
    return true;
}

// Takes over the caller's reference to the value and releases it on both paths, so the value must
// not be used after the call. The tag is how update() later tells which column was edited.
void PMarkerListDef::openField(const URect& cell, UValue* value, int32_t tag)
{
    if (!view_) {
        value->release();
        return;
    }
    auto* edit = new UTextEdit(cell, 0, value, nullptr, 0);
    value->release();
    UScheme& scheme = schemeOf(*view_);
    edit->setFont(scheme.getFont(9));
    edit->setTextBrush(scheme.getBrush(24));
    edit->setAlignment(UTextDisplay::kAlignLeft);
    edit->setOwner(this, tag);
    view_->setCellEditor(edit);
}

// The result says whether the click or key was dealt with, not whether a field was opened. A
// marker that cannot be removed keeps its ID and name: a click on them is swallowed, while a key
// is passed back as unhandled.
bool PMarkerListDef::editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard)
{
    MMarkerEvent* marker = row >= 0 ? markerAt(row) : nullptr;
    if (!marker)
        return false;
    // The field reports only its value and tag, so the row is noted here for the setters that
    // update() calls.
    editedRow_ = row;
    MMarkerTrackEvent* track = device_->getTrack();
    switch (column) {
    case kArrowColumn: {
        if (fromKeyboard)
            return false;
        const TTimeDomain& domain = track->getDomain();
        if (isCycle(marker)) {
            // On a cycle marker the arrow column sets both locators to its range: a start of 4 and
            // a length of 8 put them at 4 and 12. On any other marker it moves the transport to
            // the start, unless it is there already.
            MCycleEvent::writeLocator(MTransportDeviceHook::kLeftLocatorTag, TTime(domain, marker->getStart()));
            MCycleEvent::writeLocator(MTransportDeviceHook::kRightLocatorTag,
                                      TTime(domain, marker->getStart() + marker->getLength()));
        } else {
            const TTime start(domain, marker->getStart());
            if (domain.convertTime(displayedPosition()) != marker->getStart())
                locate(start);
        }
        return true;
    }
    case kIdColumn: {
        if (!marker->canRemove())
            return !fromKeyboard;
        auto* value = new UIntValue(kMinId, kMaxId);
        value->setValue(marker->getID());
        openField(cell, value, kIdTag);
        return true;
    }
    case kPositionColumn: {
        // The field works in the display's domain like the cell text. moveEditedRowTo() converts
        // the entered time back to the track's domain.
        TTime start(track->getDomain(), marker->getStart());
        if (scale_)
            start = TTime(scale_->getDisplayDomain(), scale_->getDisplayDomain().convertTime(start));
        openField(cell, new TTimeValue(start, false), kPositionTag);
        return true;
    }
    case kDescriptionColumn: {
        if (!marker->canRemove())
            return !fromKeyboard;
        auto* value = new UStringValue();
        value->setText(marker->getName());
        openField(cell, value, kDescriptionTag);
        return true;
    }
    default:
        return true;
    }
}

// The returned pointer refers to rowText_ and holds only until the next call for a named row. A
// marker without a name gives null, not an empty string.
const char* PMarkerListDef::getRowText(int32_t row)
{
    MMarkerEvent* marker = markerAt(row);
    if (!marker || !marker->getName() || !marker->getName()[0])
        return nullptr;
    rowText_ = marker->getName();
    return rowText_.c_str();
}

void PMarkerListDef::setView(UMatrixView* view)
{
    // When the table is taken away, its column arrangement is saved as a copy, since the list
    // belongs to the view. This runs before the base call, while view_ still names the old table.
    if (view_ && !view)
        if (UColumnList* columns = view_->getColumnList())
            FDefaultPool::setObject(kSettingsSection, "Columns", new UColumnList(*columns), kSettingsVersion);
    UMatrixDef::setView(view);
    if (view) {
        // Rows first, arrow second: currentRow() gives -1 for a view that has no rows yet.
        refresh();
        currentRow_ = currentRow(displayedPosition());
    }
}

MMarkerEvent* PMarkerListDef::editedMarker() const { return markerAt(editedRow_); }

// An unchanged or out-of-range ID is refused before a command is made, so closing a field without
// a change leaves no undo step. The move and rename below follow the same rule.
bool PMarkerListDef::setIdOfEditedRow(int32_t id)
{
    MMarkerEvent* marker = editedMarker();
    if (!marker || id < kMinId || id > kMaxId || id == marker->getID())
        return false;
    return perform(new MMarkerIdCommand(marker, device_, id), kSetIdText.getText(), device_);
}

bool PMarkerListDef::moveEditedRowTo(const TTime& time)
{
    MMarkerEvent* marker = editedMarker();
    if (!marker)
        return false;
    // Converted to the track's domain first, so that the comparison with the marker's start is
    // between values of the same unit.
    const TTime local(device_->getTrack()->getDomain(), device_->getTrack()->getDomain().convertTime(time));
    if (local.getValue() == marker->getStart())
        return false;
    return device_->moveMarkerTo(marker, local);
}

bool PMarkerListDef::renameEditedRow(const char* name)
{
    MMarkerEvent* marker = editedMarker();
    // A missing name counts as an empty one, so leaving the field empty on an unnamed marker is no
    // change.
    if (!marker || !name || std::strcmp(name, marker->getName() ? marker->getName() : "") == 0)
        return false;
    auto* rename = MRenameCommand::undoable(marker, name, device_->getTrack()->getNode());
    return perform(rename, kRenameText.getText(), device_);
}

// The device and the scale are told apart by identity, edited fields by the tag given in
// openField(). The order matters: isA() is asked only after the known senders, and the value's own
// class is checked before each cast to a more specific one.
void PMarkerListDef::update(CmObject* sender, int32_t hint)
{
    if (!sender)
        return;
    if (sender == device_) {
        refresh();
        return;
    }
    if (sender == scale_) {
        if ((scale_->getFlags() & 0x200) && view_)
            view_->invalidateAll();
        return;
    }
    if (!sender->isA("UValue")) {
        UMatrixDef::update(sender, hint);
        return;
    }
    auto* value = static_cast<UValue*>(sender);
    switch (value->getTag()) {
    case kIdTag:
        setIdOfEditedRow(value->getValue());
        break;
    case kPositionTag:
        if (value->isA("TTimeValue"))
            moveEditedRowTo(static_cast<TTimeValue*>(value)->getTime());
        break;
    case kDescriptionTag:
        if (value->isA("UStringValue"))
            renameEditedRow(static_cast<UStringValue*>(value)->getText().text());
        break;
    default:
        break;
    }
}

// Handles "Locate" by moving the arrow; the message is consumed even if it carries no usable time.
// Other messages go to the base class.
bool PMarkerListDef::handleMessage(FMessage* message)
{
    if (!message || !message->is("Locate"))
        return UMatrixDef::handleMessage(message);
    CmObject* shown = message->getObject("Time");
    if (!shown || !shown->isA("TTime"))
        return true;
    const int32_t row = currentRow(*static_cast<TTime*>(shown));
    if (row >= 0 && row != currentRow_) {
        const int32_t old = currentRow_;
        // Set before the repaint, because drawCell() compares against it to clear the old row and
        // mark the new one.
        currentRow_ = row;
        if (view_) {
            // While a cell is being edited the table stays where it is, so that running playback
            // does not scroll the field out from under the user.
            if (!view_->getCellEditor())
                view_->scrollToCell(0, row);
            if (old >= 0)
                view_->redrawRow(old);
            view_->redrawRow(row);
        }
    }
    return true;
}

// --- The window ----------------------------------------------------------------------------

PMarkerWindow::PMarkerWindow() : UBaseView(URect(600, 400, 600 + kPaneWidth, 605), kPaneFlags, kPaneName.getText())
{
    // An instance made this way has no device and no table. The methods below test for both, so it
    // answers requests by doing nothing.
    setWantsFocus(true);
}

PMarkerWindow::PMarkerWindow(PMarkerDevice* device, PTimeScale* scale)
    : UBaseView(URect(600, 400, 600 + kPaneWidth, 605), kPaneFlags, kPaneName.getText()), device_(device)
{
    if (!device_)
        return;
    if (MRoot* root = rootOf(device_); root && root->getName()) {
        const std::string name = std::string(kTitlePrefix.getText()) + root->getName();
        setName(name.c_str());
    }
    UScheme& s = schemeOf(*this);
    const int32_t margin = s.getMetric(SchemeMetric::kMargin), height = s.getMetric(SchemeMetric::kButtonHeight);
    // "Show" comes first: the buttons give up width, down to what the menu (its field and
    // label) leaves them but never below their titles; a menu that still does not fit after
    // them goes below them, at the left margin, so that neither a title nor its label is cut.
    const char* const shows[] = {kAllText.getText(), kMarkersText.getText(), kCycleMarkersText.getText(), nullptr};
    showValue_ = new UStringListValue(shows);
    // The field is the menu's box; the menu widens itself by its label beside it.
    const int32_t field = s.getMetric(SchemeMetric::kDataFieldWidth);
    // Built before the buttons because its real width, label included, decides how much room they
    // get. It becomes a child only after them, once its final place is known.
    auto* menu = new UOptionMenu(URect(0, margin, field, margin + height), 0x2001, showValue_,
                                 kShowText.getText(), field);
    // (A text display's width is its box's: its frame holds the label too.)
    const int32_t gap = margin / 2, menuWidth = menu->getFrame().getWidth();
    // Three gaps are taken off, one after each button. With a pane of 400, a margin of 10, a gap
    // of 5 and a menu of 120, each button may have (400 - 20 - 120 - 15) / 3 = 81. The limit of 1
    // on the next line covers a pane so narrow that the share is zero or negative.
    const int32_t share = (getWidth() - 2 * margin - menuWidth - 3 * gap) / 3;
    const int32_t buttonWidth = std::max(1, std::min(s.getMetric(SchemeMetric::kButtonWidth), share));
    int32_t left = margin;
    for (const auto& [title, tag] :
         {std::pair{&kAddText, kAddTag}, std::pair{&kRemoveText, kRemoveTag}, std::pair{&kMoveText, kMoveTag}}) {
        UControl* button = addButton(title->getText(), tag, URect(left, margin, left + buttonWidth, margin + height));
        // Uses the button's actual right edge, not buttonWidth, since addButton() may have widened
        // it to fit its title.
        left = button->getFrame().right + gap;
        if (tag == kRemoveTag)
            removeButton_ = button;
    }
    int32_t menuTop = margin;
    if (left + menuWidth > getWidth() - margin) {
        left = margin;
        menuTop = margin + height + gap;
    }
    const int32_t right = std::max(left + 1, std::min(left + menuWidth, getWidth() - margin));
    menu->setFrame(URect(left, menuTop, right, menuTop + height), false);
    // Narrower than the pane's inside, the field gives up the width and the label keeps its own.
    if (const int32_t lost = menuWidth - (right - left); lost > 0)
        menu->setInset(std::max(1, field - lost));
    menu->setOwner(this, kShowTag);
    menu->setSizeMode(0);
    addChild(menu);
    showMenu_ = menu;

    // Measured from the menu's final row, so the table moves down with it when the menu has
    // dropped below the buttons.
    const int32_t top = menuTop + height + margin;
    const bool growBox = getWindowStyle() & UWindow::kStyleGrowBox;
    const int32_t bottom = getHeight() - margin - (growBox ? s.getMetric(SchemeMetric::kScrollBarWidth) : 0);
    table_ = PMarkerListDef::createView(URect(0, top, getWidth(), bottom), device_, scale, kTableFlags);
    if (!table_) {
        setWantsFocus(true);
        return;
    }
    table_->setSizeMode(kAttachAll);
    addChild(table_);
    // From here on the table's notices arrive in update(), which keeps the Remove button in step
    // with the selection. The state is also set once below, as no notice has come yet.
    table_->addDependent(this);
    if (removeButton_)
        removeButton_->setEnabled(canRemoveSelection());
    setWantsFocus(true);
}

PMarkerWindow::~PMarkerWindow()
{
    // Ends the registration made in the constructor, so the table cannot notify a window that is
    // already gone.
    if (table_)
        table_->removeDependent(this);
    if (showValue_)
        showValue_->release();
}

// The scheme may supply something that is no UControl, or nothing at all. The first is released,
// and in both cases a plain control takes its place, so the result is never null. The final frame
// can be wider than the one asked for.
UControl* PMarkerWindow::addButton(const char* title, int32_t tag, const URect& at)
{
    UScheme& s = schemeOf(*this);
    UView* view = s.createControl(0, at, 0, nullptr, title);
    auto* control = dynamic_cast<UControl*>(view);
    if (!control) {
        if (view)
            view->release();
        control = new UControl(at, title, nullptr);
    }
    // Never narrower than its title; widening centres it, so it goes back to its left.
    if (auto* button = dynamic_cast<UTextButton*>(control)) {
        button->sizeToChildren(0, 0);
        const int32_t width = std::max(at.getWidth(), button->getWidth());
        button->setFrame(URect(at.left, at.top, at.left + width, at.bottom), false);
    }
    control->setSizeMode(0);
    control->setOwner(this, tag);
    addChild(control);
    return control;
}

// The cast holds because the table comes only from createView(), which gives it this kind of
// definition. A non-null result also implies that table_ is set, and callers depend on that.
PMarkerListDef* PMarkerWindow::getDefinition() const
{
    return table_ ? static_cast<PMarkerListDef*>(table_->getMatrixDef()) : nullptr;
}

// One removable marker in the selection is enough, matching removeSelected(), which skips the
// others.
bool PMarkerWindow::canRemoveSelection() const
{
    PMarkerListDef* definition = getDefinition();
    if (!definition)
        return false;
    for (int32_t row = 0; row < table_->getRowCount(); ++row)
        if (table_->isRowSelected(row))
            if (MMarkerEvent* marker = definition->markerAt(row); marker && marker->canRemove())
                return true;
    return false;
}

// Adds a cycle marker over the range between the locators when only cycles are listed, and
// otherwise a plain marker at the displayed position. It then opens the name field on the new row.
// The result tells whether the marker was inserted, not whether the field could be opened.
bool PMarkerWindow::addMarker()
{
    PMarkerListDef* definition = getDefinition();
    MMarkerTrackEvent* track = device_ ? device_->getTrack() : nullptr;
    MDataNode* node = track ? track->getNode() : nullptr;
    if (!definition || !node)
        return false;
    const TTimeDomain& domain = track->getDomain();
    MMarkerEvent* marker = nullptr;
    if (definition->getShowMode() == PMarkerListDef::kShowCycles) {
        auto* cycle = new MRangeMarkerEvent;
        cycle->setID(device_->newCycleId());
        const double left = domain.convertTime(MCycleEvent::readLocator(MTransportDeviceHook::kLeftLocatorTag));
        const double right = domain.convertTime(MCycleEvent::readLocator(MTransportDeviceHook::kRightLocatorTag));
        cycle->setStart(left);
        // Locators at 4 and 12 give a start of 4 and a length of 8.
        cycle->setLength(right - left);
        marker = cycle;
    } else {
        marker = new MMarkerEvent;
        marker->setID(device_->newPositionId());
        marker->setStart(domain.convertTime(displayedPosition()));
    }
    auto* insert = new MInsertCommand(marker, node);
    const bool done = insert->perform(kInsertText.getText(), rootOf(device_));
    insert->release();
    if (!done)
        return false;
    // Pending notices are delivered before the field is opened. A notice from the device arriving
    // later would run refresh() and close the field again.
    FDependencies::getTable().flushDeferred(nullptr);
    definition->refresh();
    const int32_t row = definition->rowOf(marker);
    if (row < 0)
        return true;
    // Scrolled into view before its rectangle is asked for, since the field is placed in that
    // rectangle.
    table_->scrollToCell(PMarkerListDef::kDescriptionColumn, row);
    table_->deselectAll();
    table_->selectRow(row);
    URect cell;
    if (table_->getCellRect(PMarkerListDef::kDescriptionColumn, row, cell))
        definition->editCell(cell, PMarkerListDef::kDescriptionColumn, row, false);
    return true;
}

bool PMarkerWindow::removeSelected()
{
    PMarkerListDef* definition = getDefinition();
    MMarkerTrackEvent* track = device_ ? device_->getTrack() : nullptr;
    if (!definition || !track)
        return false;
    // Nothing is removed while the loop runs, so the row numbers stay valid throughout. Performing
    // all removals as one macro also makes them a single step, and an empty macro is dropped
    // without being performed.
    auto* macro = new MMacroCommand;
    for (int32_t row = 0; row < table_->getRowCount(); ++row)
        if (table_->isRowSelected(row))
            if (MMarkerEvent* marker = definition->markerAt(row); marker && marker->canRemove())
                macro->addCommand(new MRemoveCommand(marker, track->getNode()));
    if (macro->getCommandCount() == 0) {
        macro->release();
        return false;
    }
    return perform(macro, kRemoveMarkerText.getText(), device_);
}

// Moves one marker at most: the first selected one that is not locked in position. The loop ends
// there, with false if it already lies at the displayed position.
bool PMarkerWindow::moveSelectedToPosition()
{
    PMarkerListDef* definition = getDefinition();
    MMarkerTrackEvent* track = device_ ? device_->getTrack() : nullptr;
    if (!definition || !track)
        return false;
    for (int32_t row = 0; row < table_->getRowCount(); ++row) {
        MMarkerEvent* marker = table_->isRowSelected(row) ? definition->markerAt(row) : nullptr;
        if (!marker || marker->hasFlag(MEvent::kPositionLocked))
            continue;
        const double to = track->getDomain().convertTime(displayedPosition());
        if (to == marker->getStart())
            return false;
        return perform(new MSimpleMoveCommand(marker, track->getNode(), to), kMoveMarkerText.getText(), device_);
    }
    return false;
}

void PMarkerWindow::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == table_) {
        if (removeButton_)
            removeButton_->setEnabled(canRemoveSelection());
        return;
    }
    if (!sender || !sender->isA("UValue")) {
        UBaseView::update(sender, hint);
        return;
    }
    // An open field is closed before any button or menu action, since adding, removing or
    // filtering can change which marker its row stands for.
    if (PMarkerListDef* definition = getDefinition(); definition && table_->getCellEditor())
        table_->setCellEditor(nullptr);
    auto* value = static_cast<UValue*>(sender);
    switch (value->getTag()) {
    case kAddTag:
        addMarker();
        break;
    case kRemoveTag:
        removeSelected();
        break;
    case kMoveTag:
        moveSelectedToPosition();
        break;
    case kShowTag:
        if (PMarkerListDef* definition = getDefinition())
            definition->setShowMode(value->getValue());
        break;
    default:
        UBaseView::update(sender, hint);
        break;
    }
}

bool PMarkerWindow::handleMessage(FMessage* message)
{
    // Answers whether this pane shows the given model, by identity of the device.
    // handleContentMessage() gives the same answer as a number.
    if (message && message->is("ModelCompare"))
        return device_ && message->getObject("Model") == device_;
    auto* action = message && (message->isID(kActionPerform) || message->isID(kActionQuery))
                       ? dynamic_cast<GAction*>(message->getObject("Action"))
                       : nullptr;
    if (action) {
        const std::string category = action->getCategory().text(), name = action->getName().text();
        if (category == "Transport" && name == "Insert Marker") {
            // A query only learns that the action is handled here; the marker is inserted on
            // perform alone. The names are compared as fixed English words, not as the translated
            // texts above.
            if (message->isID(kActionPerform))
                addMarker();
            return true;
        }
        // The project's own actions and undo act on the project window the window is
        // attached to.
        UWindow* own = getOwnWindow();
        UWindow* parent = own ? own->getParentWindow() : nullptr;
        if (parent && (category == "Project" || (category == "Edit" && (name == "Undo" || name == "Redo"))))
            return parent->handleMessage(message);
    }
    return UBaseView::handleMessage(message);
}

// Keeps one window per device: if one is found it is brought to the front and returned, and the
// scale, parent and show arguments have no effect. Null when the device has no track or no window
// could be made.
UWindow* PMarkerWindow::open(PMarkerDevice* device, PTimeScale* scale, UWindow* attachTo, bool show)
{
    if (!device || !device->getTrack())
        return nullptr;
    if (UDesktop* desktop = UDesktop::getDesktop())
        if (UWindow* shown = desktop->findWindowForModel("UWindow", device)) {
            shown->bringToFront();
            return shown;
        }
    auto* pane = new PMarkerWindow(device, scale);
    pane->openWindow(kStoredKind, true);
    // The stored kind may yield no window, in which case a floating panel is tried. Only if that
    // fails too is the pane still ours to release.
    if (!pane->getOwnWindow())
        pane->openWindow(kFloatingPanel, true);
    // The window takes over the pane's reference.
    UWindow* window = pane->getOwnWindow();
    if (!window) {
        pane->release();
        return nullptr;
    }
    if (attachTo)
        attachTo->attachWindow(window);
    // Opening a pane shows its window; a window asked for hidden stays so.
    if (show)
        window->show();
    else
        window->hide();
    return window;
}

namespace {

// The device's own way in: without a project window to attach to.
CmObject* openFromDevice(PMarkerDevice* device, CmObject* timeScale)
{
    // An object of another class is treated as no scale, and the table then shows times in the
    // track's own domain.
    PTimeScale* scale = timeScale && timeScale->isA("PTimeScale") ? static_cast<PTimeScale*>(timeScale) : nullptr;
    return PMarkerWindow::open(device, scale, nullptr, true);
}

} // namespace

int32_t PMarkerWindow::handleContentMessage(FMessage* message)
{
    if (message && message->is("ModelCompare"))
        return device_ && message->getObject("Model") == device_ ? 1 : 0;
    return UBaseView::handleContentMessage(message);
}

// Gives the device a plain function to call, so the model can open this window without depending
// on its class.
void PMarkerWindow::installWindowMaker() { PMarkerDevice::setWindowMaker(&openFromDevice); }

void registerMarkerWindowClasses()
{
    // The stored arrangement comes back from the settings file.
    FDefaultPool::allowObjectClass("UColumnList");
    FDefaultPool::allowObjectClass("UColumn");
    FDefaultPool::allowObjectClass("UPoint");
    // The columns' defaults go into each program's own settings.
    static FInitializer settings(&PMarkerListDef::fillSettings, "PMarkerWindow", nullptr, FHookScope::kProgram);
    PMarkerWindow::installWindowMaker();
    registerClass<PMarkerWindow>(UBaseView::classRecord(), &createDefaultInstance<PMarkerWindow>);
}

} // namespace lumetra
