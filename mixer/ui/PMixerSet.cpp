/*
 * Keeps named selections of mixer channels: a set owns folders of per-channel flags along with a
 * window placement, and a collection owns several sets. findShown numbers the shown channels
 * across the folders, and channelOfShownIndex turns such a number into a channel. Folders, sets
 * and the collection go through a byte stream, folders and sets through attributes as well.
 * Loading fills local objects first and replaces the members only after the whole read has
 * succeeded, so a failed load leaves the old contents in place.
 */
#include "mixer/ui/PMixerSet.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "devices/audio/AHostBussesInterface.h"
#include "engine/EngineCalls.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslatedString.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra {

namespace {

constexpr int32_t kChanged = 1;
constexpr int32_t kGone = 2;

UTranslatedString tAll{" 1  All"};
UTranslatedString tAllButTracks{" 2  All but Tracks"};

// The smallest stored folder: channel count, flags and an empty title.
constexpr int32_t kFolderBytes = 4 + 4 + 4;
// The smallest stored set: ten int32 and an empty title.
constexpr int32_t kSetBytes = 10 * 4 + 4;

// Accepts a count only when it is within 0 to limit and the archive still has room for that many
// entries, so a damaged count fails before memory is reserved for it: 1000 entries of 4 bytes need
// 4000 bytes left. A missing stream fails here too, which lets callers use the stream unchecked
// after success.
bool readCount(FArchive& archive, int32_t& count, int32_t limit, int32_t bytesEach)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->readInt32(count) || count < 0 || count > limit)
        return false;
    // The product is taken in 64 bits so that it can't overflow.
    return int64_t(count) * bytesEach <= settings_support::bytesLeft(archive);
}

// Gives up the list's reference to each item and then empties the list, so no stale pointers
// remain in it.
template <class T>
void deleteAll(std::vector<T*>& list)
{
    for (T* item : list)
        item->release();
    list.clear();
}

} // namespace

// ---- PMixerSetFolder -------------------------------------------------------------------

PMixerSetFolder::PMixerSetFolder(int32_t channelCount, const char* title) : title_(title)
{
    setChannelCount(channelCount);
}

void PMixerSetFolder::setChannelCount(int32_t count)
{
    // flags_ holds at least count_ entries. New channels start with flag 1, shown, and shrinking
    // keeps the old flags: going from 10 to 4 and back to 10 brings back the earlier state of
    // channels 4 to 9.
    count = std::max(count, 0);
    if (count > int32_t(flags_.size()))
        flags_.resize(size_t(count), 1);
    count_ = count;
}

bool PMixerSetFolder::isChannelShown(int32_t channel) const
{
    return channel >= 0 && channel < count_ && (flags_[size_t(channel)] & 1) != 0;
}

// Returns true only for a real change, which PMixerSet::setChannelShown uses to decide whether to
// send a notice. Only bit 0 is touched; the other bits of the flag survive.
bool PMixerSetFolder::setChannelShown(int32_t channel, bool shown)
{
    if (channel < 0 || channel >= count_ || isChannelShown(channel) == shown)
        return false;
    int32_t& flag = flags_[size_t(channel)];
    flag = shown ? (flag | 1) : (flag & ~1);
    return true;
}

int32_t PMixerSetFolder::countShown() const
{
    int32_t shown = 0;
    for (int32_t i = 0; i < count_; ++i)
        shown += isChannelShown(i) ? 1 : 0;
    return shown;
}

bool PMixerSetFolder::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(count_) || !stream->writeInt32(folderFlags_))
        return false;
    // Writes count_ flags, not the whole vector, which can be longer after the count was lowered;
    // read relies on this number and on the same field order.
    for (int32_t i = 0; i < count_; ++i)
        if (!stream->writeInt32(flags_[size_t(i)]))
            return false;
    return title_.write(archive);
}

bool PMixerSetFolder::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t count = 0;
    int32_t folderFlags = 0;
    if (!readCount(archive, count, PMixerSet::kMaxChannels, 4) || !stream->readInt32(folderFlags))
        return false;
    std::vector<int32_t> flags(size_t(count), 0);
    for (int32_t& flag : flags)
        if (!stream->readInt32(flag))
            return false;
    CmStr title;
    if (!title.read(archive))
        return false;
    // From here nothing can fail any more, so the members change together.
    count_ = count;
    folderFlags_ = folderFlags;
    flags_ = std::move(flags);
    title_ = title;
    return true;
}

