/*
 * Builds the patch bank editor: a tree of a device's banks on the left and, on the right, the
 * editor of the one selected preset. The tree's informer carries out renames, moves and removals
 * and reports to the controller, whose update() closes or reopens the preset editor. Presets are
 * addressed by index, so the informer announces a shift before it moves or removes anything, and
 * the open editor commits while its index still fits. The "Enable Edit" value governs the
 * commands, the informer and the open editor together. The frame holds a reference to the
 * controller, and the controller keeps only plain pointers back to its views.
 */
#include "devices/midi/editors/PPresetBankEditor.h"

#include <vector>

#include "devices/core/PDeviceNode.h"
#include "devices/core/PPresetBank.h"
#include "devices/midi/editors/PAddMidiPresets.h"
#include "devices/midi/views/PMidiDeviceSetupWindow.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/trees/GTree.h"
#include "framework/treeviewers/GTreeView.h"
#include "midi/io/PMidiParameterDevice.h"
#include "midi/io/PMidiRomBank.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UCommonDialog.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextButton.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/USeparatorView.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {
UTranslatedString createBankText{"Create Bank"};
UTranslatedString newFolderText{"New Folder"};
UTranslatedString newPresetText{"New Preset"};
UTranslatedString addMultipleText{"Add Multiple Presets"};
UTranslatedString newBankName{"New Bank"};
UTranslatedString folderTitle{"Enter Folder Name"};
UTranslatedString nameLabel{"Name"};
UTranslatedString editorTitle{"Patch Bank Editor"};
UTranslatedString commandsText{"Commands"};
UTranslatedString enableEditText{"Enable Edit"};
UTranslatedString undoText{"Undo"};
UTranslatedString patchBanksText{"Patch Banks"};
constexpr int32_t kTreeHeaderHeight = 16;

PPresetBank* asBank(CmObject* object) { return dynamic_cast<PPresetBank*>(object); }

// The frame around the editor: it holds the controller and takes the context menu to it.
class BankEditorFrame : public GEditFrame {
public:
    // This reference keeps the controller alive for as long as its view stands;
    // makePatchBankEditor() gives up its own as soon as the view is made.
    BankEditorFrame(const URect& frame, PPresetBankEditController* unit) : GEditFrame(frame, unit), unit_(unit)
    {
        unit_->retain();
    }
    ~BankEditorFrame() override
    {
        // The preset's edits go back while its editor's view still stands.
        unit_->closePresetEditor();
        // The children are taken from a separate list because removeChild() changes the frame's
        // own. They go while the controller still exists, since they use its values and its
        // informer.
        std::vector<UView*> children;
        getChildren(children);
        for (UView* child : children) {
            removeChild(child);
            child->release();
        }
        unit_->viewGone();
        forgetUnit(unit_);
        // Must come last: it may drop the final reference and destroy the controller, which the
        // lines above still use.
        unit_->release();
    }
    CmObject* clone() const override { return nullptr; }
    const char* getClassName() const override { return "PPresetBankEditFrame"; }
    // The controller gets the context menu first; when it declines, for example with editing off,
    // the message goes on to the base class.
    bool handleMessage(FMessage* message) override
    {
        if (message && message->isID(UContextMenu::kContextMenuMessage) && unit_->handleMessage(message))
            return true;
        return GEditFrame::handleMessage(message);
    }

private:
    PPresetBankEditController* unit_;
};
} // namespace

// ------------------------------------------------------------------ PPresetEditController

PPresetEditController::PPresetEditController(PPresetBank* bank, int32_t index) : bank_(bank), index_(index) {}

// Cuts the link to the owner before the value goes, so that the owner hears nothing more from it.
PPresetEditController::~PPresetEditController() { modifiedValue_.setOwner(nullptr, 0); }

// Switching editing off throws pending edits away, unlike closing the editor, which commits them.
// The revert runs before the flag changes, so the subclass still sees editing as enabled during
// it.
bool PPresetEditController::setEditEnabled(bool enabled)
{
    if (!enabled && isModified()) {
        revertChanges();
        setModified(false);
    }
    editEnabled_ = enabled;
    return true;
}

// -------------------------------------------------------------------- PDeviceBankInformer

PDeviceBankInformer::PDeviceBankInformer(PDeviceNode* device)
    : PPresetInformerBase(new GTree(nullptr, device, GTree::kRetainData), 0)
{
    // The informer holds the tree; the tree does not hold its informer.
    getTree()->release();
    // A single locked bank locks the whole tree: with three banks of which the second is not
    // editable, editable_ ends up false. Null banks are skipped.
    for (int32_t i = 0; device && i < device->getPresetBankCount(); ++i)
        if (PPresetBank* bank = device->getPresetBank(i); bank && !bank->isEditable())
            editable_ = false;
    setEditable(editable_);
}

