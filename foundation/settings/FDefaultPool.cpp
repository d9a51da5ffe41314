/*
 * Keeps the process-wide settings in memory as sections and moves them to and from one file.
 * Loading fills the sections at once but only parks the saved objects' block; applyLoaded later
 * feeds it to the savers registered by then and runs the load hooks. Saving is refused until that
 * step has succeeded, so defaults cannot replace settings that were never applied. The section
 * cache uses the same read and write code through a temporary pool. Closing empties the store and
 * bars access to sections until the next load or a test reset.
 */
#include "foundation/settings/FDefaultPool.h"

#include "foundation/object/FClass.h"
#include "foundation/object/FSettingsAccess.h"
#include "foundation/text/UTranslatedString.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/archives/SettingsFile.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FMemoryStream.h"
#include "persistence/streams/FStream.h"
#include "platform/dialogs/Alerts.h"
#include "platform/fsmeta/FsMeta.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace lumetra {

namespace {

// The body is assembled in memory and written in one piece.
constexpr int64_t kBodyReserve = 100000;

UTranslatedString notSavedText{"These settings could not be saved:\n"};

// The native path of the settings file in the preferences folder; "" when the host gives
// no preferences folder, so that the bare file name never lands in the current folder.
std::string settingsPath(const CmStr& fileName, bool createFolder)
{
    // Loading passes false for createFolder and saving passes true, so only a save asks for the
    // folder to be made.
    FNPath path(fileName.text(), FNPath::kPreferencesFolder, kPathFile, nullptr, createFolder);
    return path.getFolder()[0] ? path.nativePath() : std::string();
}

} // namespace

FDefaultPool::FDefaultPool()
{
    // Owned lists hold one reference to each element, so whoever adds an element either gives up
    // its own reference or retains first.
    sections_.setOwnershipMode(CmContainer::kModeOwned);
    savers_.setOwnershipMode(CmContainer::kModeOwned);
}

// The pending block is a plain pointer with a counted reference, which no member destructor would
// release.
FDefaultPool::~FDefaultPool() { clearPending(); }

FDefaultPool& FDefaultPool::getPool()
{
    static auto* pool = new FDefaultPool; // never destroyed: components use it until exit
    return *pool;
}

void FDefaultPool::clearPending()
{
    // Nulling the pointer afterwards lets this be called again, or with nothing pending.
    if (pending_)
        pending_->release();
    pending_ = nullptr;
}

// ---- sections

FDefaults* FDefaultPool::getSection(const char* name, int32_t version, bool create)
{
    FDefaultPool& pool = getPool();
    if (pool.closed_ || !name || !*name)
        return nullptr;
    CmLinkedListIterator it(pool.sections_);
    while (!it.isDone()) {
        auto* section = static_cast<FDefaults*>(it.next());
        if (section->getName().compare(name) != 0)
            continue;
        // The name alone picks the section and the version then decides its fate. If "View" is
        // held at version 1, asking for version 2 removes it, even when create is false and the
        // answer is null.
        if (section->getVersion() == version)
            return section;
        // The component changed the meaning of its settings: start afresh.
        pool.sections_.remove(section);
        // The search must end here, because the list has just changed under the iterator.
        break;
    }
    if (!create)
        return nullptr;
    auto* section = new FDefaults(name, version);
    pool.sections_.addLast(section);
    return section;
}

void FDefaultPool::removeSection(const char* name, int32_t version)
{
    if (!name || !*name)
        return;
    FDefaultPool& pool = getPool();
    CmLinkedListIterator it(pool.sections_);
    while (!it.isDone()) {
        auto* section = static_cast<FDefaults*>(it.next());
        // Unlike getSection, a section of the same name but another version is left alone.
        if (section->getName().compare(name) == 0 && section->getVersion() == version) {
            pool.sections_.remove(section);
            return;
        }
    }
}

bool FDefaultPool::setObject(const char* section, const char* name, CmObject* object, int32_t version)
{
    FDefaults* defaults = getSection(section, version, true);
    if (!defaults) {
        if (object)
            object->release();
        return false;
    }
    return defaults->setObject(name, object);
}