bool PMixerSetFolder::saveAttributes(FAttributes& attributes)
{
    attributes.setInt("Flags", folderFlags_);
    attributes.setInt("NumChannels", count_);
    for (int32_t i = 0; i < count_; ++i)
        attributes.appendInt("ChannelFlags", flags_[size_t(i)]);
    attributes.setString("Title", title_, true);
    return true;
}

bool PMixerSetFolder::loadAttributes(FAttributes& attributes)
{
    int32_t folderFlags = 0;
    int32_t count = 0;
    if (!attributes.getInt32("Flags", folderFlags) || !attributes.getInt32("NumChannels", count) || count < 0 ||
        count > PMixerSet::kMaxChannels)
        return false;
    std::vector<int32_t> flags;
    flags.reserve(size_t(count));
    attributes.rewind("ChannelFlags");
    // Stops at the announced number: with NumChannels 3, five stored flags load the first three,
    // while two make the load fail below.
    for (int64_t flag = 0; int32_t(flags.size()) < count && attributes.getNextInt("ChannelFlags", flag);)
        flags.push_back(int32_t(flag));
    if (int32_t(flags.size()) < count)
        return false;
    CmStr title;
    // The result is ignored, so a folder without a title still loads.
    attributes.getString("Title", title);
    count_ = count;
    folderFlags_ = folderFlags;
    flags_ = std::move(flags);
    title_ = title;
    return true;
}

// ---- PMixerSet -------------------------------------------------------------------------

PMixerSet::PMixerSet(const char* title) : title_(title) {}

PMixerSet::~PMixerSet()
{
    // The notice goes out while the folders still exist.
    changed(kGone);
    clearFolders();
}

void PMixerSet::clearFolders() { deleteAll(folders_); }

PMixerSetFolder* PMixerSet::getFolder(int32_t folder) const
{
    return folder >= 0 && folder < getFolderCount() ? folders_[size_t(folder)] : nullptr;
}

int32_t PMixerSet::getFolderChannelCount(int32_t folder) const
{
    const PMixerSetFolder* f = getFolder(folder);
    return f ? f->getChannelCount() : 0;
}

void PMixerSet::setName(const char* text)
{
    title_ = text;
    changed(kChanged);
}

void PMixerSet::addFolder(int32_t channelCount, const char* title)
{
    folders_.push_back(new PMixerSetFolder(channelCount, title));
    changed(kChanged);
}

void PMixerSet::setChannelShown(int32_t folder, int32_t channel, bool shown)
{
    PMixerSetFolder* f = getFolder(folder);
    // An index out of range or an unchanged flag sends no notice.
    if (f && f->setChannelShown(channel, shown))
        changed(kChanged);
}

bool PMixerSet::isChannelShown(int32_t folder, int32_t channel) const
{
    const PMixerSetFolder* f = getFolder(folder);
    return f && f->isChannelShown(channel);
}

// Changes bit 0 of the folder's own flags and leaves its channels alone. findShown looks only at
// channel flags, so the channels of a hidden folder still count there unless they are hidden one
// by one.
void PMixerSet::setFolderShown(int32_t folder, bool shown)
{
    if (PMixerSetFolder* f = getFolder(folder))
        f->setFlags(shown ? (f->getFlags() | 1) : (f->getFlags() & ~1));
}

int32_t PMixerSet::countShown(int32_t folder) const
{
    const PMixerSetFolder* f = getFolder(folder);
    return f ? f->countShown() : 0;
}

// Finds the n-th shown channel, counting from 0 through the folders in order. On failure the two
// outputs hold no usable position.
bool PMixerSet::findShown(int32_t n, int32_t& folder, int32_t& index) const
{
    if (n < 0)
        return false;
    for (folder = 0; folder < getFolderCount(); ++folder) {
        const PMixerSetFolder& f = *folders_[size_t(folder)];
        // n goes down only at shown channels. With flags 1, 0, 1 in the first folder and 1 in the
        // second, n = 2 drops to 0 after the first folder and ends at folder 1, index 0.
        for (index = 0; index < f.getChannelCount(); ++index)
            if (f.isChannelShown(index) && n-- == 0)
                return true;
    }
    return false;
}

