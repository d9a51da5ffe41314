/*
 * Fills the preset panel's tree, narrows it by a filter text and applies the preset that the user
 * clicks or rests on. The filter is one shared object, and a change in the followed text field
 * reaches it through update() and setFilter(), which rebuild the tree and select the active preset
 * again. Clicks act at once, whereas a changed selection only sets a pending bit that idleStep()
 * acts on after a pause without events. Closing the window and taking the focus go through posted
 * messages. The destructor undoes the field, idle and message registrations, so none of them can
 * reach a dead informer.
 */
#include "devices/browser/PPresetChoiceInformer.h"

#include <cstring>

#include "devices/core/PDeviceNode.h"
#include "devices/core/PPresetBank.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "framework/trees/GTree.h"
#include "framework/treeviewers/GTreeSelection.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "model/MTrack.h"
#include "platform/ui/TickClock.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UGeometry.h"
#include "ui/skin/UIDescription.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

// Created on first use and never deleted; all panels share it, so the text outlives each of them.
PPresetFilter& PPresetFilter::instance()
{
    static PPresetFilter* filter = new PPresetFilter();
    return *filter;
}

// An empty part matches any text, but a null on either side matches nothing. The search stops once
// the rest is shorter than the part: "pia" is found in "Grand Piano" at offset 6, and offset 8
// would be the last one tried.
bool containsIgnoringCase(const char* text, const char* part)
{
    if (!text || !part)
        return false;
    const size_t length = std::strlen(part);
    if (length == 0)
        return true;
    for (const char* at = text; std::strlen(at) >= length; ++at)
        if (compareIgnoreCaseN(at, part, int32_t(length)) == 0)
            return true;
    return false;
}

namespace {

// Null marks the top bank, whose parent is not a bank; the filter code relies on this to tell it
// from the others.
PPresetBank* parentBankOf(PPresetBank* bank)
{
    FNode* parent = bank ? bank->getParent() : nullptr;
    return parent && parent->isA("PPresetBank") ? static_cast<PPresetBank*>(parent) : nullptr;
}

PPresetBank* subBankAt(PPresetBank* bank, int32_t index)
{
    FNode* sub = bank->getSubBank(index);
    return sub && sub->isA("PPresetBank") ? static_cast<PPresetBank*>(sub) : nullptr;
}

} // namespace

// Without a tree, so code that uses getTree() has to allow for null.
PPresetChoiceInformer::PPresetChoiceInformer() : PPresetInformerBase(nullptr, 3) {}

PPresetChoiceInformer::PPresetChoiceInformer(CmObject* root, PDeviceNode* device)
    : PPresetInformerBase(new GTree(nullptr, root, GTree::kRetainData), 3), device_(device)
{
    // The base took a reference of its own: the informer holds the tree, the tree does
    // not hold its informer.
    getTree()->release();
    // The flag records whether the registration took place, since there may be no controller.
    if (UController* controller = UController::getController()) {
        controller->addIdleReceiver(this);
        idleRegistered_ = true;
    }
}

PPresetChoiceInformer::~PPresetChoiceInformer()
{
    followFilterField(nullptr);
    if (idleRegistered_)
        if (UController* controller = UController::getController())
            controller->removeIdleReceiver(this);
    // Drops messages still waiting for this object, such as the "WantFocus" that selectCurrent()
    // posts.
    FMessenger::getMessenger()->cancelPosted(this, nullptr);
}

// Under a bank root the base class may find no device above the entry; the device given at
// construction then stands in. In a panel for several devices that fallback is null.
PDeviceNode* PPresetChoiceInformer::getDeviceForEntry(GTreeEntry* entry)
{
    PDeviceNode* device = PPresetInformerBase::getDeviceForEntry(entry);
    return device ? device : device_;
}

// A track claims children without counting its targets, so one with no targets opens to an empty
// list.
bool PPresetChoiceInformer::hasChildren(CmObject* object)
{
    return (object && object->isA("MTrack")) || PPresetInformerBase::hasChildren(object);
}

int32_t PPresetChoiceInformer::canExpand(CmObject* object, bool)
{
    if (!object)
        return -1;
    if (object->isA("MTrack"))
        return 1;
    // While a filter is set, banks always count as expandable, whether or not anything below them
    // matches.
    if (object->isA("PPresetBank") && !PPresetFilter::instance().getText().isEmpty())
        return 1;
    return -1;
}

