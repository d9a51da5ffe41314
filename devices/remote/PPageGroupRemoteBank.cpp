/*
 * Connects the page groups of a remote to its display and layers. A page key or group name comes
 * in through selectLayer(), handleGroupKey() moves the page or switches groups, and
 * showPageGroup() then redraws the rows and asks the remote for the layer of the current page.
 * Dial parameters on the remote device are answered by the current group, others by the device
 * node the remote resolves. Groups ask the bank for values, so a switch by name detaches the old
 * group before it attaches the new one.
 */
#include "devices/remote/PPageGroupRemoteBank.h"

#include "devices/core/PDeviceNode.h"
#include "devices/remote/PRemotePageGroup.h"
#include "devices/remote/PUniRemote.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "foundation/object/FClass.h"
#include "ui/controls/UValue.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace lumetra {

// Eight dials 5 columns apart fill the 40 characters of a row; in the generic family they are 7
// apart, so the last starts at 7 × 7 = 49 of 55.
const PPageGroupBankFamily kKestraneBankFamily = {40, 5, 4099, true};
const PPageGroupBankFamily kGenericBankFamily = {55, 7, 4096, false};

namespace {

constexpr int32_t kDialCount = 8;
constexpr int32_t kRowCount = 4;
// A cell layout has 8 cells for each of the 4 rows, so row 3 begins at cell 3 × 8 = 24.
constexpr int32_t kNameRowFirstCell = 24;
constexpr int32_t kCentred = 2;

std::string numbered(const char* format, int32_t number)
{
    char text[32];
    std::snprintf(text, sizeof text, format, int(number));
    return text;
}

} // namespace

PPageGroupBank::PPageGroupBank(const PPageGroupBankFamily& family, PUniRemote* remote, PUniRemoteControlMap* map)
    : PUniRemoteBank(map), remote_(remote), family_(family)
{
    pageGroups_.setOwnershipMode(CmContainer::kModeOwned);
}

PPageGroupBank::~PPageGroupBank()
{
    // The groups stop watching before the bank they ask goes.
    for (int32_t i = 0; i < pageGroups_.getCount(); ++i)
        getPageGroup(i)->detach();
    pageGroups_.removeAll();
}

// A cast across to a second base of the remote: null when there is no remote or when it has no
// such display, so callers test the result.
PPageGroupDisplay* PPageGroupBank::display() const { return dynamic_cast<PPageGroupDisplay*>(remote_); }

bool PPageGroupBank::addPageGroup(PPageGroupCore* group)
{
    // On failure the caller still owns the group. Adding does not make a group current; the index
    // stays as it was, -1 at the start.
    if (!group || !pageGroups_.add(group))
        return false;
    group->setBank(this);
    return true;
}

PPageGroupCore* PPageGroupBank::getPageGroup(int32_t index) const
{
    return index >= 0 && index < pageGroups_.getCount() ? static_cast<PPageGroupCore*>(pageGroups_.at(index)) : nullptr;
}

void PPageGroupBank::clearRow(int32_t row) const
{
    PPageGroupDisplay* shown = display();
    if (!shown)
        return;
    if (family_.clearsWithSpaces)
        shown->writeText(std::string(size_t(family_.rowWidth), ' ').c_str(), row, 0, family_.rowWidth);
    else
        shown->clearRow(row);
}

bool PPageGroupBank::didActivate()
{
    if (PPageGroupCore* group = getCurrentGroup()) {
        // The remote binds this bank's devices only after activate(): what the group found
        // then belonged to the bank before.
        group->detach();
        group->attach();
        showPageGroup(group, false);
    }
    return PUniRemoteBank::didActivate();
}

bool PPageGroupBank::activate()
{
    for (int32_t row = 0; row < kRowCount; ++row)
        clearRow(row);
    if (PPageGroupCore* group = getCurrentGroup()) {
        group->attach();
        if (PPageGroupDisplay* shown = display())
            shown->setCellLayout(group->getCellLayout());
    }
    return true;
}

bool PPageGroupBank::deactivate()
{
    if (PPageGroupCore* group = getCurrentGroup())
        group->detach();
    return PUniRemoteBank::deactivate();
}

bool PPageGroupBank::selectLayer(const char* name)
{
    // A page's own layer, selected while its group is shown, is a layer and nothing else:
    // a page named like a group would otherwise switch groups without end.
    if (!showingPage_ && handleGroupKey(name))
        return true;
    return PUniRemoteBank::selectLayer(name);
}

int32_t PPageGroupBank::allowsValueRow(int32_t dial)
{
    PPageGroupCore* group = getCurrentGroup();
    return group ? group->allowsValueRow(dial) : 0;
}

const PLedEntry* PPageGroupBank::getLedTable(int32_t& count)
{
    count = 0;
    return nullptr;
}

PDeviceNode* PPageGroupBank::getSelectedChannel() const
{
    return remote_ ? remote_->getSelectedChannel(kSelectionDevice) : nullptr;
}

UValue* PPageGroupBank::findValue(int32_t tag, int32_t device, int32_t channel) const
{
    return remote_ ? remote_->resolveValue(tag, device, channel) : nullptr;
}