// Only the bits in kLockedFlags change; all other options keep their state. The flag itself is
// kept too, because canRename(), setTitle(), canMove() and removeEntries() test it.
void PDeviceBankInformer::setEditable(bool editable)
{
    editable_ = editable;
    setOptions(editable ? getOptions() & ~kLockedFlags : getOptions() | kLockedFlags);
}

bool PDeviceBankInformer::getColumns(CmObject*, UColumnList* columns, bool forFolderViewer)
{
    if (forFolderViewer || !columns)
        return false;
    columns->addColumn(100, patchBanksText.getText(), 30, 0);
    return true;
}

bool PDeviceBankInformer::canRename(CmObject* object)
{
    return editable_ && object && (object->isA("PBrowsePreset") || object->isA("PPresetBank"));
}

// A preset is renamed in the bank its tree entry lies under, if there is one, and otherwise in the
// bank it names itself; setTitle() passes no parent and so gets the latter. The tree item takes
// the new name only after the bank has accepted it.
bool PDeviceBankInformer::renameObject(CmObject* object, GTreeEntry* parent, const char* name)
{
    if (!object || !name)
        return false;
    PPresetBank* bank = asBank(object);
    bool renamed = false;
    if (bank) {
        renamed = bank->rename(name);
    } else if (auto* preset = dynamic_cast<PBrowsePreset*>(object)) {
        bank = preset->getBank();
        if (PPresetBank* parentBank = parent ? asBank(parent->getDataObject()) : nullptr)
            bank = parentBank;
        renamed = bank && bank->setPresetName(name, preset->getIndex());
        if (renamed)
            preset->setName(name);
    }
    if (renamed) {
        // The change is reported on the topmost bank, not on the folder: after a rename in folder
        // B inside bank A, A sends it. The climb stops at the first parent that is not a bank.
        FNode* root = bank;
        while (root->getParent() && root->getParent()->isA("PPresetBank"))
            root = root->getParent();
        root->changed(1);
    }
    return renamed;
}

bool PDeviceBankInformer::renameEntry(GTreeEntry* entry, const char* name)
{
    return entry && renameObject(entry->getDataObject(), entry->getParent(), name);
}

bool PDeviceBankInformer::setTitle(CmObject* object, const char* title)
{
    return editable_ && renameObject(object, nullptr, title);
}

// Only a MIDI bank can be a target. With no object, or with a preset, that is all that is asked.
// For a bank the loop climbs from the target: moving A into C, where C lies in B and B in A,
// visits C, B and then A, and is refused.
bool PDeviceBankInformer::canMove(CmObject* object, CmObject* target)
{
    if (!editable_ || !dynamic_cast<PMidiRomBank*>(target))
        return false;
    if (!object || object->isA("PBrowsePreset"))
        return true;
    auto* bank = dynamic_cast<PMidiRomBank*>(object);
    if (!bank)
        return false;
    // Never into itself or anything below it.
    for (FNode* up = static_cast<PMidiRomBank*>(target); up; up = up->getParent())
        if (up == bank)
            return false;
    return true;
}