int32_t PMixerSet::channelOfShownIndex(int32_t n)
{
    int32_t folder = 0;
    int32_t index = 0;
    if (!findShown(n, folder, index))
        return -1;
    // The position counts hidden channels too: index 5 in the second folder, after a first folder
    // of 96 channels, gives 101.
    int64_t position = index;
    for (int32_t i = 0; i < folder; ++i)
        position += folders_[size_t(i)]->getChannelCount();
    return position <= INT32_MAX ? int32_t(position) : -1;
}

bool PMixerSet::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    const Place& p = place_;
    if (!stream)
        return false;
    // The folder count comes first, then the nine placement words; read takes them in exactly this
    // order, so a change here must be made there as well.
    for (int32_t word : {getFolderCount(), p.x, p.y, p.width, p.height, p.hScroll, p.vScroll, p.hZoom, p.vZoom, p.flags})
        if (!stream->writeInt32(word))
            return false;
    if (!title_.write(archive))
        return false;
    for (PMixerSetFolder* folder : folders_)
        if (!folder->write(archive))
            return false;
    return true;
}

bool PMixerSet::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t count = 0;
    // Four bytes a folder is only a first, loose bound, since the placement and title are still to
    // be read.
    if (!readCount(archive, count, kMaxFolders, 4))
        return false;
    Place p;
    for (int32_t* word : {&p.x, &p.y, &p.width, &p.height, &p.hScroll, &p.vScroll, &p.hZoom, &p.vZoom, &p.flags})
        if (!stream->readInt32(*word))
            return false;
    CmStr title;
    if (!title.read(archive))
        return false;
    // With the fixed fields consumed, the rest must hold at least 12 bytes for each folder; 10
    // folders need 120.
    if (int64_t(count) * kFolderBytes > settings_support::bytesLeft(archive))
        return false;
    std::vector<PMixerSetFolder*> folders;
    for (int32_t i = 0; i < count; ++i) {
        auto* folder = new PMixerSetFolder();
        // Added before it is read, so that deleteAll also releases the folder that failed.
        folders.push_back(folder);
        if (!folder->read(archive)) {
            deleteAll(folders);
            return false;
        }
    }
    clearFolders();
    folders_ = std::move(folders);
    place_ = p;
    title_ = title;
    return true;
}

bool PMixerSet::saveAttributes(FAttributes& attributes)
{
    const Place& p = place_;
    attributes.setInt("X", p.x);
    attributes.setInt("Y", p.y);
    attributes.setInt("Width", p.width);
    attributes.setInt("Height", p.height);
    attributes.setInt("Horizontal Scroll", p.hScroll);
    attributes.setInt("Vertical Scroll", p.vScroll);
    attributes.setInt("Horizontal Zoom", p.hZoom);
    attributes.setInt("Vertical Zoom", p.vZoom);
    attributes.setInt("Flags", p.flags);
    attributes.setString("Title", title_, true);
    for (PMixerSetFolder* folder : folders_)
        if (!attributes.appendMember("Folders", folder))
            return false;
    return true;
}

bool PMixerSet::loadAttributes(FAttributes& attributes)
{
    // Placement starts from a fresh Place, not from the current one, and the results of getInt32
    // are ignored, so an absent field does not fail the load. The title starts from the current
    // one instead.
    Place p;
    const std::pair<const char*, int32_t*> fields[] = {
        {"X", &p.x},
        {"Y", &p.y},
        {"Width", &p.width},
        {"Height", &p.height},
        {"Horizontal Scroll", &p.hScroll},
        {"Vertical Scroll", &p.vScroll},
        {"Horizontal Zoom", &p.hZoom},
        {"Vertical Zoom", &p.vZoom},
        {"Flags", &p.flags},
    };
    for (const auto& [name, field] : fields)
        attributes.getInt32(name, *field);
    CmStr title(title_);
    attributes.getString("Title", title);
    std::vector<PMixerSetFolder*> folders;
    attributes.rewind("Folders");
    while (FAttributes* tree = attributes.getNextAttributes("Folders")) {
        auto* folder = new PMixerSetFolder();
        folders.push_back(folder);
        // The folder is already in the list, so the size includes it: exactly kMaxFolders pass and
        // one more fails the whole load.
        const bool loaded = int32_t(folders.size()) <= kMaxFolders && folder->loadAttributes(*tree);
        // Released before the result is tested, so both the success and the failure path give it
        // up.
        tree->release();
        if (!loaded) {
            deleteAll(folders);
            return false;
        }
    }
    clearFolders();
    folders_ = std::move(folders);
    place_ = p;
    title_ = title;
    return true;
}

