/*
 * Keeps, for one bank of a remote, a row of entries per control of the map, and answers which
 * studio node or label an entry stands for. Row numbers and control numbers must agree: nothing
 * else ties an entry to its control, so rows are added and removed as the map announces changes
 * through update. Entries name a device by its index in the bank's own name list, and the device
 * is looked up in the studio on each call. A bank's archive form is its names followed by its
 * rows, each entry led by its kind.
 */
#include "devices/remote/PUniRemoteBank.h"

#include "devices/core/PChannel.h"
#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "devices/remote/PUniRemote.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UValue.h"

#include <cstdio>

namespace lumetra {

namespace {

// Stands in the rows of controls that have no entries yet.
class PUniEmptyRow : public CmObject {
public:
    // A copied placeholder is again a placeholder, so the rows of a copied description keep their
    // numbers.
    CmObject* clone() const override { return new PUniEmptyRow; }
};

void writeNumber(CmStr& text, int32_t number)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", int(number));
    text = digits;
}

// The array holds bare pointers, so each string is deleted here before the slots are dropped.
void freeNames(ValueArray<CmStr*>& names)
{
    for (int32_t i = 0; i < names.getCount(); ++i)
        delete names.at(i);
    names.removeAll();
}

// A null name is looked up as the empty string. With equal names the first index wins; -1 means
// not found.
int32_t findName(ValueArray<CmStr*>& names, const char* name)
{
    const CmStr wanted(name ? name : "");
    for (int32_t i = 0; i < names.getCount(); ++i)
        if (names.at(i)->compare(wanted) == 0)
            return i;
    return -1;
}

} // namespace

bool PUniDescription::write(FArchive& archive) { return archive.getStream()->writeInt32(layer); }
bool PUniDescription::read(FArchive& archive) { return archive.getStream()->readInt32(layer); }

// The two arrays are matched by position: a new flag needs its bit and its name in the same place.
void PUniRemoteBankValueEntry::getFlagsText(CmStr& text) const
{
    static const uint32_t bits[3] = {kPushButton, kToggle, kNotAutomated};
    static const char* const names[3] = {"Push Button", "Toggle", "Not Automated"};
    remoteFlagLetters(flags, bits, names, text);
}

// The kind is not written here: the bank puts it in front, since its reader must know the class
// before it can make the entry. The field order must stay the same as in read.
bool PUniRemoteBankValueEntry::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream->writeInt32(layer) && stream->writeInt32(tag) && stream->writeInt32(device) &&
           stream->writeInt32(channel) && stream->writeUInt32(flags);
}

bool PUniRemoteBankValueEntry::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream->readInt32(layer) && stream->readInt32(tag) && stream->readInt32(device) &&
           stream->readInt32(channel) && stream->readUInt32(flags);
}

void PUniRemoteBankCommandEntry::getFlagsText(CmStr& text) const
{
    // Japanese shows the whole word, because the other branch takes a single byte of the
    // translation, which would cut a multi-byte character apart.
    if (UTranslator::instance().isLanguage("jp")) {
        text = (flags & kPushButton) ? tr("Push Button") : " ";
        return;
    }
    char letter[2] = " ";
    // An empty translation leaves a blank, so the text is one character long whether the flag is
    // set or not; untranslated, a set flag gives "P".
    if (flags & kPushButton)
        letter[0] = tr("Push Button")[0] ? tr("Push Button")[0] : ' ';
    text = letter;
}

bool PUniRemoteBankCommandEntry::write(FArchive& archive)
{
    return archive.getStream()->writeInt32(layer) && archive.writeString(category) && archive.writeString(action) &&
           archive.getStream()->writeUInt32(flags);
}

bool PUniRemoteBankCommandEntry::read(FArchive& archive)
{
    return archive.getStream()->readInt32(layer) && archive.readString(category) && archive.readString(action) &&
           archive.getStream()->readUInt32(flags);
}

// The cast is unchecked, so nothing but PUniDescription objects may go into these lists; addEntry
// and replaceEntry take no other type.
PUniDescription* PUniCmArray::entryAt(int32_t index) const { return static_cast<PUniDescription*>(at(index)); }

// One placeholder per control from the start, so that row i belongs to control i before anything
// is bound.
PUniBankDescription::PUniBankDescription(PUniRemoteBank* bank, int32_t controls) : bank(bank)
{
    rows_.setOwnershipMode(CmContainer::kModeOwned);
    for (int32_t i = 0; i < controls; ++i)
        appendRow();
}

