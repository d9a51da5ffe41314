// The handler with scripted components in the process: what discovery lists, the steps and
// their order of an import and an export, and what a failed, cancelled or throwing run
// leaves behind (no document, no message, no file it did not make, no cursor alive).
#include "project/projectfilter/tests/FilterTestSupport.h"
#include "project/projectfilter/tests/InProcessFilterFactory.h"

#include "foundation/components/FPluginFactory.h"
#include "foundation/misc/FComponentManager.h"
#include "model/MProject.h"
#include "project/projectfilter/PProjectFilterHandler.h"

#include <stdexcept>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

// What a scripted filter does, and what it was asked.
struct Script {
    // Imports and exports by default, so that a test which sets nothing can run either way. Tests
    // change these fields between runs, and the component reads them at the moment it is called.
    uint32_t flags = PProjectFilterInfo::kImports | PProjectFilterInfo::kExports;
    const char* extension = "scr";
    // Any value other than 0 stands for a refusal. The component answers it after recording the
    // call, so a refused initialize still appears in calls.
    int32_t initializeResult = 0;
    int32_t runResult = 0;
    bool throws = false;
    // Makes the run open a cursor and forget it, to check that the handler cleans up after the
    // component.
    bool leavesCursorOpen = false;
    bool writesTarget = false;
    // Written by the component, not by the test: whether the last run was handed a path. It keeps
    // its value until the next run.
    bool pathGiven = false;
    // Grows over all runs of a test, so a test that checks a second run clears it first.
    std::vector<std::string> calls;
};
// The handler creates the components itself, which leaves no way to hand them a script, so they
// reach it through this pointer. It is set in SetUp and null after TearDown, so a scripted filter
// may only be called in between.
Script* gScript = nullptr;

// Records each call in the current script and answers what the script says. Import and export
// share one body, so a failure can be scripted once and tried in both directions.
class ScriptedFilter final : public CmUnknown, public CmInterfaceFaceOf<PProjectFilterInterface> {
public:
    int32_t initialize(CmUnknownInterface* host) override
    {
        gScript->calls.push_back("initialize");
        void* face = nullptr;
        // Asks the host context for one of its faces, as a real component does, and gives it back
        // at once. The outcome does not affect the answer, which comes from the script alone.
        if (host && host->queryInterface(FHostClassFactoryInterface::iidBytes, &face) == 0 && face)
            static_cast<FHostClassFactoryInterface*>(face)->release();
        return gScript->initializeResult;
    }
    int32_t terminate() override
    {
        gScript->calls.push_back("terminate");
        return 0;
    }
    int32_t getFilterInfo(PProjectFilterInfo* info) override
    {
        gScript->calls.push_back("getFilterInfo");
        // Checked before anything is filled in. A component may leave fields unset, and those must
        // read as 0 rather than as leftovers.
        EXPECT_EQ(info->macType, 0u) << "the host clears the record";
        info->flags = gScript->flags;
        // snprintf cuts at the size of the field and always ends the text with a null, so a long
        // scripted extension cannot run over the record.
        std::snprintf(info->extension, sizeof info->extension, "%s", gScript->extension);
        std::snprintf(info->description, sizeof info->description, "%s", "Scripted Format");
        return 0;
    }
    int32_t exportProject(FPathInterface* target, PFilterProjectInterface* project) override
    {
        gScript->calls.push_back("exportProject");
        return run(target, project);
    }
    int32_t importProject(FPathInterface* source, PFilterProjectInterface* project) override
    {
        gScript->calls.push_back("importProject");
        return run(source, project);
    }

private:
    // The throw comes last on purpose: by then the file is partly written and the cursor open, so
    // an exception leaves behind the same things as a refused run. The path may be null, which is
    // the case for an export without a host file.
    int32_t run(FPathInterface* path, PFilterProjectInterface* project)
    {
        gScript->pathGiven = path != nullptr;
        if (gScript->writesTarget && path) {
            char buffer[kFilterTextSize];
            path->getFullPath(buffer);
            // The stream is a temporary and closes at the end of the statement, so the file is on
            // disk before the run returns or throws.
            std::ofstream(buffer) << "partly";
        }
        if (gScript->leavesCursorOpen) {
            void* track = nullptr;
            // A cursor needs a track that is already in the project, so the track is created and
            // inserted first. The pointer then goes out of scope without a release, which is the
            // situation the handler has to clear up.
            if (project->createTrack(kFilterMidiTrack, &track) == 0 && project->insertTrack(track) == 0) {
                PFilterEventInterface* cursor = nullptr;
                project->openTrackEvents(track, kFilterWrite, &cursor);
            }
        }
        if (gScript->throws)
            throw std::runtime_error("the component failed");
        return gScript->runResult;
    }
    int32_t faceQuery(const uint8_t* iid, void** object) override
    {
        if (object && sameInterfaceID(iid, PProjectFilterInterface::iidBytes)) {
            // The reference is added before the face is handed out, so the caller owns it and has
            // to release it. Other interface ids go on to the base class.
            CmUnknown::faceAddRef();
            *object = static_cast<PProjectFilterInterface*>(this);
            return kCmResultOk;
        }
        return CmUnknown::faceQuery(iid, object);
    }
    // Both forward to the count in CmUnknown, so references taken through the filter face and
    // through the object itself keep one shared count.
    uint32_t faceAddRef() override { return CmUnknown::faceAddRef(); }
    uint32_t faceRelease() override { return CmUnknown::faceRelease(); }
};

