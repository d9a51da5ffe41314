/*
 * Lists the entries of a remote's selected bank in a table, edits them through popup menus, and
 * offers a bank menu and buttons to rename, add and delete banks. In the list definition, editCell
 * shows what makeMenu builds and choose passes the picked position to one handler per column,
 * which changes or replaces the entry. The surrounding view follows the bank number, keeps the row
 * count right and handles the buttons. Both classes register as dependents of the remote and its
 * bank number, and both let go of them in forgetRemote. Menu positions are the only link between
 * makeMenu and the handlers, so the two sides must change together.
 */
#include "devices/remote/views/PUniBankEntryListView.h"

#include <cstdio>
#include <string>

#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "devices/midi/views/PCommandListView.h"
#include "devices/remote/PUniRemote.h"
#include "devices/remote/PUniRemoteBank.h"
#include "devices/remote/views/PUniCtrlEntryListView.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

using ValueEntry = PUniRemoteBankValueEntry;
using CommandEntry = PUniRemoteBankCommandEntry;

UTranslatedString kColumnTitles[PUniBankEntryListDef::kColumnCount] = {
    {"Control Name"}, {"Device"}, {"Channel/Category"}, {"Value/Action"}, {"Flags"}};
UTranslatedString kNotAssigned{"Not Assigned"};
UTranslatedString kCommand{"Command"};

constexpr const char* kMenuTitle = "Popup";
constexpr const char* kRemoteCategory = "Remote";
constexpr const char* kBankIncrement = "Bank Increment";
constexpr const char* kBankDecrement = "Bank Decrement";
// kFlagNames and kFlagBits run in parallel: the position of a flag's menu entry indexes both, so a
// new flag goes into both at the same place.
constexpr const char* kFlagNames[] = {"Push Button", "Toggle", "Not Automated"};
constexpr uint32_t kFlagBits[] = {ValueEntry::kPushButton, ValueEntry::kToggle, ValueEntry::kNotAutomated};
constexpr int32_t kTableStyle =
    UMatrixView::kRowSelection | UMatrixView::kSingleSelection | UMatrixView::kClickSelects | UScrollView::kHeader;

// The fixed items ahead of a menu's list.
constexpr int32_t kDeviceMenuFixed = 2;  // "Not Assigned", "Command"
constexpr int32_t kChannelMenuFixed = 2; // "Device", "Selected"
constexpr int32_t kRemoteMenuFixed = 2;  // "Bank Increment", "Bank Decrement"

// An entry's kind is its dynamic type. A null entry or a plain PUniDescription matches neither
// cast and is shown as not assigned.
ValueEntry* asValue(PUniDescription* entry) { return dynamic_cast<ValueEntry*>(entry); }
CommandEntry* asCommand(PUniDescription* entry) { return dynamic_cast<CommandEntry*>(entry); }

// A node has a selection when it answers kSelectedChannelTag with a value. A null node has none.
bool hasSelection(PDeviceNode* node) { return node && node->queryParameterKind5(PUniRemote::kSelectedChannelTag); }

// The node a value entry's parameter menu lists.
PDeviceNode* parameterNode(const PUniRemoteBank* bank, const ValueEntry& entry)
{
    return bank->findStudioNode(entry.device, entry.channel);
}

} // namespace

// --- PUniBankEntryListDef ------------------------------------------------------------------------

PUniBankEntryListDef::PUniBankEntryListDef(PUniRemote* remote) : remote_(remote)
{
    // Without a remote getBank gives null, and drawing, menus and choices all stop at that.
    if (!remote_)
        return;
    // The bank number may be null. It is kept so that forgetRemote can unregister from the same
    // object that was registered with here.
    bankValue_ = remote_->getBankValue();
    if (bankValue_)
        bankValue_->addDependent(this);
    remote_->addDependent(this);
}

// Looked up afresh on each call, so the table follows the bank number without holding a bank
// pointer that could go stale. A remote that has no bank number shows its current bank.
PUniRemoteBank* PUniBankEntryListDef::getBank() const
{
    if (!remote_)
        return nullptr;
    return bankValue_ ? remote_->getBank(bankValue_->getValue()) : remote_->getCurrentBank();
}

