/*
 * Opens, saves, creates and auto-saves project documents, each stored as a container of named
 * roots: arrangement, device stream, window layout and program version. Opening runs from path
 * checks and the offer of a later backup through readContainer to folder connection, activation
 * and the window; new projects made from a template share the reader and the window step. Saving
 * runs from saveProject through writeProjectFile to writeContainer, and the written bytes are
 * checked before they replace the target. Auto save goes the same way with a path of the backup
 * type, and that type alone makes saveProject treat it differently. State sits in one instance:
 * lastOpen_ tells how the latest open ended, while the clock, hooks, write wrapper and read-back
 * limit can be replaced.
 */
#include "project/document/PProjectFiles.h"

#include "devices/core/PStudio.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FArchive.h"
#include "foundation/text/UTranslator.h"
#include "framework/GApplicationHooks.h"
#include "framework/application/GRecentDocumentPaths.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "persistence/archives/FRiffFile.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/FFinderStamp.h"
#include "persistence/files/FSafeSave.h"
#include "persistence/files/ProgramFileTypes.h"
#include "persistence/streams/FBufferedStream.h"
#include "persistence/streams/FFileStream.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/BusyCursor.h"
#include "platform/dialogs/Progress.h"
#include "platform/fsmeta/FsMeta.h"
#include "project/document/PAppVersion.h"
#include "project/document/PArrangement.h"
#include "project/document/PMovedMediaPaths.h"
#include "project/document/PWindowLayoutHooks.h"
#include "project/document/ProjectArchiveClasses.h"
#include "transport/TGTransport.h"

#include <cctype>
#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra {

namespace {

// Root names are part of the file format: reader and writer both look roots up by these strings,
// so changing one hides that root in files already saved.
constexpr const char* kArrangementRoot = "Arrangement1";
constexpr const char* kDevicesRoot = "Devices";
constexpr const char* kLayoutsRoot = "WindowLayouts";
constexpr const char* kVersionRoot = "Version";
// Serves both as the class a stored layout must have on reading and as the class written for kept
// raw layout bytes, so the two sides stay in step.
constexpr const char* kLayoutClass = "UWindowLayout";

// Declared early because readSideRoots needs the filter before LayoutClasses is defined.
const FClassFilter& layoutArchiveClasses();

// Fills each "%s" in order. Surplus arguments are ignored and surplus placeholders stay in the
// text.
std::string format(const char* text, std::initializer_list<std::string> arguments)
{
    std::string message = text;
    size_t from = 0;
    for (const std::string& argument : arguments) {
        const size_t at = message.find("%s", from);
        if (at == std::string::npos)
            break;
        message.replace(at, 2, argument);
        // The search goes on behind the inserted text, so a file name that itself contains "%s" is
        // not filled by the next argument.
        from = at + argument.size();
    }
    return message;
}

// Expects a message already translated, while the button labels are translated here. Callers count
// the answer from 1 in the order of the labels: with {"Open", "No"}, 1 means Open.
int32_t alert(bool caution, const std::string& message, std::initializer_list<const char*> buttons)
{
    dialogs::AlertRequest request;
    request.kind = caution ? dialogs::AlertKind::caution : dialogs::AlertKind::note;
    request.message = message;
    for (const char* button : buttons)
        request.buttons.emplace_back(tr(button));
    return dialogs::alertBackend().run(request).button;
}

void note(const std::string& message) { alert(false, message, {"OK"}); }

// Owns one reference to a path and releases it on every way out of a scope. It cannot be copied,
// since two holders would release the same reference twice. Code that replaces the path member
// directly must first release what it holds.
struct PathRef {
    FNPath* path = nullptr;
    PathRef() = default;
    explicit PathRef(FNPath* p) : path(p) {}
    PathRef(const PathRef&) = delete;
    PathRef& operator=(const PathRef&) = delete;
    ~PathRef()
    {
        if (path)
            path->release();
    }
    FNPath* get() const { return path; }
    // Gives the reference to the caller and leaves the holder empty, so its destructor releases
    // nothing.
    FNPath* take()
    {
        FNPath* p = path;
        path = nullptr;
        return p;
    }
};

// The caller owns the copy, so it can change type, extension or name without touching the original
// path.
FNPath* copyPath(const FNPath& path) { return static_cast<FNPath*>(path.clone()); }

// Returns false and leaves out untouched when the file cannot be examined, which callers take as
// "there is no such file to compare".
bool modificationTime(const std::string& native, struct timespec& out)
{
    struct stat status;
    if (::stat(native.c_str(), &status) != 0)
        return false;
    out = status.st_mtim;
    return true;
}

// Strict comparison, with nanoseconds deciding only within the same second: 10 s + 5 ns is later
// than 10 s + 3 ns, and equal times give false.
bool later(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

bool hasType(FNPath* path, const FFileType& type)
{
    FFileType own = path->getFileType();
    return own.matches(type);
}

// Counts the sibling program's project type as a document too, because the list is asked for with
// withSibling set.
bool isDocumentType(FNPath* path)
{
    std::vector<FFileType> types;
    PProjectFiles::getDocumentFileTypes(true, types);
    for (const FFileType& type : types)
        if (hasType(path, type))
            return true;
    return false;
}

// Reads the "Devices" and "WindowLayouts" roots into the document.
void readSideRoots(FRiffFile& container, PArrangement* document)
{
    // Both side roots are optional. A missing root or an unexpected stored class is passed over
    // without an error, so the project still opens. The class name is compared before restoreRoot,
    // so no object of another class is asked for.
    const int32_t devices = container.findRoot(kDevicesRoot);
    if (devices >= 0 && container.getRoot(devices)->className == "FMemoryStream") {
        if (CmObject* object = container.restoreRoot(kDevicesRoot)) {
            if (auto* stream = dynamic_cast<FMemoryStream*>(object)) {
                stream->compact();
                // The reference from restoreRoot goes to the document here, which is why only the
                // branch with the wrong type releases it.
                document->setDeviceSetupStream(stream);
            } else {
                object->release();
            }
        }
    }
    // With the window layer the layout is read as its object; without it (or when it
    // cannot be read) its bytes are kept and written back, so that a save here loses none.
    const int32_t layouts = container.findRoot(kLayoutsRoot);
    if (layouts < 0 || container.getRoot(layouts)->className != kLayoutClass)
        return;
    if (PWindowLayoutHooks* hooks = PWindowLayoutHooks::get();
        hooks && container.getRoot(layouts)->className == hooks->getLayoutClassName()) {
        // The wider filter applies to this one root. The project filter is put back directly
        // afterwards, whether or not the layout could be read.
        container.setClassFilter(&layoutArchiveClasses());
        CmObject* object = container.restoreRoot(kLayoutsRoot);
        container.setClassFilter(&projectArchiveClasses());
        if (object && object->isA(kLayoutClass)) {
            // Handed over without a release, and the return keeps the raw bytes from being stored
            // as well: a document gets either the layout object or its bytes from here.
            document->setStoredLayout(object);
            return;
        }
        if (object)
            object->release();
    }
    // Reached without a window layer, with a layer that uses another class name, or after a failed
    // restore.
    std::vector<uint8_t> bytes;
    if (container.readRootBytes(kLayoutsRoot, bytes))
        document->setKeptLayouts(std::move(bytes));
}

// A stored layout may hold what the project's classes hold (a window's saved models).
class LayoutClasses : public FClassFilter {
public:
    bool allows(const FClass& record) const override
    {
        return projectArchiveClasses().allows(record) || own_.allows(record);
    }

private:
    FClassAllowList own_{kLayoutClass};
};

const FClassFilter& layoutArchiveClasses()
{
    // Made on first use and kept for the life of the process, so a container may hold the
    // reference without caring about destruction order at exit.
    static const LayoutClasses* classes = new LayoutClasses;
    return *classes;
}

// Passes reads to the file and shows how far they got.
class ProgressReader : public FStream {
public:
    ProgressReader(FStream* file, double maximum) : file_(file), maximum_(maximum)
    {
        // Holds its own reference, so the file outlives the wrapper even if the caller lets go
        // first.
        file_->retain();
        byteOrder = file->byteOrder;
    }
    ~ProgressReader() override { file_->release(); }
    CmObject* clone() const override { return nullptr; }
    int64_t read(void* buffer, int64_t count) override
    {
        const int64_t got = file_->read(buffer, count);
        const double position = double(file_->tell());
        // The position is taken after the read. With a maximum of 1000 and a position of 250 the
        // bar shows 0.25. Positions past the maximum are held at 1.0, and a maximum of zero or
        // less shows 1.0 without dividing.
        dialogs::progressBackend().setFraction(maximum_ > 0.0 ? std::min(1.0, position / maximum_) : 1.0);
        return got;
    }
    int64_t write(const void*, int64_t) override { return 0; }
    int64_t seek(int64_t offset, int32_t mode) override { return file_->seek(offset, mode); }
    int64_t tell() override { return file_->tell(); }
    void rewind() override { file_->rewind(); }

private:
    FStream* file_;
    double maximum_;
};

} // namespace

PProjectFiles& PProjectFiles::instance()
{
    static PProjectFiles* files = new PProjectFiles; // never destroyed
    return *files;
}

// The interval of 600000 ms is ten minutes. With lastAutoSave_ at 0, a test clock has to return at
// least 600001 before handleAutoSave does anything.
void PProjectFiles::resetForTesting()
{
    PProjectFiles& files = instance();
    files.autoOn_ = true;
    files.autoInterval_ = 600000;
    files.lastAutoSave_ = 0;
    files.autoSaving_ = false;
    files.clock_ = nullptr;
    files.hooks_ = nullptr;
    files.writeWrapper_ = nullptr;
    files.writtenHook_ = nullptr;
    files.wholeReadBackLimit_ = kWholeReadBackLimit;
}

// Falls back to one shared default object when no hooks are installed, so callers use the result
// without a null check.
PProjectFilesHooks& PProjectFiles::hooks()
{
    static PProjectFilesHooks none;
    return hooks_ ? *hooks_ : none;
}

const FFileType& PProjectFiles::getDocumentFileType() { return programFileType(FProgramType::kLumetraProject); }

const FFileType& PProjectFiles::getBackupFileType() { return programFileType(FProgramType::kProjectBackup); }

// False when either file cannot be examined, and also when both times are equal.
bool PProjectFiles::isModifiedLater(const std::string& native, const std::string& than)
{
    struct timespec first {}, second {};
    return modificationTime(native, first) && modificationTime(than, second) && later(first, second);
}

// Appends without clearing the vector, with the program's own type ahead of the sibling's.
void PProjectFiles::getDocumentFileTypes(bool withSibling, std::vector<FFileType>& types)
{
    types.push_back(getDocumentFileType());
    if (withSibling)
        types.push_back(programFileType(FProgramType::kSorvaneProject));
}

// Only stores the values; they count from the next handleAutoSave call. The time of the last auto
// save is kept, so a shorter interval can fall due at once.
void PProjectFiles::setAutoSave(bool on, int64_t intervalMilliseconds)
{
    autoOn_ = on;
    autoInterval_ = intervalMilliseconds;
}

// The clock must return milliseconds, the unit of the interval. An empty function brings back the
// steady clock.
void PProjectFiles::setClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }

// --- Reading -------------------------------------------------------------------------------

PArrangement* PProjectFiles::readContainer(FStream& stream, bool& tooNew, std::string& versionText, bool checkVersion,
                                          std::string* failure)
{
    // Results are reset first, so a caller never sees values from an earlier read. The returned
    // document carries a reference for the caller; null means failure, with the reason in failure,
    // or tooNew set and the reason left empty.
    tooNew = false;
    versionText.clear();
    std::string ignored;
    // Lets the rest of the function write its reason without asking each time whether the caller
    // wanted one.
    std::string& why = failure ? *failure : ignored;
    why.clear();
    FRiffFile container(&stream);
    // The filter is in place before anything is read, so it covers each root restored below.
    container.setClassFilter(&projectArchiveClasses());
    if (!container.read(kForm)) {
        why = container.getFailure();
        return nullptr;
    }
    // Which program wrote the file, for a record that cannot be read.
    std::string madeBy;
    {
        // The version is read ahead of the arrangement, so a file of a newer format is turned away
        // before its records are tried. A missing version root is no error: tooNew stays false and
        // the text stays empty.
        const int32_t index = container.findRoot(kVersionRoot);
        if (index >= 0 && container.getRoot(index)->className == "PAppVersion") {
            if (CmObject* object = container.restoreRoot(kVersionRoot)) {
                if (auto* version = dynamic_cast<PAppVersion*>(object)) {
                    versionText = version->getVersion().text() ? version->getVersion().text() : "";
                    // With checkVersion false a higher file version does not stop the read, yet
                    // versionText is still filled in.
                    tooNew = checkVersion && version->getFileVersion() > PAppVersion::kFileVersion;
                    const char* application = version->getApplication().text();
                    // The space is added only after a non-empty application name: "App" and "2.1"
                    // give "App 2.1", while no name gives just "2.1".
                    madeBy = std::string(application ? application : "") + (application && *application ? " " : "") +
                             versionText;
                }
                object->release();
            }
        }
        if (tooNew)
            return nullptr;
    }
    // The stored class is checked before anything is made.
    const int32_t index = container.findRoot(kArrangementRoot);
    if (index < 0 || container.getRoot(index)->className != "PArrangement") {
        why = index < 0 ? "it holds no arrangement" : "its arrangement is stored as \"" +
                                                           container.getRoot(index)->className + "\"";
        return nullptr;
    }
    CmObject* object = container.restoreRoot(kArrangementRoot);
    auto* document = dynamic_cast<PArrangement*>(object);
    // Covers both a restore that gave nothing and an object of another class. The container's own
    // reason is preferred, since it can name the record that failed.
    if (!document) {
        why = container.getFailure().empty() ? "its arrangement cannot be read" : container.getFailure();
        if (!madeBy.empty())
            why += " (the file was written by " + madeBy + ")";
        if (object)
            object->release();
        return nullptr;
    }
    // Comes last because the side roots need a document to go into; failures there do not undo the
    // open.
    readSideRoots(container, document);
    return document;
}

