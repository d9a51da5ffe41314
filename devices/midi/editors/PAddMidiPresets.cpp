/*
 * Turns a small table of message templates into a batch of presets and adds them to a bank. The
 * dialog owns the controller, which holds the rows; the table definition shows and edits those
 * rows through it. OK and Cancel travel from the controller's values through update() to the
 * dialog's handleMessage(), which on OK calls generate(). That checks the count, lets enumerate()
 * walk the value combinations recursively through rowValues_ and rowShown_, and has makePreset()
 * build a preset for each. Rows and newPresets_ hold a counted reference per entry.
 */
#include "devices/midi/editors/PAddMidiPresets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/devicemanager/MidiMessage.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/devicemanager/MidiValue.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiRomBank.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/draw/UScheme.h"
#include "ui/panels/UPopupTracker.h"
#include "devices/midi/views/PCommandListView.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIElement.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {
UTranslatedString dialogTitle{"Add Multiple Presets"};
UTranslatedString presetText{"Preset"};
UTranslatedString nonameText{"Noname"};
UTranslatedString nameColumn{"MIDI Message Name"};
UTranslatedString bytesColumn{"MIDI Message Bytes"};
UTranslatedString validColumn{"Valid Range"};
UTranslatedString rangeColumn{"Range"};

// Tags handed over with setOwner(); update() tells the values apart by pointer, not by tag.
constexpr int32_t kOkTag = 1;
constexpr int32_t kCancelTag = -1;
constexpr int32_t kDefaultNameTag = 101;
constexpr int32_t kMatrixStyle = 0x102000a;
constexpr int32_t kRowHeight = 16;

// Digits typed past the largest number stay at it.
int32_t appendDigit(int64_t number, char digit)
{
    // The sum is made in 64 bits and cut before narrowing: 2147483647 followed by a 5 gives
    // 21474836475, which is stored as 2147483647.
    return int32_t(std::min<int64_t>(number * 10 + (digit - '0'), INT32_MAX));
}

// The filters a template row may use: at most one main value, at most two slots.
bool offeredInTemplate(const MidiMessageFilter* filter)
{
    return filter && filter->getMainValueCount() < 2 && filter->getValueCount() < 3;
}

} // namespace

// ---------------------------------------------------------------- PAddMidiPresetsController

PAddMidiPresetsController::PAddMidiPresetsController(PMidiRomBank* bank) : bank_(bank)
{
    // Without a device manager, or without the program change filter, the template simply starts
    // with no rows.
    PMidiDeviceManager* manager = PMidiDeviceManager::get();
    if (!manager)
        return;
    MidiStandardMessageFilter* filter = manager->getStandardFilter(midi_catalogue::getProgramChangeFilter());
    MidiKnownMessage* message = filter ? filter->createMessage() : nullptr;
    if (filter)
        filter->release();
    if (message) {
        // The order matters: setRowMessage() resets the row's range to 0, and setRowRange()
        // refuses a row that has no message. The row takes its own reference, so the one from
        // createMessage() is released here.
        setRowMessage(0, message);
        message->release();
        setRowRange(0, "0-127");
    }
}

PAddMidiPresetsController::~PAddMidiPresetsController()
{
    // Clearing the owner first keeps a value that is still held elsewhere from pointing at a
    // controller that is gone.
    for (UValue* value : {static_cast<UValue*>(okValue_), static_cast<UValue*>(cancelValue_),
                          static_cast<UValue*>(defaultNameValue_)})
        if (value) {
            value->setOwner(nullptr, 0);
            value->release();
        }
    // Removing from the end means no remaining row has to move.
    while (!rows_.empty())
        removeRow(getRowCount() - 1);
    for (PMidiPreset* preset : newPresets_)
        preset->release();
}

const PAddMidiPresetsController::Row* PAddMidiPresetsController::getRow(int32_t row) const
{
    return row >= 0 && row < getRowCount() ? &rows_[size_t(row)] : nullptr;
}