CmObject* makeScripted(CmObject*) { return static_cast<CmUnknown*>(new ScriptedFilter); }

using ScriptedFactory = InProcessFilterFactory<ScriptedFilter>;
FClassInfo classInfo(const char* name, const char* category = kProjectFilterCategory)
{
    return filterClassInfo(name, category);
}

// Connects the script, the registration and the handler for each test. The base class is set up
// first and torn down last, since the steps here work with its document and folder.
class FilterHandler : public FilterFixture {
protected:
    void SetUp() override
    {
        FilterFixture::SetUp();
        gScript = &script;
        // Registered under the name the tests pass to importFile and exportProject, so these find
        // the component without a call to discover.
        FComponentManager::registerComponent(kProjectFilterCategory, "Scripted", FComponent::kAnyNumber, &makeScripted);
    }
    void TearDown() override
    {
        // A successful import leaves its new document active. It is passed to keep so that the
        // fixture can deal with it; the fixture's own document is left out, since the base class
        // already has it.
        if (MRoot* active = MProject::instance().getActiveRoot())
            if (auto* made = dynamic_cast<PArrangement*>(active->getOwner()); made && made != document)
                keep(made);
        gScript = nullptr;
        FilterFixture::TearDown();
    }
    // Writes the file on each call, so the path exists when the import begins. Its extension
    // matches the script's default, and its stem is the name an imported project is expected to
    // take.
    fs::path source()
    {
        const fs::path file = folder / "Song.scr";
        std::ofstream(file) << "song";
        return file;
    }
    Script script;
    PProjectFilterHandler handler;
    ScriptedFactory factory;
};

// Each filter is listed by its flag bits: 0x1 puts it among the imports, 0x2 among the exports.
// 0xA contains 0x2 and so lists as an export, while 0x0 appears in neither list.
TEST_F(FilterHandler, DiscoveryListsImportsAndExportsByTheirFlags)
{
    const struct {
        const char* name;
        uint32_t flags;
    } filters[] = {{"Both", 0x3}, {"Reads", 0x1}, {"Writes", 0x2}, {"Neither", 0x0}, {"Silent", 0xA}};
    for (const auto& f : filters) {
        // One script serves all five filters. This works because discover asks the component for
        // its description during the call, so each name is listed with the flags set just before.
        script.flags = f.flags;
        handler.discover(&factory, classInfo(f.name));
    }
    // The script still holds 0xA here, so this class would appear among the exports if its
    // category were not checked.
    handler.discover(&factory, classInfo("Elsewhere", "Track Class"));
    EXPECT_EQ(handler.getImportNames(), (std::vector<std::string>{"Both", "Reads"}));
    EXPECT_EQ(handler.getExportNames(), (std::vector<std::string>{"Both", "Writes", "Silent"}));
    ASSERT_EQ(handler.getImportTypes().size(), 2u);
    EXPECT_STREQ(handler.getImportTypes()[0].getExtension(), "scr");
    EXPECT_STREQ(handler.getImportTypes()[0].getDescription(), "Scripted Format");
}