PUniBankDescription::PUniBankDescription(const PUniBankDescription& other)
    : CmObject(other), bank(other.bank), rows_(other.rows_)
{
    // The copied lists' current entries point into the source: point them at the copies.
    for (int32_t row = 0; row < getRowCount(); ++row)
        if (PUniCmArray* copy = getRow(row)) {
            PUniCmArray* source = other.getRow(row);
            // Identity is carried over by position: if the source shows its second entry, index 1,
            // the copy shows its own entry 1.
            int32_t currentIndex = source && source->current ? source->indexOfIdentical(source->current) : -1;
            copy->current = copy->entryAt(currentIndex);
        }
}

// Null for a placeholder as well as for a missing row; callers take both as a row without entries.
PUniCmArray* PUniBankDescription::getRow(int32_t row) const { return dynamic_cast<PUniCmArray*>(rows_.at(row)); }

// A negative layer asks for the entry shown now, or the first if none was chosen. A layer from 0
// up is searched for and, though the method is const, becomes the shown one. With entries on
// layers 0 and 2, asking for 2 shows the second entry, and a later -1 returns it; asking for 1
// returns null and leaves the choice alone.
PUniDescription* PUniBankDescription::getEntry(int32_t row, int32_t layer) const
{
    PUniCmArray* list = getRow(row);
    if (!list || list->getCount() == 0)
        return nullptr;
    if (layer < 0)
        return list->current ? list->current : list->entryAt(0);
    for (int32_t i = 0; i < list->getCount(); ++i)
        if (PUniDescription* entry = list->entryAt(i); entry && entry->layer == layer) {
            list->current = entry;
            return entry;
        }
    return nullptr;
}

// On success the row's list owns the entry; on false it still belongs to the caller, who has to
// delete it.
bool PUniBankDescription::addEntry(int32_t row, PUniDescription* entry)
{
    if (!entry || row < 0)
        return false;
    // Missing rows are filled in up to the wanted one: with 3 rows, row 5 appends placeholders 3,
    // 4 and 5, and the last is then replaced by a real list.
    while (rows_.getCount() <= row)
        appendRow();
    PUniCmArray* list = getRow(row);
    if (!list) {
        list = new PUniCmArray(2, 8);
        list->setOwnershipMode(CmContainer::kModeOwned);
        if (!rows_.replaceAt(row, list)) {
            delete list;
            return false;
        }
    }
    return list->add(entry);
}

// Replaces the entry the row shows, whatever layer that is on; the row's other entries stay.
bool PUniBankDescription::replaceEntry(int32_t row, PUniDescription* entry)
{
    if (!entry || row < 0)
        return false;
    // May be null for a placeholder row. addEntry then creates the list, which is why the row is
    // fetched again before its current entry is set.
    PUniCmArray* list = getRow(row);
    PUniDescription* shown = getEntry(row, -1);
    const int32_t at = list && shown ? list->indexOfIdentical(shown) : -1;
    // A row without entries takes the new one as its first instead of losing it.
    if (at < 0 ? !addEntry(row, entry) : !list->replaceAt(at, entry))
        return false;
    // The list released the old entry: the row must not keep naming it.
    getRow(row)->current = entry;
    return true;
}

void PUniBankDescription::appendRow() { rows_.add(new PUniEmptyRow); }

// Later rows move down by one, so this is right only when the control of the same number leaves
// the map too.
void PUniBankDescription::removeRow(int32_t row) { rows_.removeAt(row); }

// Registers with the map to hear of new controls and of its end, and with each control to hear
// when that one goes. Without a map the bank starts with no rows.
PUniRemoteBank::PUniRemoteBank(PUniRemoteControlMap* map, const char* name)
    : map_(map), name_(name ? name : tr("Untitled"))
{
    description_ = new PUniBankDescription(this, map ? map->getControlCount() : 0);
    if (map_)
        map_->addDependent(this);
    watchControls();
}

PUniRemoteBank::~PUniRemoteBank()
{
    // Announced first, while the names and entries still exist for dependents that look at the
    // bank once more.
    changed(UValue::kHintDestroyed);
    forgetControls();
    if (map_)
        map_->removeDependent(this);
    freeNames(deviceNames_);
    freeNames(layerNames_);
    delete description_;
}

CmObject* PUniRemoteBank::clone() const
{
    // The constructor already registers the copy with the map and its controls; only the contents
    // remain to be copied.
    auto* copy = new PUniRemoteBank(map_, name_.text());
    copyEntriesInto(*copy);
    return copy;
}