// Replacing a message also discards the row's old ranges, since they were clamped to the old
// message's limits; the row starts again with the single value 0 and disp off. A new row goes
// directly after the last one, whatever index was asked for.
bool PAddMidiPresetsController::setRowMessage(int32_t row, MidiKnownMessage* message)
{
    // Refusing rows from kMaxRows on keeps rows_ no longer than the fixed arrays rowValues_ and
    // rowShown_, which enumerate() indexes without a check.
    if (!message || row < 0 || row >= kMaxRows)
        return false;
    // Compares identity, not content: an equal but separate message object still replaces the row.
    if (row < getRowCount() && rows_[size_t(row)].msg == message)
        return false;
    Row fresh;
    fresh.msg = message;
    // The new message is retained before the old one is released below.
    message->retain();
    fresh.ranges.push_back({0, 0});
    if (row < getRowCount()) {
        if (rows_[size_t(row)].msg)
            rows_[size_t(row)].msg->release();
        rows_[size_t(row)] = fresh;
    } else {
        rows_.push_back(fresh);
    }
    return true;
}

MidiKnownMessage* PAddMidiPresetsController::getRowMessage(int32_t row) const
{
    const Row* found = getRow(row);
    return found ? found->msg : nullptr;
}

bool PAddMidiPresetsController::removeRow(int32_t row)
{
    if (!getRow(row))
        return false;
    if (rows_[size_t(row)].msg)
        rows_[size_t(row)].msg->release();
    // Later rows move up by one, so row indexes and Row pointers obtained earlier no longer fit.
    rows_.erase(rows_.begin() + row);
    return true;
}

// The first stored range that the rules reach decides; only that one is adjusted.
void PAddMidiPresetsController::addRange(std::vector<Range>& ranges, int32_t a, int32_t b) const
{
    // The ends may come in either order, so "7-5" means the same as "5-7".
    const int32_t from = std::min(a, b), to = std::max(a, b);
    for (size_t i = 0; i < ranges.size(); ++i) {
        Range& stored = ranges[i];
        if (stored.from <= from && stored.to >= to)
            return;
        if (from <= stored.from && to >= stored.to) {
            stored = {from, to};
            return;
        }
        // Neighbours join as well as overlaps: 4-6 added to a stored 1-3 makes 1-6. The comparison
        // is done in 64 bits so that stepping by one cannot overflow at the ends of int32_t; the
        // mirrored case below does the same.
        if (stored.from <= from && stored.to <= to && int64_t(stored.to) >= int64_t(from) - 1) {
            stored.to = to;
            return;
        }
        if (stored.from >= from && stored.to >= to && int64_t(stored.from) <= int64_t(to) + 1) {
            stored.from = from;
            return;
        }
        // Inserting before the first range that lies wholly above keeps the list ascending: 5
        // added to 1,9 gives 1,5,9.
        if (stored.from > to) {
            ranges.insert(ranges.begin() + int64_t(i), Range{from, to});
            return;
        }
    }
    ranges.push_back({from, to});
}

// Reads the text one character at a time and replaces all the row's ranges. For a message whose
// values run from 0 to 127, "5-7,3" is stored as 3 and 5-7 and sets disp.
bool PAddMidiPresetsController::setRowRange(int32_t row, const char* text)
{
    MidiKnownMessage* message = getRowMessage(row);
    if (!message || !text || !*text)
        return false;
    const MidiValue* value = message->getMainValue(0);
    // A message without a main value gets the limits 0 and 0, so whatever number is typed becomes
    // 0.
    const int32_t min = value ? int32_t(value->getMin()) : 0, max = value ? int32_t(value->getMax()) : 0;
    auto clamp = [&](int32_t n) { return std::clamp(n, min, max); };
    std::vector<Range> ranges;
    int32_t first = 0, second = 0;
    bool haveFirst = false, haveSecond = false, dash = false;
    // The loop has no end condition because the terminating zero must still pass through the
    // closing step, or the last item would be lost.
    for (const char* c = text;; ++c) {
        if (*c >= '0' && *c <= '9') {
            if (dash) {
                second = appendDigit(second, *c);
                haveSecond = true;
            } else {
                first = appendDigit(first, *c);
                haveFirst = true;
            }
            continue;
        }
        // A dash counts only after a first number, so there are no negative values: "-5" reads as
        // 5.
        if (*c == '-') {
            if (haveFirst && !dash)
                dash = true;
            continue;
        }
        // Any other character, and the end, close the item.
        if (haveFirst && !dash)
            addRange(ranges, clamp(first), clamp(first));
        else if (haveFirst && haveSecond)
            addRange(ranges, clamp(first), clamp(second));
        // An item left open, such as "5-", matches neither case above and is dropped.
        first = second = 0;
        haveFirst = haveSecond = dash = false;
        if (!*c)
            break;
    }
    // Text without any number still gets here and leaves the row with no ranges, which makes
    // countPresets() return 0.
    Row& stored = rows_[size_t(row)];
    stored.ranges = ranges;
    // With two ranges or more even a lone value tells presets apart, so it has to appear in the
    // name.
    stored.disp = ranges.size() >= 2;
    return true;
}