PArrangement* PProjectFiles::openProject(FNPath* given, bool skipAlreadyOpen)
{
    // Set to cancelled at the start, so the plain null returns after a dismissed file dialog
    // already report the right outcome.
    lastOpen_ = PProjectOpenOutcome{PProjectOpenStatus::cancelled, {}};
    // Each failure says why: the alert it showed, or the reason when it showed none.
    auto refuse = [this](PProjectOpenStatus status, const std::string& reason, bool shown) -> PArrangement* {
        lastOpen_ = PProjectOpenOutcome{status, reason};
        if (shown)
            note(reason);
        return nullptr;
    };
    if (given && hasType(given, programFileType(FProgramType::kPool)))
        return refuse(PProjectOpenStatus::invalid, tr("A pool file is no project."), false);
    PathRef chosen;
    FNPath* path = given;
    if (!path) {
        FNPath folder(kPathFolder);
        folder.loadDefault("Project");
        std::vector<FFileType> list;
        getDocumentFileTypes(true, list);
        // The list owns nothing: the types are the vector's.
        CmLinkedList types;
        types.setOwnershipMode(CmContainer::Mode(0));
        for (FFileType& type : list)
            types.add(&type);
        FPath* picked =
            FNFileSystem::getNativeFileSystem().chooseFile(tr("Open Project"), &types, 0, &folder, nullptr, 0, 0);
        types.removeAll();
        if (!picked)
            return nullptr;
        chosen.path = dynamic_cast<FNPath*>(picked);
        if (!chosen.path) {
            picked->release();
            return nullptr;
        }
        // The folder is remembered as soon as a file is picked, so the next dialog starts there
        // even if this project then fails to open.
        FNPath parent(*chosen.path);
        parent.ascend();
        parent.storeAsDefault("Project");
        path = chosen.path;
    }
    // Works on a private copy: the caller's path stays as it was, and the copy can be swapped
    // below when a backup is opened instead.
    PathRef retained(copyPath(*path));
    path = retained.get();

    // Runs before the backup question, so a project found open here is brought to the front
    // without being asked about or read again. The returned document is the open one, with no
    // extra reference taken for the caller.
    if (!skipAlreadyOpen) {
        GApplicationHooks& application = GApplicationHooks::get();
        for (int32_t i = 0; i < application.countDocuments(); ++i) {
            GDocument* open = application.getDocument(i);
            if (open && open->getPath() && open->getPath()->isSamePath(*path)) {
                if (auto* arrangement = dynamic_cast<PArrangement*>(open)) {
                    hooks().bringToFront(arrangement);
                    lastOpen_ = PProjectOpenOutcome{PProjectOpenStatus::opened, {}};
                    return arrangement;
                }
                return refuse(PProjectOpenStatus::invalid, tr("Another document is open for this file."), false);
            }
        }
    }

    // A backup written after the project (an auto save of unsaved work) is offered.
    struct timespec projectTime, backupTime;
    // If the project file itself is missing, no backup is offered and the open fails further down.
    if (modificationTime(path->nativePath(), projectTime)) {
        PathRef backup(copyPath(*path));
        backup.get()->setFileType(getBackupFileType());
        backup.get()->addExtension(true);
        if (modificationTime(backup.get()->nativePath(), backupTime) && later(backupTime, projectTime)) {
            const int32_t answer = alert(
                true, tr("A backup project newer than this project exists!\nDo you want to open this backup project?"),
                {"Open", "No"});
            if (answer == 1) {
                PPool::deleteCache(path);
                // The older project file stays in place. The backup gets the document type and a
                // free name derived from the project's, and is then opened under that name.
                PathRef fresh(copyPath(*path));
                fresh.get()->setFileType(getDocumentFileType());
                fresh.get()->makeUniqueName();
                note(format(tr("This backup project \"%s\" will be renamed \"%s\""),
                            {backup.get()->getName(), fresh.get()->getName()}));
                if (fsmeta::renameItem(backup.get()->nativePath().c_str(), fresh.get()->nativePath().c_str()) != 0) {
                    return refuse(PProjectOpenStatus::unreadable,
                                  tr("This backup project can not be renamed!\nThere might be a problem of write permission."),
                                  true);
                }
                // Drops the old copy before taking over the new one. The local path pointer has to
                // be fetched again, because it still points to the copy just released.
                retained.path->release();
                retained.path = fresh.take();
                path = retained.get();
            } else if (alert(true, tr("Do you want to delete the backup project?"), {"Delete", "Keep"}) == 1) {
                // Any answer other than 1 leaves the backup in place, and the question returns at
                // the next open for as long as the backup is the later file.
                fsmeta::removeItem(backup.get()->nativePath().c_str());
            }
        }
    }

    auto* file = new FFileStream(1);
    if (!file->openNative(path->nativePath().c_str(), "rb")) {
        file->release();
        return refuse(PProjectOpenStatus::unreadable, format(tr("Can not open project file \"%s\" !"), {path->getName()}),
                      true);
    }
    const int64_t size = file->getSize();
    const bool showProgress = size > kProgressThreshold;
    PArrangement* document = nullptr;
    bool tooNew = false;
    std::string versionText;
    std::string failure;
    {
        // Optional, so that only one kind of feedback appears: a progress bar above the size
        // threshold, a busy cursor otherwise. The cursor lasts until the end of this block.
        std::optional<dialogs::BusyCursorScope> busy;
        if (showProgress) {
            dialogs::ProgressRequest request;
            request.title = tr("Reading Project File...");
            dialogs::progressBackend().begin(request);
            dialogs::progressBackend().setText(path->getName());
        } else {
            busy.emplace();
        }
        file->byteOrder = 1;
        FStream* source = file;
        if (showProgress)
            source = new ProgressReader(file, double(size - 50));
        auto* buffered = new FBufferedStream(source, kOpenBufferSize, false);
        // If the buffer could not be set up, reading goes straight to the source, slower but with
        // the same result.
        FStream* stream = buffered->isValid() ? static_cast<FStream*>(buffered) : source;
        stream->byteOrder = 1;
        document = readContainer(*stream, tooNew, versionText, true, &failure);
        if (showProgress)
            dialogs::progressBackend().end();
        // Streams are released from the outside in: buffer, then progress wrapper, then file,
        // since each outer one reads through the next.
        buffered->release();
        if (source != file)
            source->release();
        file->close();
        file->release();
    }
    // The alert names the file, then the stored record that failed and why.
    auto invalid = [&](std::string why) {
        // Turns a reason into a sentence: "it holds no arrangement" becomes "It holds no
        // arrangement." The text must not be empty, which is why the call below supplies a
        // default.
        why[0] = char(std::toupper(static_cast<unsigned char>(why[0])));
        return refuse(PProjectOpenStatus::invalid,
                      format(tr("Invalid project file \"%s\" !"), {path->getName()}) + "\n" + why + ".", true);
    };
    if (!document || !document->isValid()) {
        if (document) {
            document->release();
            failure = "its arrangement is empty";
        }
        // Tested ahead of the general failure, because readContainer leaves the reason empty for a
        // newer file and the user would otherwise only learn that it is invalid.
        if (tooNew)
            return refuse(PProjectOpenStatus::tooNew,
                          format(tr("Project \"%s\" is %s.\n%s of %s cannot load it."),
                                 {path->getName(), versionText, PAppVersion::kVersionText, PAppVersion::kApplicationName}),
                          true);
        return invalid(failure.empty() ? "it cannot be read" : failure);
    }
    MRoot* root = document->getRoot();
    if (!root->getPool()) {
        document->release();
        return invalid("its arrangement holds no pool");
    }
    root->getPool()->readCache(path);
    // Where the project was saved, for the media whose place is relative to it.
    PathRef savedFolder(root->getPool()->getFolderPath() ? copyPath(*root->getPool()->getFolderPath()) : nullptr);
    // A refusal ends the open before the document has a path, a window or a place in the recent
    // list. No further alert is shown for it.
    if (!root->getPool()->connectToProjectFolder(path, true)) {
        document->release();
        return refuse(PProjectOpenStatus::folderRefused, tr("The project's folder was not confirmed."), false);
    }
    // Media are looked up again only when both folders are known and differ; a project that stayed
    // in place skips this.
    if (FNPath* folderNow = root->getPool()->getFolderPath(); savedFolder.get() && folderNow &&
                                                              !savedFolder.get()->isEqual(folderNow))
        resolveMovedMedia(*root->getPool(), *savedFolder.get(), *folderNow, true);
    // Steps that can refuse the project lie above this point, so only a project that is really
    // opened enters the recent list.
    document->setPath(path);
    GRecentDocumentPaths::instance().add(path);
    {
        dialogs::BusyCursorScope busy;
        MProject::instance().activateRoot(root);
    }
    openProjectWindow(document);
    // Quietly: only missing files are worth a word (the missing-files panel).
    root->getPool()->checkFiles(false, true);
    // Cleared after the other steps, so that changes they made to the document while opening it do
    // not count as unsaved work.
    document->clearModified();
    lastOpen_ = PProjectOpenOutcome{PProjectOpenStatus::opened, {}};
    return document;
}

