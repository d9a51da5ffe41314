/*
 * Keeps the record of one medium and carries it through the binary archive and the attribute form.
 * The shown name comes from the path and the version number, so code that changes either ends by
 * calling deriveName. File statuses and folder state are cached: checkFiles and isInPoolFolder
 * fill them on demand, and setPath, setOwner and loading reset them in part. The user count drives
 * pool membership: addUser brings an item without owner into the pool of its root, and removeUser
 * sends it to the trash or takes it out again.
 */
#include "model/PMediaDescriptor.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "model/PAudioMedia.h"
#include "model/PPool.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "transport/TTimeDomain.h"

#include <cstdio>

namespace lumetra {

namespace {

// One switch for the whole process. While it is on, marksKept answers false, so storing or loading
// an item does not set kKept.
bool& projectCopyMode()
{
    static bool on = false;
    return on;
}

// The data-node change flags an item sets.
constexpr uint32_t kChangedStatus = 0x01;
constexpr uint32_t kChangedFiles = 0x80;
constexpr uint32_t kChangedOrigin = 0x100;

} // namespace

// ---------------------------------------------------------------- PSourceInfo

bool PSourceInfo::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt32(channel_) && name_.write(archive) && start_.write(archive) &&
           archive.getError() == kArchiveNoError;
}

bool PSourceInfo::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->readInt32(channel_) && name_.read(archive) && start_.read(archive) &&
           archive.getError() == kArchiveNoError;
}

bool PSourceInfo::saveAttributes(FAttributes& attributes)
{
    attributes.setInt("Channel", channel_);
    attributes.setString("Name", name_, true);
    // Lent: the record is written while the reference lives.
    attributes.setObject("Start", &start_);
    return true;
}

bool PSourceInfo::loadAttributes(FAttributes& attributes)
{
    attributes.getInt32("Channel", channel_);
    CmStr name;
    if (attributes.getString("Name", name))
        name_ = name;
    if (auto* start = dynamic_cast<TTime*>(attributes.getObject("Start", "TTime")))
        setStart(*start);
    return true;
}

// ---------------------------------------------------------------- PMediaDescriptor

void PMediaDescriptor::setProjectCopyMode(bool on) { projectCopyMode() = on; }
bool PMediaDescriptor::isProjectCopyMode() { return projectCopyMode(); }

PMediaDescriptor::PMediaDescriptor(FPath* path) : path_(path)
{
    if (path_)
        path_->retain();
    deriveName(false);
}

// history_ is not copied and is 0 when deriveName runs, so a copy of "Take (3)" over the file Take
// is named plain "Take" until setVersion gives it a number.
PMediaDescriptor::PMediaDescriptor(const PMediaDescriptor& other)
    : MListNode(other), fileStatus_(other.fileStatus_), firstStatus_(other.firstStatus_), offline_(other.offline_),
      path_(other.path_), originTime_(other.originTime_)
{
    if (path_)
        path_->retain();
    deriveName(false);
}

PMediaDescriptor::~PMediaDescriptor()
{
    if (path_)
        path_->release();
}

bool PMediaDescriptor::marksKept() const { return !isInMemoryCopyMode() && !projectCopyMode(); }

// Builds the name from the file's base name and, above version 0, a suffix that counts from 1:
// history_ 2 gives " (3)". Without a path the name is empty. The bound kMaxVersion keeps history_
// + 1 within int32, and the longest suffix, " (2147483647)", is 13 characters and fits the buffer.
void PMediaDescriptor::deriveName(bool notify)
{
    CmStr name;
    if (path_) {
        path_->getBaseName(name);
        if (history_ > 0) {
            char suffix[24];
            std::snprintf(suffix, sizeof suffix, " (%d)", history_ + 1);
            name += suffix;
        }
    }
    if (notify)
        MDataNode::setName(name.text());
    else
        name_ = name;
}

