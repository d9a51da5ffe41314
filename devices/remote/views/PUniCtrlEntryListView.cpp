/*
 * Shows the controls of a generic remote's map as an editable table and runs the buttons below it.
 * The table definition stores no rows: it looks a control up by row number whenever it draws or
 * edits one. Menu choices go through choose, while typed names and numbers go through a field
 * value whose change comes back to the definition's update; both paths write to the control,
 * announce the change and redraw the row. The view watches the remote, sets the row count from its
 * map and passes the loss of the remote on to the definition.
 */
#include "devices/remote/views/PUniCtrlEntryListView.h"

#include "devices/midi/views/PCommandListView.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "devices/remote/PUniRemote.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "foundation/object/FClass.h"
#include "persistence/files/FPath.h"
#include "persistence/files/ProgramFileTypes.h"
#include "platform/dialogs/FileDialogs.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UAlert.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

using Entry = PUniRemoteControlEntry;

// The order must follow the Column enum: the constructor adds the columns in this order, and the
// column numbers are what getCellText, makeMenu and choose switch on.
UTranslatedString kColumnTitles[PUniCtrlEntryListDef::kColumnCount] = {
    {"Control Name"}, {"MIDI Status"}, {"MIDI Channel"}, {"Address"}, {"Max. Value"}, {"Flags"}};
UTranslatedString kUntitled{"Untitled"};

constexpr const char* kMenuTitle = "Popup";
// Bounds both the menu that makeMenu fills and the index that choose accepts, so the two stay in
// step.
constexpr int32_t kChannels = 16;
// A press selects at once, so the cell's menu tracks the same press.
constexpr int32_t kTableStyle =
    UMatrixView::kRowSelection | UMatrixView::kSingleSelection | UMatrixView::kClickSelects | UScrollView::kHeader;

CmStr number(int64_t value)
{
    // The longest 64-bit value, -9223372036854775808, takes 20 characters and a terminator, so 24
    // is enough.
    char text[24];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return CmStr(text);
}

} // namespace

// --- PUniCtrlEntryListDef ------------------------------------------------------------------------

PUniRemoteControlEntry* PUniCtrlEntryListDef::getControl(int32_t row) const
{
    // Null stands for no remote, no map or no such control alike, and the callers treat it as an
    // empty row. Looking it up each time means a replaced map is picked up without any cached
    // pointer to refresh.
    PUniRemoteControlMap* map = remote_ ? remote_->getControlMap() : nullptr;
    return map ? map->getControl(row) : nullptr;
}

const char* PUniCtrlEntryListDef::getRowText(int32_t row)
{
    const Entry* control = getControl(row);
    // The pointer refers to the control's own name, not to a temporary string, so it must not be
    // kept once the control is renamed or removed.
    return control ? control->name.text() : nullptr;
}

CmStr PUniCtrlEntryListDef::getCellText(int32_t column, int32_t row) const
{
    const Entry* control = getControl(row);
    if (!control)
        return CmStr();
    CmStr text;
    switch (column) {
    case kName: return control->name;
    case kStatus: control->getStatusText(text); return text;
    // Channels are stored from 0 and shown from 1: a stored 9 reads "10". The channel menu uses
    // the same shift.
    case kChannel: return number(control->channel + 1);
    case kAddress: control->getAddressText(text); return text;
    case kMax: return number(control->max);
    case kFlags: control->getFlagsText(text); return text;
    default: return CmStr();
    }
}

bool PUniCtrlEntryListDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    drawTableCellText(port, getCellText(column, row), cell);
    return true;
}