// Writes the form setRowRange() reads, because the edit field opens with this text. An unknown row
// or one without ranges gives an empty string.
std::string PAddMidiPresetsController::getRangeText(int32_t row) const
{
    const Row* found = getRow(row);
    std::string text;
    for (size_t i = 0; found && i < found->ranges.size(); ++i) {
        // Room enough for the longest item: a comma, two numbers of up to 11 characters, a dash
        // and the terminator come to 25.
        char item[32];
        const Range& range = found->ranges[i];
        if (range.from == range.to)
            std::snprintf(item, sizeof item, "%s%d", i ? "," : "", range.from);
        else
            std::snprintf(item, sizeof item, "%s%d-%d", i ? "," : "", range.from, range.to);
        text += item;
    }
    return text;
}

namespace {

// The message kinds as the pop-up table shows them: one row each, its name.
class MessageKindsDef : public UMatrixDef {
public:
    explicit MessageKindsDef(std::vector<std::string> names) : names_(std::move(names)) {}
    bool drawCell(UDrawPort* port, const URect& cell, int32_t, int32_t row) override
    {
        if (row >= 0 && row < int32_t(names_.size()))
            drawTableCellText(port, CmStr(names_[size_t(row)].c_str()), cell);
        return true;
    }
    // The pointer stays good as long as this definition lives, since names_ is not changed after
    // construction.
    const char* getRowText(int32_t row) override
    {
        return row >= 0 && row < int32_t(names_.size()) ? names_[size_t(row)].c_str() : nullptr;
    }

private:
    std::vector<std::string> names_;
};

// At most this many rows show at once; the table scrolls through the rest.
constexpr int32_t kKindRowsShown = 16;
constexpr int32_t kKindTableWidth = 200;

} // namespace

// Lets the user pick from a pop-up table and returns once that is closed. The filter comes back
// without an extra reference, so the caller must not release it.
MidiMessageFilter* choosePresetMessageFilter(UMatrixView* view, const URect& cell, CmObject*)
{
    PMidiDeviceManager* manager = PMidiDeviceManager::get();
    if (!manager || !view)
        return nullptr;
    // The cell is in the coordinates of the table's client, so the conversion to global ones has
    // to start from that client when there is one.
    UPoint where(cell.left, cell.bottom);
    (view->getMatrixClient() ? static_cast<UView*>(view->getMatrixClient()) : view)->localToGlobal(where);
    std::vector<MidiMessageFilter*> offered;
    std::vector<std::string> names;
    for (int32_t i = 0; i < manager->getFilterCount(); ++i) {
        MidiStandardMessageFilter* filter = manager->getFilter(i);
        if (!offeredInTemplate(filter))
            continue;
        // Both lists grow in step, which is what lets the picked row number index offered at the
        // end. A filter without a name still gets an entry.
        offered.push_back(filter);
        const CmStr& name = filter->getName();
        names.emplace_back(name.length() > 0 ? name.text() : nonameText.getText());
    }
    if (offered.empty())
        return nullptr;
    // The kinds as a table at the cell's foot, picked by the pop-up cell tracker.
    const int32_t rows = int32_t(offered.size());
    auto* columns = new UColumnList();
    columns->addColumn(kKindTableWidth, "Messages", kKindTableWidth, 0);
    // Created with no height, because the row height is asked of the table's own scheme; the real
    // frame follows. With 40 kinds and rows of 16 it is 256 high.
    auto* table = new UMatrixView(URect(0, 0, kKindTableWidth + 16, 0),
                                  UMatrixView::kRowSelection | UMatrixView::kSingleSelection | UScrollView::kVerticalBar,
                                  new MessageKindsDef(std::move(names)), columns, 0);
    const int32_t rowHeight = table->getScheme() ? table->getScheme()->getMetric(7) : 16;
    table->setFrame(URect(0, 0, kKindTableWidth + 16, std::min(rows, kKindRowsShown) * rowHeight), false);
    table->setRowCount(rows);
    table->setScrollUnits(1, 1);
    int32_t row = -1, column = -1;
    UMatrixPopupTracker tracker(table);
    const bool picked = tracker.track(where, row, column);
    // The pop-up window let go of the table as it closed.
    table->release();
    // The row is checked again even after a pick, as it indexes offered directly.
    return picked && row >= 0 && row < rows ? offered[size_t(row)] : nullptr;
}