bool PPresetChoiceInformer::bankMatches(PPresetBank* bank, const char* filter)
{
    return containsIgnoringCase(bank->getName().text(), filter);
}

// Looks at this bank's own presets only; deeper ones are reached by the recursion in
// collectMatchingBanks(). Unnamed presets never match.
bool PPresetChoiceInformer::hasMatchingPreset(PPresetBank* bank, const char* filter)
{
    const int32_t count = bank->getPresetCount();
    for (int32_t i = 0; i < count; ++i) {
        const char* name = bank->getPresetName(i);
        if (name && *name && containsIgnoringCase(name, filter))
            return true;
    }
    return false;
}

// The bank or a bank above it, below the top bank, carries the filter in its name.
bool PPresetChoiceInformer::nameAboveMatches(PPresetBank* bank, const char* filter)
{
    // The loop ends before the top bank, as a match on its name would let every preset through.
    // With "Keys" below the top and "Pianos" inside it, the filter "key" shows all presets of
    // "Pianos".
    for (; bank && parentBankOf(bank); bank = parentBankOf(bank))
        if (bankMatches(bank, filter))
            return true;
    return false;
}

// Flattens the tree: a hit at any depth is listed straight under the top bank, and a bank without
// a hit is replaced by the hits below it. The search doesn't go below a hit, because getChildren()
// lists that bank's sub-banks when it is opened, so no bank appears twice.
void PPresetChoiceInformer::collectMatchingBanks(PPresetBank* bank, const char* filter, CmContainer& list)
{
    const int32_t count = bank->getSubBankCount();
    for (int32_t i = 0; i < count; ++i) {
        PPresetBank* sub = subBankAt(bank, i);
        if (!sub)
            continue;
        if (bankMatches(sub, filter) || hasMatchingPreset(sub, filter))
            list.add(sub);
        else
            collectMatchingBanks(sub, filter, list);
    }
}

bool PPresetChoiceInformer::getChildren(CmObject* object, CmContainer& list, int32_t& outFlags)
{
    const CmStr& filter = PPresetFilter::instance().getText();
    // Handled before the filter test, so the devices stay listed whatever the filter says.
    if (object && object->isA("MTrack")) {
        outFlags |= 0x2;
        auto* track = static_cast<MTrack*>(object);
        const int32_t count = track->getPresetTargetCount();
        for (int32_t i = 0; i < count; ++i)
            if (PDeviceNode* target = track->getPresetTarget(i))
                list.add(target);
        return true;
    }
    // Without a filter the base class builds the list.
    if (filter.isEmpty() || !object)
        return PPresetInformerBase::getChildren(object, list, outFlags);
    outFlags |= 0x2;
    if (object->isA("PDeviceNode")) {
        if (PPresetBank* bank = static_cast<PDeviceNode*>(object)->getPresetBank(0))
            list.add(bank);
        return true;
    }
    if (!object->isA("PPresetBank"))
        return PPresetInformerBase::getChildren(object, list, outFlags);
    auto* bank = static_cast<PPresetBank*>(object);
    // Only the top bank gets the flattened hits; a bank further down shows all its direct
    // sub-banks, matching or not.
    if (!parentBankOf(bank)) {
        collectMatchingBanks(bank, filter.text(), list);
    } else {
        const int32_t count = bank->getSubBankCount();
        for (int32_t i = 0; i < count; ++i)
            if (PPresetBank* sub = subBankAt(bank, i))
                list.add(sub);
    }
    // A match on this bank's name, or on one between it and the top bank, lets all its named
    // presets through.
    const bool all = nameAboveMatches(bank, filter.text());
    const int32_t presets = bank->getPresetCount();
    for (int32_t i = 0; i < presets; ++i) {
        const char* name = bank->getPresetName(i);
        if (!name || !*name)
            continue;
        // Keeps the preset's own index in the bank, so presets left out by the filter don't shift
        // it.
        if (all || containsIgnoringCase(name, filter.text()))
            list.add(new PBrowsePreset(bank, name, i));
    }
    return true;
}