PUniBankEntryListDef::~PUniBankEntryListDef() { forgetRemote(); }

// Clearing both pointers makes a repeated call harmless: the view calls this when the remote goes,
// and the destructor calls it again.
void PUniBankEntryListDef::forgetRemote()
{
    if (bankValue_)
        bankValue_->removeDependent(this);
    if (remote_)
        remote_->removeDependent(this);
    bankValue_ = nullptr;
    remote_ = nullptr;
}

void PUniBankEntryListDef::update(CmObject* sender, int32_t hint)
{
    if (!sender || (sender != bankValue_ && sender != remote_))
        return UMatrixDef::update(sender, hint);
    // Word from either object that it is going drops both pointers, and getBank answers null from
    // then on.
    if (hint == UValue::kHintDestroyed) {
        forgetRemote();
        return;
    }
    if (hint != UValue::kHintChanged)
        return;
    if (view_)
        view_->invalidateAll();
}

PUniDescription* PUniBankEntryListDef::getEntry(int32_t row) const
{
    PUniRemoteBank* bank = getBank();
    return bank && row >= 0 ? bank->getEntry(row, -1) : nullptr;
}

const char* PUniBankEntryListDef::getRowText(int32_t) { return nullptr; }

CmStr PUniBankEntryListDef::getCellText(int32_t column, int32_t row) const
{
    CmStr text;
    PUniRemoteBank* bank = getBank();
    if (!bank)
        return text;
    // The control name comes from the bank and not from the entry, so a row with nothing assigned
    // still shows its control.
    if (column == kName) {
        bank->getControlName(row, text);
        return text;
    }
    PUniDescription* entry = getEntry(row);
    if (ValueEntry* value = asValue(entry)) {
        switch (column) {
        case kDevice:
            // A device number for which the bank has no name is shown as the number itself, so
            // device 7 reads "7".
            if (const CmStr* name = bank->getDeviceName(value->device)) {
                text = *name;
            } else {
                char number[16];
                std::snprintf(number, sizeof number, "%d", int(value->device));
                text = number;
            }
            break;
        case kChannel: bank->getChannelLabel(value->device, value->channel, text); break;
        case kValue: bank->getValueLabel(value->device, value->channel, value->tag, text, -1); break;
        case kFlags: value->getFlagsText(text); break;
        default: break;
        }
    } else if (CommandEntry* command = asCommand(entry)) {
        switch (column) {
        case kDevice: text = kCommand.getText(); break;
        // The entry stores the untranslated names and they are translated only for display.
        // makeMenu and findCategory compare and look up the stored form.
        case kChannel: text = tr(command->category.text()); break;
        case kValue: text = tr(command->action.text()); break;
        case kFlags: command->getFlagsText(text); break;
        default: break;
        }
    } else if (column == kDevice) {
        // Reached for a missing entry and for the plain description that chooseDevice stores to
        // clear a row. The row's channel, value and flags cells stay empty.
        text = kNotAssigned.getText();
    }
    return text;
}

bool PUniBankEntryListDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    drawTableCellText(port, getCellText(column, row), cell);
    return true;
}

// Decides which devices count as menu positions. makeMenu and chooseDevice must both use it, or a
// pick would hit the wrong device.
bool PUniBankEntryListDef::isOffered(const PDevice* device)
{
    if (!device || device->getName().compare(kHiddenDevice) == 0)
        return false;
    // The cast serves only to ask a const device for its parameter count.
    auto* node = const_cast<PDevice*>(device);
    return device->getChannelCount() > 0 || node->getParameterCount() > 0;
}