// Version, origin time and name play no part, so two versions over one file count as equal;
// adoptMedia and getFolderOfEqual in the pool build on this test.
bool PMediaDescriptor::isEqual(const CmObject* other) const
{
    auto* item = dynamic_cast<const PMediaDescriptor*>(other);
    if (!item || getLength() != item->getLength() || getFileCount() != item->getFileCount())
        return false;
    for (int32_t i = 0; i < getFileCount(); ++i) {
        FPath* mine = getFile(i);
        FPath* theirs = item->getFile(i);
        if (mine && theirs && !mine->isEqual(theirs))
            return false;
    }
    return true;
}

void PMediaDescriptor::didChange()
{
    MRoot* root = getRoot();
    if (owner_ && (!root || !root->hasFlag(MRoot::kUnattached)))
        owner_->update(this, 1);
    MListNode::didChange();
}

bool PMediaDescriptor::write(FArchive& archive)
{
    // readOwnFields takes these fields back in the same order, and the attribute list must stay
    // last because records of version 0 end before it.
    FByteStream* stream = archive.getStream();
    if (!stream || !MListNode::write(archive) || !archive.writeObject(path_, true) || !storedText_.write(archive) ||
        !stream->writeInt16(int16_t(offline_)) || !stream->writeInt32(history_) || !stream->writeDouble(originTime_) ||
        !attributes_.writeToStream(archive))
        return false;
    if (marksKept())
        mediaFlags_ |= kKept;
    return archive.getError() == kArchiveNoError;
}

// Owner, media flags and folder state are not part of the record; they describe the item's place
// in a running pool and start afresh, with addMedia setting the owner again.
void PMediaDescriptor::resetAfterLoad()
{
    owner_ = nullptr;
    mediaFlags_ = 0;
    folderState_ = kFolderUnknown;
}

bool PMediaDescriptor::read(FArchive& archive)
{
    // The item's own stored version, before the records read inside change it.
    const int32_t version = archive.getClassVersion();
    FByteStream* stream = archive.getStream();
    if (!stream || !MListNode::read(archive))
        return false;
    // What the list read goes again when the rest is damaged: its events may hold this
    // item, which would then never be freed.
    if (!readOwnFields(archive, version)) {
        dropEvents();
        return false;
    }
    return true;
}

bool PMediaDescriptor::readOwnFields(FArchive& archive, int32_t version)
{
    FByteStream* stream = archive.getStream();
    resetAfterLoad();
    CmObject* object = archive.readObject("FPath", true);
    auto* path = dynamic_cast<FPath*>(object);
    if (object && !path) {
        object->release();
        return false;
    }
    // Having no path is valid, since write stores an item without file as null; the error state
    // tells that case from a failed read.
    if (!path && archive.getError() != kArchiveNoError)
        return false;
    // The reference from readObject becomes the item's own, hence no retain here, unlike in
    // loadAttributes.
    if (path_)
        path_->release();
    path_ = path;
    int16_t offline = 0;
    if (!storedText_.read(archive) || !stream->readInt16(offline) || !stream->readInt32(history_) ||
        !stream->readDouble(originTime_))
        return false;
    // A number out of range is pulled back: -5 becomes 0 and INT32_MAX becomes kMaxVersion, so
    // deriveName can add 1.
    history_ = boundedHistory(history_);
    offline_ = offline;
    // getStatus now answers present without a look at the disk, while fileStatus_ is left alone,
    // so getFileStatus still checks if it was unknown.
    firstStatus_ = kStatusPresent;
    if (marksKept())
        mediaFlags_ |= kKept;
    if (version > 0 && !attributes_.readFromStream(archive))
        return false;
    deriveName(false);
    return archive.getError() == kArchiveNoError;
}

bool PMediaDescriptor::saveAttributes(FAttributes& attributes)
{
    if (!MListNode::saveAttributes(attributes))
        return false;
    if (path_)
        attributes.setObject("Path", path_);
    attributes.setInt("History Number", history_);
    attributes.setFloat("Origin Time", originTime_);
    if (marksKept())
        mediaFlags_ |= kKept;
    return true;
}