// The description is replaced but the names are appended, so the target must have empty name
// lists. If it already held one device, the source's device 0 would land at index 1 while the
// copied entries still said 0.
void PUniRemoteBank::copyEntriesInto(PUniRemoteBank& copy) const
{
    delete copy.description_;
    copy.description_ = new PUniBankDescription(*description_);
    // The copied description still names the source as its bank.
    copy.description_->bank = &copy;
    for (int32_t i = 0; i < deviceNames_.getCount(); ++i)
        copy.deviceNames_.add(new CmStr(*deviceNames_.at(i)));
    for (int32_t i = 0; i < layerNames_.getCount(); ++i)
        copy.layerNames_.add(new CmStr(*layerNames_.at(i)));
}

void PUniRemoteBank::watchControls()
{
    if (!map_)
        return;
    for (int32_t i = 0; i < map_->getControlCount(); ++i)
        map_->getControl(i)->addDependent(this);
}

void PUniRemoteBank::forgetControls()
{
    if (!map_)
        return;
    for (int32_t i = 0; i < map_->getControlCount(); ++i)
        map_->getControl(i)->removeDependent(this);
}

// Equal names are not merged, unlike layers: each call takes a new index, and findDevice finds the
// first.
void PUniRemoteBank::addDevice(const char* name) { deviceNames_.add(new CmStr(name ? name : "")); }

const CmStr* PUniRemoteBank::getDeviceName(int32_t index) const
{
    return index >= 0 && index < deviceNames_.getCount() ? deviceNames_.at(index) : nullptr;
}

int32_t PUniRemoteBank::findDevice(const char* name) const { return findName(deviceNames_, name); }

// Without a name the label is the index itself, "3" for index 3, and false tells the caller it is
// only a number.
bool PUniRemoteBank::getDeviceLabel(int32_t index, CmStr& text) const
{
    if (const CmStr* name = getDeviceName(index)) {
        text = *name;
        return true;
    }
    writeNumber(text, index);
    return false;
}

// A name already present counts as success and keeps its index, so entries on that layer are not
// disturbed.
bool PUniRemoteBank::addLayer(const char* name)
{
    if (findLayer(name) < 0)
        layerNames_.add(new CmStr(name ? name : ""));
    return findLayer(name) >= 0;
}

const CmStr* PUniRemoteBank::getLayerName(int32_t index) const
{
    return index >= 0 && index < layerNames_.getCount() ? layerNames_.at(index) : nullptr;
}

int32_t PUniRemoteBank::findLayer(const char* name) const { return findName(layerNames_, name); }

// Ownership is as in addEntry of the description: false leaves the entry with the caller.
bool PUniRemoteBank::addEntryAt(int32_t control, PUniDescription* entry)
{
    if (!description_->addEntry(control, entry))
        return false;
    if (map_)
        if (PUniRemoteControlEntry* watched = map_->getControl(control)) {
            // Removing first keeps the bank registered once with the control, however many entries
            // the control gets.
            watched->removeDependent(this);
            watched->addDependent(this);
        }
    return true;
}

bool PUniRemoteBank::addEntry(const char* controlName, PUniDescription* entry)
{
    const int32_t index = map_ ? map_->findControlByName(controlName) : -1;
    return index >= 0 && addEntryAt(index, entry);
}

// The layer must have been added before. The entry's layer is set before the control is looked up,
// so it stays changed even if the control name is unknown.
bool PUniRemoteBank::addEntryOnLayer(const char* layerName, const char* controlName, PUniDescription* entry)
{
    const int32_t layer = findLayer(layerName);
    if (layer < 0 || !entry)
        return false;
    entry->layer = layer;
    return addEntry(controlName, entry);
}

bool PUniRemoteBank::getControlName(int32_t control, CmStr& text) const
{
    if (PUniRemoteControlEntry* entry = map_ ? map_->getControl(control) : nullptr) {
        text = entry->name;
        return true;
    }
    text = "---";
    return false;
}

// Searched by name on each call and not kept, so a device that comes or goes is noticed without
// watching it.
PDevice* PUniRemoteBank::findStudioDevice(int32_t deviceIndex) const
{
    const CmStr* name = getDeviceName(deviceIndex);
    PStudio* studio = PStudio::getStudio();
    return name && studio ? studio->findDeviceByName(name->text()) : nullptr;
}

