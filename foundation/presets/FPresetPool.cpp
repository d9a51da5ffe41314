#include "foundation/presets/FPresetPool.h"

#include "foundation/containers/CmArray.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/presets/FFilePresetList.h"
#include "foundation/presets/FPresetList.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslatedString.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/archives/SettingsFile.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/files/FAutoClose.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/Alerts.h"
#include "platform/fsmeta/FsMeta.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace lumetra {

namespace {

UTranslatedString notSavedText{"The presets could not be saved."};
UTranslatedString unreadableText{"The preset file could not be read. It was kept as \"%s\"."};

// The data classes every preset file may hold, and those the subsystems allowed. Preset
// records and lists are no data: a file that holds them could make a list hold itself.
class PresetClassFilter : public FClassFilter {
public:
    bool allows(const FClass& record) const override
    {
        static const char* const builtIn[] = {"FMultiPreset", "FAttributes"};
        for (const char* name : builtIn)
            if (std::strcmp(record.getName(), name) == 0)
                return true;
        for (const std::string& name : allowed)
            if (name == record.getName())
                return true;
        return false;
    }
    std::vector<std::string> allowed;
};

PresetClassFilter& filter()
{
    static auto* instance = new PresetClassFilter;
    return *instance;
}

// The pool files are the program's own: every preset of every subsystem is in them, also
// of classes no subsystem allowed for exchanged files, and a preset whose object could not
// be made would lose it at the next save. They may make preset records and lists and any
// shared data object, nothing else.
class PoolClassFilter : public FClassFilter {
public:
    bool allows(const FClass& record) const override
    {
        return record.inheritsFrom("FShared") || std::strcmp(record.getName(), "FPreset") == 0 ||
               std::strcmp(record.getName(), "PPreset") == 0;
    }
};

const PoolClassFilter& poolFilter()
{
    static const auto* instance = new PoolClassFilter;
    return *instance;
}

std::string& resourcesOverride()
{
    static auto* folder = new std::string;
    return *folder;
}

void showAlert(const std::string& message)
{
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    request.message = message;
    request.buttons = {standardWords::OK.getText()};
    dialogs::alertBackend().run(request);
}

// The folder "Presets" of one of the standard folders (the location folder is created
// when missing), or of the resources folder (location 0, never created). False when the
// host has no such folder.
bool presetsFolder(FNPath& folder, int32_t location)
{
    if (location == 0) {
        const std::string resources = FPresetPool::getResourcesFolder();
        if (resources.empty())
            return false;
        folder = FNPath((resources + "/" + FPresetPool::kPresetsFolder).c_str(), kPathFolder);
        return true;
    }
    folder = FNPath(FPresetPool::kPresetsFolder, location, kPathFolder, nullptr, true);
    return folder.getFolder()[0] != 0;
}

// An item inside that folder.
bool presetsPath(FNPath& path, const char* name, int32_t location, int16_t kind)
{
    FNPath folder(kPathFolder);
    if (!presetsFolder(folder, location))
        return false;
    path = FNPath(name, folder, kind);
    return true;
}

// The file's name for what could not be read, next to it and taken by nothing else.
void keepUnreadable(FNPath& file)
{
    FNPath aside(file);
    aside.setName("RAMPresets (unreadable).xml");
    if (!aside.makeUniqueName())
        return;
    const std::string name = aside.getName();
    if (FNFileSystem::getNativeFileSystem().renameFile(&file, name.c_str())) {
        char message[1024];
        std::snprintf(message, sizeof message, unreadableText.getText(), name.c_str());
        showAlert(message);
    }
}

} // namespace

FPresetPool::FPresetPool()
{
    lists_.setOwnershipMode(CmContainer::kModeOwned);
    fileLists_.setOwnershipMode(CmContainer::kModeNone);
}

FPresetPool::~FPresetPool() = default;

FPresetPool& FPresetPool::getPool()
{
    static auto* pool = new FPresetPool;
    return *pool;
}