bool PMediaDescriptor::loadAttributes(FAttributes& attributes)
{
    if (!MListNode::loadAttributes(attributes))
        return false;
    resetAfterLoad();
    firstStatus_ = kStatusPresent;
    // The item holds a reference of its own to the path found here, and takes it before releasing
    // the old path in case both are the same object.
    auto* path = dynamic_cast<FPath*>(attributes.getObject("Path", "FPath"));
    if (path)
        path->retain();
    if (path_)
        path_->release();
    path_ = path;
    attributes.getInt32("History Number", history_);
    history_ = boundedHistory(history_);
    attributes.getDouble("Origin Time", originTime_);
    if (marksKept())
        mediaFlags_ |= kKept;
    deriveName(false);
    return true;
}

void PMediaDescriptor::addUser(MDataNode* from)
{
    // The count is asked before the base class adds the user, so 0 means that this is the first
    // one.
    if (getUserCount() == 0) {
        if (!getRoot()) {
            MRoot* root = from ? from->getRoot() : nullptr;
            if (!root)
                if (MEvent* event = getFirstUserEvent())
                    if (MDataNode* parent = event->getParentNode())
                        root = parent->getRoot();
            if (root)
                setRoot(root);
        }
        if (!owner_) {
            if (!hasMediaFlag(kRecorded))
                mediaFlags_ |= kSelfAdded;
            if (MRoot* root = getRoot())
                if (PPool* pool = root->getPool()) {
                    // The version comes first, because addMedia titles the new row with the name
                    // the item has at that moment.
                    pool->assignVersion(this);
                    pool->addMedia(this);
                }
        }
        // A recorded item that lost its last user lies in the trash; a returning user gets it
        // filed again.
        if (hasMediaFlag(kRecorded) && owner_ && owner_->isInTrash(this))
            owner_->refileMedia(this);
    }
    MListNode::addUser(from);
}

void PMediaDescriptor::removeUser(MDataNode* from)
{
    // The base class goes first so that the count below is the one after this user has left.
    MListNode::removeUser(from);
    if (getUserCount() > 0 || !owner_)
        return;
    if (hasMediaFlag(kRecorded)) {
        if (!owner_->isInTrash(this))
            owner_->moveToTrash(this);
    } else if (hasMediaFlag(kSelfAdded)) {
        // Must stay the last step: the pool gives up its reference here, which may have been the
        // last.
        owner_->removeMedia(this);
    }
}

bool PMediaDescriptor::getStatusBitmaps(CmLinkedList&) { return false; }

bool PMediaDescriptor::getInfoText(CmStr& text)
{
    CmStr length;
    getLengthText(length);
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%.3f kHz   %lld Frames   %s", getSampleRate() / 1000.0,
                  static_cast<long long>(getLength()), length.text());
    text = buffer;
    return true;
}

bool PMediaDescriptor::getTypeText(CmStr& text)
{
    text = "";
    return false;
}

bool PMediaDescriptor::getDescriptionText(CmStr& text)
{
    text = "";
    return false;
}

FPath* PMediaDescriptor::getFile(int32_t index) const { return index == 0 ? path_ : nullptr; }

bool PMediaDescriptor::setPath(FPath* path, int32_t index)
{
    if (index != 0)
        return false;
    // Retained before the old path is released, so that setting the same path again does not free
    // it.
    if (path)
        path->retain();
    if (path_)
        path_->release();
    path_ = path;
    if (!path_) {
        folderState_ = kFolderOutside;
        fileStatus_ = kStatusNoFile;
        name_ = "";
        return true;
    }
    folderState_ = kFolderUnknown;
    isInPoolFolder();
    checkFiles();
    deriveName(true);
    return true;
}