int32_t PUniRemoteBank::channelOwnNumber(const PDeviceNode* channel)
{
    const auto* mixerChannel = dynamic_cast<const PChannel*>(channel);
    return mixerChannel ? mixerChannel->getSetNumber() : -1;
}

bool PUniRemoteBank::hasNumberedChannels(const PDevice* device)
{
    return device && device->getName().compare(kNumberedChannelsDevice) == 0;
}

namespace {

// On a device with numbered channels the number is the channel's own, not its position: channel
// number 7 standing at position 2 is found by 7. On other devices 7 is the position. The device
// must not be null.
PDeviceNode* channelByNumber(const PDevice* device, int32_t channel)
{
    if (!PUniRemoteBank::hasNumberedChannels(device))
        return device->getChannel(channel);
    for (int32_t i = 0; i < device->getChannelCount(); ++i)
        if (PDeviceNode* node = device->getChannel(i); node && PUniRemoteBank::channelOwnNumber(node) == channel)
            return node;
    return nullptr;
}

} // namespace

PDeviceNode* PUniRemoteBank::findStudioNode(int32_t deviceIndex, int32_t channel) const
{
    PDevice* device = findStudioDevice(deviceIndex);
    if (!device)
        return nullptr;
    // The two special addresses are negative, so they are handled before the range check at the
    // end, which turns other negative numbers into null.
    if (channel == PUniRemoteBankValueEntry::kDeviceItself)
        return device;
    if (channel == PUniRemoteBankValueEntry::kSelectedChannel) {
        // The selection's value is a position, so it goes straight to getChannel even on a device
        // with numbered channels.
        UValue* selected = device->queryParameterKind5(PUniRemote::kSelectedChannelTag);
        return selected ? device->getChannel(selected->getValue()) : nullptr;
    }
    return channel >= 0 ? channelByNumber(device, channel) : nullptr;
}

void PUniRemoteBank::getChannelLabel(int32_t deviceIndex, int32_t channel, CmStr& text) const
{
    // The special addresses are answered before the device is looked up, so they have a label even
    // when the studio has no such device. A channel that can't be found is shown by its number.
    if (channel == PUniRemoteBankValueEntry::kDeviceItself) {
        text = tr("Device");
        return;
    }
    if (channel == PUniRemoteBankValueEntry::kSelectedChannel) {
        text = tr("Selected");
        return;
    }
    PDevice* device = findStudioDevice(deviceIndex);
    if (PDeviceNode* node = device && channel >= 0 ? channelByNumber(device, channel) : nullptr) {
        text = node->getName();
        return;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%d", int(channel));
    text = number;
}

bool PUniRemoteBank::getValueLabel(int32_t deviceIndex, int32_t channel, int32_t tag, CmStr& text, int32_t) const
{
    // Emptied first, so a missing node does not leave the caller's previous text standing.
    text = "";
    PDeviceNode* node = findStudioNode(deviceIndex, channel);
    return node && node->getParameterName(tag, text);
}

// Keeps the rows in step with the map. The map's end drops the map, its growth adds rows, and a
// control's end removes the row of that control.
void PUniRemoteBank::update(CmObject* sender, int32_t hint)
{
    if (!map_ || !sender)
        return;
    if (sender == map_) {
        if (hint == UValue::kHintDestroyed) {
            // The controls are reached through the map, so they are released before the pointer is
            // cleared. With it null, the destructor and the name lookups skip the map.
            forgetControls();
            map_->removeDependent(this);
            map_ = nullptr;
            return;
        }
        // Only growth is handled here. With 10 rows and 12 controls, rows 10 and 11 each get an
        // entry that binds nothing, and the bank starts watching those two controls.
        if (hint == UValue::kHintChanged && map_->getControlCount() > description_->getRowCount()) {
            for (int32_t i = description_->getRowCount(); i < map_->getControlCount(); ++i) {
                description_->addEntry(i, new PUniDescription(-1));
                map_->getControl(i)->addDependent(this);
            }
            changed(UValue::kHintChanged);
        }
        return;
    }
    if (hint != UValue::kHintDestroyed)
        return;
    // The control's number is found by searching the map, so the control must still be listed
    // there when it announces its end; otherwise its row would stay and later rows would belong to
    // the wrong controls.
    for (int32_t i = 0; i < map_->getControlCount(); ++i)
        if (map_->getControl(i) == sender) {
            sender->removeDependent(this);
            description_->removeRow(i);
            changed(UValue::kHintChanged);
            return;
        }
}

// Order: name, device names, layer names, then the rows, each list led by its count. The entry a
// row currently shows is not saved.
bool PUniRemoteBank::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!archive.writeString(name_))
        return false;
    for (ValueArray<CmStr*>* names : {&deviceNames_, &layerNames_}) {
        if (!stream->writeInt32(names->getCount()))
            return false;
        for (int32_t i = 0; i < names->getCount(); ++i)
            if (!archive.writeString(*names->at(i)))
                return false;
    }
    if (!stream->writeInt32(description_->getRowCount()))
        return false;
    for (int32_t row = 0; row < description_->getRowCount(); ++row) {
        PUniCmArray* list = description_->getRow(row);
        // A placeholder row is written as a count of 0, which keeps the numbers of the rows after
        // it.
        if (!stream->writeInt32(list ? list->getCount() : 0))
            return false;
        for (int32_t i = 0; list && i < list->getCount(); ++i) {
            PUniDescription* entry = list->entryAt(i);
            // An entry that binds nothing (kind 0) is its kind alone: the reader expects no
            // more, and its layer written after it would shift everything that follows.
            const uint32_t kind = entry ? uint32_t(entry->getKind()) : 0;
            if (!stream->writeUInt32(kind) || (kind != PUniDescription::kKindEmpty && !entry->write(archive)))
                return false;
        }
    }
    return true;
}

