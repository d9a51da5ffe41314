/*
 * Finds the components of one category, lists what they say about themselves, and runs them for
 * import or export. Discovery goes from registerHandler or classFound through discover to add,
 * which fills the lists. A run makes a ComponentRun on the stack, initializes the component with
 * the host context, then lends it a PFilterProject and a path interface for one call. Calls on a
 * filter's interface go through guarded, which turns an exception into kCmResultFalse. After the
 * call, open cursors are released first, then the project interface is deleted, and the component
 * goes last.
 */
#include "project/projectfilter/PProjectFilterHandler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/components/FModule.h"
#include "foundation/components/FPluginComponent.h"
#include "foundation/components/FPluginFactory.h"
#include "foundation/misc/CmUnknown.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/misc/FHostClassEntry.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/host/FHostContext.h"
#include "persistence/host/FHostFiles.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/FileDialogs.h"
#include "project/document/PArrangeSetup.h"
#include "project/document/PArrangement.h"
#include "project/projectfilter/PFilterEvent.h"
#include "project/projectfilter/PFilterProject.h"

namespace lumetra {

namespace {

PProjectFilterHandler* gHandler = nullptr;
UTranslatedString kExport{"Export"};
UTranslatedString kCouldNotExport{"Could not export"};

// A component call that throws has failed; nothing of it leaves the boundary.
template <class Call>
int32_t guarded(Call call, bool& returned)
{
    // Tells a throw from a failure code the component returned itself, since both can come out as
    // kCmResultFalse. It stays false after a throw, and ComponentRun::run decides by it whether to
    // call terminate.
    returned = false;
    try {
        const int32_t result = call();
        returned = true;
        return result;
    } catch (...) {
        return kCmResultFalse;
    }
}

// The component of one run: made by the component manager, held until the run ends.
class ComponentRun {
public:
    // Creation, the interface query and the filter information must all succeed, otherwise filter_
    // ends up null; callers therefore test filter() once before anything else. An object made
    // before a later step failed is still released by the destructor.
    explicit ComponentRun(const char* name)
    {
        if (!name)
            return;
        object_ = FComponentManager::createComponent(nullptr, kProjectFilterCategory, name);
        auto* unknown = object_ && object_->isA("CmUnknown") ? dynamic_cast<CmUnknown*>(object_) : nullptr;
        if (!unknown)
            return;
        void* face = nullptr;
        bool returned = false;
        const int32_t result = guarded(
            [&] { return static_cast<CmUnknownInterface*>(unknown)->queryInterface(PProjectFilterInterface::iidBytes, &face); },
            returned);
        if (result != kCmResultOk || !face)
            return;
        filter_ = static_cast<PProjectFilterInterface*>(face);
        // The object's own reference keeps the interface alive for the run.
        guarded([&] { return int32_t(filter_->release()); }, returned);
        std::memset(&info_, 0, sizeof info_);
        if (guarded([&] { return filter_->getFilterInfo(&info_); }, returned) != kCmResultOk)
            filter_ = nullptr;
    }
    ~ComponentRun()
    {
        // A cursor the component left open holds an accessor and with it a lock of the
        // project: it goes with the run.
        PFilterEvent::releaseAll();
        // Released after the cursors, because filter_ points into this object without a reference
        // of its own and is dead from here on.
        if (object_)
            object_->release();
    }
    // A copy would release object_ a second time.
    ComponentRun(const ComponentRun&) = delete;
    ComponentRun& operator=(const ComponentRun&) = delete;

    PProjectFilterInterface* filter() const { return filter_; }
    const PProjectFilterInfo& info() const { return info_; }