CmObject* FDefaultPool::getObject(const char* section, const char* name, const char* className, int32_t version)
{
    // Even a read creates a missing section, and a version other than the stored one discards the
    // stored section with all its entries.
    FDefaults* defaults = getSection(section, version, true);
    return defaults ? defaults->getObject(name, className) : nullptr;
}

bool FDefaultPool::setInt(const char* section, const char* name, int32_t value)
{
    // Plain values use version 0 throughout. If objects were kept under the same section name with
    // version 3, each switch between the two kinds of call would drop the section and start it
    // empty.
    FDefaults* defaults = getSection(section, 0, true);
    return defaults && defaults->setInt(name, value);
}

bool FDefaultPool::lookupInt(const char* section, const char* name, int32_t& out)
{
    FDefaults* defaults = getSection(section, 0, true);
    return defaults && defaults->lookupInt(name, out);
}

bool FDefaultPool::setDouble(const char* section, const char* name, double value)
{
    FDefaults* defaults = getSection(section, 0, true);
    return defaults && defaults->setDouble(name, value);
}

bool FDefaultPool::lookupDouble(const char* section, const char* name, double& out)
{
    FDefaults* defaults = getSection(section, 0, true);
    return defaults && defaults->lookupDouble(name, out);
}

bool FDefaultPool::setString(const char* section, const char* name, const char* text)
{
    FDefaults* defaults = getSection(section, 0, true);
    return defaults && defaults->setString(name, text);
}

const char* FDefaultPool::getString(const char* section, const char* name)
{
    FDefaults* defaults = getSection(section, 0, true);
    return defaults ? defaults->getString(name) : nullptr;
}

// ---- savers and hooks

void FDefaultPool::addAutoSaver(CmObject* object, int32_t version, uint8_t flag, const char* name)
{
    if (!object)
        return;
    // Name and version together identify a record in the file. Two savers that share both are both
    // written, but on loading findSaver gives each record to the one registered first.
    getPool().savers_.addLast(new FAutoSaver(object, version, flag, name ? name : object->getClassName()));
}

void FDefaultPool::removeAutoSaver(const CmObject* object)
{
    if (!object)
        return;
    CmLinkedList& savers = getPool().savers_;
    // Runs backwards so that a removal does not shift entries still to be visited: with matches at
    // 1 and 2, removing 2 leaves 1 in place. Every record of the object goes, whatever its name,
    // since the records hold its bare pointer.
    for (int32_t i = savers.getCount() - 1; i >= 0; --i)
        if (static_cast<FAutoSaver*>(savers.at(i))->getObject() == object)
            savers.removeAt(i);
}

void FDefaultPool::addLoadHook(Hook hook)
{
    if (hook)
        getPool().loadHooks_.push_back(hook);
}

void FDefaultPool::addSaveHook(Hook hook)
{
    if (hook)
        getPool().saveHooks_.push_back(hook);
}

void FDefaultPool::allowObjectClass(const char* className)
{
    if (className && *className)
        getPool().allowed_.add(className);
}

// A record saved with version 1 finds no saver registered with version 2; applySavers then skips
// it and the object keeps its present state.
FAutoSaver* FDefaultPool::findSaver(const CmStr& name, int32_t version) const
{
    CmLinkedListIterator it(savers_);
    while (!it.isDone()) {
        auto* saver = static_cast<FAutoSaver*>(it.next());
        if (saver->getName().compare(name) == 0 && saver->getVersion() == version)
            return saver;
    }
    return nullptr;
}

// ---- the file