bool PDeviceBankInformer::moveObjects(CmContainer& objects, CmObject* fromObject, CmObject* toObject)
{
    auto* from = dynamic_cast<PMidiRomBank*>(fromObject);
    auto* to = dynamic_cast<PMidiRomBank*>(toObject);
    if (!from || !to)
        return false;
    // Sent before any index is read or changed: the controller closes the open preset editor on
    // it, which commits its edits to the preset they belong to.
    changed(kHintPresetsShifting);
    std::vector<PMidiPreset*> presets;
    std::vector<PMidiRomBank*> banks;
    // Everything is collected and retained before anything moves, because the items name their
    // presets by index and a removal would shift those indexes. A bank that may not go to the
    // target is left out without making the move fail.
    for (int32_t i = 0; i < objects.getCount(); ++i) {
        CmObject* object = objects.at(i);
        if (auto* item = dynamic_cast<PBrowsePreset*>(object)) {
            if (auto* preset = dynamic_cast<PMidiPreset*>(from->getPresetObject(item->getIndex()))) {
                preset->retain();
                presets.push_back(preset);
            }
        } else if (auto* bank = dynamic_cast<PMidiRomBank*>(object); bank && canMove(bank, to)) {
            bank->retain();
            banks.push_back(bank);
        }
    }
    bool result = true;
    // Each preset now has two references from here: one for the destination and one for the local
    // list, which is released at the end.
    if (!presets.empty()) {
        // The destination takes the references; the source keeps its own until removed.
        for (PMidiPreset* preset : presets)
            preset->retain();
        result = to->addPresets(presets);
        // The presets leave the source only after the destination has taken them, so a refusal
        // leaves the source as it was.
        if (result) {
            CmLinkedList gone;
            for (PMidiPreset* preset : presets)
                gone.add(preset);
            result = from->removePresets(&gone);
        }
    }
    for (PMidiRomBank* bank : banks) {
        // A bank's tree holds its one reference: the one taken here goes to its new place,
        // or back to the old one should the new one refuse it, so that no bank is lost.
        if (!result || !from->removeSubBank(bank)) {
            result = false;
            bank->release();
            continue;
        }
        if (!to->insertSubBank(bank, -1)) {
            result = false;
            from->insertSubBank(bank, -1);
        }
    }
    for (PMidiPreset* preset : presets)
        preset->release();
    return result;
}

// Answers 1 when at least one entry went and -1 when nothing did. Banks are removed one by one
// inside the loop; presets are only gathered there and removed together afterwards.
int32_t PDeviceBankInformer::removeEntries(CmContainer& entries)
{
    if (!editable_ || entries.getCount() == 0)
        return -1;
    std::vector<GTreeEntry*> list;
    for (int32_t i = 0; i < entries.getCount(); ++i)
        if (auto* entry = dynamic_cast<GTreeEntry*>(entries.at(i)))
            list.push_back(entry);
    if (list.empty())
        return -1;
    // Checked before anything goes: one parent for all.
    GTreeEntry* parent = list.front()->getParent();
    for (GTreeEntry* entry : list)
        if (entry->getParent() != parent)
            return -1;
    // Comes after the checks, so a request that is refused does not close the open preset editor.
    changed(kHintPresetsShifting);
    CmObject* parentObject = parent ? parent->getDataObject() : nullptr;
    int32_t answer = -1;
    // The presets themselves are gathered, not their indexes. Removing one at a time would shift
    // the rest: with presets 2 and 3 chosen, taking out 2 first would make index 3 name the former
    // 4.
    CmLinkedList presets;
    PPresetBank* presetBank = nullptr;
    for (GTreeEntry* entry : list) {
        CmObject* object = entry->getDataObject();
        if (auto* item = dynamic_cast<PBrowsePreset*>(object)) {
            PPresetBank* bank = item->getBank();
            if (bank && bank->canRemovePreset(item->getIndex()))
                if (CmObject* preset = bank->getPresetObject(item->getIndex())) {
                    presets.add(preset);
                    presetBank = bank;
                }
        } else if (PPresetBank* bank = asBank(object)) {
            // A bank inside another bank is a folder and leaves through its parent. A bank
            // directly below the device leaves through the device, and then the window is also
            // told that the number of banks has changed.
            if (PPresetBank* parentBank = asBank(parentObject)) {
                if (parentBank->canHaveSubBanks() && parentBank->removeSubBank(bank))
                    answer = 1;
            } else if (auto* device = dynamic_cast<PMidiParameterDevice*>(parentObject)) {
                if (device->removeBank(bank)) {
                    answer = 1;
                    if (UWindow* window = treeView_ ? treeView_->getWindow() : nullptr)
                        FMessenger::getMessenger()->post(window, new FMessage(PMidiDeviceSetupController::kBankCountChanged));
                }
            }
        }
    }
    if (presetBank && presets.getCount() > 0 && presetBank->removePresets(&presets))
        answer = 1;
    // The parent entry is rebuilt once, after all removals, and only if something went.
    if (answer == 1 && parent)
        updateEntry(parent, false, true);
    return answer;
}

// -------------------------------------------------------------- PPresetBankEditController

PPresetBankEditController::PPresetBankEditController(PDeviceNode* device) : device_(device) {}

// Closing commits what is still pending in the preset editor. The informer and the values may be
// held elsewhere too, so they are cut off from this controller before they are released.
PPresetBankEditController::~PPresetBankEditController()
{
    closePresetEditor();
    if (informer_) {
        informer_->removeDependent(this);
        informer_->release();
    }
    // Both are null when createView() never ran.
    for (UIntValue* value : {enableEditValue_, undoValue_})
        if (value) {
            value->setOwner(nullptr, 0);
            value->release();
        }
}