// --- Writing -------------------------------------------------------------------------------

bool PProjectFiles::writeContainer(FStream& stream, PArrangement* document, FRiffWriteLog* log, std::string* why)
{
    // A local object that the container refers to as a root, so write has to finish before this
    // function returns.
    PAppVersion version = PAppVersion::current();
    FRiffFile container(&stream);
    container.addRoot(kArrangementRoot, document, &projectArchiveClasses());
    if (FMemoryStream* devices = document->getDeviceSetupStream())
        container.addRoot(kDevicesRoot, devices);
    // The windows of this project as they are now; without the window layer the layout
    // read from the file goes back as it came.
    CmObject* layout = nullptr;
    // The captured layout has first claim, then the layout object read from the file, then its raw
    // bytes. At most one of them is added, so the file never holds two layout roots.
    if (PWindowLayoutHooks* hooks = PWindowLayoutHooks::get())
        layout = hooks->captureLayout(document->getRoot());
    if (layout)
        container.addRoot(kLayoutsRoot, layout);
    else if (document->getStoredLayout())
        container.addRoot(kLayoutsRoot, document->getStoredLayout());
    else if (!document->getKeptLayouts().empty())
        container.addRawRoot(kLayoutsRoot, kLayoutClass, &document->getKeptLayouts());
    container.addRoot(kVersionRoot, &version);
    const bool written = container.write(kForm, log);
    // Released only after write, which still needs the object; the other roots belong to the
    // document or the stack.
    if (layout)
        layout->release();
    if (!written && why)
        *why = container.getFailure();
    return written;
}