// Builds the menu from the row's entry kind and the column. The order of the add calls is the
// contract with the choose methods: position 0 is the first call, even though tags start at 1.
// Null means that the cell cannot be edited, for instance the flags of a command.
UMenu* PUniBankEntryListDef::makeMenu(int32_t column, int32_t row) const
{
    PUniRemoteBank* bank = getBank();
    if (!bank || row < 0 || row >= bank->getEntryCount())
        return nullptr;
    PUniDescription* entry = getEntry(row);
    ValueEntry* value = asValue(entry);
    CommandEntry* command = asCommand(entry);
    PStudio* studio = PStudio::getStudio();
    auto* menu = new UMenu(kMenuTitle);
    int32_t tag = 0;
    auto add = [&](const char* title) { return menu->appendItem(title, ++tag); };
    switch (column) {
    case kDevice:
        add(kNotAssigned.getText());
        add(kCommand.getText());
        for (int32_t i = 0; studio && i < studio->getDeviceCount(); ++i)
            if (PDevice* device = studio->getDevice(i); isOffered(device))
                add(device->getName().text());
        return menu;
    case kChannel:
        if (value) {
            PDevice* device = bank->findStudioDevice(value->device);
            if (!device)
                break;
            add(tr("Device"));
            // A device without a selection gets this item disabled, not left out, so that channels
            // start at position 2 for every device.
            add(tr("Selected"))->setEnabled(hasSelection(device));
            // Channel i stands at position i + 2. A null channel gets an empty entry to keep that
            // true.
            for (int32_t i = 0; i < device->getChannelCount(); ++i)
                add(device->getChannel(i) ? device->getChannel(i)->getName().text() : "");
            return menu;
        }
        if (command) {
            const GCommandManager& manager = GCommandManager::instance();
            // Position 0 is no category, then come the manager's categories, then "Remote". With
            // five categories they take positions 1 to 5 and "Remote" takes 6.
            add(kNotAssigned.getText())->setChecked(command->category.isEmpty());
            for (int32_t i = 0; i < manager.countCategories(); ++i) {
                const CmStr& name = manager.getCategoryAt(i)->getName();
                add(tr(name.text()))->setChecked(name.compare(command->category.text()) == 0);
            }
            add(tr(kRemoteCategory))->setChecked(command->category.compare(kRemoteCategory) == 0);
            return menu;
        }
        break;
    case kValue:
        if (value) {
            PDeviceNode* node = parameterNode(bank, *value);
            if (!node)
                break;
            CmStr name;
            // This entry comes first, and only when the node has a selection and a name for it. It
            // moves every parameter down by one, which chooseValue undoes by making the same test.
            if (hasSelection(node) && node->getParameterName(PUniRemote::kSelectedChannelTag, name))
                add(name.text());
            for (int32_t i = 0; i < node->getParameterCount(); ++i) {
                // Cleared on each round so that a parameter whose name lookup fills in nothing
                // does not repeat the name before it.
                name = "";
                node->getParameterName(node->getParameterValue(i), name);
                add(name.text());
            }
            return menu;
        }
        if (command && command->category.compare(kRemoteCategory) == 0) {
            add(kBankIncrement);
            add(kBankDecrement);
            // getMax is the highest bank number, so the loop includes it. Without a bank number it
            // is -1, and only the two step commands are listed.
            const int32_t last = remote_->getBankValue() ? remote_->getBankValue()->getMax() : -1;
            for (int32_t i = 0; i <= last; ++i)
                add(remote_->getBankName(i).text());
            return menu;
        }
        if (command) {
            const GCommandCategory* category = GCommandManager::instance().findCategory(command->category.text());
            // A category unknown to the command manager, an unassigned one included, leads to no
            // menu.
            if (!category)
                break;
            for (int32_t i = 0; i < category->countCommands(); ++i) {
                const GCommand* each = category->getCommandAt(i);
                add(tr(each->getDisplayName().text()))->setChecked(each->getName().compare(command->action.text()) == 0);
            }
            return menu;
        }
        break;
    case kFlags:
        if (!value)
            break;
        for (size_t i = 0; i < std::size(kFlagBits); ++i)
            add(tr(kFlagNames[i]))->setChecked((value->flags & kFlagBits[i]) != 0);
        return menu;
    default: break;
    }
    // All cases without a menu end here, and the menu made above is released before null is
    // returned.
    menu->release();
    return nullptr;
}