FPresetList* FPresetPool::findOwnList(const char* name)
{
    for (int32_t i = 0; i < lists_.getCount(); ++i) {
        auto* list = static_cast<FPresetList*>(lists_.at(i));
        if (list->getName().compare(name) == 0)
            return list;
    }
    auto* list = new FPresetList(name);
    lists_.add(list);
    return list;
}

FPresetList* FPresetPool::findList(const char* name) { return getPool().findOwnList(name); }

FPresetList* FPresetPool::getFileList(const char* name, bool fileBacked, FNPath* folder)
{
    if (!fileBacked)
        return findList(name);
    FPresetPool& pool = getPool();
    for (int32_t i = 0; i < pool.fileLists_.getCount(); ++i) {
        auto* list = static_cast<FPresetList*>(pool.fileLists_.at(i));
        if (list->getName().compare(name) == 0)
            return list->acquire();
    }
    // The name becomes a folder name.
    if (!FFilePresetList::isValidPresetName(name, nullptr))
        return nullptr;
    FNPath* path = nullptr;
    if (folder) {
        FNPath presets(kPresetsFolder, *folder, kPathFolder);
        path = new FNPath(name, presets, kPathFolder);
    } else {
        path = new FNPath(kPathFolder);
        if (!presetsPath(*path, name, FNPath::kSupportFolder, kPathFolder)) {
            path->release();
            return nullptr;
        }
    }
    auto* list = new FFilePresetList(path, nullptr);
    pool.fileLists_.add(list);
    return list;
}

void FPresetPool::removeFileList(FPresetList* list) { getPool().fileLists_.removeObject(list); }

void FPresetPool::addLoadedHook(LoadedHook hook)
{
    if (hook)
        getPool().loadedHooks_.push_back(hook);
}

void FPresetPool::allowPresetClass(const char* className)
{
    if (className && *className)
        filter().allowed.emplace_back(className);
}

const FClassFilter& FPresetPool::presetClassFilter() { return filter(); }

const FClassFilter& FPresetPool::poolClassFilter() { return poolFilter(); }

void FPresetPool::setResourcesFolder(const char* nativePath) { resourcesOverride() = nativePath ? nativePath : ""; }

std::string FPresetPool::getResourcesFolder()
{
    if (!resourcesOverride().empty())
        return resourcesOverride();
    const std::string program = fsmeta::executableFolder();
    return program.empty() ? program : program + "/Resources";
}

void FPresetPool::load()
{
    FPresetPool& pool = getPool();
    FNFileSystem& system = FNFileSystem::getNativeFileSystem();

    // A new user gets the presets the program ships (links inside are not followed).
    FNPath user(kPathFolder);
    FNPath shipped(kPathFolder);
    if (presetsFolder(user, FNPath::kSupportFolder) && presetsFolder(shipped, 0)) {
        if (!system.folderExists(&user) && system.folderExists(&shipped) && system.createFolder(&user))
            system.copyFolderContents(&shipped, &user, -1);
    }

    // The first pool file that opens decides.
    bool opened = false;
    for (int32_t location : {int32_t(FNPath::kSupportFolder), int32_t(FNPath::kPreferencesFolder), 0}) {
        FNPath file(kPathFile);
        if (!presetsPath(file, kPoolFileName, location, kPathFile))
            continue;
        FStream* stream = system.openFile(&file, kOpenForReading);
        if (!stream)
            continue;
        opened = true;
        bool read = false;
        {
            FAutoClose closer(stream);
            FXmlArchive archive(stream, false);
            archive.setClassFilter(&poolFilter());
            read = archive.readElement("Presets") && archive.restoreRoot("Pool", &pool);
        }
        // The next save writes the user's file: one that cannot be read is kept aside
        // instead of being overwritten with what little was read.
        if (!read && location == FNPath::kSupportFolder)
            keepUnreadable(file);
        break;
    }

    if (!opened) {
        // The older binary pool, once: it goes only when its presets are safely in the new
        // pool file. One in the installation's folder is never removed (and never read
        // again once the user's pool file exists).
        for (int32_t location : {int32_t(FNPath::kSupportFolder), 0}) {
            FNPath file(kPathFile);
            if (location == 0) {
                const std::string resources = getResourcesFolder();
                if (resources.empty())
                    continue;
                file = FNPath((resources + "/" + kOldPoolFileName).c_str(), kPathFile);
            } else {
                file = FNPath(kOldPoolFileName, location, kPathFile, nullptr, false);
                if (!file.getFolder()[0])
                    continue;
            }
            FStream* stream = system.openFile(&file, kOpenForReading);
            if (!stream)
                continue;
            bool read = false;
            {
                FAutoClose closer(stream);
                FBinaryArchive archive(stream, false);
                archive.setClassFilter(&poolFilter());
                read = pool.read(archive);
            }
            if (read && save() && location == FNPath::kSupportFolder)
                system.removeFile(&file);
            break;
        }
    }

    for (LoadedHook hook : pool.loadedHooks_)
        hook();
}