bool PMediaDescriptor::isFileAvailable(int32_t index) const
{
    auto* path = dynamic_cast<FNPath*>(getFile(index));
    // A path without a folder names no file of its own: it is not available (it would be
    // looked up relative to whatever the current folder happens to be).
    if (!path || path->getFolder()[0] != '/')
        return false;
    return FNFileSystem::getNativeFileSystem().exists(path);
}

bool PMediaDescriptor::deleteFile()
{
    if (!path_)
        return false;
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    if (!files.exists(path_))
        return true;
    return files.removeFile(path_);
}

bool PMediaDescriptor::renameFile(const char* newName)
{
    if (!path_ || !newName || !FNFileSystem::getNativeFileSystem().renameFile(path_, newName))
        return false;
    deriveName(true);
    return true;
}

void PMediaDescriptor::setOwner(PPool* pool)
{
    folderState_ = kFolderUnknown;
    // Only leaving a pool forgets the statuses. An item just loaded has no owner, so the status
    // set by reading survives its first setOwner.
    if (owner_ && owner_ != pool)
        fileStatus_ = firstStatus_ = kStatusUnknown;
    owner_ = pool;
}

void PMediaDescriptor::setOriginTime(double seconds)
{
    originTime_ = seconds;
    setChangeFlags(kChangedOrigin);
    changed(1);
}

double PMediaDescriptor::getLengthInSeconds() const
{
    const double rate = getSampleRate();
    // Written as a negated comparison so that a NaN rate gives 0 as well. 96000 frames at 48000 Hz
    // give 2 seconds.
    if (!(rate > 0.0))
        return 0.0;
    return TTime(kDomainSamples, rate, double(getLength())).convertInto(gSecondsDomain);
}

bool PMediaDescriptor::checkFiles()
{
    if (offline_ == kOffline) {
        fileStatus_ = firstStatus_ = kStatusMissing;
        return false;
    }
    if (offline_ != kOnline)
        return false;
    for (int32_t i = 0; i < getFileCount(); ++i) {
        if (!isFileAvailable(i)) {
            fileStatus_ = kStatusMissing;
            // firstStatus_ keeps the earlier finding: a file that was present at first and
            // vanished later gives present there and missing in fileStatus_.
            if (firstStatus_ == kStatusUnknown)
                firstStatus_ = kStatusMissing;
            return false;
        }
    }
    // Remembered before it is overwritten. Going from missing or no file to present is announced;
    // going from unknown to present is only a first look and stays silent.
    const int32_t before = fileStatus_;
    fileStatus_ = firstStatus_ = kStatusPresent;
    if (before == kStatusNoFile || before == kStatusMissing) {
        setChangeFlags(kChangedStatus | kChangedFiles);
        changed(1);
    }
    return true;
}

bool PMediaDescriptor::writeCache(FByteStream&) { return false; }
bool PMediaDescriptor::readCache(FByteStream&) { return true; }

int32_t PMediaDescriptor::getStatus()
{
    if (firstStatus_ == kStatusUnknown)
        checkFiles();
    return firstStatus_;
}

int32_t PMediaDescriptor::getFileStatus()
{
    if (fileStatus_ == kStatusUnknown)
        checkFiles();
    return fileStatus_;
}

bool PMediaDescriptor::isInPoolFolder()
{
    // Worked out once and kept until the path or owner is set or the item is loaded. Without an
    // owner or a native path the state stays unknown, the answer is false and a later call tries
    // again; a pool without folder counts as outside.
    if (folderState_ == kFolderUnknown && owner_) {
        auto* path = dynamic_cast<FNPath*>(path_);
        if (path) {
            FNPath* folder = owner_->getFolderPath();
            folderState_ = folder && path->isInside(*folder) ? kFolderInside : kFolderOutside;
        }
    }
    return folderState_ == kFolderInside;
}