// ---- ZOVMixerSet -----------------------------------------------------------------------

int32_t ZOVMixerSet::channelOfShownIndex(int32_t n)
{
    int32_t folder = 0;
    int32_t index = 0;
    if (!findShown(n, folder, index))
        return -1;
    // kChannels and kGroups are compared with folder positions, so they depend on the order in
    // which the folders were added. A folder can list more channels than the engine has: index 20
    // with 16 engine channels gives -1.
    if (folder == kChannels)
        return index < engineGetChannelCount() ? index : -1;
    if (folder == kGroups) {
        AHostBussesInterface* busses = AHostBussesInterface::instance();
        // Group 3 becomes kFirstGroupChannel + 3, provided there are more than three plain bus
        // strips.
        return busses && index < busses->getPlainBusStripCount() ? kFirstGroupChannel + index : -1;
    }
    // Shown entries of the other folders have no channel number here.
    return -1;
}

// ---- ZovMixerSets ----------------------------------------------------------------------

ZovMixerSets::ZovMixerSets()
{
    for (int32_t i = 0; i < 2; ++i) {
        auto* set = new ZOVMixerSet();
        // The order of these calls fixes the folder positions that ZOVMixerSet uses. New channels
        // start shown, so the first set needs no further flags.
        set->addFolder(96, "Channels");
        set->addFolder(128, "ReWire");
        set->addFolder(2, "ZOV Instruments");
        set->addFolder(128, "Groups");
        for (int32_t folder = 0; folder < 4; ++folder)
            set->setFolderShown(folder, true);
        if (i == 0)
            set->setName(tAll.getText());
        else {
            set->setName(tAllButTracks.getText());
            set->setFolderShown(ZOVMixerSet::kChannels, false);
            // Hiding the folder alone would leave its 96 channels in findShown's count, so each is
            // hidden as well; shown index 0 of this set then falls on the first "ReWire" entry.
            for (int32_t channel = 0; channel < 96; ++channel)
                set->setChannelShown(ZOVMixerSet::kChannels, channel, false);
        }
        sets_.push_back(set);
    }
}

ZovMixerSets::~ZovMixerSets() { clearSets(); }

void ZovMixerSets::clearSets() { deleteAll(sets_); }

// The pointer is handed out without an added reference, and a successful read releases the sets,
// so a caller that keeps one across a read needs its own reference.
ZOVMixerSet* ZovMixerSets::getSet(int32_t index) const
{
    return index >= 0 && index < getCount() ? sets_[size_t(index)] : nullptr;
}

bool ZovMixerSets::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(getCount()))
        return false;
    for (ZOVMixerSet* set : sets_)
        if (!set->write(archive))
            return false;
    return true;
}

bool ZovMixerSets::read(FArchive& archive)
{
    int32_t count = 0;
    // Each set takes at least 44 bytes, so a count of 3 is refused when fewer than 132 are left.
    if (!readCount(archive, count, kMaxSets, kSetBytes))
        return false;
    std::vector<ZOVMixerSet*> sets;
    for (int32_t i = 0; i < count; ++i) {
        auto* set = new ZOVMixerSet();
        sets.push_back(set);
        if (!set->read(archive)) {
            deleteAll(sets);
            return false;
        }
    }
    // The old sets go only after all new ones have been read.
    clearSets();
    sets_ = std::move(sets);
    return true;
}

void registerMixerSetClasses()
{
    registerClass<PMixerSetFolder>(CmObject::classRecord(), &createDefaultInstance<PMixerSetFolder>);
    registerClass<PMixerSet>(FShared::classRecord(), &createDefaultInstance<PMixerSet>);
    registerClass<ZOVMixerSet>(PMixerSet::classRecord(), &createDefaultInstance<ZOVMixerSet>);
    registerClass<ZovMixerSets>(FShared::classRecord(), &createDefaultInstance<ZovMixerSets>);
}

} // namespace lumetra