bool PPresetBankEditController::getTitle(CmStr& text)
{
    text = editorTitle.getText();
    return true;
}

// Makes one view at a time: null while a view stands or when there is no device. The caller
// receives the frame, whose reference then keeps this controller alive.
UView* PPresetBankEditController::createView(const URect& rect)
{
    if (view_ || !device_)
        return nullptr;
    auto* frame = new BankEditorFrame(rect, this);
    frame->setSizeMode(int16_t(UView::kAttachLeft | UView::kAttachTop | UView::kAttachRight | UView::kAttachBottom));
    // Not counted: the frame already holds the controller, and a reference back would keep both
    // alive for good. viewGone() clears the pointer.
    view_ = frame;
    const int32_t width = rect.getWidth(), height = rect.getHeight();
    // Integer division, with the remainder going to the right side: a width of 640 gives 213 for
    // the tree and 427 for the editor.
    const int32_t column = width / 3;

    enableEditValue_ = new UIntValue(0, 1);
    enableEditValue_->setOwner(this, 1);
    undoValue_ = new UIntValue(0, 1);
    undoValue_->setOwner(this, 2);
    // Nothing to undo until a preset editor reports itself as modified.
    undoValue_->setEnabled(false);

    auto* left = new UView(URect(0, 0, column, height), "bankColumn");
    left->setSizeMode(int16_t(UView::kAttachLeft | UView::kAttachTop | UView::kAttachBottom));
    auto* header = new UView(URect(0, 0, column, kHeaderHeight), "presetBankHeader");
    auto* menu = new UMenu(commandsText.getText());
    menu->appendItem(createBankText.getText(), kCreateBank, this);
    menu->appendItem(UMenuItem::kSeparator, 0);
    menu->appendItem(newFolderText.getText(), kNewFolder, this);
    menu->appendItem(newPresetText.getText(), kNewPreset, this);
    menu->appendItem(addMultipleText.getText(), kAddMultiplePresets, this);
    commandsMenu_ = new UOptionMenu(URect(5, 3, 105, kHeaderHeight - 3), UTextDisplay::kCommandMenu, menu,
                                    commandsText.getText(), 0, true);
    menu->release();
    header->addChild(commandsMenu_);
    header->addChild(new UCheckBox(URect(110, 3, column, kHeaderHeight - 3), enableEditValue_, enableEditText.getText()));
    left->addChild(header);

    informer_ = new PDeviceBankInformer(device_);
    // From here on the informer's changes arrive in update(), which drives the preset editor; the
    // destructor takes the dependency back.
    informer_->addDependent(this);
    auto* tree = new GTreeView(URect(0, kHeaderHeight, column, height), informer_, GTreeView::kHeaderFlag, 0,
                               kTreeHeaderHeight);
    tree->setSizeMode(int16_t(UView::kAttachLeft | UView::kAttachTop | UView::kAttachRight | UView::kAttachBottom));
    informer_->setTreeView(tree);
    left->addChild(tree);
    frame->addChild(left);

    // Placed in the frame's coordinates, from column to width; its children start again at 0,
    // hence their width of width - column.
    auto* right = new UView(URect(column, 0, width, height), "presetColumn");
    right->setSizeMode(int16_t(UView::kAttachLeft | UView::kAttachTop | UView::kAttachRight | UView::kAttachBottom));
    auto* rightHeader = new UView(URect(0, 0, width - column, kHeaderHeight), "presetBankHeader");
    rightHeader->setSizeMode(int16_t(UView::kAttachLeft | UView::kAttachTop | UView::kAttachRight));
    rightHeader->addChild(new UTextButton(URect(5, 2, 85, kHeaderHeight - 2), 0, undoValue_, undoText.getText()));
    right->addChild(rightHeader);
    editorPane_ = new UView(URect(0, kHeaderHeight, width - column, height), "editorPane");
    editorPane_->setSizeMode(int16_t(UView::kAttachLeft | UView::kAttachTop | UView::kAttachRight | UView::kAttachBottom));
    right->addChild(editorPane_);
    frame->addChild(right);
    frame->addChild(new USeparatorView(left, right, 0));

    // Editing starts on only when every bank of the device may be edited.
    enableEditValue_->setValue(informer_->isEditable() ? 1 : 0);
    commandsMenu_->setEnabled(informer_->isEditable());
    return frame;
}