bool PAddMidiPresetsController::chooseRowMessage(UMatrixView* view, const URect& cell, int32_t row)
{
    if (row < 0 || row >= kMaxRows)
        return false;
    MidiMessageFilter* filter = choosePresetMessageFilter(view, cell, this);
    MidiKnownMessage* message = filter ? filter->createMessage() : nullptr;
    if (!message)
        return false;
    // A choice made on an empty row goes to the first free one: with two rows filled, picking on
    // row 6 fills row 2.
    const bool changed = setRowMessage(std::min(row, getRowCount()), message);
    message->release();
    return changed;
}

// Multiplies the number of values of each row: "0-127" beside "1,3,5-7" gives 128 * 5 = 640. A row
// without ranges makes the whole product 0.
int64_t PAddMidiPresetsController::countPresets() const
{
    // The empty product would be 1, yet a template without rows makes nothing.
    if (rows_.empty())
        return 0;
    int64_t count = 1;
    for (const Row& row : rows_) {
        int64_t values = 0;
        for (const Range& range : row.ranges)
            values += int64_t(range.to) - range.from + 1;
        // Stops growing once past the limit: ten rows of 16,384 values would overflow.
        count = std::min(count * values, kMaxPresets + 1);
    }
    // The result is exact up to kMaxPresets; anything larger comes back as kMaxPresets + 1, which
    // is enough for generate() to refuse it.
    return count;
}

// Builds one preset from the combination now in rowValues_. With the default name "Preset" and two
// shown values 5 and 12 it is called "Preset 5 12".
void PAddMidiPresetsController::makePreset()
{
    std::string name = defaultNameValue_ ? defaultNameValue_->getText().text() : presetText.getText();
    auto* preset = new PMidiPreset;
    bool any = false;
    for (size_t row = 0; row < rows_.size(); ++row) {
        MidiKnownMessage* message = rows_[row].msg;
        if (!message)
            continue;
        any = true;
        // The value is written into the row's own message, which is then cloned. Without the clone
        // all presets would share one message and end up with the value written last.
        if (const MidiValue* value = message->getMainValue(0); value && value->writeTo(*message, rowValues_[row]))
            if (auto* copy = dynamic_cast<MidiKnownMessage*>(message->clone())) {
                preset->insertMessage(-1, copy);
                copy->release();
            }
        if (rowShown_[row]) {
            char number[16];
            std::snprintf(number, sizeof number, " %d", rowValues_[row]);
            name += number;
        }
    }
    if (!any) {
        preset->release();
        return;
    }
    preset->setName(name.c_str());
    newPresets_.push_back(preset);
}

// Fixes a value for this row and recurses into the next, so the last row varies fastest: "1-2"
// above "5-6" gives 1 5, 1 6, 2 5, 2 6. The depth is bounded by the number of rows.
void PAddMidiPresetsController::enumerate(size_t row)
{
    if (row >= rows_.size()) {
        // Past the last row the combination is complete; the test keeps an empty template from
        // producing a preset.
        if (row > 0)
            makePreset();
        return;
    }
    for (const Range& range : rows_[row].ranges) {
        // A lone value is the same in every preset when it is the row's only range, so it is named
        // only when disp is set. Values of a wider range are always named, even though disp is off
        // for a single range such as "0-127".
        if (range.from == range.to) {
            rowValues_[row] = range.from;
            rowShown_[row] = rows_[row].disp;
            enumerate(row + 1);
            continue;
        }
        // A 64-bit counter lets the loop end when the range reaches INT32_MAX.
        for (int64_t v = range.from; v <= range.to; ++v) {
            rowValues_[row] = int32_t(v);
            rowShown_[row] = true;
            enumerate(row + 1);
        }
    }
}