bool PProjectFiles::writeProjectFile(PArrangement* document, const std::string& target, bool createOnly,
                                     FSafeSaveResult& result)
{
    // A value the reader refuses makes a file that does not open: found here, before a
    // byte is written, since the written file is checked for its structure only.
    std::string refused = !document->isValid() ? std::string("its arrangement is empty")
                                               : document->getRoot()->unreadableValue();
    if (!refused.empty()) {
        // Starts from an empty result, so no error code or flag from an earlier attempt is left
        // beside this text.
        result = FSafeSaveResult{};
        result.text = "The written file would not read back: " + refused + ".";
        return false;
    }
    // Filled by body and read by check, so it must outlive both and body has to run first.
    FRiffWriteLog log;
    auto body = [&](FFileStream& file) {
        file.byteOrder = 1;
        FStream* base = &file;
        FStream* wrapped = nullptr;
        // The wrapper sits between buffer and file, so it sees the bytes as the buffer passes them
        // on, not each small write.
        if (writeWrapper_) {
            wrapped = writeWrapper_(&file);
            base = wrapped;
        }
        auto* buffered = new FBufferedStream(base, kSaveBufferSize, true);
        FStream* stream = buffered->isValid() ? static_cast<FStream*>(buffered) : base;
        stream->byteOrder = 1;
        bool ok = writeContainer(*stream, document, &log, &refused);
        // Flushed before hasWriteFailed is asked: the last bytes may still be in the buffer, and
        // an error in writing them shows only now.
        stream->flush();
        ok = ok && !buffered->hasWriteFailed();
        buffered->release();
        if (wrapped) {
            // The wrapper may hold bytes too; it is flushed once the buffer above it has delivered
            // everything, and before the file goes back to the caller.
            wrapped->flush();
            wrapped->release();
        }
        return ok;
    };
    // What was written must be what the write put there before it replaces the file that
    // opens: the container, its roots and every object record's class and size, checked
    // against the write's own log without making the objects again.
    // What was written must be what the write put there before it replaces the file that
    // opens: the container, its roots and every object record's class and size, checked
    // against the write's own log without making the objects again. A file small enough
    // that making them costs little is also read back whole, for a record whose own
    // reader refuses what its writer wrote.
    auto check = [this, &log](const std::string& written, std::string& why) {
        // Called before the file is opened for checking, so whatever the hook does to it is seen
        // by the check.
        if (writtenHook_)
            writtenHook_(written);
        auto* file = new FFileStream(1);
        bool valid = false;
        if (file->openNative(written.c_str(), "rb")) {
            file->byteOrder = 1;
            auto* buffered = new FBufferedStream(file, kOpenBufferSize, false);
            FStream* stream = buffered->isValid() ? static_cast<FStream*>(buffered) : static_cast<FStream*>(file);
            stream->byteOrder = 1;
            valid = FRiffFile::checkWritten(*stream, kForm, log, why);
            // With a limit of 1000, a logged length of 988 gives 12 + 988 = 1000 and is still read
            // back whole; 989 is not.
            if (valid && 12 + log.length <= wholeReadBackLimit_) {
                // The structure check has moved the position, and readContainer expects the
                // container's start.
                stream->rewind();
                bool tooNew = false;
                std::string versionText;
                // The document made here serves only as proof and is released again. The version
                // is not compared, since the file was just written by this program.
                PArrangement* document = readContainer(*stream, tooNew, versionText, false, &why);
                valid = document && document->isValid();
                if (document) {
                    // A null document already has its reason from readContainer; only one that was
                    // read but is empty needs a text here.
                    if (!valid)
                        why = "its arrangement is empty";
                    document->release();
                }
            }
            buffered->release();
            file->close();
        } else {
            why = "it cannot be opened";
        }
        file->release();
        return valid;
    };
    const bool saved = saveFileSafely(target, body, createOnly ? FSafeSaveMode::createOnly : FSafeSaveMode::replace,
                                      &result, check);
    // Replaces the text only when no system error was recorded, so that a cause such as a full
    // disk is not hidden behind the writer's refusal.
    if (!saved && !refused.empty() && result.error == 0)
        result.text = "The written file would not read back: " + refused + ".";
    return saved;
}