    // Needs a filter that is not null. A component that refuses here gets no terminate, as only
    // run calls it.
    bool initialize(CmUnknownInterface* host)
    {
        bool returned = false;
        return guarded([&] { return filter_->initialize(host); }, returned) == kCmResultOk;
    }
    // The call, then terminate when it returned; its result.
    template <class Call>
    int32_t run(Call call)
    {
        bool returned = false;
        const int32_t result = guarded(call, returned);
        // A returned failure code still gets its terminate; a throw does not. The outcome of
        // terminate is dropped, so it cannot turn a finished import or export into a failed one.
        if (returned) {
            bool ignored = false;
            guarded([&] { return filter_->terminate(); }, ignored);
        }
        return result;
    }

private:
    CmObject* object_ = nullptr;
    // Borrowed from object_; null when the component cannot be used.
    PProjectFilterInterface* filter_ = nullptr;
    PProjectFilterInfo info_{};
};

// The path as a host path object's interface; the caller releases it.
FPathInterface* pathInterfaceFor(FNPath* path)
{
    auto* wrapper = new FHostPath(path);
    void* face = nullptr;
    wrapper->getInterface()->queryInterface(FPathInterface::iidBytes, &face);
    // The query took a reference for the caller, so the creator's own goes here. If the query
    // failed, this release ends the wrapper and null is returned, which is why callers test the
    // result before releasing it.
    static_cast<FShared*>(wrapper)->release();
    return static_cast<FPathInterface*>(face);
}

dialogs::TypeFilter typeFilterOf(const FFileType& type)
{
    dialogs::TypeFilter filter;
    // A std::string cannot be assigned from null, so a missing description becomes the empty text.
    filter.description = type.getDescription() ? type.getDescription() : "";
    if (type.getExtension() && *type.getExtension())
        filter.extensions.push_back(type.getExtension());
    return filter;
}

bool exists(FNPath& path) { return FNFileSystem::getNativeFileSystem().exists(&path); }

// initialize, the import over a project interface, terminate; the interface is dropped
// without bringing a failed run's document up to date.
bool runImport(ComponentRun& run, CmUnknownInterface* host, const FNPath& source, PArrangement* document)
{
    // The root is tested first, so a document without one never gets the component initialized.
    if (!document->getRoot() || !run.initialize(host))
        return false;
    auto* project = new PFilterProject(document);
    FNPath sourcePath(source);
    FPathInterface* sourceFace = pathInterfaceFor(&sourcePath);
    const int32_t result = run.run([&] { return run.filter()->importProject(sourceFace, project); });
    if (sourceFace)
        sourceFace->release();
    // Cursors left open go while the project interface still exists; the destructor of
    // ComponentRun would come too late for that.
    PFilterEvent::releaseAll();
    // The component worked on the document in between, so the root is asked for again: a success
    // code without a root counts as failure.
    if (result != kCmResultOk || !document->getRoot()) {
        // The document is thrown away: nothing of it is brought up to date first.
        project->detach();
        delete project;
        return false;
    }
    delete project;
    return true;
}

} // namespace

// ---- the host context

// ---- the handler

FFileType filterFileType(const PProjectFilterInfo& info)
{
    // One byte more than the record's field and zeroed throughout: a field filled to its last byte
    // without a closing zero still ends as a proper string.
    char extension[sizeof info.extension + 1] = {};
    std::memcpy(extension, info.extension, sizeof info.extension);
    char description[sizeof info.description + 1] = {};
    std::memcpy(description, info.description, sizeof info.description);
    FFileType type(description, nullptr, extension);
    type.setMacType(info.macType);
    return type;
}

PProjectFilterHandler::PProjectFilterHandler() : host_(new FHostContext) {}

// The listener goes first, so the manager cannot call into an object being taken down. The global
// pointer is cleared only when it names this handler; the end of another instance leaves the
// current one in place.
PProjectFilterHandler::~PProjectFilterHandler()
{
    FComponentManager::removeListener(this);
    if (gHandler == this)
        gHandler = nullptr;
    delete host_;
}

PProjectFilterHandler* PProjectFilterHandler::getInstance() { return gHandler; }
void PProjectFilterHandler::setInstance(PProjectFilterHandler* handler) { gHandler = handler; }

bool PProjectFilterHandler::registerHandler()
{
    // A program without a handler has nothing to listen with, and its start-up still succeeds.
    if (!gHandler)
        return true;
    // A second registration of the same broker keeps the one listener.
    FComponentManager::removeListener(gHandler);
    FComponentManager::addListener(gHandler);
    // The classes registered before it listened (a program started again in one process
    // finds its modules registered already).
    const int32_t count = FComponentManager::countComponents(kProjectFilterCategory);
    for (int32_t i = 0; i < count; ++i) {
        auto* component = dynamic_cast<FPluginComponent*>(FComponentManager::findComponent(kProjectFilterCategory, i));
        FModule* module = component ? component->getModule() : nullptr;
        const std::string name = component ? component->getName().text() : "";
        const auto& listed = gHandler->importNames_;
        const auto& exported = gHandler->exportNames_;
        // A name in either list is passed over, so running the hook again does not list a known
        // filter twice. Components that are no FPluginComponent have a null module here and are
        // skipped too.
        if (!module || std::find(listed.begin(), listed.end(), name) != listed.end() ||
            std::find(exported.begin(), exported.end(), name) != exported.end())
            continue;
        // The manager hands back components, while discover wants a class record, so one is
        // rebuilt from the id, category and name. The category must be filled in because discover
        // checks it again.
        FClassInfo info{};
        std::memcpy(info.cid, component->getClassId().getBytes(), 16);
        std::snprintf(info.category, sizeof info.category, "%s", kProjectFilterCategory);
        std::snprintf(info.name, sizeof info.name, "%s", name.c_str());
        if (FPluginFactoryInterface* factory = module->getPluginFactory())
            gHandler->discover(factory, info);
    }
    return true;
}

CmUnknownInterface* PProjectFilterHandler::getHostContext() const { return host_->base(); }

void PProjectFilterHandler::classRestored(FModule* module, const FClassInfo* info, int32_t index, FDefaults* section)
{
    // Restored and scanned classes are treated alike; classFound uses neither the index nor the
    // section.
    classFound(module, info, index, section);
}

void PProjectFilterHandler::classScanned(FModule* module, const FClassInfo* info, int32_t index, FDefaults* section)
{
    classFound(module, info, index, section);
}

namespace {
bool isProjectFilter(const FClassInfo& info)
{
    // The extra zero byte ends a category that fills its whole field, so strcmp stops inside the
    // array.
    char category[sizeof info.category + 1] = {};
    std::memcpy(category, info.category, sizeof info.category);
    return std::strcmp(category, kProjectFilterCategory) == 0;
}
} // namespace

void PProjectFilterHandler::classFound(FModule* module, const FClassInfo* info, int32_t, FDefaults*)
{
    if (!module || !info || !isProjectFilter(*info))
        return;
    if (FPluginFactoryInterface* factory = module->getPluginFactory())
        discover(factory, *info);
}

// Makes an instance only to read its information and lets it go again, without initialize or
// terminate. The name listed comes from the class record, not from the filter's own information,
// because ComponentRun later creates the component by that name.
void PProjectFilterHandler::discover(FPluginFactoryInterface* factory, const FClassInfo& info)
{
    if (!factory || !isProjectFilter(info))
        return;
    void* face = nullptr;
    bool returned = false;
    if (guarded([&] { return factory->createInstance(info.cid, PProjectFilterInterface::iidBytes, &face); }, returned) !=
            kCmResultOk ||
        !face)
        return;
    auto* filter = static_cast<PProjectFilterInterface*>(face);
    PProjectFilterInfo filterInfo;
    // Zeroed first, so whatever a component leaves unfilled reads as 0; with flags at 0, add lists
    // it nowhere.
    std::memset(&filterInfo, 0, sizeof filterInfo);
    const bool described = guarded([&] { return filter->getFilterInfo(&filterInfo); }, returned) == kCmResultOk;
    // Released before the result is looked at, so an instance that failed to describe itself goes
    // as well.
    guarded([&] { return int32_t(filter->release()); }, returned);
    if (!described)
        return;
    char name[sizeof info.name + 1] = {};
    std::memcpy(name, info.name, sizeof info.name);
    add(name, filterInfo);
}

void PProjectFilterHandler::add(const std::string& name, const PProjectFilterInfo& info)
{
    // Names and types are appended together: index i in both vectors must mean the same filter,
    // which findImportFor relies on. A filter with both flags also appears among the exports.
    if (info.flags & PProjectFilterInfo::kImports) {
        importNames_.push_back(name);
        importTypes_.push_back(filterFileType(info));
    }
    if (info.flags & PProjectFilterInfo::kExports)
        exportNames_.push_back(name);
}

bool PProjectFilterHandler::isSwitchedOn(const std::string& filterName)
{
    const FComponent* component = FComponentManager::findComponent(kProjectFilterCategory, filterName.c_str());
    return !component || component->isAvailable();
}

int32_t PProjectFilterHandler::findImportFor(const FNPath& path) const
{
    FNPath copy(path);
    const FFileType& type = copy.getFileType();
    // Order of discovery decides. If filters 0 and 2 both match the file and 0 is switched off,
    // the answer is 2; with both on it is 0.
    for (size_t i = 0; i < importTypes_.size(); ++i)
        if (type.matches(importTypes_[i]) && i < importNames_.size() && isSwitchedOn(importNames_[i]))
            return int32_t(i);
    return -1;
}

bool PProjectFilterHandler::importFile(const char* filterName, const FNPath* path)
{
    // The component is made before any dialog opens, so a missing or unusable filter ends the
    // import without asking the user anything.
    ComponentRun run(filterName);
    if (!run.filter())
        return false;
    const FFileType type = filterFileType(run.info());

    // The source file.
    FNPath source(kPathFile);
    // A given path skips the dialog and leaves the filter's remembered folder untouched.
    if (path) {
        source = *path;
    } else {
        dialogs::DialogRequest request;
        request.mode = dialogs::DialogMode::openFile;
        request.title = std::string("Import ") + filterName;
        request.filters.push_back(typeFilterOf(type));
        FNPath remembered(kPathFolder);
        // Folders are remembered per filter name; without a stored one the request keeps its
        // default start folder.
        if (remembered.loadDefault(filterName))
            request.startFolder = remembered.nativePath();
        const dialogs::DialogAnswer answer = dialogs::backend().run(request);
        if (answer.paths.empty())
            return false;
        source = FNPath(answer.paths.front().c_str(), kPathFile);
        // The file's parent is stored for the next import. After ascend the path names a folder,
        // so its kind has to change from file to folder as well.
        FNPath folder(source);
        folder.ascend();
        folder.setKind(kPathFolder);
        folder.storeAsDefault(filterName);
    }

    // The working folder of the new project, chosen from the source's folder on.
    FNPath start(source);
    start.ascend();
    start.setKind(kPathFolder);
    FNPath* folder = PPool::chooseProjectFolder(&start);
    // The user may cancel here too; no document exists yet, so there is nothing to undo.
    if (!folder)
        return false;

    auto* document = new PArrangement(folder);
    // The chooser's reference is given back once the document has been constructed from the
    // folder.
    folder->release();
    // The window is created only after a successful import, so a failed one just drops the
    // document and the user never sees it half filled.
    if (!runImport(run, getHostContext(), source, document)) {
        document->release();
        return false;
    }
    MRoot* root = document->getRoot();
    CmStr base;
    source.getBaseName(base);
    document->setName(base.text());
    if (CmObject* window = document->createWindow(0))
        (void)window;
    root->updateTracks();
    if (PPool* pool = root->getPool()) {
        FNPath sourceFolder(source);
        sourceFolder.ascend();
        sourceFolder.setKind(kPathFolder);
        // The source's folder joins the search folders before checkFiles runs, so the check can
        // already use it for media lying beside the imported file.
        pool->addSearchFolder(&sourceFolder);
        pool->checkFiles(false, true);
    }
    if (PArrangeSetup* setup = document->getSetup())
        setup->length = TTime(TTimeDomain(kDomainSeconds), root->getEnd() - root->getStart());
    MProject::instance().activateRoot(root);
    document->changed(1);
    // The project interface's end brings the root's track bookkeeping up to date again.
    root->updateTracks();
    return true;
}

namespace {
// The export over a project interface, then terminate; the target's interface when there
// is a target. True when the component exported.
bool runExport(ComponentRun& run, PArrangement* document, FNPath* target)
{
    // A null target tells the component that there is no host file to write to.
    FPathInterface* targetFace = target ? pathInterfaceFor(target) : nullptr;
    auto* project = new PFilterProject(document);
    // The component is already initialized by the caller, unlike in runImport, which does that
    // itself. Unless the export threw, terminate has also run by the time this returns, so project
    // and target stay valid throughout both calls and are dropped only below.
    const int32_t result = run.run([&] { return run.filter()->exportProject(targetFace, project); });
    PFilterEvent::releaseAll();
    delete project;
    if (targetFace)
        targetFace->release();
    return result == kCmResultOk;
}
} // namespace

bool PProjectFilterHandler::importInto(const char* filterName, const FNPath& source, PArrangement* document)
{
    ComponentRun run(filterName);
    // The order of the tests matters: runImport uses both the filter and the document without
    // checking them for null. On failure the document stays with the caller, who owns it.
    return run.filter() && document && runImport(run, getHostContext(), source, document);
}

bool PProjectFilterHandler::exportTo(const char* filterName, PArrangement* document, const FNPath& target)
{
    if (!document || !document->getRoot())
        return false;
    ComponentRun run(filterName);
    if (!run.filter() || !run.initialize(getHostContext()))
        return false;
    const bool withoutFile = (run.info().flags & PProjectFilterInfo::kExportsWithoutFile) != 0;
    FNPath path(target);
    // Must be read before the export, since afterwards a file made by the run looks like one that
    // was there before. A failed run over an existing file leaves that file; one that created the
    // file has it removed below.
    const bool existed = exists(path);
    if (runExport(run, document, withoutFile ? nullptr : &path))
        return true;
    if (!withoutFile && !existed && exists(path))
        FNFileSystem::getNativeFileSystem().removeFile(&path);
    return false;
}

bool PProjectFilterHandler::exportProject(const char* filterName, PArrangement* document)
{
    if (!document || !document->getRoot())
        return false;
    ComponentRun run(filterName);
    if (!run.filter() || !run.initialize(getHostContext()))
        return false;
    const FFileType type = filterFileType(run.info());
    // Such a filter gets no save dialog and no target, and its failure is reported by the return
    // value alone, without an alert.
    const bool withoutFile = (run.info().flags & PProjectFilterInfo::kExportsWithoutFile) != 0;
    FNPath target(kPathFile);
    bool existed = false;
    if (!withoutFile) {
        dialogs::DialogRequest request;
        request.mode = dialogs::DialogMode::saveFile;
        request.title = std::string(kExport.getText()) + " " + (type.getDescription() ? type.getDescription() : "");
        request.filters.push_back(typeFilterOf(type));
        const dialogs::DialogAnswer answer = dialogs::backend().run(request);
        if (answer.paths.empty())
            return false;
        target = FNPath(answer.paths.front().c_str(), kPathFile);
        // Noted before the component can write, for the clean-up after a failure.
        existed = exists(target);
    }
    if (runExport(run, document, withoutFile ? nullptr : &target))
        return true;
    if (!withoutFile) {
        dialogs::AlertRequest alert;
        alert.kind = dialogs::AlertKind::note;
        alert.message = std::string(kCouldNotExport.getText()) + " " + target.getName();
        alert.buttons.emplace_back(standardWords::OK.getText());
        dialogs::alertBackend().run(alert);
        // Only what the run made goes: a file the user chose to replace was already there.
        if (!existed && exists(target))
            FNFileSystem::getNativeFileSystem().removeFile(&target);
    }
    return false;
}

} // namespace lumetra