bool FDefaultPool::load(const char* suffix, const char* applicationName, int16_t version)
{
    FDefaultPool& pool = getPool();
    // A later program's load opens what an earlier program's end closed.
    pool.closed_ = false;
    // Cleared before anything can fail, so save refuses until applyLoaded has run for this load. A
    // missing file makes load answer false, yet applyLoaded can still succeed with nothing
    // pending, which lets a first run save.
    pool.loaded_ = false;
    pool.version_ = version;
    pool.applicationName_ = applicationName;
    // Emptied first, so that a load with bad arguments leaves no name and save has nothing to
    // write to.
    pool.fileName_ = CmStr();
    if (!suffix || !*suffix || !applicationName || !*applicationName)
        return false;
    pool.fileName_ = pool.applicationName_ + " " + suffix;

    const std::string path = settingsPath(pool.fileName_, false);
    // Three outcomes are kept apart: opened says there was a file to look at, accepted that its
    // header suits this program, ok that its body was read. A file with a good header and a
    // damaged body answers false but is not renamed.
    bool opened = false;
    bool accepted = false;
    bool ok = false;
    loadSettingsFile(path, [&](FStream& stream) {
        opened = true;
        int32_t magic = 0;
        // A file too short for the magic counts as 0, which matches neither constant, so it is
        // refused.
        if (!stream.readInt32(magic))
            magic = 0;
        accepted = magic == kOldMagic;
        if (magic == kMagic) {
            // A file that ends after its magic is an empty store.
            int32_t stored = 0;
            if (!stream.readInt32(stored))
                stored = 0;
            // With version 2 passed in, files of version 1 and 2 are accepted and one of version 3
            // is refused.
            accepted = stored <= version;
        }
        if (accepted) {
            FBinaryArchive archive(&stream, false);
            // Entries are created while the body is read, so classes have to be allowed before
            // load is called.
            archive.setClassFilter(&pool.allowed_);
            // An empty body is tested for first, because read would report the absent section
            // count as an error.
            ok = settings_support::bytesLeft(archive) == 0 || pool.read(archive);
        }
        return ok;
    });
    if (opened && !accepted) {
        // Kept aside rather than removed: it may hold what a newer version wrote.
        std::rename(path.c_str(), (path + ".refused").c_str());
    }
    return ok;
}

bool FDefaultPool::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t count;
    if (!stream || !stream->readInt32(count)) {
        archive.setError(kArchiveMissing);
        return false;
    }
    // Version, name length and entry count at the least.
    count = settings_support::boundedCount(archive, count, 12);
    // Three int32 fields make the 12 bytes: with 120 bytes left, no more than ten sections can
    // follow, whatever count the file claims.
    for (int32_t i = 0; i < count; ++i) {
        auto* section = new FDefaults();
        // The result is not tested here. The section joins the list either way, and the archive's
        // error decides the answer at the end, so sections may remain after a failed read.
        section->read(archive);
        sections_.addLast(section);
    }
    auto* block = new FMemoryStream();
    // A block from an earlier load is released before the new one takes its place. On failure the
    // missing-data error is set only if no earlier error stands, so the first cause is kept.
    if (block->read(archive)) {
        clearPending();
        pending_ = block;
    } else {
        block->release();
        if (archive.getError() == kArchiveNoError)
            archive.setError(kArchiveMissing);
    }
    return archive.getError() == kArchiveNoError;
}

bool FDefaultPool::applyLoaded()
{
    FDefaultPool& pool = getPool();
    // Savers must be registered before this call: once the block has been applied it is dropped,
    // and a saver added later finds nothing to read.
    if (FMemoryStream* block = pool.pending_) {
        // Held while the savers read: one that loads the settings again replaces it.
        block->retain();
        const bool restored = pool.applySavers(*block);
        // Kept after a failure, so that applying again fails again and this run never
        // saves over the objects it could not restore.
        if (restored && pool.pending_ == block)
            pool.clearPending();
        // Gives back only the reference taken above. After a failure the pool still holds its own,
        // and a block loaded meanwhile stays pending.
        block->release();
        if (!restored)
            return false;
    }
    // Hooks may register more hooks; those wait for the next load.
    const std::vector<Hook> hooks = pool.loadHooks_;
    for (Hook hook : hooks)
        hook();
    // Set after the hooks, so a load hook that calls save gets false.
    pool.loaded_ = true;
    return true;
}