UMenu* PUniCtrlEntryListDef::makeMenu(int32_t column, int32_t row) const
{
    const Entry* control = getControl(row);
    if (!control)
        return nullptr;
    // From here on the menu has to be either returned or released; the default case releases it
    // because those columns have no choices.
    auto* menu = new UMenu(kMenuTitle);
    switch (column) {
    case kStatus:
        for (int32_t i = 0; i < int32_t(std::size(Entry::kMenuKinds)); ++i) {
            // A scratch entry that carries only the status, so the menu words a kind through the
            // same getStatusText as the cell does.
            Entry kind;
            kind.status = Entry::kMenuKinds[i];
            CmStr text;
            kind.getStatusText(text);
            // Items are appended in array order with tags from 1, while choose takes the index
            // from 0: the third item has tag 3 and index 2.
            menu->appendItem(text.text(), i + 1)->setChecked(control->status == kind.status);
        }
        return menu;
    case kChannel:
        for (int32_t i = 0; i < kChannels; ++i)
            menu->appendItem(number(i + 1).text(), i + 1)->setChecked(control->channel == i);
        return menu;
    case kFlags:
        for (int32_t i = 0; i < int32_t(std::size(Entry::kShownFlags)); ++i)
            menu->appendItem(tr(Entry::kShownFlagNames[i]), i + 1)
                ->setChecked((control->flags & Entry::kShownFlags[i]) != 0);
        return menu;
    default:
        menu->release();
        return nullptr;
    }
}

void PUniCtrlEntryListDef::choose(int32_t column, int32_t row, int32_t index)
{
    // The control is looked up again rather than passed in, since the map may have changed while
    // the menu was open.
    Entry* control = getControl(row);
    if (!control || index < 0)
        return;
    switch (column) {
    case kStatus:
        if (index >= int32_t(std::size(Entry::kMenuKinds)))
            return;
        control->status = Entry::kMenuKinds[index];
        break;
    case kChannel:
        if (index >= kChannels)
            return;
        // The check above keeps the index within 0 to 15, so the narrowing loses nothing.
        control->channel = uint8_t(index);
        break;
    case kFlags:
        if (index >= int32_t(std::size(Entry::kShownFlags)))
            return;
        // Flags toggle one at a time: choosing a checked flag clears it, choosing an unchecked one
        // sets it, and the others keep their state.
        control->flags ^= Entry::kShownFlags[index];
        break;
    default: return;
    }
    control->changed(UValue::kHintChanged);
    if (view_)
        view_->redrawRow(row);
}

PUniCtrlEntryListDef::~PUniCtrlEntryListDef() { closeField(); }

int32_t PUniCtrlEntryListDef::getValueLimit(uint8_t status)
{
    return status == Entry::kKindRpn || status == Entry::kKindNrpn ? 32767 : 127;
}

void PUniCtrlEntryListDef::forgetRemote()
{
    // An open field goes with the remote, as its edits would have no control left to go to.
    closeField();
    remote_ = nullptr;
}

void PUniCtrlEntryListDef::closeField()
{
    if (!field_)
        return;
    // The owner is cleared before the release because the release gives up only the definition's
    // own reference. If something else still holds the value, its later changes must not reach
    // this definition.
    field_->setOwner(nullptr, 0);
    field_->release();
    field_ = nullptr;
    // Back to -1 together with the field, so that no column or row of an earlier edit outlives it.
    fieldColumn_ = -1;
    editRow_ = -1;
}

void PUniCtrlEntryListDef::openField(const URect& cell, int32_t column, int32_t row)
{
    const Entry* control = getControl(row);
    if (!control || !view_)
        return;
    // Only one field is open at a time. Closing the old one first matters because field_ is
    // overwritten below and its reference would be lost.
    closeField();
    if (column == kName) {
        field_ = new UStringValue(control->name.text());
    } else {
        const int32_t limit = getValueLimit(control->status);
        auto* number = new UIntValue(0, limit);
        // A stored maximum above the limit is shown as the limit: 200 with a limit of 127 appears
        // as 127. The comparison is unsigned, so a very large maximum is cut down before the cast
        // and cannot turn negative. The control itself changes only when the field does.
        number->setValue(int32_t(column == kAddress ? control->address : std::min<uint32_t>(control->max, uint32_t(limit))));
        field_ = number;
    }
    // Ownership comes after the value is filled, so that filling it is not reported to the
    // definition as an edit.
    field_->setOwner(this, column);
    fieldColumn_ = column;
    editRow_ = row;
    view_->setCellEditor(new UTextEdit(cell, 0, field_, nullptr, 0));
}