// Clears each plain pointer into the view tree, so later calls find null and skip the view. The
// informer may outlive the tree view and has to forget it as well.
void PPresetBankEditController::viewGone()
{
    view_ = nullptr;
    editorPane_ = nullptr;
    commandsMenu_ = nullptr;
    if (informer_)
        informer_->setTreeView(nullptr);
}

// Null unless exactly one entry is selected, so selecting several presets leaves the editor pane
// empty and gives the commands no bank.
GTreeEntry* PPresetBankEditController::selectedEntry() const
{
    if (!informer_)
        return nullptr;
    CmLinkedList selected;
    informer_->getSelection(selected, false, nullptr);
    return selected.getCount() == 1 ? dynamic_cast<GTreeEntry*>(selected.at(0)) : nullptr;
}

// Can be called at any time; with no editor and an empty pane it does nothing. The views are
// removed after the editor is released, so an editor must cut its view loose in its destructor, as
// PMidiPresetController does with forgetController().
void PPresetBankEditController::closePresetEditor()
{
    if (presetEditor_) {
        // The owner is cleared first, because commitChanges() resets the modified state and would
        // otherwise call back into update() in the middle of closing.
        presetEditor_->getModifiedValue().setOwner(nullptr, 0);
        presetEditor_->commitChanges();
        presetEditor_->release();
        presetEditor_ = nullptr;
    }
    if (editorPane_) {
        std::vector<UView*> old;
        editorPane_->getChildren(old);
        for (UView* child : old) {
            editorPane_->removeChild(child);
            child->release();
        }
    }
}

// The previous editor is closed first, which commits its edits, so moving from preset to preset
// keeps changes. Without a single selected preset the pane just stays empty.
void PPresetBankEditController::selectionChanged()
{
    closePresetEditor();
    GTreeEntry* entry = selectedEntry();
    auto* item = entry ? dynamic_cast<PBrowsePreset*>(entry->getDataObject()) : nullptr;
    if (item && item->getBank() && editorPane_)
        if (auto* editor = dynamic_cast<PPresetEditController*>(item->getBank()->createPresetEditor(item->getIndex()))) {
            // The reference from createPresetEditor() is kept here until closePresetEditor()
            // releases it.
            presetEditor_ = editor;
            editor->getModifiedValue().setOwner(this, 3);
            // A new editor takes over the current state of the checkbox before its view is made.
            editor->setEditEnabled(enableEditValue_ && enableEditValue_->getValue() != 0);
            const URect bounds(0, 0, editorPane_->getWidth(), editorPane_->getHeight());
            if (UView* view = editor->createView(bounds)) {
                view->setSizeMode(
                    int16_t(UView::kAttachLeft | UView::kAttachTop | UView::kAttachRight | UView::kAttachBottom));
                editorPane_->addChild(view);
            }
        }
    if (undoValue_)
        undoValue_->setEnabled(presetEditor_ && presetEditor_->isModified());
    if (editorPane_)
        editorPane_->invalidateFrame();
}

// Tells its senders apart by their address, not by the numbers given to setOwner(). The extra test
// of sender matters before createView(), when the values are still null and a null sender would
// match them.
void PPresetBankEditController::update(CmObject* sender, int32_t hint)
{
    if (informer_ && sender == informer_) {
        // The shift hint only closes the editor. Any other hint from the informer leads to
        // selectionChanged(), which opens an editor again with the index the preset has by then.
        if (hint == PDeviceBankInformer::kHintPresetsShifting)
            closePresetEditor();
        else
            selectionChanged();
        return;
    }
    if (presetEditor_ && sender == &presetEditor_->getModifiedValue()) {
        if (undoValue_)
            undoValue_->setEnabled(presetEditor_->isModified());
        return;
    }
    if (sender && sender == undoValue_ && hint == UValue::kHintChanged) {
        if (presetEditor_ && undoValue_->getValue() != 0) {
            // Set back to 0 so that the next press is a change again. Should this reset come back
            // here as a change, the test for a value other than 0 ends it.
            undoValue_->setValue(0);
            presetEditor_->revertChanges();
            undoValue_->setEnabled(false);
        }
        return;
    }
    if (sender && sender == enableEditValue_ && hint == UValue::kHintChanged) {
        const bool on = enableEditValue_->getValue() != 0;
        if (commandsMenu_) {
            commandsMenu_->setEnabled(on);
            commandsMenu_->invalidateFrame();
        }
        // Switching off makes the editor drop its uncommitted edits, see setEditEnabled().
        if (presetEditor_)
            presetEditor_->setEditEnabled(on);
        if (informer_)
            informer_->setEditable(on);
        return;
    }
    GEditUnitController::update(sender, hint);
}