bool FDefaultPool::applySavers(FMemoryStream& block)
{
    // The block may have been read partway by an attempt that failed, so each attempt starts at
    // the first record.
    block.rewind();
    FBinaryArchive archive(&block, false);
    archive.setClassFilter(&allowed_);
    int32_t count;
    // A block without even a count holds nothing to restore, which counts as success.
    if (!block.readInt32(count))
        return true;
    // Name length, version and size at the least.
    count = settings_support::boundedCount(archive, count, 12);
    for (int32_t i = 0; i < count; ++i) {
        CmStr name;
        int32_t version;
        int32_t size;
        if (!archive.readString(name) || !block.readInt32(version) || !block.readInt32(size))
            break;
        const int64_t start = block.tell();
        // The sum is formed in 64 bits, so a huge size cannot wrap. With start 40, size 100 and a
        // block of 120 bytes, 140 passes the end and the loop stops; objects restored before it
        // keep their data and the result is still true.
        if (size < 0 || start + size > block.getSize())
            break; // damaged: nothing behind it can be found
        if (FAutoSaver* saver = findSaver(name, version)) {
            // Unlike a damaged record, an object that fails to read fails the whole step, which
            // keeps the settings from being saved.
            if (!saver->getObject()->read(archive))
                return false;
        }
        // Moves by the recorded size, not by what was read, so unknown records are skipped and an
        // object that read too little or too much does not misplace the next. Start 40 and size 16
        // lead to 56.
        block.seek(start + size, kSeekFromStart);
    }
    return true;
}

bool FDefaultPool::save()
{
    FDefaultPool& pool = getPool();
    // After close the pool is empty: saving then would wipe the file.
    if (!pool.loaded_ || pool.closed_ || pool.fileName_.isEmpty())
        return false;
    pool.saveFailures_.clear();
    pool.runningSaveHooks_ = true;
    // Iterates over a copy, because a hook that adds another would change the vector during the
    // loop.
    const std::vector<Hook> hooks = pool.saveHooks_;
    for (Hook hook : hooks)
        hook();
    pool.runningSaveHooks_ = false;
    std::vector<std::pair<std::string, std::string>> failures;
    // Takes the reports out of the pool, so they belong to this save alone.
    failures.swap(pool.saveFailures_);

    // Everything is serialized before the file is touched. If an object fails to write,
    // saveSettingsFile is not called and the general reason below goes into the alert.
    FMemoryStream body;
    body.reserve(kBodyReserve);
    bool ok;
    {
        FBinaryArchive archive(&body, true);
        ok = pool.write(archive);
    }
    // Written beside the old file and renamed over it only when the whole file is down.
    const std::string path = settingsPath(pool.fileName_, true);
    std::string reason = "The data could not be written.";
    const int16_t version = pool.version_;
    if (ok)
        ok = saveSettingsFile(
            path,
            [&](FStream& stream) {
                if (!stream.writeInt32(kMagic) || !stream.writeInt32(version))
                    return false;
                // A short write returns fewer bytes than asked for and so counts as a failure.
                return body.getSize() == 0 || stream.write(body.getBuffer(), body.getSize()) == body.getSize();
            },
            &reason, true);
    // Keeps what follows the last slash: "/a/App Settings" gives "App Settings". Without a slash,
    // npos + 1 wraps to 0 and the whole string is taken.
    if (!ok)
        failures.emplace_back(path.substr(path.rfind('/') + 1), reason);
    // A failure reported by a hook makes the result false even when the settings file itself was
    // written.
    if (failures.empty())
        return true;
    std::string message = notSavedText.getText();
    for (const auto& [file, why] : failures)
        message += "\"" + file + "\": " + why + "\n";
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    request.message = message;
    request.buttons = {standardWords::OK.getText()};
    dialogs::alertBackend().run(request);
    return false;
}

bool FDefaultPool::reportSaveFailure(const std::string& fileName, const std::string& reason)
{
    FDefaultPool& pool = getPool();
    if (!pool.runningSaveHooks_)
        return false;
    pool.saveFailures_.emplace_back(fileName, reason);
    return true;
}

bool FDefaultPool::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(sections_.getCount()))
        return false;
    bool ok = true;
    CmLinkedListIterator it(sections_);
    while (!it.isDone() && ok)
        ok = it.next()->write(archive);
    // The savers' data goes into a block of its own, so that read can lift it out whole before the
    // objects it belongs to are registered.
    FMemoryStream block;
    ok = ok && writeSavers(block) && block.write(archive);
    return ok && archive.getError() == kArchiveNoError;
}