bool PPresetChoiceInformer::getEntryIcon(GTreeEntry* entry, bool shownOpen, CmObject*& icon)
{
    CmObject* data = entry ? entry->getDataObject() : nullptr;
    if (!data || !data->isA("PBrowsePreset"))
        return PPresetInformerBase::getEntryIcon(entry, shownOpen, icon);
    UIDescription* skin = UIDescription::getCurrent();
    const char* name = isActivePreset(entry) ? "bmDevtreeActivePresetOpen" : "bmDevtreePresetOpen";
    icon = skin ? static_cast<CmObject*>(skin->findBitmap(name)) : nullptr;
    // False when there is no skin or it lacks the bitmap.
    return icon != nullptr;
}

void PPresetChoiceInformer::redrawViews(bool resize)
{
    for (int32_t i = 0; i < countViews(); ++i) {
        UView* view = getView(i);
        if (!view)
            continue;
        // Sizes the viewer to its content first, so that the repaint covers the new extent.
        if (resize)
            if (auto* viewer = dynamic_cast<GTreeViewerBase*>(view))
                viewer->sizeToContent();
        view->invalidateAll();
    }
}

void PPresetChoiceInformer::closePanel(UView* viewer)
{
    // Falls back on the first view when the caller names none.
    UView* view = viewer ? viewer : getView(0);
    // Posted rather than closed directly, because the call comes from a click in a view of that
    // same window.
    if (UWindow* window = view ? view->getWindow() : nullptr)
        FMessenger::getMessenger()->post(window, new FMessage("closeWindow"));
}

bool PPresetChoiceInformer::entryClicked(GTreeEntry* entry, const UPoint&, int32_t flags, UView* viewer)
{
    CmObject* data = entry ? entry->getDataObject() : nullptr;
    if (!data)
        return false;
    if (data->isA("PBrowsePreset")) {
        // A click on the preset already in use closes the panel, so one click tries a preset and a
        // second one accepts it.
        if (isActivePreset(entry)) {
            closePanel(viewer);
            return true;
        }
        // A double click closes only if the preset could be applied; otherwise the panel stays
        // open and is redrawn.
        if (applyPreset(entry) && (flags & kDoubleClick))
            closePanel(viewer);
        else
            redrawViews(true);
        return true;
    }
    GTree* tree = getTree();
    // Only 0 forbids toggling; the -1 that canExpand() gives for undecided objects lets it
    // through.
    if (tree && canExpand(data, true) != 0)
        tree->setExpanded(entry, !entry->hasFlag(GTreeEntry::kExpanded));
    redrawViews(true);
    return true;
}

bool PPresetChoiceInformer::onCellClick(GTreeEntry* entry, const URect& cell, int32_t, UView* viewer,
                                        int32_t clickKind)
{
    return entryClicked(entry, UPoint(cell.left, cell.top), clickKind == 1 ? kDoubleClick : 0, viewer);
}

void PPresetChoiceInformer::selectionChanged(UView* viewer)
{
    // Only marks the change, so moving quickly through the list doesn't apply each preset passed.
    pending_ = true;
    PPresetInformerBase::selectionChanged(viewer);
}

// Does the delayed work for the latest selection. Each change gets one attempt: the bit is cleared
// even when applying or expanding fails, and is kept only while a pause is still too short.
void PPresetChoiceInformer::idleStep(int64_t quietMs)
{
    if (!pending_ || quietMs < kAuditionPauseMs)
        return;
    CmLinkedList selected;
    if (!getSelection(selected, false, nullptr) || selected.isEmpty()) {
        pending_ = false;
        return;
    }
    CmObject* first = selected.at(0);
    auto* entry = first && first->isA("GTreeEntry") ? static_cast<GTreeEntry*>(first) : nullptr;
    CmObject* data = entry ? entry->getDataObject() : nullptr;
    if (data && data->isA("PBrowsePreset")) {
        // The preset in use is not applied a second time.
        if (!isActivePreset(entry) && applyPreset(entry))
            redrawViews(false);
    } else if (data) {
        // A bank waits for the longer pause; the bit stays until then.
        if (quietMs < kExpandPauseMs)
            return;
        // `entry` can't be null here, as `data` was read from it.
        if (GTree* tree = getTree(); tree && !entry->hasFlag(GTreeEntry::kExpanded) && tree->setExpanded(entry, true))
            redrawViews(true);
    }
    pending_ = false;
}