bool PAddMidiPresetsController::generate()
{
    // The count is checked before the recursion starts, so too large a template costs neither time
    // nor memory.
    if (!bank_ || countPresets() > kMaxPresets)
        return false;
    std::fill(std::begin(rowValues_), std::end(rowValues_), -1);
    std::fill(std::begin(rowShown_), std::end(rowShown_), true);
    for (PMidiPreset* preset : newPresets_)
        preset->release();
    newPresets_.clear();
    enumerate(0);
    if (newPresets_.empty())
        return false;
    // The bank takes the references.
    std::vector<PMidiPreset*> made;
    // The swap empties newPresets_, so neither the destructor nor the next generate() releases
    // presets that the bank now holds.
    made.swap(newPresets_);
    return bank_->addPresets(made);
}

UStringValue* PAddMidiPresetsController::getDefaultNameValue()
{
    // Made on first request and kept, so later calls return the same value with the text typed so
    // far. Until then makePreset() falls back to the translated default.
    if (!defaultNameValue_) {
        defaultNameValue_ = new UStringValue(presetText.getText());
        defaultNameValue_->setOwner(this, kDefaultNameTag);
    }
    return defaultNameValue_;
}

UValue* PAddMidiPresetsController::getValue(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "defaultName") == 0)
        return getDefaultNameValue();
    const bool ok = std::strcmp(name, "ok") == 0;
    if (!ok && std::strcmp(name, "cancel") != 0)
        return nullptr;
    // A reference to the member pointer, so the creation below fills whichever of the two was
    // asked for.
    UIntValue*& value = ok ? okValue_ : cancelValue_;
    if (!value) {
        value = new UIntValue(0, 1);
        value->setOwner(this, ok ? kOkTag : kCancelTag);
    }
    return value;
}

UView* PAddMidiPresetsController::createCustomView(UIElement* element, UIDescription*)
{
    // The kind is tested before the cast to UIViewElement below. Only the first matching element
    // gets a table; later ones are turned away because matrixView_ is set.
    if (!element || element->getKind() < kSkinView || element->getKind() >= kSkinKindCount || matrixView_ ||
        std::strcmp(element->getName().text(), "MessageMatrix") != 0)
        return nullptr;
    const URect rect = getSkinViewRect(static_cast<UIViewElement*>(element));
    auto* columns = new UColumnList();
    columns->addColumn(170, nameColumn.getText(), 30, 0);
    columns->addColumn(120, bytesColumn.getText(), 30, 0);
    columns->addColumn(70, validColumn.getText(), 10, 0);
    columns->addColumn(80, rangeColumn.getText(), 10, 0);
    // The list built above holds the defaults; the one returned takes its place. The section name
    // is the one the table definition is constructed with.
    columns = PresetMessageTableDef::storedColumns(kSettingsSection, columns);
    matrixView_ = new UMatrixView(rect, kMatrixStyle, new PAddMidiPresetsDef(this), columns, 16);
    matrixView_->setRowHeight(kRowHeight);
    // All ten lines are shown from the start; those without a message stay blank, and choosing in
    // their first column adds a row.
    matrixView_->setRowCount(kMaxRows);
    return matrixView_;
}

// Reacts only when the OK or Cancel value turns non-zero; everything else, the default name
// included, goes to the base class.
void PAddMidiPresetsController::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || hint != UValue::kHintChanged || (value != okValue_ && value != cancelValue_) ||
        value->getValue() == 0)
        return FShared::update(sender, hint);
    // Resetting the value first lets the same button fire again. A notification caused by the
    // reset itself carries 0 and so falls through to the base class.
    value->setValue(0);
    if (window_) {
        auto* message = new FMessage(value == okValue_ ? kOkMessage : kCancelMessage);
        window_->handleMessage(message);
        message->release();
    }
}

// ----------------------------------------------------------------------- PAddMidiPresetsDef

std::string PAddMidiPresetsDef::getCellText(int32_t column, int32_t row) const
{
    MidiKnownMessage* message = controller_ ? controller_->getRowMessage(row) : nullptr;
    if (!message)
        return {};
    switch (column) {
    case 0:
        return std::string(message->getCreatorName()).substr(0, 90);
    case 1:
        return messageBytesText(message).substr(0, 90);
    case 2:
        return validRangeText(message);
    case 3:
        return controller_->getRangeText(row).substr(0, 90);
    default:
        return {};
    }
}