void PMediaDescriptor::setVersion(int32_t history)
{
    // Bounded before the comparison, so -1 on an item at version 0 is no change and sends no
    // notification.
    history = boundedHistory(history);
    if (history == history_)
        return;
    history_ = history;
    deriveName(true);
}

bool PMediaDescriptor::hasTapeRef() const { return getAttribute(kTapeRefKey) != nullptr; }

PSourceInfo* PMediaDescriptor::getTapeRef()
{
    if (auto* info = dynamic_cast<PSourceInfo*>(getAttribute(kTapeRefKey, "PSourceInfo")))
        return info;
    return new PSourceInfo;
}

void PMediaDescriptor::setTapeRef(PSourceInfo* info)
{
    if (info)
        setAttribute(kTapeRefKey, info, kOwned, false);
}

bool PMediaDescriptor::getTapeText(CmStr& text)
{
    // Looks the attribute up directly, since getTapeRef would create an object when there is none.
    // The text is untouched when false is returned.
    auto* info = dynamic_cast<PSourceInfo*>(getAttribute(kTapeRefKey, "PSourceInfo"));
    if (!info)
        return false;
    CmStr name, start;
    info->getName(name);
    TTime startTime;
    info->getStart(startTime);
    startTime.getText(start);
    char channel[16];
    std::snprintf(channel, sizeof channel, "%d", info->getChannel());
    text = UTranslator::instance().translate("Tape Name");
    text += ": ";
    text += name;
    text += "\n";
    text += UTranslator::instance().translate("Tape Channel");
    text += ": ";
    text += channel;
    text += "\n";
    text += UTranslator::instance().translate("Tape Start TC");
    text += ": ";
    text += start;
    return true;
}

bool PMediaDescriptor::setAttribute(const char* name, CmObject* object, int32_t ownership, bool transient)
{
    if (!name)
        return false;
    const int32_t mode = ownership == kOwned ? 1 : ownership == kShared ? 2 : 0;
    return attributes_.setObject(name, object, mode, transient) || !object;
}

CmObject* PMediaDescriptor::getAttribute(const char* name, const char* className) const
{
    return name ? attributes_.getObject(name, className) : nullptr;
}

// Lengths under a minute print as plain seconds: 12.5 gives "12.500 s". Longer ones use the time
// display: 75.25 becomes "00:01:15.250", is cut to "00:01:15" and ends as "00:01:15 m"; 5400 ends
// as "01:30:00 h".
void PMediaDescriptor::formatLength(double seconds, CmStr& text)
{
    char buffer[64];
    if (seconds < 60.0) {
        std::snprintf(buffer, sizeof buffer, "%.3lf s", seconds);
        text = buffer;
        return;
    }
    // The Seconds display without the transport's offset: "hh:mm:ss.mmm", whose last
    // four characters (the milliseconds) are dropped.
    TTime length(gSecondsDomain, seconds);
    TTimeFields fields;
    length.split(fields);
    const int32_t* f = fields.field;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The format comes from the domain info, so the compiler cannot check it: it must accept one
    // string and five int32 values in this order.
    std::snprintf(buffer, sizeof buffer, length.getDomainInfo().format, "", f[0], f[1], f[2], f[3], f[4]);
#pragma GCC diagnostic pop
    CmStr shown(buffer);
    const int32_t n = shown.length();
    if (n > 0)
        shown.setLength(n >= 4 ? n - 4 : 0);
    shown += seconds < 3600.0 ? " m" : " h";
    text = shown;
}

bool PMediaDescriptor::getLengthText(CmStr& text) const
{
    formatLength(getLengthInSeconds(), text);
    return true;
}

void registerMediaDescriptorClasses()
{
    registerClass<PSourceInfo>(CmObject::classRecord(), &createDefaultInstance<PSourceInfo>, 0);
    registerClass<PMediaDescriptor>(MListNode::classRecord(), &createDefaultInstance<PMediaDescriptor>,
                                    PMediaDescriptor::kStoredVersion);
}

} // namespace lumetra