// The answer is an index into the import list, not a name: First is 0, Other 1, Second 2. Both
// First and Second take "scr", and the lower index wins; -1 means that no filter takes the
// extension.
TEST_F(FilterHandler, AFileOpensThroughTheFirstFilterOfItsType)
{
    script.flags = PProjectFilterInfo::kImports;
    handler.discover(&factory, classInfo("First"));
    script.extension = "oth";
    handler.discover(&factory, classInfo("Other"));
    script.extension = "scr";
    handler.discover(&factory, classInfo("Second"));
    const FNPath song(source().c_str(), kPathFile);
    EXPECT_EQ(handler.findImportFor(song), 0);
    // This file is never created, so the match has to come from the path's extension alone.
    const FNPath other((folder / "x.oth").c_str(), kPathFile);
    EXPECT_EQ(handler.findImportFor(other), 1);
    const FNPath none((folder / "x.txt").c_str(), kPathFile);
    EXPECT_EQ(handler.findImportFor(none), -1);
}

TEST_F(FilterHandler, AnImportRunsItsStepsInOrderAndNamesTheProjectAfterTheFile)
{
    const fs::path song = source();
    fs::create_directories(folder / "Work");
    // Queues the answer to the next file dialog. As the source path is passed in, no open dialog
    // appears and the first question is for the working folder.
    files.choose({(folder / "Work").string()});
    const FNPath path(song.c_str(), kPathFile);
    ASSERT_TRUE(handler.importFile("Scripted", &path));
    EXPECT_EQ(script.calls, (std::vector<std::string>{"getFilterInfo", "initialize", "importProject", "terminate"}));
    EXPECT_TRUE(script.pathGiven);
    MRoot* active = MProject::instance().getActiveRoot();
    ASSERT_NE(active, nullptr);
    auto* made = dynamic_cast<PArrangement*>(active->getOwner());
    ASSERT_NE(made, nullptr);
    // The name is the file's name without its extension: Song.scr gives Song.
    EXPECT_STREQ(made->getName().text(), "Song");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(filterInterfaces::liveCount(), 0);
}

// Two imports produce three dialogs: the open dialog and the working folder for the first, then
// only the open dialog for the second, which is cancelled there. The requests are checked by
// index, so the order of the queued answers matters.
TEST_F(FilterHandler, TheOpenDialogIsTitledAfterTheFilterAndRemembersItsFolder)
{
    const fs::path song = source();
    fs::create_directories(folder / "Work");
    files.choose({song.string()});
    files.cancel(); // the working folder
    EXPECT_FALSE(handler.importFile("Scripted", nullptr));
    files.cancel();
    EXPECT_FALSE(handler.importFile("Scripted", nullptr));
    ASSERT_EQ(files.requests().size(), 3u);
    EXPECT_EQ(files.requests()[0].title, "Import Scripted");
    ASSERT_EQ(files.requests()[0].filters.size(), 1u);
    EXPECT_EQ(files.requests()[0].filters[0].extensions, std::vector<std::string>{"scr"});
    EXPECT_EQ(files.requests()[0].filters[0].description, "Scripted Format");
    // The working folder's choice starts in the file's folder, the next open dialog there.
    EXPECT_EQ(fs::path(files.requests()[1].startFolder).lexically_normal(), fs::path(folder).lexically_normal());
    // The first import was cancelled after its file had been chosen, and the folder is remembered
    // all the same.
    EXPECT_EQ(fs::path(files.requests()[2].startFolder).lexically_normal(), fs::path(folder).lexically_normal());
}