// Takes over the caller's reference to entry: on success the bank's description has it, on failure
// it is released here. Callers can therefore pass a new object straight in and need only look at
// the result.
bool PUniBankEntryListDef::replaceEntry(int32_t row, PUniDescription* entry)
{
    PUniRemoteBank* bank = getBank();
    if (bank && bank->getDescription()->replaceEntry(row, entry))
        return true;
    entry->release();
    return false;
}

// Needs a current bank. The handlers call it only after choose has found one. The view listens to
// the bank and checks its row count in answer.
void PUniBankEntryListDef::bankChanged()
{
    getBank()->changed(UValue::kHintChanged);
}

// Position 0 clears the row, 1 makes it a command, and from 2 on it is a device.
void PUniBankEntryListDef::chooseDevice(int32_t row, int32_t index)
{
    PUniRemoteBank* bank = getBank();
    PUniDescription* entry = getEntry(row);
    if (index == 0) {
        // "Not Assigned" on a row without an entry has nothing to clear.
        if (!entry || !replaceEntry(row, new PUniDescription(-1)))
            return;
    } else if (index == 1) {
        // A row that already holds a command is left alone, which keeps its category and action.
        if (asCommand(entry) || !replaceEntry(row, new CommandEntry(-1, "", "", CommandEntry::kPushButton)))
            return;
    } else {
        PStudio* studio = PStudio::getStudio();
        PDevice* chosen = nullptr;
        // The count starts at the first position after the fixed items, so the third offered
        // device is matched by index 4. The loop ends once a device is found.
        for (int32_t i = 0, offered = kDeviceMenuFixed; studio && i < studio->getDeviceCount() && !chosen; ++i)
            if (PDevice* device = studio->getDevice(i); isOffered(device) && offered++ == index)
                chosen = device;
        if (!chosen)
            return;
        // An existing value entry is kept and only its device number changes, so its channel, tag
        // and flags stay. Anything else is first replaced by an empty value entry.
        if (!asValue(entry) && !replaceEntry(row, new ValueEntry(-1, 0, 0, 0, 0)))
            return;
        // Fetched again, because replaceEntry may have put a new object in this row.
        ValueEntry* value = asValue(getEntry(row));
        const char* name = chosen->getName().text();
        // Entries hold a number from the bank's own device list, not the studio's index. A device
        // that the bank does not know yet is added by name and then looked up once more for its
        // number.
        int32_t device = bank->findDevice(name);
        if (device < 0) {
            bank->addDevice(name);
            device = bank->findDevice(name);
        }
        value->device = device;
    }
    bankChanged();
}

// For a value entry the positions are device, selected channel, then channels; for a command they
// are none, categories, then "Remote".
void PUniBankEntryListDef::chooseChannel(int32_t row, int32_t index)
{
    PUniRemoteBank* bank = getBank();
    PUniDescription* entry = getEntry(row);
    if (ValueEntry* value = asValue(entry)) {
        PDevice* device = bank->findStudioDevice(value->device);
        if (!device)
            return;
        if (index == 0) {
            value->channel = ValueEntry::kDeviceItself;
        } else if (index == 1) {
            // Tested here as well as in the menu, since choose takes a bare index and a disabled
            // item is no bar to it.
            if (!hasSelection(device))
                return;
            value->channel = ValueEntry::kSelectedChannel;
        } else {
            PDeviceNode* channel = device->getChannel(index - kChannelMenuFixed);
            if (!channel)
                return;
            // Position 5 means channel index 3. That index is stored as it is, unless the device
            // numbers its channels itself; then the channel's own number is stored.
            value->channel = PUniRemoteBank::hasNumberedChannels(device) ? PUniRemoteBank::channelOwnNumber(channel)
                                                                         : index - kChannelMenuFixed;
        }
        bankChanged();
    } else if (CommandEntry* command = asCommand(entry)) {
        const GCommandManager& manager = GCommandManager::instance();
        // With five categories, 0 clears the name, 1 to 5 pick categories 0 to 4, and 6 is
        // "Remote". A higher index changes nothing.
        if (index == 0)
            command->category = "";
        else if (index <= manager.countCategories())
            command->category = manager.getCategoryAt(index - 1)->getName();
        else if (index == manager.countCategories() + 1)
            command->category = kRemoteCategory;
    }
}