bool PProjectFiles::saveProject(PArrangement* document, FNPath* given)
{
    // A missing document, or no path from either the caller or the document, returns false without
    // an alert. Later write failures do show one.
    if (!document)
        return false;
    FNPath* targetPath = given ? given : document->getPath();
    if (!targetPath)
        return false;
    PathRef target(copyPath(*targetPath));
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    const bool existed = files.exists(target.get());
    PathRef newFile;
    if (existed && !files.isWritable(target.get())) {
        // Answer 1 makes the file writable and goes on, 2 leaves it alone and picks a free name,
        // and anything else cancels with nothing written.
        const int32_t answer =
            alert(true, tr("The project file is read only!\nDo you want to overwrite it or create a new file?"),
                  {"Overwrite", "New", "Cancel"});
        if (answer != 1 && answer != 2)
            return false;
        if (answer == 2) {
            newFile.path = copyPath(*target.get());
            newFile.path->setFileType(getDocumentFileType());
            newFile.path->makeUniqueName();
        } else {
            files.setWritable(target.get(), true);
        }
    }
    // Decided by the target's type, not by autoSaving_, so any save to a path of the backup type
    // is handled as an auto save.
    const bool autoSave = hasType(target.get(), getBackupFileType());
    FSafeSaveResult result;
    bool ok;
    {
        dialogs::BusyCursorScope busy;
        if (newFile.get()) {
            ok = writeProjectFile(document, newFile.get()->nativePath(), true, result);
        } else {
            ok = writeProjectFile(document, target.get()->nativePath(), false, result);
            // Tried again only when replacing the old file was what failed. Other errors, such as
            // a value that cannot be written, would fail under a new name as well.
            if (!ok && result.replaceFailed) {
                // The old file stays; the project goes beside it under a free name.
                newFile.path = copyPath(*target.get());
                newFile.path->setFileType(getDocumentFileType());
                newFile.path->makeUniqueName();
                // Kept apart from the first result: if this attempt fails too, its reason is the
                // one shown, because it was the last thing tried.
                FSafeSaveResult second;
                ok = writeProjectFile(document, newFile.get()->nativePath(), true, second);
                if (ok)
                    note(format(tr("The project could not be replaced!\nIt has been stored as new file \"%s\" instead!"),
                                {newFile.get()->getName()}));
                else
                    result = second;
            }
        }
        // Backups get no cache. For a project that went to a new name, the cache is written for
        // that name and not for the original target.
        if (ok && !autoSave && document->getRoot() && document->getRoot()->getPool())
            document->getRoot()->getPool()->writeCache(newFile.get() ? newFile.get() : target.get());
    }
    if (!ok) {
        std::string message = tr("The project could not be saved, because:\n");
        message += result.fullText();
        // Uses the state from before the write: a target that existed is reported as unchanged, a
        // new one as not created.
        message += existed ? tr("\nThe previous version of the project has been left unchanged.")
                           : tr("\nNo new project could be created.");
        note(message);
        return false;
    }
    // The written file carries the program's creator and its type.
    stampCreatedFile((newFile.get() ? newFile.get() : target.get())->nativePath(),
                     (autoSave ? getBackupFileType() : getDocumentFileType()).getMacType());
    // The document follows its file only when the name changed during the save. Writing to the
    // target as planned leaves the document's path alone, so a backup save does not redirect later
    // saves.
    if (newFile.get())
        document->setPath(newFile.get());
    // A save to a given path, such as an auto save, does not touch the recent list.
    if (!given && document->getPath())
        GRecentDocumentPaths::instance().add(document->getPath());
    return true;
}

// --- New projects --------------------------------------------------------------------------

PArrangement* PProjectFiles::newProject(bool noTemplateDialog)
{
    // An empty path means a project without a template. That is different from no value at all,
    // which is a cancelled dialog and ends the call.
    std::string templatePath;
    if (!noTemplateDialog) {
        std::optional<std::string> chosen = hooks().chooseTemplate();
        if (!chosen)
            return nullptr;
        templatePath = *chosen;
    }
    // Uses its own remembered folder, "Project Dir", separate from the "Project" folder of the
    // open dialog.
    FNPath defaultFolder(kPathFolder);
    defaultFolder.loadDefault("Project Dir");
    PathRef folder(PPool::chooseProjectFolder(&defaultFolder));
    if (!folder.get())
        return nullptr;
    folder.get()->storeAsDefault("Project Dir");

    if (templatePath.empty()) {
        auto* document = new PArrangement(folder.get());
        // The root is made active before the window is created, the same order as for opened
        // projects.
        MProject::instance().activateRoot(document->getRoot());
        CmObject* window = document->createWindow(0);
        hooks().showWindow(document, window);
        return document;
    }
    FNPath templateFile(templatePath.c_str(), kPathFile);
    templateFile.setFileType(getDocumentFileType());
    // A template named without the project extension gets it; one that has it keeps its name.
    CmStr extension;
    if (!templateFile.getExtension(extension) || std::strcmp(extension.text() ? extension.text() : "",
                                                               getDocumentFileType().getExtension()) != 0)
        templateFile.addExtension(false);
    auto* file = new FFileStream(1);
    PArrangement* document = nullptr;
    bool tooNew = false;
    std::string versionText;
    if (file->openNative(templateFile.nativePath().c_str(), "rb")) {
        file->byteOrder = 1;
        // The version is not compared for templates, and a file that cannot be read returns null
        // without an alert; one that reads but is empty is reported below.
        document = readContainer(*file, tooNew, versionText, false);
        file->close();
    }
    file->release();
    if (!document)
        return nullptr;
    if (!document->isValid()) {
        document->release();
        note(tr("The template file could not be opened."));
        return nullptr;
    }
    // Forgets the template's path, so a plain save cannot write over the template: saveProject
    // returns false until a path is given.
    document->setPath(nullptr);
    MRoot* root = document->getRoot();
    // Root and pool each keep a working directory, so both are set. handleAutoSave relies on the
    // root's to place the backup of a project that has no path.
    root->setWorkingDirectory(folder.get());
    if (PPool* pool = root->getPool())
        pool->setWorkingDirectory(folder.get());
    MProject::instance().activateRoot(root);
    openProjectWindow(document);
    return document;
}