bool PPresetChoiceInformer::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->getID() == 1000) {
        UController* controller = UController::getController();
        const uint32_t last = controller ? controller->getLastEventTime() : 0xFFFFFFFFu;
        const uint32_t now = ui::TickCount();
        // With no known event time, or a tick count below the last event's, the pause counts as
        // endless and pending work runs at once.
        const int64_t quiet = last == 0xFFFFFFFFu || now < last ? INT64_MAX : ui::ticksToMilliseconds(now - last);
        idleStep(quiet);
        return true;
    }
    if (message->is("WantFocus")) {
        if (UController* controller = UController::getController())
            for (int32_t i = 0; i < countViews(); ++i)
                if (UView* view = getView(i))
                    controller->setFocusView(view);
        return true;
    }
    return CmObject::handleMessage(message);
}

void PPresetChoiceInformer::followFilterField(UStringValue* field)
{
    // Leaves the old field before taking the new one; passing null just stops following. No
    // reference is taken, so update() must hear of the field's end.
    if (filterField_)
        filterField_->removeDependent(this);
    filterField_ = field;
    if (filterField_)
        filterField_->addDependent(this);
}

void PPresetChoiceInformer::update(CmObject* sender, int32_t hint)
{
    // Must come before the text branch, which would otherwise take a dying field's text as a new
    // filter.
    if (sender && sender == static_cast<CmObject*>(filterField_) && hint == UValue::kHintDestroyed) {
        followFilterField(nullptr);
        return;
    }
    if (sender && sender->isA("UStringValue")) {
        setFilter(static_cast<UStringValue*>(sender)->getText().text());
        return;
    }
    PPresetInformerBase::update(sender, hint);
}

void PPresetChoiceInformer::setFilter(const char* text)
{
    PPresetFilter& filter = PPresetFilter::instance();
    // The same text again leaves the tree and the selection alone; null compares as empty.
    if (std::strcmp(filter.getText().text(), text ? text : "") == 0)
        return;
    filter.setText(text);
    if (GTree* tree = getTree(); tree && tree->getRoot())
        if (CmObject* root = tree->getRoot()->getDataObject())
            updateEntry(root, false, true);
    // Runs after the tree was updated, so it searches the entries that the new filter left.
    selectCurrent();
    redrawViews(true);
}

// Searches depth first and fetches missing children on the way, so it also finds a preset in a
// bank that was never opened. Preset entries are leaves and are not fetched. Null when the filter
// hides the active preset.
GTreeEntry* PPresetChoiceInformer::findActive(GTreeEntry* entry)
{
    if (!entry)
        return nullptr;
    if (isActivePreset(entry))
        return entry;
    GTree* tree = getTree();
    if (tree && !entry->hasChildren() && entry->getDataObject() && !entry->getDataObject()->isA("PBrowsePreset"))
        tree->fetchChildren(entry);
    for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling())
        if (GTreeEntry* found = findActive(child))
            return found;
    return nullptr;
}

void PPresetChoiceInformer::selectCurrent()
{
    GTree* tree = getTree();
    GTreeEntry* root = tree ? tree->getRoot() : nullptr;
    if (!root)
        return;
    tree->refetchChildren(root);
    if (PPresetFilter::instance().getText().isEmpty())
        tree->refetchChildren(root);
    tree->setExpanded(root, true);
    if (GTreeEntry* active = findActive(root)) {
        // Opens every level above the entry, or the selected row would lie in a closed branch.
        for (GTreeEntry* up = active->getParent(); up; up = up->getParent())
            tree->setExpanded(up, true);
        for (int32_t i = 0; i < countViews(); ++i)
            if (auto* viewer = dynamic_cast<GTreeViewer*>(getView(i))) {
                viewer->setCurrentEntry(active, true);
                viewer->selectEntry(active, true, true);
            }
    }
    // Posted to this object itself, so the views get the focus when the message is handled, not
    // during this call.
    if (UController::getController())
        FMessenger::getMessenger()->post(this, new FMessage("WantFocus"));
}

// Instances created through the class record have no tree and take no part in idle calls.
void registerPresetChoiceInformerClasses()
{
    registerClass<PPresetChoiceInformer>(PPresetInformerBase::classRecord(),
                                         &createDefaultInstance<PPresetChoiceInformer>);
}

} // namespace lumetra