void PUniBankEntryListDef::chooseValue(int32_t row, int32_t index)
{
    PUniRemoteBank* bank = getBank();
    PUniDescription* entry = getEntry(row);
    if (ValueEntry* value = asValue(entry)) {
        PDeviceNode* node = parameterNode(bank, *value);
        if (!node)
            return;
        CmStr name;
        // Must be the same test as in makeMenu, since it tells whether the extra first entry was
        // there.
        const bool selection = hasSelection(node) && node->getParameterName(PUniRemote::kSelectedChannelTag, name);
        if (selection && index == 0)
            value->tag = PUniRemote::kSelectedChannelTag;
        else if (const int32_t at = index - (selection ? 1 : 0); at < node->getParameterCount())
            value->tag = node->getParameterValue(at);
        else
            return;
        bankChanged();
    } else if (CommandEntry* command = asCommand(entry)) {
        if (command->category.compare(kRemoteCategory) == 0) {
            // Positions 0 and 1 step through the banks, and later ones name a bank directly:
            // position 4 is bank 2. What is stored is the bank's name, not its number.
            if (index == 0)
                command->action = kBankIncrement;
            else if (index == 1)
                command->action = kBankDecrement;
            else if (remote_->getBank(index - kRemoteMenuFixed))
                command->action = remote_->getBankName(index - kRemoteMenuFixed);
            return;
        }
        // An unknown category gives a null command, and the action stays as it was.
        const GCommandCategory* category = GCommandManager::instance().findCategory(command->category.text());
        if (const GCommand* chosen = category ? category->getCommandAt(index) : nullptr)
            command->action = chosen->getName();
    }
}

// Picking a flag flips its bit and leaves the others alone, so picking a checked one clears it.
// Only value entries have flags to choose.
void PUniBankEntryListDef::chooseFlag(int32_t row, int32_t index)
{
    ValueEntry* value = asValue(getEntry(row));
    if (!value || index >= int32_t(std::size(kFlagBits)))
        return;
    value->flags ^= kFlagBits[index];
    value->changed(UValue::kHintChanged);
}

// Checks what the four handlers rely on: a bank, an index of at least 0 and a row within the bank.
// The upper limit of index depends on the menu, so each handler sees to that itself.
void PUniBankEntryListDef::choose(int32_t column, int32_t row, int32_t index)
{
    PUniRemoteBank* bank = getBank();
    if (!bank || index < 0 || row < 0 || row >= bank->getEntryCount())
        return;
    switch (column) {
    case kDevice: chooseDevice(row, index); break;
    case kChannel: chooseChannel(row, index); break;
    case kValue: chooseValue(row, index); break;
    case kFlags: chooseFlag(row, index); break;
    default: return;
    }
    if (view_)
        view_->redrawRow(row);
}

// Returns false only when the cell has no menu. A dismissed menu still counts as handled, and
// choose ignores its negative index.
bool PUniBankEntryListDef::editCell(const URect& cell, int32_t column, int32_t row, bool)
{
    UMenu* menu = makeMenu(column, row);
    if (!menu)
        return false;
    const int32_t chosen = popUpAtTableCell(view_, menu, cell);
    menu->release();
    // The menu's own loop may have taken the remote away.
    if (remote_)
        choose(column, row, chosen);
    // The table's parent reports a change once the menu has closed, whether or not an entry was
    // picked.
    if (UView* parent = view_ ? view_->getParent() : nullptr)
        parent->changed(1);
    return true;
}

// --- PUniBankEntryListView -----------------------------------------------------------------------