// Expects a document whose root is already active. It holds one reference to the layout from here
// to the end, because the attribute that carried it may be removed on the way.
void PProjectFiles::openProjectWindow(PArrangement* document)
{
    MRoot* root = document->getRoot();
    PWindowLayoutHooks* layouts = PWindowLayoutHooks::get();
    // The file's own layout, else the one an older document carried.
    CmObject* layout = document->getStoredLayout();
    if (layout) {
        layout->retain();
    } else if ((layout = root->getAttributes().getObject(PArrangement::kLayoutKey))) {
        layout->retain();
        root->getAttributes().remove(PArrangement::kLayoutKey);
    }
    // Without a layout to restore, or without a window layer to restore it, the project gets a
    // plain window.
    if (!layout || !layouts) {
        if (layout)
            layout->release();
        hooks().showWindow(document, document->createWindow(0));
        return;
    }
    // Announced before the window is created, so the layer knows of the restore when the window
    // appears.
    layouts->beginRestore();
    CmObject* window = document->createWindow(0);
    // Kept on the root (never written) while the project window takes its place.
    layout->retain();
    root->getAttributes().setObject(PArrangement::kLayoutKey, layout, 1, true);
    layouts->restoreMainWindow(window, root, layout);
    // The project window is open: the other windows of the layout follow once.
    if (CmObject* stored = root->getAttributes().getObject(PArrangement::kLayoutKey)) {
        // Retained before the attribute is removed, since removal may drop the reference that kept
        // the object alive.
        stored->retain();
        root->getAttributes().remove(PArrangement::kLayoutKey);
        {
            dialogs::BusyCursorScope busy;
            layouts->applyLayout(root, stored);
        }
        stored->release();
    }
    layout->release();
}

// --- Other files ---------------------------------------------------------------------------

bool PProjectFiles::canOpenFile(FNPath* path) { return path && isDocumentType(path); }

bool PProjectFiles::openFile(FNPath* path)
{
    // Other file types are turned away before openProject, so they cause no alert. A project that
    // is already open counts as success, because openProject returns its document.
    if (!path || !isDocumentType(path))
        return false;
    return openProject(path, false) != nullptr;
}

// --- Auto save -----------------------------------------------------------------------------

bool PProjectFiles::handleAutoSave()
{
    // Returns false when it is not yet time or the transport is punched in. True means the due
    // moment was handled, even if no document needed saving or a save failed.
    const int64_t now = clock_ ? clock_()
                               : std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();
    // The interval must be exceeded: after a save at 1000000 with 600000 set, 1600000 is too early
    // and 1600001 is due. While punched in, the last time is not moved, so an overdue save happens
    // at the first call afterwards.
    if (gTransport().isPunchedIn() || now - lastAutoSave_ <= autoInterval_)
        return false;
    // Switching auto save off takes effect here, at the next due moment, by stopping the timer.
    if (!autoOn_) {
        hooks().stopAutoSaveTimer();
        return true;
    }
    autoSaving_ = true;
    // Set before the documents are written, so a failed save is not repeated on the next call but
    // waits a full interval.
    lastAutoSave_ = now;
    GApplicationHooks& application = GApplicationHooks::get();
    for (int32_t i = 0; i < application.countDocuments(); ++i) {
        auto* document = dynamic_cast<PArrangement*>(application.getDocument(i));
        if (!document || !document->needsSave())
            continue;
        PathRef backup;
        if (document->getPath()) {
            backup.path = copyPath(*document->getPath());
        } else {
            MRoot* root = document->getRoot();
            // A project with neither a path nor a working directory has no place for a backup and
            // is skipped; the others are still saved.
            if (!root || !root->getWorkingDirectory())
                continue;
            // Numbered by position among the open documents, counting from 1: the third document
            // becomes "Untitled3".
            const std::string name = "Untitled" + std::to_string(i + 1);
            backup.path = new FNPath(name.c_str(), *root->getWorkingDirectory(), kPathFile);
        }
        backup.get()->setFileType(getBackupFileType());
        backup.get()->addExtension(true);
        const std::string native = backup.get()->nativePath();
        // Keeps one earlier generation: the previous backup is moved aside before the new one is
        // written, replacing the copy set aside last time.
        if (fsmeta::exists(native.c_str())) {
            const size_t slash = native.rfind('/');
            // "/music/Take.x" becomes "/music/#Take.x". Without a slash, rfind gives npos and npos
            // + 1 wraps to 0, so the mark goes in front of the whole name.
            const std::string older = native.substr(0, slash + 1) + "#" + native.substr(slash + 1);
            fsmeta::removeItem(older.c_str());
            fsmeta::renameItem(native.c_str(), older.c_str());
        }
        saveProject(document, backup.get());
    }
    autoSaving_ = false;
    return true;
}

} // namespace lumetra