namespace {

// The remote's dial parameters stand for what the current group puts on each dial.
int32_t remoteDial(int32_t tag, int32_t device)
{
    // Tag 4113 is dial 0 and 4120 dial 7; 4121, or the same tag on another device, gives -1 and is
    // looked up as an ordinary parameter.
    const int32_t dial = tag - PPageGroupBank::kFirstDialParameterTag;
    return device == PPageGroupBank::kRemoteDevice && dial >= 0 && dial < kDialCount ? dial : -1;
}

} // namespace

bool PPageGroupBank::getValueName(int32_t tag, int32_t device, int32_t channel, CmStr& out) const
{
    // Cleared first, so that a missing group or node leaves an empty name. A group may call back
    // in here with the real tag and device of its dial.
    out = "";
    if (const int32_t dial = remoteDial(tag, device); dial >= 0) {
        PPageGroupCore* group = getCurrentGroup();
        return group && group->getDialName(dial, out);
    }
    PDeviceNode* node = remote_ ? remote_->resolveNode(device, channel) : nullptr;
    return node && node->getParameterName(tag, out);
}

bool PPageGroupBank::getValueText(int32_t tag, int32_t device, int32_t channel, CmStr& out, int32_t maxLength) const
{
    out = "";
    if (const int32_t dial = remoteDial(tag, device); dial >= 0) {
        PPageGroupCore* group = getCurrentGroup();
        return group && group->getDialText(dial, out, maxLength);
    }
    PDeviceNode* node = remote_ ? remote_->resolveNode(device, channel) : nullptr;
    return node && node->getParameterText(tag, out, maxLength);
}

// Redraws what depends on the group's page. Call it after attach(), since the info text and the
// page range can come from values found there, and with the group already current, since
// refreshNameRow() reads getCurrentGroup() and not this argument. A null group is ignored.
void PPageGroupBank::showPageGroup(PPageGroupCore* group, bool clear)
{
    if (!group)
        return;
    PPageGroupDisplay* shown = display();
    if (shown)
        shown->setCellLayout(group->getCellLayout());
    int32_t line0 = 0;
    int32_t line1 = 0;
    group->getRowModes(line0, line1);
    CmStr text;
    group->getInfoText(text);
    if (clear) {
        clearRow(0);
        clearRow(kNameRow);
    }
    if (shown) {
        shown->writeText(text.text(), kInfoRow, 0, family_.rowWidth);
        shown->setSavedRow(-1);
        shown->setRowShown(0, line0);
        shown->setRowShown(1, line1);
    }
    if (remote_) {
        const CmStr page = group->getPageName();
        // The remote's layer selection can come back to selectLayer() of this bank; the flag sends
        // it straight to the base class there.
        showingPage_ = true;
        remote_->selectLayer(page.text());
        showingPage_ = false;
    }
    refreshNameRow();
}

void PPageGroupBank::refreshNameRow()
{
    PPageGroupCore* group = getCurrentGroup();
    PPageGroupDisplay* shown = display();
    if (!group || !shown)
        return;
    CmStr text;
    // This text takes the full width of the row, so no dial cell is written.
    if (group->getUnavailableText(text)) {
        shown->writeText(text.text(), kNameRow, 0, family_.rowWidth);
        return;
    }
    const uint8_t* layout = group->getCellLayout();
    PUniRemoteControlMap* map = getControlMap();
    if (!layout || !map)
        return;
    // A page without a layer of its own gives a negative index; its cells are then written with
    // empty text.
    const int32_t layer = findLayer(group->getPageName().text());
    for (int32_t dial = 0; dial < kDialCount; ++dial) {
        const std::string name = numbered("Dsp%dRow1", dial + 1);
        const int32_t control = map->findControlByName(name.c_str());
        if (control < 0)
            continue;
        // Width 0 means that a wider neighbour covers the dial's place. With {10, 0, 10, 0, ...}
        // and 5 columns per dial, dial 0 takes columns 0 to 9, dial 1 is skipped and dial 2 starts
        // at 10.
        const int32_t width = layout[kNameRowFirstCell + dial];
        if (width == 0)
            continue;
        std::string cell;
        auto* entry = layer >= 0 ? dynamic_cast<PUniRemoteBankValueEntry*>(getEntry(control, layer)) : nullptr;
        if (entry) {
            CmStr parameter;
            if (!getValueText(entry->tag, entry->device, entry->channel, parameter, width))
                parameter = "";
            PUniRemote::formatText(cell, parameter.text(), width, kCentred);
            if (UValue* value = remote_->valueForControl(name.c_str()))
                remote_->showValue(map->getControl(control), control, value);
        }
        shown->writeText(cell.c_str(), kNameRow, family_.dialColumn * dial, width);
    }
}