PUniBankEntryListView::PUniBankEntryListView(PUniRemote* remote)
    : UView(URect(0, 0, kWidth, kHeight), nullptr), remote_(remote)
{
    auto* columns = new UColumnList();
    for (int32_t i = 0; i < PUniBankEntryListDef::kColumnCount; ++i)
        columns->addColumn(PUniBankEntryListDef::kColumnWidths[i], kColumnTitles[i].getText(),
                           PUniBankEntryListDef::kColumnWidths[i], 0);
    // Kept beside the table so that forgetRemote can tell the definition to let go as well.
    definition_ = new PUniBankEntryListDef(remote);
    // Leaves room at the bottom for one row of buttons with a margin above and below it.
    const int32_t tableBottom = kHeight - kButtonHeight - 2 * kMargin;
    table_ = new UMatrixView(URect(0, 0, kWidth, tableBottom), kTableStyle, definition_, columns, kHeaderHeight);
    table_->setSizeMode(int16_t(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom));
    addChild(table_);
    const int32_t top = kHeight - kMargin - kButtonHeight;
    // Without a bank number there is no bank menu, and rename then does nothing, as it needs the
    // menu's place.
    if (remote_ && remote_->getBankValue()) {
        bankMenu_ = new UOptionMenu(URect(kMargin, top, kMargin + kMenuWidth, kHeight - kMargin), 0,
                                    remote_->getBankValue(), "", 0);
        bankMenu_->setSizeMode(int16_t(kAttachLeft | kAttachBottom));
        addChild(bankMenu_);
    }
    // Stores the three buttons in their members and starts the row to the right of the bank menu's
    // space.
    addButtonRow(this, {{"Rename", kRenameTag, &rename_}, {"Add", kAddTag, &add_}, {"Delete", kDeleteTag, &delete_}},
                 2 * kMargin + kMenuWidth);
    if (remote_) {
        remote_->addDependent(this);
        bankValue_ = remote_->getBankValue();
        if (bankValue_)
            bankValue_->addDependent(this);
    }
    // Comes last because it needs the table and the bank number. It registers with the first bank
    // and sets the row count.
    followBank();
}

PUniBankEntryListView::~PUniBankEntryListView()
{
    // Closed first because the field's value names this view as its owner and must not be left
    // pointing at it.
    closeNameField();
    forgetRemote();
}

// Unregisters from the bank, the bank number and the remote, and clears each pointer so that a
// second call finds nothing to do. The definition has registrations of its own and is told last.
void PUniBankEntryListView::forgetRemote()
{
    if (bank_)
        bank_->removeDependent(this);
    bank_ = nullptr;
    if (bankValue_)
        bankValue_->removeDependent(this);
    bankValue_ = nullptr;
    if (!remote_)
        return;
    remote_->removeDependent(this);
    remote_ = nullptr;
    if (definition_)
        definition_->forgetRemote();
}

void PUniBankEntryListView::followBank()
{
    PUniRemoteBank* shown = remote_ && bankValue_ ? remote_->getBank(bankValue_->getValue()) : nullptr;
    // The registration moves only when the bank really differs, so calling this after each change
    // does not register the view twice with one bank.
    if (shown != bank_) {
        if (bank_)
            bank_->removeDependent(this);
        bank_ = shown;
        if (bank_)
            bank_->addDependent(this);
    }
    // No bank means no rows. The table is touched only when the count differs.
    const int32_t rows = bank_ ? bank_->getEntryCount() : 0;
    if (table_->getRowCount() != rows)
        table_->setRowCount(rows);
}

UControl* PUniBankEntryListView::getButton(Button which) const
{
    switch (which) {
    case kRenameTag: return rename_;
    case kAddTag: return add_;
    case kDeleteTag: return delete_;
    case kNameFieldTag: break;
    }
    return nullptr;
}

// Does nothing when no field is open. The field goes before the value it edits, and the value
// loses its owner before it is released, so it no longer reports to this view.
void PUniBankEntryListView::closeNameField()
{
    if (nameField_) {
        removeChild(nameField_); // releases it
        nameField_ = nullptr;
    }
    if (nameValue_) {
        nameValue_->setOwner(nullptr, 0);
        nameValue_->release();
        nameValue_ = nullptr;
    }
}