// Stops the import at each stage in turn and checks how far the component got. No stage shows a
// message, which differs from a failed export with a file.
TEST_F(FilterHandler, FailedAndCancelledImportsLeaveNoProjectAndNoMessage)
{
    const FNPath path(source().c_str(), kPathFile);
    fs::create_directories(folder / "Work");
    // The working folder's choice cancelled: nothing of the component runs after its
    // description.
    files.cancel();
    EXPECT_FALSE(handler.importFile("Scripted", &path));
    EXPECT_EQ(script.calls, std::vector<std::string>{"getFilterInfo"});
    // The open dialog cancelled.
    script.calls.clear();
    files.cancel();
    EXPECT_FALSE(handler.importFile("Scripted", nullptr));
    EXPECT_EQ(script.calls, std::vector<std::string>{"getFilterInfo"});
    // initialize refused, then the import itself refused.
    script.calls.clear();
    // A component that refuses initialize gets no terminate. In the next case initialize succeeds
    // and the import fails, and there terminate must still follow.
    script.initializeResult = 1;
    files.choose({(folder / "Work").string()});
    EXPECT_FALSE(handler.importFile("Scripted", &path));
    EXPECT_EQ(script.calls, (std::vector<std::string>{"getFilterInfo", "initialize"}));
    script.calls.clear();
    script.initializeResult = 0;
    script.runResult = 1;
    script.leavesCursorOpen = true;
    files.choose({(folder / "Work").string()});
    EXPECT_FALSE(handler.importFile("Scripted", &path));
    EXPECT_EQ(script.calls, (std::vector<std::string>{"getFilterInfo", "initialize", "importProject", "terminate"}));
    EXPECT_EQ(MProject::instance().getActiveRoot(), nullptr);
    EXPECT_EQ(filterInterfaces::liveCount(), 0) << "the cursor left open went with the run";
    // A name that was never registered simply fails. No dialog answer is queued for it.
    EXPECT_FALSE(handler.importFile("Nobody", &path));
    EXPECT_TRUE(messages().empty());
}

// The handler has to catch the exception and turn it into a plain failure. Unlike a run that
// returns an error, a run that throws is not followed by terminate. Cursors are cleaned up either
// way.
TEST_F(FilterHandler, AThrowingComponentFailsWithoutTerminateAndLeavesNothingAlive)
{
    const FNPath path(source().c_str(), kPathFile);
    fs::create_directories(folder / "Work");
    script.throws = true;
    script.leavesCursorOpen = true;
    files.choose({(folder / "Work").string()});
    EXPECT_FALSE(handler.importFile("Scripted", &path));
    EXPECT_EQ(script.calls, (std::vector<std::string>{"getFilterInfo", "initialize", "importProject"}));
    EXPECT_EQ(filterInterfaces::liveCount(), 0);
    EXPECT_EQ(MProject::instance().getActiveRoot(), nullptr);
    // The script still throws and still leaves a cursor open, so the same checks now cover the
    // export.
    script.calls.clear();
    files.choose({(folder / "Out.scr").string()});
    EXPECT_FALSE(handler.exportProject("Scripted", document));
    EXPECT_EQ(script.calls, (std::vector<std::string>{"getFilterInfo", "initialize", "exportProject"}));
    EXPECT_EQ(filterInterfaces::liveCount(), 0);
}

TEST_F(FilterHandler, AnExportWritesTheChosenFileAndTerminates)
{
    const fs::path target = folder / "Out.scr";
    script.writesTarget = true;
    files.choose({target.string()});
    EXPECT_TRUE(handler.exportProject("Scripted", document));
    EXPECT_EQ(script.calls, (std::vector<std::string>{"getFilterInfo", "initialize", "exportProject", "terminate"}));
    EXPECT_TRUE(script.pathGiven);
    EXPECT_TRUE(fs::exists(target));
    ASSERT_EQ(files.requests().size(), 1u);
    // The export dialog is titled with the component's description, the import dialog with its
    // registered name, so the two titles differ for the same filter.
    EXPECT_EQ(files.requests()[0].title, "Export Scripted Format");
    EXPECT_TRUE(messages().empty());
    // Cancelled: the component exports nothing.
    script.calls.clear();
    // An export asks for its file only after initialize, so that call is recorded even when the
    // user cancels. An import asks first and records nothing but the description.
    files.cancel();
    EXPECT_FALSE(handler.exportProject("Scripted", document));
    EXPECT_EQ(script.calls, (std::vector<std::string>{"getFilterInfo", "initialize"}));
}

// What matters is whether the target existed before the run, not who wrote to it last. New.scr was
// made by the run and is removed; Existing.scr was there before and stays.
TEST_F(FilterHandler, AFailedExportRemovesOnlyTheFileItMade)
{
    script.runResult = 1;
    script.writesTarget = true;
    const fs::path made = folder / "New.scr";
    files.choose({made.string()});
    EXPECT_FALSE(handler.exportProject("Scripted", document));
    EXPECT_FALSE(fs::exists(made)) << "the partly written file stays";
    EXPECT_EQ(messages(), std::vector<std::string>{"Could not export New.scr"});
    // A file that was there before the run is the user's.
    const fs::path existing = folder / "Existing.scr";
    std::ofstream(existing) << "older";
    files.choose({existing.string()});
    EXPECT_FALSE(handler.exportProject("Scripted", document));
    // Only the file's existence is checked, as the scripted run has already written over its text.
    EXPECT_TRUE(fs::exists(existing));
    EXPECT_EQ(messages().size(), 2u);
}