bool FPresetPool::save()
{
    FNPath file(kPathFile);
    std::string reason = "There is no folder for the presets.";
    bool saved = presetsPath(file, kPoolFileName, FNPath::kSupportFolder, kPathFile);
    if (saved) {
        FNFileSystem::getNativeFileSystem().createFolder(&file);
        saved = saveSettingsFile(
            file.nativePath(),
            [](FStream& stream) {
                FXmlArchive archive(&stream, true);
                archive.addRoot("Pool", &getPool());
                return archive.writeRoots("Presets");
            },
            &reason);
    }
    // Inside the settings save, that save's alert names the file.
    if (!saved && !FDefaultPool::reportSaveFailure(kPoolFileName, reason))
        showAlert(notSavedText.getText() + (" " + reason));
    return saved;
}

bool FPresetPool::read(FArchive& archive)
{
    CmArray stored(0, 10);
    if (!stored.readElements(archive) || archive.getError() != kArchiveNoError)
        return false;
    // Whatever the container does not own stays with the archive, which lent it: only
    // the presets move into the pool.
    for (int32_t i = 0; i < stored.getCount(); ++i)
        if (!dynamic_cast<FPresetList*>(stored.at(i)))
            return false;
    for (int32_t i = 0; i < stored.getCount(); ++i) {
        auto* list = static_cast<FPresetList*>(stored.at(i));
        findOwnList(list->getName().text())->merge(*list);
    }
    return true;
}

bool FPresetPool::saveAttributes(FAttributes& attributes)
{
    int32_t count = 0;
    for (int32_t i = 0; i < lists_.getCount(); ++i)
        if (attributes.appendMember("Lists", lists_.at(i)))
            ++count;
    attributes.setInt("Count", count);
    return true;
}

bool FPresetPool::loadAttributes(FAttributes& attributes)
{
    // As in a list: a negative or missing count reads the members until they end.
    int32_t count = -1;
    if (!attributes.getInt32("Count", count))
        count = -1;
    for (int32_t read = 0; count < 0 || read < count; ++read) {
        auto* list = new FPresetList();
        if (!attributes.restoreNextMember("Lists", list)) {
            list->release();
            break;
        }
        findOwnList(list->getName().text())->merge(*list);
        list->release();
    }
    return true;
}

void FPresetPool::resetForTesting()
{
    FPresetPool& pool = getPool();
    pool.lists_.removeAll();
    pool.fileLists_.removeAll();
    pool.loadedHooks_.clear();
    filter().allowed.clear();
    resourcesOverride().clear();
}

namespace {
void loadPool() { FPresetPool::load(); }
void savePool() { FPresetPool::save(); }
} // namespace

void registerPresetPoolClasses()
{
    // Never made by name: a pool read from a file must not stand in for the program's.
    registerClass<FPresetPool>(CmObject::classRecord(), nullptr);
    FDefaultPool::addLoadHook(&loadPool);
    FDefaultPool::addSaveHook(&savePool);
}

} // namespace lumetra