bool FDefaultPool::writeSavers(FMemoryStream& block)
{
    // The archive and the direct writes share this block and its position, so their order here is
    // the record layout applySavers expects: name, version, size, data.
    FBinaryArchive archive(&block, true);
    if (!block.writeInt32(savers_.getCount()))
        return false;
    CmLinkedListIterator it(savers_);
    while (!it.isDone()) {
        auto* saver = static_cast<FAutoSaver*>(it.next());
        if (!archive.writeString(saver->getName()) || !block.writeInt32(saver->getVersion()))
            return false;
        // The size goes into the hole once the object's data is down.
        const int64_t hole = block.tell();
        if (!block.writeInt32(0))
            return false;
        // A record the object could not write whole would stop every later load at it.
        if (!saver->getObject()->write(archive))
            return false;
        const int64_t end = block.tell();
        // The four bytes of the size field are not counted: with the hole at 20 and the end at 54,
        // the size is 30. The limit is tested before the value is narrowed to int32.
        if (end - hole - 4 > INT32_MAX)
            return false;
        block.seek(hole, kSeekFromStart);
        const bool patched = block.writeInt32(int32_t(end - hole - 4));
        // Back to the end before the result is looked at; otherwise the next record would
        // overwrite this object's data.
        block.seek(end, kSeekFromStart);
        if (!patched)
            return false;
    }
    return archive.getError() == kArchiveNoError;
}

// ---- a cache of sections

namespace {

// Counts the cache format alone, apart from the version given to load. Unlike there, only an exact
// match is accepted, so an older cache is ignored too.
constexpr int32_t kCacheVersion = 1;

bool hasPrefix(const CmStr& name, const char* prefix)
{
    // The comparison is case sensitive, and a name shorter than the prefix fails at its
    // terminator: "Scan" does not match "ScanCache".
    return std::strncmp(name.text(), prefix, std::strlen(prefix)) == 0;
}

} // namespace

bool FDefaultPool::holdsSection(const CmStr& name) const
{
    // Only looks. getSection would remove a section of another version, and here the pool's own
    // section has to win in any version.
    CmLinkedListIterator it(sections_);
    while (!it.isDone())
        if (static_cast<FDefaults*>(it.next())->getName().compare(name.text()) == 0)
            return true;
    return false;
}

int32_t FDefaultPool::loadSectionCache(const std::string& path, const char* prefix)
{
    FDefaultPool& pool = getPool();
    if (pool.closed_ || path.empty() || !prefix || !*prefix)
        return 0;
    // Reading into a separate pool keeps a damaged file from leaving half its sections in the real
    // one. Its saver block is released with it and never applied.
    FDefaultPool cache;
    const bool read = loadSettingsFile(path, [&](FStream& stream) {
        int32_t magic = 0;
        int32_t version = 0;
        if (!stream.readInt32(magic) || magic != kMagic || !stream.readInt32(version) || version != kCacheVersion)
            return false;
        FBinaryArchive archive(&stream, false);
        // The temporary pool's own list holds only CmString, so the classes allowed in the
        // process-wide pool are used.
        archive.setClassFilter(&pool.allowed_);
        return cache.read(archive);
    });
    if (!read)
        return 0;
    int32_t added = 0;
    // removeFirst hands over the list's reference, which is either passed to the pool or released.
    // The pool is searched again for each section, so of two with one name in the file only the
    // first is added.
    while (auto* section = static_cast<FDefaults*>(cache.sections_.removeFirst())) {
        if (hasPrefix(section->getName(), prefix) && !pool.holdsSection(section->getName())) {
            pool.sections_.addLast(section); // the pool takes the reference
            ++added;
        } else {
            section->release();
        }
    }
    return added;
}