// Returns true when the name was a page key or a group's, even if nothing moved, so selectLayer()
// does not go on to look for a layer of that name. Page keys are tested first, so a group cannot
// be reached under one of their names.
bool PPageGroupBank::handleGroupKey(const char* name)
{
    if (!name)
        return false;
    PPageGroupCore* group = getCurrentGroup();
    if (std::strcmp(name, kPageTop) == 0) {
        if (group) {
            group->getPageValue()->changeValue(0);
            showPageGroup(group, true);
        }
        return true;
    }
    if (std::strcmp(name, kPageBottom) == 0) {
        if (group) {
            // The value keeps to its range: the last page.
            group->getPageValue()->changeValue(group->getPageCount());
            showPageGroup(group, true);
        }
        return true;
    }
    if (std::strcmp(name, kPageDown) == 0) {
        // Pages count from 0: of 3 pages, page 2 is the last, 2 + 1 < 3 fails and the key has no
        // effect.
        if (group && group->getPage() + 1 < group->getPageCount()) {
            group->getPageValue()->increment();
            showPageGroup(group, true);
        }
        return true;
    }
    if (std::strcmp(name, kPageUp) == 0) {
        if (group && group->getPage() - 1 >= 0) {
            group->getPageValue()->decrement();
            showPageGroup(group, true);
        }
        return true;
    }
    int32_t found = -1;
    // The first group of that name wins; selecting the current group again redraws nothing.
    for (int32_t i = 0; i < pageGroups_.getCount() && found < 0; ++i)
        if (getPageGroup(i)->getName().compare(name) == 0)
            found = i;
    if (found < 0)
        return false;
    if (found == currentGroup_)
        return true;
    // The old group lets go before the index moves; the new index must stand before
    // showPageGroup(), which draws the name row from the current group.
    if (group)
        group->detach();
    currentGroup_ = found;
    PPageGroupCore* next = getPageGroup(found);
    next->attach();
    showPageGroup(next, true);
    if (PPageGroupDisplay* shown = display())
        shown->setCurrentGroupName(next->getName().text());
    return true;
}

void PPageGroupBank::placeOnLayer(const char* layer, const char* control, PUniDescription* entry)
{
    if (!addEntryOnLayer(layer, control, entry))
        delete entry;
}

void PPageGroupBank::place(const char* control, PUniDescription* entry)
{
    if (!addEntry(control, entry))
        delete entry;
}

void PPageGroupBank::addDialLayer(const char* layer, int32_t tag, int32_t device, uint32_t flags)
{
    addLayer(layer);
    // The dial index serves as the channel: dials 0 to 7 show the same parameter of channels 0 to
    // 7.
    for (int32_t dial = 0; dial < kDialCount; ++dial)
        addDialEntries(layer, dial, tag, dial, device, flags);
}

// Control names count from 1, so dial 0 fills Dial1, DTouch1 and Dsp1Row1. With kNullDialFlag the
// dial and its touch go to the family's null value, while the display cell still gets the real
// tag.
void PPageGroupBank::addDialEntries(const char* layer, int32_t dial, int32_t tag, int32_t channel, int32_t device,
                                    uint32_t flags)
{
    const int32_t n = dial + 1;
    using Value = PUniRemoteBankValueEntry;
    if (flags & kNullDialFlag) {
        placeOnLayer(layer, numbered("Dial%d", n).c_str(),
                     new Value(-1, family_.nullTag, Value::kDeviceItself, kRemoteDevice, flags));
        placeOnLayer(layer, numbered("DTouch%d", n).c_str(),
                     new Value(-1, family_.nullTag, Value::kDeviceItself, kRemoteDevice, flags));
    } else {
        placeOnLayer(layer, numbered("Dial%d", n).c_str(), new Value(-1, tag, channel, device, flags));
        placeOnLayer(layer, numbered("DTouch%d", n).c_str(), new Value(-1, tag, channel, device, flags | kTouchFlag));
    }
    placeOnLayer(layer, numbered("Dsp%dRow1", n).c_str(), new Value(-1, tag, channel, device, flags));
}

void PPageGroupBank::addCommandOnLayer(const char* layer, const char* control, const char* category,
                                            const char* action, uint32_t flags)
{
    placeOnLayer(layer, control, new PUniRemoteBankCommandEntry(-1, category, action, flags));
}

void PPageGroupBank::addCommand(const char* control, const char* category, const char* action, uint32_t flags)
{
    place(control, new PUniRemoteBankCommandEntry(-1, category, action, flags));
}

void PPageGroupBank::addValueOnLayer(const char* layer, const char* control, int32_t tag, int32_t channel,
                                          int32_t device, uint32_t flags)
{
    placeOnLayer(layer, control, new PUniRemoteBankValueEntry(-1, tag, channel, device, flags));
}

void PPageGroupBank::addValue(const char* control, int32_t tag, int32_t channel, int32_t device, uint32_t flags)
{
    place(control, new PUniRemoteBankValueEntry(-1, tag, channel, device, flags));
}

void registerPageGroupBankClasses()
{
    // The parent is PUniRemoteBank, as in the class declarations; PPageGroupBank between them is
    // not registered here.
    registerClass<PKestraneRemoteBank>(PUniRemoteBank::classRecord(), nullptr);
    registerClass<PPageGroupRemoteBank>(PUniRemoteBank::classRecord(), nullptr);
}

} // namespace lumetra