void PUniCtrlEntryListDef::update(CmObject* sender, int32_t hint)
{
    // The test for an open field comes first: without it, a null sender would equal a null field_
    // and pass as an edit.
    if (!field_ || sender != field_ || hint != UValue::kHintChanged)
        return UMatrixDef::update(sender, hint);
    // The edit goes to the row remembered by openField, not to the selected row, which may have
    // moved since.
    Entry* control = getControl(editRow_);
    if (!control)
        return;
    if (fieldColumn_ == kName) {
        // The text is copied into a string so it can be shortened. The limit counts bytes: of 70,
        // the first 63 are kept.
        std::string text = static_cast<UStringValue*>(field_)->getText().text();
        if (text.size() > size_t(kMaxNameLength))
            text.resize(size_t(kMaxNameLength));
        control->name = text.c_str();
    } else if (fieldColumn_ == kAddress) {
        control->address = uint16_t(field_->getValue());
    } else if (fieldColumn_ == kMax) {
        control->max = uint32_t(field_->getValue());
    } else {
        return;
    }
    control->changed(UValue::kHintChanged);
    if (view_)
        view_->redrawRow(editRow_);
}

bool PUniCtrlEntryListDef::editCell(const URect& cell, int32_t column, int32_t row, bool)
{
    if (row < 0 || !getControl(row))
        return false;
    if (column == kAddress || column == kMax) {
        openField(cell, column, row);
        return true;
    }
    if (column == kName) {
        // The first click on a name only selects the row; the field waits for a double click. Both
        // count as handled.
        UController* controller = UController::getController();
        if (controller && controller->isDoubleClick())
            openField(cell, column, row);
        return true;
    }
    UMenu* menu = makeMenu(column, row);
    if (!menu)
        return true;
    // Blocks until the menu is answered or dismissed. A dismissal gives a negative index, which
    // choose ignores.
    const int32_t chosen = popUpAtTableCell(view_, menu, cell);
    menu->release();
    // The menu's own loop may have taken the remote away.
    if (remote_)
        choose(column, row, chosen);
    return true;
}

// --- PUniCtrlEntryListView -----------------------------------------------------------------------

PUniCtrlEntryListView::PUniCtrlEntryListView(PUniRemote* remote)
    : UView(URect(0, 0, kWidth, kHeight), nullptr), remote_(remote)
{
    auto* columns = new UColumnList();
    for (UTranslatedString& title : kColumnTitles)
        columns->addColumn(kColumnWidth, title.getText(), kColumnWidth, 0);
    definition_ = new PUniCtrlEntryListDef(remote);
    // Leaves room for the buttons and a margin above and below them: 240 - 20 - 8 = 212, with the
    // buttons from 216 to 236.
    const int32_t tableBottom = kHeight - kButtonHeight - 2 * kMargin;
    table_ = new UMatrixView(URect(0, 0, kWidth, tableBottom), kTableStyle, definition_, columns, kHeaderHeight);
    table_->setSizeMode(int16_t(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom));
    addChild(table_);
    // Also fills in the button pointers that getButton returns.
    addButtonRow(this,
                 {{"Import", kImportTag, &import_},
                  {"Export", kExportTag, &export_},
                  {"Add", kAddTag, &add_},
                  {"Delete", kDeleteTag, &delete_},
                  {"Learn", kLearnTag, &learn_}},
                 kMargin);
    // The remote may be null, as in a default-made view; the table then stays without rows and the
    // buttons find nothing to act on.
    if (remote_) {
        remote_->addDependent(this);
        table_->setRowCount(remote_->getControlMap() ? remote_->getControlMap()->getControlCount() : 0);
    }
}

PUniCtrlEntryListView::~PUniCtrlEntryListView() { forgetRemote(); }

void PUniCtrlEntryListView::forgetRemote()
{
    if (!remote_)
        return;
    // Safe to reach twice: the pointer is cleared here, so the destructor does nothing after the
    // remote has already announced its end.
    remote_->removeDependent(this);
    remote_ = nullptr;
    if (definition_)
        definition_->forgetRemote();
}