bool FDefaultPool::saveSectionCache(const std::string& path, const char* prefix)
{
    FDefaultPool& pool = getPool();
    // The folder is the path up to and including its last slash: "/a/b/cache" gives "/a/b/".
    if (pool.closed_ || path.empty() || !prefix || !*prefix ||
        !fsmeta::createFolders(path.substr(0, path.find_last_of('/') + 1).c_str()))
        return false;
    // The settings' own writer, over the prefix's sections and no saver.
    FDefaultPool cache;
    // The sections are shared with the temporary pool, not cloned, so nothing may alter them
    // through it.
    CmLinkedListIterator it(pool.sections_);
    while (!it.isDone()) {
        auto* section = static_cast<FDefaults*>(it.next());
        if (hasPrefix(section->getName(), prefix)) {
            section->retain();
            cache.sections_.addLast(section); // the cache holds a reference of its own
        }
    }
    FMemoryStream body;
    bool ok;
    {
        FBinaryArchive archive(&body, true);
        ok = cache.write(archive);
    }
    if (!ok)
        return false;
    // A run that learned nothing new leaves the file as it is: no write, no flush to disk,
    // and a run beside it that did learn keeps what it saved.
    const int64_t size = body.getSize();
    bool same = false;
    loadSettingsFile(path, [&](FStream& stream) {
        int32_t magic = 0;
        int32_t version = 0;
        // A file with another header leaves same false, so it is replaced below.
        if (!stream.readInt32(magic) || magic != kMagic || !stream.readInt32(version) || version != kCacheVersion)
            return true;
        // Asks for one byte more than the body to notice a longer file: for a body of 100 bytes, a
        // file with more behind its header yields 101 and a shorter one fewer than 100, and
        // neither equals the size.
        std::string held(size_t(size) + 1, '\0');
        same = stream.read(held.data(), size + 1) == size && std::memcmp(held.data(), body.getBuffer(), size_t(size)) == 0;
        return true;
    });
    return same || saveSettingsFile(path, [&](FStream& stream) {
               return stream.writeInt32(kMagic) && stream.writeInt32(kCacheVersion) &&
                      stream.write(body.getBuffer(), body.getSize()) == body.getSize();
           });
}

void FDefaultPool::close()
{
    FDefaultPool& pool = getPool();
    // The hooks and the file name stay, so hooks run again if another load and applyLoaded follow.
    // loaded_ stays as well; it is closed_ that makes save refuse.
    pool.sections_.removeAll();
    pool.savers_.removeAll();
    pool.clearPending();
    pool.closed_ = true;
}

bool FDefaultPool::isLoaded() { return getPool().loaded_; }

bool FDefaultPool::isClosed() { return getPool().closed_; }

void FDefaultPool::resetForTesting()
{
    FDefaultPool& pool = getPool();
    pool.sections_.removeAll();
    pool.savers_.removeAll();
    pool.clearPending();
    pool.fileName_ = CmStr();
    pool.applicationName_ = CmStr();
    pool.version_ = 0;
    pool.loadHooks_.clear();
    pool.saveHooks_.clear();
    pool.loaded_ = false;
    pool.closed_ = false;
    // The classes the settings may hold are filed by registration, once a process: a pool
    // reset for the next program keeps them, or that program could not read its own saves.
}

// ---- registration

namespace {

// What the layers below reach of the store.
class StoreAccess : public FSettingsAccess {
public:
    // Uses the version 0 shortcut, so the layers below share their sections with setInt and the
    // other plain values.
    bool setString(const char* section, const char* name, const char* text) override
    {
        return FDefaultPool::setString(section, name, text);
    }
    const char* getString(const char* section, const char* name) override
    {
        return FDefaultPool::getString(section, name);
    }
    void addLoadHook(void (*hook)()) override { FDefaultPool::addLoadHook(hook); }
    void addSaveHook(void (*hook)()) override { FDefaultPool::addSaveHook(hook); }
};

} // namespace

void registerDefaultPoolClasses()
{
    registerClass<FAutoSaver>(CmObject::classRecord(), &createDefaultInstance<FAutoSaver>);
    registerClass<FDefaultPool>(FShared::classRecord(), &createDefaultInstance<FDefaultPool>);
    // Static because install receives its address, which has to stay valid after this function
    // returns.
    static StoreAccess access;
    FSettingsAccess::install(&access);
}

} // namespace lumetra