// Puts a text field over the bank menu, filled with the present name. The new text comes back
// through update under kNameFieldTag.
void PUniBankEntryListView::rename()
{
    if (!bank_ || !bankMenu_)
        return;
    // An earlier field still open is closed first, since the two members can hold only one field
    // and its value.
    closeNameField();
    nameValue_ = new UStringValue(bank_->getName().text());
    nameValue_->setOwner(this, kNameFieldTag);
    nameField_ = new UTextEdit(bankMenu_->getFrame(), 0, nameValue_, nullptr, 0);
    nameField_->setSizeMode(int16_t(kAttachLeft | kAttachBottom));
    addChild(nameField_);
    if (UWindow* window = getWindow())
        window->setFocusView(nameField_);
}

void PUniBankEntryListView::addBank()
{
    if (!remote_ || !remote_->addBank(nullptr))
        return;
    // The new bank is taken to be the last one: with four banks after adding, number 3 is
    // selected.
    remote_->selectBank(remote_->getBankCount() - 1);
}

void PUniBankEntryListView::deleteBank()
{
    // Nothing is refreshed here. The remote, the bank number and the bank report back through
    // update.
    if (remote_ && bankValue_)
        remote_->removeBank(bankValue_->getValue());
}

bool PUniBankEntryListView::handleMessage(FMessage* message)
{
    // Answers "Apply" with nothing left to do, as picks are written to the bank when they are
    // made.
    if (message && message->is("Apply"))
        return true;
    return UView::handleMessage(message);
}

// Sorts the news by sender: first the remote and its bank number, then the shown bank, and last
// the values of this view's own controls. The destroyed hint is tested ahead of the general case
// so that nothing is looked up in an object that is going.
void PUniBankEntryListView::update(CmObject* sender, int32_t hint)
{
    if (!sender)
        return UView::update(sender, hint);
    // The remote frees its bank number before it says it goes.
    if ((sender == remote_ || sender == bankValue_) && hint == UValue::kHintDestroyed) {
        // The parts that depend on the remote are taken down together: the name field, the
        // registrations, the rows, and the bank menu, which was built on the bank number.
        closeNameField();
        forgetRemote();
        table_->setRowCount(0);
        if (bankMenu_) {
            removeChild(bankMenu_); // releases it
            bankMenu_ = nullptr;
        }
        return;
    }
    if (sender == bank_ && hint == UValue::kHintChanged) {
        // An entry added or a control gained: the rows follow the bank.
        followBank();
        return;
    }
    if (sender == bank_ && hint == UValue::kHintDestroyed) {
        // A bank removed while shown was replaced first (the bank number moved on); the
        // remote going away frees its banks before it says so: nothing more is looked up.
        bank_ = nullptr;
        table_->invalidateAll();
        return;
    }
    // Another bank may be selected or the list of banks may have changed. The whole table is
    // redrawn because two banks can have equal row counts and still different entries.
    if (sender == remote_ || sender == bankValue_) {
        followBank();
        table_->invalidateAll();
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    // Only a change in a value owned by this view is a button press or a typed name; the rest goes
    // to the base class.
    if (!value || hint != UValue::kHintChanged || value->getOwner() != this)
        return UView::update(sender, hint);
    switch (value->getTag()) {
    case kRenameTag: rename(); break;
    case kAddTag: addBank(); break;
    case kDeleteTag: deleteBank(); break;
    case kNameFieldTag:
        if (bank_ && remote_) {
            // The sender is nameValue_ itself here, as it is the value that rename gave this tag,
            // so it is not null.
            bank_->setName(nameValue_->getText().text());
            // The bank menu shows the new name.
            if (bankValue_)
                bankValue_->changed(UValue::kHintChanged);
        }
        break;
    default: return;
    }
    // Reached after a button or a new name was handled, to pass the change on to whoever listens
    // to this view.
    changed(1);
}

void registerBankEntryListClasses()
{
    registerClass<PUniBankEntryListDef>(UMatrixDef::classRecord(), &createDefaultInstance<PUniBankEntryListDef>);
    registerClass<PUniBankEntryListView>(UView::classRecord(), &createDefaultInstance<PUniBankEntryListView>);
}

} // namespace lumetra