UControl* PUniCtrlEntryListView::getButton(Button which) const
{
    switch (which) {
    case kImportTag: return import_;
    case kExportTag: return export_;
    case kAddTag: return add_;
    case kDeleteTag: return delete_;
    case kLearnTag: return learn_;
    }
    return nullptr;
}

int32_t PUniCtrlEntryListView::getSelectedRow() const
{
    // The table allows a single selection, so the first selected row found is the only one.
    for (int32_t row = 0; row < table_->getRowCount(); ++row)
        if (table_->isRowSelected(row))
            return row;
    return -1;
}

namespace {

// Shift held at the button's click picks the archive form.
bool wantsArchiveForm()
{
    UController* controller = UController::getController();
    return controller && (controller->getModifiers() & UKeyCode::kShift) != 0;
}

// The dialog for the description's form; the chosen native path, empty when cancelled.
std::string askForDescription(dialogs::DialogMode mode, const char* title, const char* proposed, bool archive)
{
    const FFileType& type = programFileType(archive ? FProgramType::kGenericRemote : FProgramType::kGenericRemoteXml);
    dialogs::DialogRequest request;
    request.mode = mode;
    request.title = tr(title);
    request.filters.push_back({type.getDescription(), {type.getExtension()}});
    // The proposed name gets the extension of the chosen form; with no name, the dialog starts
    // without a suggestion.
    if (proposed && *proposed)
        request.startName = std::string(proposed) + "." + type.getExtension();
    const dialogs::DialogAnswer answer = dialogs::backend().run(request);
    return answer.paths.empty() ? std::string() : answer.paths.front();
}

} // namespace

void PUniCtrlEntryListView::importDescription()
{
    if (!remote_)
        return;
    // Shift is read once, before the dialog opens, because the same answer must pick both the file
    // filter and the reader. Letting go of the key in the dialog changes nothing.
    const bool archive = wantsArchiveForm();
    const std::string path = askForDescription(dialogs::DialogMode::openFile, kImportTitle, nullptr, archive);
    if (path.empty())
        return;
    // The remote announces the new map, and the rows follow it; one that cannot be read
    // leaves the remote as it was and says why.
    std::string why;
    const FNPath file(path.c_str(), kPathFile);
    if (!(archive ? remote_->readArchiveDescription(file, &why) : remote_->readDescription(file, &why)))
        showNoteAlert((std::string(tr("The generic remote could not be imported from")) + " \"" + path + "\":\n" + why).c_str());
}

bool PUniCtrlEntryListView::exportDescription()
{
    PUniRemoteControlMap* map = remote_ ? remote_->getControlMap() : nullptr;
    if (!map)
        return false;
    const bool archive = wantsArchiveForm();
    const std::string path = askForDescription(dialogs::DialogMode::saveFile, kExportTitle, map->getName().text(), archive);
    if (path.empty())
        return false;
    const FNPath file(path.c_str(), kPathFile);
    if (archive ? remote_->writeArchiveDescription(file) : remote_->writeDescription(file))
        return true;
    // Only a failed write raises the alert; a cancelled dialog has already returned false in
    // silence.
    showNoteAlert((std::string(tr("The generic remote could not be exported to")) + " \"" + path + "\".").c_str());
    return false;
}

void PUniCtrlEntryListView::addControl()
{
    PUniRemoteControlMap* map = remote_ ? remote_->getControlMap() : nullptr;
    if (!map)
        return;
    const Entry* selected = map->getControl(getSelectedRow());
    // The copy is built from the selected control's fields, so editing one later leaves the other
    // alone.
    auto* control = selected ? new Entry(selected->name.text(), selected->status, selected->channel,
                                         selected->address, selected->max, selected->flags)
                             : new Entry(kUntitled.getText(), 176, 0, 0, 127, 0);
    if (!map->addControl(control)) {
        // The map did not take the new control, so it is still this method's to release.
        control->release();
        return;
    }
    // The view watches the remote and not the map, so it sets the row count itself.
    table_->setRowCount(map->getControlCount());
    map->changed(UValue::kHintChanged);
}

