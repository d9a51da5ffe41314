/*
 * Tells the device tree view what to show for a device node, its preset banks, children and
 * parameters: titles, icons, columns and cell texts. It also carries out moves and removals of
 * MIDI device nodes. Those edits do not announce themselves at once: they collect the affected
 * objects in pending_, and the next update sends the changes and refreshes entries. Removed nodes
 * are held in removed_ until that same update. The column sets are shared by the informers through
 * one PDeviceTreeColumns object, and an informer remembers which set it last chose.
 */
#include "devices/browser/PDeviceTreeInformer.h"

#include <cstdio>

#include "devices/browser/PDeviceTreeController.h"
#include "devices/core/PDeviceNode.h"
#include "devices/core/PDeviceTree.h"
#include "devices/core/PPresetBank.h"
#include "devices/core/PParameter.h"
#include "devices/core/PStudio.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "framework/trees/GTree.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterNode.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/skin/UIDescription.h"
#include "ui/windows/UColumnList.h"

namespace lumetra {

// --- Column sets ------------------------------------------------------------------------------

PDeviceTreeColumns& PDeviceTreeColumns::instance()
{
    // Allocated once and not deleted, so the column sets do not vanish while static objects are
    // being destroyed. reset is the way to release the lists.
    static PDeviceTreeColumns* columns = new PDeviceTreeColumns();
    return *columns;
}

void PDeviceTreeColumns::make()
{
    // plain_ is created last and stands for the three lists: once it is set, the others exist too.
    // A list added here must come before it.
    if (plain_)
        return;
    parameters_ = new UColumnList(PDeviceTreeInformer::kListFlags);
    // The arguments are width, title and minimum width, in the order getColumns uses when it
    // copies a column.
    parameters_->addColumn(180, "Name", 50, 0);
    parameters_->addColumn(90, "Value", 50, 0);
    midiDevice_ = new UColumnList(PDeviceTreeInformer::kListFlags);
    midiDevice_->addColumn(180, "Name", 50, 0);
    midiDevice_->addColumn(280, "MIDI Message", 50, 0);
    plain_ = new UColumnList(PDeviceTreeInformer::kListFlags);
}

UColumnList* PDeviceTreeColumns::parameters()
{
    make();
    return parameters_;
}

UColumnList* PDeviceTreeColumns::midiDevice()
{
    make();
    return midiDevice_;
}

UColumnList* PDeviceTreeColumns::plain()
{
    make();
    return plain_;
}

void PDeviceTreeColumns::reset()
{
    // Goes over the addresses of the members so that each is nulled as well as released; with
    // plain_ null, the next request builds the lists again.
    for (UColumnList** list : {&parameters_, &midiDevice_, &plain_})
        if (*list) {
            (*list)->release();
            *list = nullptr;
        }
}

namespace {

bool startupHook()
{
    // Asking for one set makes all three, so they exist before the first informer needs them.
    PDeviceTreeColumns::instance().plain();
    return true;
}

PDeviceNode* asNode(CmObject* object)
{
    return object && object->isA("PDeviceNode") ? static_cast<PDeviceNode*>(object) : nullptr;
}

PMidiDeviceNode* asMidiNode(CmObject* object)
{
    return object && object->isA("PMidiDeviceNode") ? static_cast<PMidiDeviceNode*>(object) : nullptr;
}

// Lets getColumns accept either a tree entry or the data object behind it.
CmObject* dataOf(CmObject* objectOrEntry)
{
    if (objectOrEntry && objectOrEntry->isA("GTreeEntry"))
        return static_cast<GTreeEntry*>(objectOrEntry)->getDataObject();
    return objectOrEntry;
}

} // namespace

// --- The informer -----------------------------------------------------------------------------

PDeviceTreeInformer::PDeviceTreeInformer(GTree* tree, int32_t options)
    : GTreeInformer(tree, options), currentColumns_(PDeviceTreeColumns::instance().plain())
{
    // Shared mode makes the list hold its own references, which deleteObjects relies on to use a
    // node after its removal.
    removed_.setOwnershipMode(CmContainer::kModeShared);
}

PDeviceTreeInformer::~PDeviceTreeInformer()
{
    // The browser makes the informer a dependent of its tree, so it has to leave before it is
    // destroyed.
    if (GTree* tree = getTree())
        tree->removeDependent(this);
}

bool PDeviceTreeInformer::getTitle(CmObject* object, CmStr& title)
{
    if (PDeviceNode* node = asNode(object)) {
        title = node->getName();
        return true;
    }
    return false;
}

bool PDeviceTreeInformer::renameObject(CmObject* object, const char* text)
{
    PDeviceNode* node = asNode(object);
    if (!node)
        return false;
    node->setName(text);
    return true;
}

bool PDeviceTreeInformer::renameEntry(GTreeEntry* entry, const char* text)
{
    return entry && renameObject(entry->getDataObject(), text);
}

bool PDeviceTreeInformer::canRename(CmObject* object)
{
    return object && (object->isA("MParameterSet") || object->isA("PDeviceNode"));
}

// The first matching class wins, so the order of the tests matters for an object that answers to
// several of these names. An object that matches none has no icon.
const char* PDeviceTreeInformer::iconName(CmObject* object, bool open)
{
    if (!object)
        return nullptr;
    if (object->isA("FAttributes"))
        return open ? "bmDevtreePresetOpen" : "bmDevtreePresetClosed";
    if (object->isA("PPresetBank"))
        return open ? "bmDevtreePresetSlotOpen" : "bmDevtreePresetSlotClosed";
    if (object->isA("PMidiInterface"))
        return open ? "bmDevtreeMidiInterfaceOpen" : "bmDevtreeMidiInterfaceClosed";
    if (object->isA("PMidiParameterNode")) {
        if (static_cast<PMidiParameterNode*>(object)->isOutputNode())
            return open ? "bmDevtreeMidiOutPortDevOpen" : "bmDevtreeMidiOutPortDevClosed";
        return open ? "bmDevtreeMidiInPortDevOpen" : "bmDevtreeMidiInPortDevClosed";
    }
    if (object->isA("PMidiDeviceManager") || object->isA("PMidiParameterDevice"))
        return open ? "bmDevtreeMidiManagerOpen" : "bmDevtreeMidiManagerClosed";
    if (PMidiDeviceNode* midi = asMidiNode(object)) {
        if (midi->isTopNode())
            return open ? "bmDevtreeMidiDevRootOpen" : "bmDevtreeMidiDevRootClosed";
        return open ? "bmDevtreeMidiDevOpen" : "bmDevtreeMidiDevClosed";
    }
    if (object->isA("PMidiRemote"))
        return open ? "bmDevtreeMidiInDevOpen" : "bmDevtreeMidiInDevClosed";
    return nullptr;
}

int32_t PDeviceTreeInformer::getIcon(CmObject* object, bool shownOpen, CmObject*& icon)
{
    // The output is cleared first, so the caller gets null and 0 when the object has no icon name,
    // no skin is current or the skin lacks the bitmap.
    icon = nullptr;
    const char* name = iconName(object, shownOpen);
    UIDescription* skin = name ? UIDescription::getCurrent() : nullptr;
    UBitmap* bitmap = skin ? skin->findBitmap(name) : nullptr;
    icon = bitmap;
    return bitmap ? 1 : 0;
}

// True for a device node even if it is empty; canExpand looks at the counts.
bool PDeviceTreeInformer::hasChildren(CmObject* object) { return asNode(object) != nullptr; }

bool PDeviceTreeInformer::canExpand(CmObject* object, bool expanding)
{
    PDeviceNode* node = asNode(object);
    if (!node)
        return false;
    if (node->getChildCount() > 0 || node->getPresetBankCount() > 0)
        return true;
    // Values and MIDI parameters count just when expanding is false. A node with five parameters
    // but no banks or children gives true for false, and false for true.
    if (expanding)
        return false;
    if (node->getParameterCount() > 0)
        return true;
    PMidiDeviceNode* midi = asMidiNode(object);
    return midi && midi->getMidiParameterCount() > 0;
}

bool PDeviceTreeInformer::getChildren(CmObject* object, CmContainer& list, int32_t& outFlags)
{
    PDeviceNode* node = asNode(object);
    if (!node)
        return false;
    // Added with or, so flags the caller has already set stay.
    outFlags |= 0x2; // banks, nodes, then parameters, as they come
    const int32_t banks = node->getPresetBankCount();
    for (int32_t i = 0; i < banks; ++i)
        if (PPresetBank* bank = node->getPresetBank(i))
            list.add(bank);
    const int32_t children = node->getChildCount();
    for (int32_t i = 0; i < children; ++i)
        if (FNode* child = node->getChild(i))
            list.add(child);
    const int32_t parameters = node->getParameterCount();
    if (parameters > 0) {
        for (int32_t i = 0; i < parameters; ++i)
            if (UValue* value = node->queryParameterKind5(node->getParameterValue(i)))
                list.add(value);
    } else if (PMidiDeviceNode* midi = asMidiNode(object)) {
        const int32_t count = midi->getMidiParameterCount();
        for (int32_t i = 0; i < count; ++i)
            if (CmObject* parameter = midi->getMidiParameter(i))
                list.add(parameter);
    }
    return true;
}

// Returns true when the chosen set differs from the last one. Ordinary parameters take precedence,
// so a MIDI device node that has some gets "Name" and "Value", not "MIDI Message".
bool PDeviceTreeInformer::getColumns(CmObject* objectOrEntry, UColumnList* columns, bool)
{
    CmObject* data = dataOf(objectOrEntry);
    PDeviceTreeColumns& sets = PDeviceTreeColumns::instance();
    UColumnList* chosen = sets.plain();
    if (PDeviceNode* node = asNode(data); node && node->getParameterCount() > 0)
        chosen = sets.parameters();
    else if (asMidiNode(data))
        chosen = sets.midiDevice();
    // Moving between two nodes of the same kind leaves the visible list alone, including widths
    // changed in it.
    if (chosen == currentColumns_)
        return false;
    if (columns) {
        // The columns are copied, so the shared set is not altered by what happens to the view's
        // list. The plain set has none, and choosing it empties the list.
        columns->removeAllColumns();
        for (int32_t i = 0; i < chosen->countColumns(); ++i) {
            UColumn* column = chosen->getColumnAt(i);
            columns->addColumn(column->getWidth(), column->getTitle().text(), column->getMinWidth(), 0);
        }
        columns->setSortingColumn(chosen->getSortingColumn());
    }
    // Remembered even when no list was passed, so the next call for the same set returns false.
    currentColumns_ = chosen;
    return true;
}

bool PDeviceTreeInformer::getCellText(GTreeEntry* entry, int32_t column, CmStr& text)
{
    text = "";
    CmObject* data = entry ? entry->getDataObject() : nullptr;
    if (!data)
        return false;
    if (data->isA("UValue")) {
        auto* value = static_cast<UValue*>(data);
        switch (column) {
        case 0: {
            // A value knows its tag but not its name; the node of the parent entry turns the tag
            // into the name. Without such a parent the cell has no text.
            GTreeEntry* parent = entry->getParent();
            PDeviceNode* node = parent ? asNode(parent->getDataObject()) : nullptr;
            return node && node->getParameterName(value->getTag(), text);
        }
        case 1:
            value->getString(text);
            return true;
        case 2: {
            // Room enough for any 32-bit tag: the longest, -2147483648, takes 11 characters and
            // the terminator.
            char number[16];
            std::snprintf(number, sizeof number, "%d", int(value->getTag()));
            text = number;
            return true;
        }
        default:
            return false;
        }
    }
    if (data->isA("MidiMessageFilter")) {
        auto* filter = static_cast<MidiMessageFilter*>(data);
        if (column == 0) {
            // Only a specific filter carries a name, so another filter has no text in column 0 but
            // still shows its message in column 1.
            if (!data->isA("MidiSpecificMessageFilter"))
                return false;
            text = static_cast<MidiSpecificMessageFilter*>(data)->getName();
            return true;
        }
        if (column != 1)
            return false;
        text = MidiFilterRegistry::sampleBytesName(*filter);
        return true;
    }
    return false;
}

bool PDeviceTreeInformer::drawCell(GTreeEntry* entry, UDrawDevice* device, const URect& cell, int32_t column, int32_t)
{
    CmStr text;
    if (!getCellText(entry, column, text))
        return false;
    // Without a device nothing is drawn, and the result still tells whether the cell has text.
    if (device) {
        device->setFont(getFont());
        device->drawTextInRect(text.text(), cell, 0, 2);
    }
    return true;
}

bool PDeviceTreeInformer::canDrop(CmObject* dragged, CmObject* target)
{
    PDeviceNode* node = asNode(target);
    if (!PMidiDeviceManager::get() || !node)
        return false;
    // With no dragged object the question is just whether the target can take drops at all;
    // otherwise the node itself decides if it may move there.
    if (!dragged)
        return true;
    PMidiDeviceNode* midi = asMidiNode(dragged);
    return midi && midi->canMoveTo(node);
}

int32_t PDeviceTreeInformer::dropObjects(CmContainer& dragged, CmObject* target, CmObject* source)
{
    // Handles exactly one object; a drag of none or several changes nothing.
    if (!PMidiDeviceManager::get() || dragged.getCount() != 1)
        return 0;
    PMidiDeviceNode* midi = asMidiNode(dragged.at(0));
    PDeviceNode* to = asNode(target);
    PDeviceNode* from = asNode(source);
    if (midi && to && from && midi->moveTo(to)) {
        // The old parent is queued once, however many moves leave it before the next update. It is
        // added here because the node has already moved when collectAffected runs.
        if (!pending_.containsIdentical(from))
            pending_.add(from);
        midi->collectAffected(pending_);
    }
    return 0;
}

bool PDeviceTreeInformer::moveObjects(CmContainer& objects, CmObject* oldParent, CmObject* newParent)
{
    // The order of the parents is turned round: dropObjects takes the target first and the source
    // second.
    dropObjects(objects, newParent, oldParent);
    return true;
}

bool PDeviceTreeInformer::allowsRemoval(CmObject* object, bool removing)
{
    if (!object)
        return false;
    // A MIDI device node qualifies for either value of removing; the parameters and filters below
    // qualify just when it is true.
    if (object->isA("PMidiDeviceNode"))
        return true;
    if (object->isA("PSubMidiParameter") || object->isA("MidiMessageFilter"))
        return removing;
    return false;
}

bool PDeviceTreeInformer::deleteObjects(CmContainer& list, CmObject* parent)
{
    PMidiDeviceManager* manager = PMidiDeviceManager::get();
    if (!manager || list.getCount() == 0)
        return false;
    PDeviceNode* parentNode = asNode(parent);
    bool all = true;
    for (int32_t i = 0; i < list.getCount(); ++i) {
        PMidiDeviceNode* node = asMidiNode(list.at(i));
        if (!node)
            continue;
        // Refreshes are held back on the parent and the node while the removal is under way, and
        // both are switched on again even if the manager refuses.
        if (parentNode)
            parentNode->setRefreshSuppressed(true);
        node->setRefreshSuppressed(true);
        // The affected objects are collected while the node is still in its place. The reference
        // added next keeps it valid for the setRefreshSuppressed call after removeNode.
        node->collectAffected(pending_);
        removed_.add(node); // kept alive until the next update
        if (!manager->removeNode(node))
            all = false;
        node->setRefreshSuppressed(false);
        if (parentNode)
            parentNode->setRefreshSuppressed(false);
    }
    return all;
}

void PDeviceTreeInformer::update(CmObject* sender, int32_t hint)
{
    removed_.removeAll();
    PStudio* studio = PStudio::getStudio();
    // Each object leaves the queue before its change is sent, so an update triggered by that
    // change does not meet it again. The count is read anew each round, which also covers objects
    // queued meanwhile.
    while (pending_.getCount() > 0) {
        CmObject* object = pending_.at(0);
        pending_.remove(object);
        object->changed(1);
        // A node refreshes its own entry when it hears of its change.
        if (!asNode(object) && studio && studio->getDeviceTree())
            PDeviceTreeController::refreshNode(studio->getDeviceTree(), object);
    }
    GTreeInformer::update(sender, hint);
}

void registerDeviceTreeInformerClasses()
{
    registerClass<PDeviceTreeInformer>(GTreeInformer::classRecord(), &createDefaultInstance<PDeviceTreeInformer>);
    // Static, so the startup hook is set up once, on the first call.
    static FInitializer startup(&startupHook, "PDeviceTreeInformer");
}

} // namespace lumetra