// The message column opens the pop-up table at once, while the range column opens a text field
// whose result arrives later in update(). The other two columns are derived from the message and
// cannot be edited.
bool PAddMidiPresetsDef::editCell(const URect& cell, int32_t column, int32_t row, bool)
{
    if (!controller_ || !view_ || row < 0)
        return false;
    if (column == 0) {
        if (controller_->chooseRowMessage(view_, cell, row))
            view_->invalidateAll();
        // The click counts as handled even when nothing was chosen.
        return true;
    }
    if (column == 3 && controller_->getRowMessage(row)) {
        openField(new UStringValue(controller_->getRangeText(row).c_str()), row, cell);
        return true;
    }
    return false;
}

bool PAddMidiPresetsDef::handleKey(const UKeyCode& key)
{
    if (!controller_ || !view_ || (key.virtualKey != UKeyCode::kBack && key.virtualKey != UKeyCode::kDelete))
        return false;
    // removeRow() refuses a current row that holds no template row; the key still counts as
    // handled.
    if (controller_->removeRow(view_->getCurrentRow()))
        view_->invalidateAll();
    return true;
}

void PAddMidiPresetsDef::update(CmObject* sender, int32_t hint)
{
    if (!isFieldChange(sender, hint))
        return UMatrixDef::update(sender, hint);
    // The cast relies on editCell() opening its field with a UStringValue and nothing else. An
    // empty text is refused, so the row keeps its former ranges.
    if (controller_ && controller_->setRowRange(fieldRow_, static_cast<UStringValue*>(field_)->getText().text()) && view_)
        view_->invalidateAll();
}

// -------------------------------------------------------------------- PAddMidiPresetsDialog

PAddMidiPresetsDialog::PAddMidiPresetsDialog() = default;

PAddMidiPresetsDialog::PAddMidiPresetsDialog(PMidiRomBank* bank)
    : UModalDialog(URect(0, 0, 480, 260), 0, dialogTitle.getText()), controller_(new PAddMidiPresetsController(bank))
{
    controller_->setWindow(this);
    if (!UIWizard::exists())
        return;
    // The controller goes along as the client that supplies the values and the message table for
    // the template.
    if (UView* view = UIWizard::instance().createView(kTemplateName, controller_)) {
        const int32_t width = view->getWidth(), height = view->getHeight();
        view->setFrame(URect(0, 0, width, height), false);
        // The dialog takes the template's size in place of the 480 by 260 it was constructed with.
        setFrame(URect(0, 0, width, height), false);
        addChild(view);
    }
}

PAddMidiPresetsDialog::~PAddMidiPresetsDialog()
{
    // The views (the matrix among them) go before the controller their definition names.
    std::vector<UView*> children;
    // Works on a copy of the child list, because removeChild() changes the original during the
    // loop.
    getChildren(children);
    for (UView* child : children) {
        removeChild(child);
        child->release();
    }
    if (controller_) {
        // Someone else may still hold the controller, so it must forget this window before the
        // reference is given up.
        controller_->setWindow(nullptr);
        controller_->release();
    }
}

// Handles both ways out and passes other messages to the base class.
bool PAddMidiPresetsDialog::handleMessage(FMessage* message)
{
    const bool ok = message && message->is(PAddMidiPresetsController::kOkMessage);
    if (ok || (message && message->is(PAddMidiPresetsController::kCancelMessage))) {
        resultFlags_ = ok ? (resultFlags_ | 1) : (resultFlags_ & ~1u);
        // The dialog can still be used after closing, because runAddMidiPresetsDialog() holds its
        // reference until runModal() has returned.
        close();
        if (ok && controller_)
            controller_->generate();
        setMessageAnswer(message, 1);
        return true;
    }
    return UModalDialog::handleMessage(message);
}

bool runAddMidiPresetsDialog(PMidiRomBank& bank)
{
    auto* dialog = new PAddMidiPresetsDialog(&bank);
    dialog->runModal();
    // Read before the release, which may destroy the dialog. True means that OK was chosen, not
    // that presets were added, since the result of generate() is not kept.
    const bool ok = dialog->endedWithOk();
    dialog->release();
    return ok;
}

void registerAddMidiPresetsClasses()
{
    // Both classes can be default-constructed, the controller then having no bank and the dialog
    // no controller, so their methods test for null.
    registerClass<PAddMidiPresetsController>(FShared::classRecord(), &createDefaultInstance<PAddMidiPresetsController>);
    registerClass<PAddMidiPresetsDialog>(UModalDialog::classRecord(), &createDefaultInstance<PAddMidiPresetsDialog>);
}

} // namespace lumetra