void PUniCtrlEntryListView::deleteControl()
{
    PUniRemoteControlMap* map = remote_ ? remote_->getControlMap() : nullptr;
    const int32_t row = getSelectedRow();
    if (!map || !map->getControl(row))
        return;
    // Deselected while the number still means this control: once row 2 is removed, the former row
    // 3 takes its number and would look selected. A second click on "Delete" thus needs a new
    // selection.
    table_->deselectRow(row);
    map->removeControlAt(row);
    table_->setRowCount(map->getControlCount());
    map->changed(UValue::kHintChanged);
}

void PUniCtrlEntryListView::learn()
{
    PUniRemote* current = PUniRemote::current();
    Entry* control = definition_->getControl(getSelectedRow());
    uint8_t status = 0, channel = 0;
    uint16_t address = 0;
    uint32_t flags = 0;
    if (!control || !current || !current->getLastMessage(status, channel, address, flags))
        return;
    // Written only after a message has been fetched, so a failed attempt leaves the control
    // untouched. The name and the maximum are not part of a message and stay as they are.
    control->status = status;
    control->channel = channel;
    control->address = address;
    control->flags |= flags;
    control->changed(UValue::kHintChanged);
    table_->redrawRow(getSelectedRow());
}

void PUniCtrlEntryListView::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == remote_) {
        if (hint == UValue::kHintDestroyed) {
            // The remote is dropped before the rows are, so a row drawn in between finds no
            // control instead of reading from the departing remote.
            forgetRemote();
            table_->setRowCount(0);
            return;
        }
        // A description was read: the remote's new map.
        PUniRemoteControlMap* map = remote_->getControlMap();
        table_->setRowCount(map ? map->getControlCount() : 0);
        // The new map may have as many rows as the old one but other contents, so the whole table
        // is redrawn whatever the count.
        table_->invalidateAll();
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    // Lets through only changes of values this view owns, which are its buttons; the tag then
    // tells which one was clicked.
    if (!value || hint != UValue::kHintChanged || value->getOwner() != this)
        return UView::update(sender, hint);
    switch (value->getTag()) {
    case kImportTag: importDescription(); break;
    case kExportTag: exportDescription(); break;
    case kAddTag: addControl(); break;
    case kDeleteTag: deleteControl(); break;
    case kLearnTag: learn(); break;
    default: return;
    }
    changed(1);
}

void addButtonRow(UView* view, std::initializer_list<RemoteTableButton> buttons, int32_t left)
{
    using Sizes = PUniCtrlEntryListView;
    // Positions are taken from the view's height at the time of the call, so its frame must be set
    // before. The attachments then keep the row at the bottom left when the view is resized.
    const int32_t bottom = view->getFrame().getHeight() - Sizes::kMargin;
    for (const RemoteTableButton& button : buttons) {
        auto* control = new UTextButton(URect(left, bottom - Sizes::kButtonHeight, left + Sizes::kButtonWidth, bottom), 0,
                                        nullptr, tr(button.title));
        control->setSizeMode(int16_t(UView::kAttachLeft | UView::kAttachBottom));
        control->setOwner(view, button.tag);
        view->addChild(control);
        *button.control = control;
        // Steps by 80 + 4: from a left of 4, the buttons start at 4, 88, 172, 256 and 340.
        left += Sizes::kButtonWidth + Sizes::kMargin;
    }
}

void registerCtrlEntryListClasses()
{
    // Instances made through the registry use the default constructors and so have no remote, a
    // state the methods here must go on accepting.
    registerClass<PUniCtrlEntryListDef>(UMatrixDef::classRecord(), &createDefaultInstance<PUniCtrlEntryListDef>);
    registerClass<PUniCtrlEntryListView>(UView::classRecord(), &createDefaultInstance<PUniCtrlEntryListView>);
}

} // namespace lumetra