TEST_F(FilterHandler, AnExportWithoutAHostFileShowsNoDialogAndFailsSilently)
{
    // With this extra flag the component is run with a null path. The handler then has no target,
    // so a failed run gives no message and removes no file.
    script.flags = PProjectFilterInfo::kExports | PProjectFilterInfo::kExportsWithoutFile;
    script.runResult = 1;
    const fs::path untouched = folder / "Untouched.scr";
    std::ofstream(untouched) << "kept";
    EXPECT_FALSE(handler.exportProject("Scripted", document));
    EXPECT_FALSE(script.pathGiven);
    EXPECT_TRUE(files.requests().empty());
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(fs::exists(untouched));
    // Run again with success, to show that the missing path comes from the flags and not from the
    // failure.
    script.runResult = 0;
    EXPECT_TRUE(handler.exportProject("Scripted", document));
    EXPECT_FALSE(script.pathGiven);
}

// Starts from each face in turn and asks for every other one, itself included, so that a component
// can move between them in any order. An interface the context lacks answers -1 and clears the out
// pointer.
TEST_F(FilterHandler, TheHostContextAnswersItsThreeFacesFromEachFace)
{
    CmUnknownInterface* base = handler.getHostContext();
    const uint8_t* ids[] = {CmUnknownInterface::iidBytes, FHostApplicationInterface::iidBytes,
                            FHostClassFactoryInterface::iidBytes, FHostUserInterfaceInterface::iidBytes};
    for (const uint8_t* from : ids) {
        void* face = nullptr;
        ASSERT_EQ(base->queryInterface(from, &face), 0);
        for (const uint8_t* to : ids) {
            void* other = nullptr;
            EXPECT_EQ(static_cast<CmUnknownInterface*>(face)->queryInterface(to, &other), 0);
            EXPECT_NE(other, nullptr);
        }
        void* none = reinterpret_cast<void*>(1);
        EXPECT_EQ(static_cast<CmUnknownInterface*>(face)->queryInterface(PFilterEventInterface::iidBytes, &none), -1);
        EXPECT_EQ(none, nullptr);
        // Both calls answer 1, so the context keeps no count and its life does not depend on
        // callers. That is why the faces queried in these loops are not released.
        EXPECT_EQ(static_cast<CmUnknownInterface*>(face)->addRef(), 1u);
        EXPECT_EQ(static_cast<CmUnknownInterface*>(face)->release(), 1u);
    }
    void* application = nullptr;
    ASSERT_EQ(base->queryInterface(FHostApplicationInterface::iidBytes, &application), 0);
    std::vector<char> buffer(kFilterTextSize, 'x');
    // The call takes the address of the pointer, so it needs a variable of its own. resetHandle
    // later sets that variable to null, while the vector goes on owning the memory.
    char* handle = buffer.data();
    EXPECT_EQ(static_cast<FHostApplicationInterface*>(application)->getApplicationFolder(&handle), 0);
    EXPECT_LT(std::strlen(buffer.data()), size_t(kFilterTextSize));
    EXPECT_EQ(static_cast<FHostApplicationInterface*>(application)->resetHandle(&handle), 0);
    EXPECT_EQ(handle, nullptr);
    void* factoryFace = nullptr;
    ASSERT_EQ(base->queryInterface(FHostClassFactoryInterface::iidBytes, &factoryFace), 0);
    void* made = reinterpret_cast<void*>(1);
    const uint8_t unknown[16] = {1, 2, 3};
    // An id the host does not know is refused with 1, and made, which starts as a non-null value,
    // has to be cleared.
    EXPECT_EQ(static_cast<FHostClassFactoryInterface*>(factoryFace)->createInstance(unknown, &made), 1);
    EXPECT_EQ(made, nullptr);
}

}} // namespace
} // namespace lumetra::test