// Reads what write produces and adds it to what the bank holds, so it is meant for a new bank.
// False may leave the bank partly filled; the caller should then discard it.
bool PUniRemoteBank::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!archive.readString(name_))
        return false;
    for (ValueArray<CmStr*>* names : {&deviceNames_, &layerNames_}) {
        int32_t count = 0;
        if (!stream->readInt32(count) || count < 0)
            return false;
        for (int32_t i = 0; i < count; ++i) {
            CmStr name;
            if (!archive.readString(name))
                return false;
            if (!name.isEmpty())
                names->add(new CmStr(name));
        }
    }
    int32_t rows = 0;
    if (!stream->readInt32(rows) || rows < 0)
        return false;
    for (int32_t row = 0; row < rows; ++row) {
        int32_t count = 0;
        if (!stream->readInt32(count) || count < 0)
            return false;
        for (int32_t i = 0; i < count; ++i) {
            uint32_t kind = 0;
            if (!stream->readUInt32(kind))
                return false;
            PUniDescription* entry = nullptr;
            if (kind == PUniDescription::kKindValue)
                entry = new PUniRemoteBankValueEntry;
            else if (kind == PUniDescription::kKindCommand)
                entry = new PUniRemoteBankCommandEntry;
            else if (kind != PUniDescription::kKindEmpty)
                return false; // no reader knows how long the entry is
            // An entry that binds nothing comes back as one, without data of its own.
            if (!entry) {
                entry = new PUniDescription(-1);
                // Rows beyond the map's controls are accepted too: the description grows to the
                // row number, and there is just no control to watch.
                if (!addEntryAt(row, entry))
                    delete entry;
                continue;
            }
            if (!entry->read(archive)) {
                delete entry;
                return false;
            }
            // An entry that is not taken is dropped and reading goes on, since its data has
            // already been consumed and the stream stands at the next entry.
            if (!addEntryAt(row, entry))
                delete entry;
        }
    }
    return true;
}

// A base class is registered before the classes derived from it, because they are given its record
// as their parent.
void registerRemoteBankClasses()
{
    const FClass& description =
        registerClass<PUniDescription>(CmObject::classRecord(), &createDefaultInstance<PUniDescription>);
    registerClass<PUniRemoteBankValueEntry>(&description, &createDefaultInstance<PUniRemoteBankValueEntry>);
    registerClass<PUniRemoteBankCommandEntry>(&description, &createDefaultInstance<PUniRemoteBankCommandEntry>);
    registerClass<PUniCmArray>(CmArray::classRecord(), &createDefaultInstance<PUniCmArray>);
    registerClass<PUniBankDescription>(CmObject::classRecord(), &createDefaultInstance<PUniBankDescription>);
    const FClass& bank = registerClass<PUniRemoteBank>(FShared::classRecord(), &createDefaultInstance<PUniRemoteBank>);
    registerClass<PUniStandardMIDIRemoteBank>(&bank, &createDefaultInstance<PUniStandardMIDIRemoteBank>);
}

} // namespace lumetra