void PPresetBankEditController::bankCountChanged()
{
    if (UWindow* window = view_ ? view_->getWindow() : nullptr)
        FMessenger::getMessenger()->post(window, new FMessage(PMidiDeviceSetupController::kBankCountChanged));
}

// False only when editing is off or there is no informer. A cancelled dialog, a missing bank or an
// unknown tag still answers true, so true does not mean that something changed.
bool PPresetBankEditController::runCommand(int32_t tag)
{
    if (!enableEditValue_ || enableEditValue_->getValue() == 0 || !informer_)
        return false;
    GTreeEntry* entry = selectedEntry();
    // The bank is found from the entry, so the commands also work with a preset selected and then
    // apply to the bank it belongs to.
    PPresetBank* bank = entry ? informer_->findBankOfEntry(entry) : nullptr;
    switch (tag) {
    case kCreateBank:
        if (auto* device = dynamic_cast<PMidiParameterDevice*>(device_)) {
            auto* created = new PMidiRomBank(newBankName.getText());
            device->addBank(created);
            // Gives up the reference from new; the bank now belongs to the device.
            created->release();
            informer_->updateEntry(device, false, true);
            bankCountChanged();
        }
        break;
    case kNewFolder:
        // Needs a selected bank; a cancelled dialog or an empty name creates nothing and leaves
        // the tree alone.
        if (bank) {
            CmStr name;
            if (UCommonDialog::askText(folderTitle.getText(), nameLabel.getText(), name) && name.length() > 0 &&
                bank->newSubBank(name.text(), -1))
                informer_->updateEntry(bank, false, true);
        }
        break;
    case kNewPreset:
        if (PDeviceNode* device = entry ? informer_->getDeviceForEntry(entry) : nullptr; bank && device)
            if (bank->newPreset(device, nullptr))
                informer_->updateEntry(bank, false, true);
        break;
    case kAddMultiplePresets:
        // With no bank, or one of another kind, the cast gives null and the dialog is not opened.
        if (auto* rom = dynamic_cast<PMidiRomBank*>(bank); rom && runAddMidiPresetsDialog(*rom))
            informer_->updateEntry(rom, false, true);
        break;
    default:
        break;
    }
    return true;
}

bool PPresetBankEditController::handleMessage(FMessage* message)
{
    if (message && message->isID(UContextMenu::kContextMenuMessage)) {
        auto* menu = dynamic_cast<UContextMenu*>(message->getObject("ContextMenu"));
        GTreeEntry* entry = selectedEntry();
        // Here the selected entry must itself be a bank. For a preset no items are added, although
        // the message still counts as handled.
        PPresetBank* bank = entry ? asBank(entry->getDataObject()) : nullptr;
        if (!menu || !enableEditValue_ || enableEditValue_->getValue() == 0 || !entry) {
            setMessageAnswer(message, 0);
            return false;
        }
        if (bank) {
            menu->appendItem(newPresetText.getText(), kNewPreset, this);
            if (dynamic_cast<PMidiRomBank*>(bank))
                menu->appendItem(addMultipleText.getText(), kAddMultiplePresets, this);
            if (bank->canHaveSubBanks())
                menu->appendItem(newFolderText.getText(), kNewFolder, this);
        }
        setMessageAnswer(message, 2);
        return true;
    }
    // Menu items made with this controller as target come back here with their tag, both from the
    // context menu and from the "Commands" menu.
    if (message && message->isID(UController::kMenuCommandMessage)) {
        const bool done = runCommand(message->getInt("Tag"));
        setMessageAnswer(message, done ? 1 : 0);
        return done;
    }
    return GEditUnitController::handleMessage(message);
}

namespace {
// The frame made by createView() has retained the editor, so after this release the view is its
// only holder, and destroying the view ends the editor too.
UView* makePatchBankEditor(PMidiParameterDevice& device, const URect& bounds)
{
    auto* editor = new PPresetBankEditController(&device);
    UView* view = editor->createView(bounds); // the view holds the editor
    editor->release();
    return view;
}
} // namespace

void installPatchBankEditor() { PMidiDeviceSetupController::setPatchBankEditorMaker(&makePatchBankEditor); }

void registerPresetBankEditorClasses()
{
    registerClass<PPresetBankEditController>(GEditUnitController::classRecord(),
                                             &createDefaultInstance<PPresetBankEditController>);
}

} // namespace lumetra
