/*
 * Walks the scanner's own folder and then the added ones, and makes a module object for each entry
 * that looks like a module. A module already known is discarded; for a new one tryCache compares
 * the stored time with the file's, and scanModule examines it when the cache does not serve.
 * Derived classes supply the three steps that vary: createModule, registerFromCache and
 * registerFromModule. Accepted modules belong to modules_, and those with native paths also have a
 * key in known_, so the two must be filled and cleared together.
 */
#include "foundation/components/FModuleScanner.h"

#include "foundation/settings/FDefaultPool.h"
#include "foundation/components/FModule.h"
#include "persistence/files/FFileWalker.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/ProgramFileTypes.h"
#include "platform/bundle/Bundle.h"
#include "platform/fsmeta/FsMeta.h"

namespace lumetra {

FModuleScanner::FModuleScanner(const char* name) : name_(name) { modules_.setOwnershipMode(CmContainer::kModeOwned); }

FModuleScanner::~FModuleScanner()
{
    modules_.removeAll();
    if (folder_)
        folder_->release();
}

const FFileType& FModuleScanner::getModuleFileType() { return programFileType(FProgramType::kModule); }

// A native package is accepted whatever its type; anything else must match the module file type.
bool FModuleScanner::isModule(FPath* path)
{
    if (!path)
        return false;
    if (path->isA("FNPath") && static_cast<FNPath*>(path)->isPackage())
        return true;
    return path->getFileType().matches(getModuleFileType());
}

FModuleBase* FModuleScanner::createModule(FPath*) { return nullptr; }

bool FModuleScanner::registerFromCache(FDefaults*, FModuleBase*) { return false; }

bool FModuleScanner::registerFromModule(FDefaults*, FModuleBase*) { return true; }

// The default folder is made on first use. The reference holds until setFolder or resetModules
// replaces the object behind it.
const FNPath& FModuleScanner::getFolder() const
{
    if (!folder_)
        folder_ = new FNPath(name_.text(), FNPath::kApplicationFolder, kPathFolder, nullptr, false);
    return *folder_;
}

void FModuleScanner::setFolder(const FNPath& folder)
{
    if (folder_)
        folder_->release();
    folder_ = new FNPath(folder);
    folder_->setKind(kPathFolder);
}

void FModuleScanner::resetModules()
{
    modules_.removeAll();
    known_.clear();
    if (folder_)
        folder_->release();
    folder_ = nullptr;
    folders_.clear();
}

// Only absolute folders are taken, and a repeat is recognised by its exact text: "/a" and "/a/"
// count as two.
void FModuleScanner::addFolder(const std::string& nativeFolder)
{
    if (nativeFolder.empty() || nativeFolder[0] != '/')
        return;
    for (const std::string& known : folders_)
        if (known == nativeFolder)
            return;
    folders_.push_back(nativeFolder);
}

// Counts only modules new to the list, so a second scan of unchanged folders answers 0. The
// scanner's own folder comes first, so its modules are known before the added folders are walked.
int32_t FModuleScanner::scan()
{
    int32_t count = scanFolder(getFolder());
    for (const std::string& folder : folders_)
        count += scanFolder(FNPath(folder.c_str(), kPathFolder));
    return count;
}

FModuleBase* FModuleScanner::getModuleAt(int32_t index) const
{
    return static_cast<FModuleBase*>(modules_.at(index));
}

FModuleBase* FModuleScanner::findModule(const char* name) const
{
    CmStr wanted(name);
    CmStr moduleName;
    for (int32_t i = 0; i < modules_.getCount(); ++i) {
        auto* module = static_cast<FModuleBase*>(modules_.at(i));
        module->getName(moduleName);
        if (moduleName.compare(wanted) == 0)
            return module;
    }
    return nullptr;
}

void FModuleScanner::getSectionName(const FModuleBase* module, CmStr& out) const
{
    CmStr baseName;
    module->getName(baseName);
    const FPath* path = module->getPath();
    const CmStr base = getFolder().fullPath();
    CmStr folder(path ? path->getFolder() : "");
    // A module below the scanner's folder keeps its subfolder in the section name. With a base of
    // "D\Components" and a module folder of "D\Components\Fx\", the rest is "\Fx\" and module
    // "Gain" gets "Components\Fx\Gain". Elsewhere only the base name is used.
    if (base.length() > 0 && folder.find(base) == 0) {
        CmStr rest(folder.text() + base.length());
        out.format("%s%s%s", name_.text(), rest.text(), baseName.text());
        return;
    }
    out.format("%s\\%s", name_.text(), baseName.text());
}

// Gives the newer of two times, the bundle folder's and the executable's inside it. A missing
// executable leaves the folder's time; a path that is not native or cannot be read gives 0.
uint32_t FModuleScanner::modificationTime(const FModuleBase* module)
{
    const FPath* path = module->getPath();
    if (!path || !path->isA("FNPath"))
        return 0;
    const std::string native = static_cast<const FNPath*>(path)->nativePath();
    fsmeta::ItemStatus status;
    if (!fsmeta::itemStatus(native.c_str(), status, true))
        return 0;
    int64_t newest = status.modified;
    // Replacing the executable inside a bundle leaves the folder's own time alone.
    std::string base = path->getName();
    // "Gain.x" becomes "Gain", so the file looked for is "Gain.so"; a name whose only dot comes
    // first is kept whole.
    if (const size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0)
        base.erase(dot);
    const std::string executable = native + "/Contents/" + bundle::platformFolderName() + "/" + base + ".so";
    fsmeta::ItemStatus inner;
    if (fsmeta::itemStatus(executable.c_str(), inner, true) && inner.modified > newest)
        newest = inner.modified;
    return newest > 0 ? uint32_t(uint64_t(newest)) : 0;
}

// Folds only the letters a to z and leaves other bytes alone, so paths that differ just in the
// case of those letters share a key.
std::string FModuleScanner::pathKey(const FModuleBase* module)
{
    const FPath* path = module->getPath();
    if (!path)
        return {};
    std::string key = path->fullPath().text();
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return key;
}

// The list takes over the caller's reference, so a module must not be released by the caller once
// it has been added.
void FModuleScanner::addModule(FModuleBase* module)
{
    modules_.add(module);
    if (module->getPath() && module->getPath()->isA("FNPath"))
        known_.insert(pathKey(module));
}

bool FModuleScanner::tryCache(FModuleBase* module)
{
    CmStr sectionName;
    getSectionName(module, sectionName);
    FDefaults* section = FDefaultPool::getSection(sectionName.text(), kSectionVersion, true);
    if (!section)
        return false;
    // Times are stored as signed 32-bit values and turned back here: 3000000000 is kept as
    // -1294967296 and reads as 3000000000 again, so later times still compare correctly.
    const uint32_t stored = uint32_t(section->getInt("LastModified"));
    const uint32_t current = modificationTime(module);
    // A file older than the stored time still counts as unchanged: stored 500 against 400 uses the
    // cache, against 600 it does not. The time is tested first, so a stale section never registers
    // anything.
    if (stored >= current && registerFromCache(section, module)) {
        addModule(module);
        return true;
    }
    // Removed as a whole, so scanModule starts from an empty section and no entries of the former
    // class list remain among the new ones.
    FDefaultPool::removeSection(sectionName.text(), kSectionVersion);
    return false;
}

bool FModuleScanner::scanModule(FModuleBase* module)
{
    CmStr sectionName;
    getSectionName(module, sectionName);
    FDefaults* section = FDefaultPool::getSection(sectionName.text(), kSectionVersion, true);
    if (!section)
        return false;
    if (!registerFromModule(section, module)) {
        // Nothing was learnt: no empty section stays behind in the settings.
        FDefaultPool::removeSection(sectionName.text(), kSectionVersion);
        return false;
    }
    // Written only after the registration succeeded, because this time is what makes tryCache
    // trust the section on the next run.
    section->setInt("LastModified", int32_t(modificationTime(module)));
    addModule(module);
    return true;
}

int32_t FModuleScanner::scanFolder(const FNPath& folder)
{
    FNPath probe(folder);
    if (!FNFileSystem::getNativeFileSystem().folderExists(&probe))
        return 0;
    // A module loads only from inside the folder it was found in: the scanner's own, or a
    // further folder of its own.
    std::string root = getFolder().nativePath();
    const std::string scanned = folder.nativePath();
    const std::string base = !root.empty() && root.back() == '/' ? root.substr(0, root.size() - 1) : root;
    // The character after the prefix must be a slash or the end. With "/app/Components" as base,
    // "/app/Components/Fx" is inside, but "/app/Components2" is not and becomes its own load root.
    const bool inside = scanned.compare(0, base.size(), base) == 0 &&
                        (scanned.size() == base.size() || scanned[base.size()] == '/');
    if (!inside)
        root = scanned;
    FFileWalker walker(new FNPath(folder));
    int32_t count = 0;
    while (FPath* entry = walker.next()) {
        if (!isModule(entry))
            continue;
        FModuleBase* module = createModule(entry);
        if (!module)
            continue;
        // Set before tryCache and scanModule, since the examination passes this root on to the
        // child process.
        module->setLoadRoot(root);
        // Known modules go before any cache or bundle access. Native paths are equal when
        // their upper-cased texts are, so the list need not be searched for them.
        const FPath* path = module->getPath();
        const bool native = path && path->isA("FNPath");
        // Native paths are looked up by key; other modules need a search of the list by isEqual.
        if (native ? known_.count(pathKey(module)) != 0 : modules_.contains(module)) {
            module->release();
            continue;
        }
        ++count;
        // scanModule runs only when the cache declined. When both fail the list has not taken the
        // module, so the reference from createModule is given back here and the count corrected.
        if (!tryCache(module) && !scanModule(module)) {
            module->release();
            --count;
        }
    }
    return count;
}

} // namespace lumetra
