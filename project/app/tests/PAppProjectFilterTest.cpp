// File > Export and File > Import list the project filters the Components folder holds:
// the text project filter writes the demo project as its text description and reads it
// back as a new project in the working folder the user chooses, which shows the demo's
// tracks as the demo's window does.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/ProjectFilterScenes.h"
#include "project/app/tests/VideoImportScenes.h"

#include "foundation/misc/FComponentManager.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GModel.h"
#include "framework/preferences/GPreferenceEditor.h"
#include "framework/skins/GPluginsView.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeListScrollView.h"
#include "ui/controls/UMatrixView.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UMenu.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "platform/dialogs/Alerts.h"
#include "platform/ui/KeyCodes.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "project/projectfilter/PFilterTimes.h"
#include "project/projectfilter/PProjectFilterHandler.h"
#include "project/projectfilter/tests/InProcessFilterFactory.h"
#include "ui/controls/UPlugView.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/UPlugDialog.h"
#include "ui/windows/UDesktop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

// Drives the program's File menu and preferences dialog with scripted steps and checks what
// project filters write, import and offer. The fixture installs the text filter and scripted
// dialogs, then starts the program on a demo project; dialog answers are queued before the menu
// choice that consumes them. Steps inside the running program copy results into locals for
// comparison after the application is released. One test brings a filter of its own, whose view
// and import report through a global record, so that record has to be set before the import
// begins.
class ProjectFilterMenus : public AppTest {
protected:
    ProjectFilterMenus()
    {
        folders.installProgramSkin();
        // The result is kept because a constructor cannot return it; startWithTheFilter answers
        // null when it is false, and the test's ASSERT_NE stops there.
        installed = installTextProjectFilter(folders.contents());
        dialogs::setBackend(&files);
        dialogs::setAlertBackend(&alerts);
    }
    ~ProjectFilterMenus() override
    {
        // The backends point at members of this fixture, which are destroyed after this body, so
        // the pointers are cleared first.
        dialogs::setBackend(nullptr);
        dialogs::setAlertBackend(nullptr);
        removeTextProjectFilter();
    }
    // The program on the demo project, with the text project filter in its Components
    // folder; none when the demo could not be made.
    PApplication* startWithTheFilter(const std::function<void()>& beforeStart = {})
    {
        const std::string project = makeDemoProject(folders.root() / "demo");
        // Null covers both a failed install and an empty project path; otherwise the caller gets
        // the reference from new and releases it itself.
        if (!installed || project.empty())
            return nullptr;
        auto* application = new PApplication();
        // Runs once the application object exists and before its startup project is set, so a test
        // can add a further filter in time for the start.
        if (beforeStart)
            beforeStart();
        application->setStartupProjects({project});
        stepThroughTheProgramsLoop();
        return application;
    }
    bool installed = false;
    dialogs::ScriptedDialogs files;
    dialogs::ScriptedAlerts alerts;
};

// A round trip in one run: export, import of that export, then export of the import. The last text
// is compared with the first, so content the import drops shows up even if the window rows look
// alike.
TEST_F(ProjectFilterMenus, TheDemoExportsAsTextAndComesBackAsANewProject)
{
    PApplication* application = startWithTheFilter();
    ASSERT_NE(application, nullptr);
    const fs::path described = folders.root() / "Demo.ltp";
    const fs::path again = folders.root() / "Again.ltp";
    const fs::path projectFolder = folders.root() / "Imported";
    fs::create_directories(projectFolder);
    std::vector<std::string> demoRows, importedRows;
    std::string name;
    // This value and the -1 below are ones the checks reject. That matters because an ASSERT
    // inside the step returns from the lambda alone, and the code after runApplication still runs.
    bool newDocument = false;
    int32_t liveAfterExport = -1;
    runApplication(*application, 5, [&] {
        ASSERT_TRUE(host.runUntilIdle());
        PArrangement* demo = activeProjectOf(*application);
        ASSERT_NE(demo, nullptr);
        demoRows = projectWindowRows(demo);
        files.choose({described.string()});
        ASSERT_TRUE(host.chooseMenuItem({"File", "Export", "Text Project..."}));
        ASSERT_TRUE(host.runUntilIdle());
        // Read before the import begins, so a count other than 0 here belongs to the export and
        // not to what follows.
        liveAfterExport = filterInterfaces::liveCount();
        files.choose({described.string()});
        // The import asks twice, first for the description and then for the working folder, and
        // takes the answers in that order.
        files.choose({projectFolder.string()});
        ASSERT_TRUE(host.chooseMenuItem({"File", "Import", "Text Project..."}));
        ASSERT_TRUE(host.runUntilIdle());
        PArrangement* document = activeProjectOf(*application);
        ASSERT_NE(document, nullptr);
        newDocument = document != demo;
        name = document->getName().text();
        importedRows = projectWindowRows(document);
        host.moveTo(raster::pt(1200, 780)); // no help tag over the window
        ASSERT_TRUE(host.runUntilIdle());
        host.server().flush();
        expectGolden(demoTrackRows(host.server().composite()), LUMETRA_APP_TEST_DATA, "demo-track-rows");
        // The new project exported again describes what the demo's description does.
        files.choose({again.string()});
        ASSERT_TRUE(host.chooseMenuItem({"File", "Export", "Text Project..."}));
        ASSERT_TRUE(host.runUntilIdle());
    });
    // With an empty step set, no step that captures this test's locals can run while the
    // application is released.
    host.setStep([] {});
    application->release();

    EXPECT_EQ(liveAfterExport, 0) << "the export left a cursor alive";
    EXPECT_EQ(filterInterfaces::liveCount(), 0) << "the import left a cursor alive";
    EXPECT_TRUE(alerts.records().empty());
    // Four in all: one for the export, two for the import (file, then folder) and one for the
    // second export. The ASSERT guards the indexing below.
    ASSERT_EQ(files.requests().size(), 4u);
    EXPECT_EQ(files.requests()[0].title, "Export Text Project Description");
    EXPECT_EQ(files.requests()[0].mode, dialogs::DialogMode::saveFile);
    ASSERT_FALSE(files.requests()[0].filters.empty());
    EXPECT_EQ(files.requests()[0].filters[0].extensions, std::vector<std::string>{"ltp"});
    EXPECT_EQ(files.requests()[1].title, "Import Text Project");
    EXPECT_EQ(files.requests()[1].mode, dialogs::DialogMode::openFile);

    // The root folder's path is passed so that it can be replaced in the text; the golden then
    // holds for whatever folder the test runs in.
    const std::string text = readWithPlaceholder(described, folders.root().string());
    std::ifstream golden(fs::path(LUMETRA_APP_TEST_DATA) / kTextProjectGolden, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, expected);

    // Only the name differs: the demo's is its file's, the new project has none yet.
    std::string second = readWithPlaceholder(again, folders.root().string());
    const std::string demoName = "name \"Demo.lpr\"\n", newName = "name \"Demo\"\n";
    // The closing quote and line break belong to the searched text, so a line with "Demo.lpr" does
    // not match. A missing name ends the test before replace is given npos, and the message prints
    // the whole description.
    ASSERT_NE(second.find(newName), std::string::npos) << second;
    second.replace(second.find(newName), newName.size(), demoName);
    EXPECT_EQ(second, text);

    EXPECT_TRUE(newDocument);
    EXPECT_EQ(name, "Demo");
    EXPECT_EQ(importedRows, demoRows);
}

// A cancelled working-folder choice makes no project and says nothing; the filter's
// file type opens through the first matching filter.
TEST_F(ProjectFilterMenus, ACancelledWorkingFolderLeavesNoProjectAndOpeningTheTypeImports)
{
    PApplication* application = startWithTheFilter();
    ASSERT_NE(application, nullptr);
    const fs::path described = folders.root() / "Demo.ltp";
    // These are compared as addresses after the application is released and must not be
    // dereferenced there.
    PArrangement* demo = nullptr;
    PArrangement* afterCancel = nullptr;
    PArrangement* opened = nullptr;
    bool canOpen = false;
    runApplication(*application, 5, [&] {
        ASSERT_TRUE(host.runUntilIdle());
        demo = activeProjectOf(*application);
        files.choose({described.string()});
        ASSERT_TRUE(host.chooseMenuItem({"File", "Export", "Text Project..."}));
        ASSERT_TRUE(host.runUntilIdle());
        // The file is chosen but the folder asked for next is cancelled, so the import stops with
        // its input known and no place for the project.
        files.choose({described.string()});
        files.cancel();
        ASSERT_TRUE(host.chooseMenuItem({"File", "Import", "Text Project..."}));
        ASSERT_TRUE(host.runUntilIdle());
        afterCancel = activeProjectOf(*application);
        FNPath path(described.c_str(), kPathFile);
        canOpen = application->canOpenFile(path);
        const fs::path folder = folders.root() / "Opened";
        fs::create_directories(folder);
        // One answer is enough: openFile already has the description's path, so the working folder
        // is what is left to ask for.
        files.choose({folder.string()});
        EXPECT_TRUE(application->openFile(path));
        opened = activeProjectOf(*application);
    });
    host.setStep([] {});
    application->release();
    EXPECT_EQ(afterCancel, demo) << "the cancelled import made a project";
    EXPECT_TRUE(alerts.records().empty());
    EXPECT_TRUE(canOpen);
    EXPECT_NE(opened, demo);
    EXPECT_EQ(filterInterfaces::liveCount(), 0);
}

// A component in the process whose import shows its own view in a window of the program's
// skin: it makes a view host, names its view to it, and imports one MIDI track only when
// the user answers the window with OK.
struct WindowRun {
    // No answer yet. The checks expect 0 for OK and 1 for Escape, so -1 shows that openWindow did
    // not return.
    int32_t windowResult = -1;
    bool viewHostMade = false;
    UPlugRect boundsWhileShown{};
    int32_t boundsResult = -1;
    bool attached = false;
};
// The view and the filter write through this without a null check, so a step points it at a record
// before it chooses the import.
WindowRun* gWindowRun = nullptr;

// The face functions hand queries and counting to CmUnknown, so a reference taken through the view
// interface counts on the same object.
class OptionsView final : public CmInterfaceFaceOf<UPlugViewInterface>, public CmUnknown {
public:
    int32_t attached(void*) override
    {
        gWindowRun->attached = true;
        // On screen now: the view host reaches the view where the window shows it.
        if (viewHost)
            gWindowRun->boundsResult = viewHost->getViewBounds(&gWindowRun->boundsWhileShown);
        return kCmResultOk;
    }
    int32_t removed() override { return kCmResultOk; }
    int32_t idle() override { return kCmResultOk; }
    int32_t onWheel(float) override { return kCmResultOk; }
    // Reported as not handled, so the view lays no claim to the Return and Escape keys that answer
    // the window.
    int32_t onKeyDown(int8_t, uint8_t, uint8_t) override { return kCmResultFalse; }
    int32_t onSize(const UPlugRect&) override { return kCmResultOk; }
    // Borrowed: importProject sets it before the window opens and releases the host after
    // openWindow has returned.
    UPlugViewHostInterface* viewHost = nullptr;

protected:
    int32_t faceQuery(const uint8_t* iid, void** object) override { return CmUnknown::faceQuery(iid, object); }
    uint32_t faceAddRef() override { return CmUnknown::faceAddRef(); }
    uint32_t faceRelease() override { return CmUnknown::faceRelease(); }
};

// An import-only filter: initialize fetches the host's user interface, and importProject uses it
// to show the view and turns the window's answer into the result of the import.
class WindowFilter final : public CmUnknown, public CmInterfaceFaceOf<PProjectFilterInterface> {
public:
    int32_t initialize(CmUnknownInterface* host) override
    {
        void* face = nullptr;
        if (host && host->queryInterface(FHostUserInterfaceInterface::iidBytes, &face) == kCmResultOk)
            ui_ = static_cast<FHostUserInterfaceInterface*>(face);
        // importProject uses ui_ without checking it, so success is reported just when the host
        // handed one over; a null host or a refused query gives kCmResultFalse.
        return ui_ ? kCmResultOk : kCmResultFalse;
    }
    int32_t terminate() override { return kCmResultOk; }
    int32_t getFilterInfo(PProjectFilterInfo* info) override
    {
        info->flags = PProjectFilterInfo::kImports;
        std::snprintf(info->extension, sizeof info->extension, "%s", "wfl");
        std::snprintf(info->description, sizeof info->description, "%s", "Window Filter Song");
        return kCmResultOk;
    }
    int32_t exportProject(FPathInterface*, PFilterProjectInterface*) override { return kCmResultFalse; }
    int32_t importProject(FPathInterface*, PFilterProjectInterface* project) override
    {
        auto* viewHost = static_cast<UPlugViewHostInterface*>(ui_->createViewHost());
        gWindowRun->viewHostMade = viewHost != nullptr;
        auto* view = new OptionsView;
        view->viewHost = viewHost;
        // The host has to know its view before the window opens, because attached() asks it for
        // the view's bounds while the window is shown.
        if (viewHost)
            viewHost->setView(view);
        // Returns with the user's answer, so the whole exchange with the window happens inside
        // this call while later test steps press the key.
        gWindowRun->windowResult = ui_->openWindow("Window Filter", "Window Filter Options", view, getUnknown());
        if (viewHost)
            viewHost->release();
        // Drops the reference held since new, after the window and the view host are done with the
        // view.
        static_cast<FShared*>(view)->release();
        // Any result but OK ends here, before a track exists.
        if (gWindowRun->windowResult != kCmResultOk)
            return kCmResultFalse;
        void* track = nullptr;
        // The || stops at the first failure, so insertTrack is not given a track that createTrack
        // did not make.
        if (project->createTrack(kFilterMidiTrack, &track) != kCmResultOk || project->insertTrack(track) != kCmResultOk)
            return kCmResultFalse;
        return kCmResultOk;
    }

private:
    int32_t faceQuery(const uint8_t* iid, void** object) override
    {
        // A null object is left to CmUnknown, along with the interface IDs this class does not
        // answer itself.
        if (object && sameInterfaceID(iid, PProjectFilterInterface::iidBytes)) {
            // The caller receives a counted pointer. It has to be that of the
            // PProjectFilterInterface base, since a void pointer carries no type and a base may
            // lie at another address than the object.
            CmUnknown::faceAddRef();
            *object = static_cast<PProjectFilterInterface*>(this);
            return kCmResultOk;
        }
        return CmUnknown::faceQuery(iid, object);
    }
    uint32_t faceAddRef() override { return CmUnknown::faceAddRef(); }
    uint32_t faceRelease() override { return CmUnknown::faceRelease(); }

    FHostUserInterfaceInterface* ui_ = nullptr; // the host's, not counted
};

CmObject* makeWindowFilter(CmObject*) { return static_cast<CmUnknown*>(new WindowFilter); }

// File > Import > "Window Filter...": the component's window is the program skin's template
// around the component's view, titled as the component asks; OK imports, Escape imports
// nothing and says nothing.
TEST_F(ProjectFilterMenus, AFiltersOwnViewShowsInAWindowOfTheSkinAndItsAnswerDecidesTheImport)
{
    // One record for each answer, so the second run cannot overwrite what the first one left.
    WindowRun ok, escaped;
    // Declared ahead of the application because the handler is given its address; it is destroyed
    // after the application's release.
    test::InProcessFilterFactory<WindowFilter> factory;
    FComponentManager::registerComponent(kProjectFilterCategory, "Window Filter", FComponent::kAnyNumber,
                                         &makeWindowFilter);
    PApplication* application = startWithTheFilter(
        [&] { PProjectFilterHandler::getInstance()->discover(&factory, test::filterClassInfo("Window Filter")); });
    ASSERT_NE(application, nullptr);
    const fs::path song = folders.root() / "Options.wfl";
    std::ofstream(song) << "song";
    const fs::path projectFolder = folders.root() / "Windowed";
    fs::create_directories(projectFolder);
    PArrangement* demo = nullptr;
    PArrangement* afterEscape = nullptr;
    PArrangement* imported = nullptr;
    std::string title, name;
    int32_t tracks = -1;
    // Builds a step that returns false until the window is shown and the view attached; a key sent
    // sooner could close the window before the bounds were taken. run is captured by reference so
    // that the step sees attached change, key by value because the parameter is gone when the step
    // runs.
    const auto answerWith = [&](WindowRun& run, uint8_t key) {
        return [&run, key, &title, this] {
            auto* dialog = dynamic_cast<UPlugDialog*>(UDesktop::getDesktop()->getModalDialog());
            if (!dialog || !dialog->isShown() || !run.attached)
                return false;
            title = dialog->getName().text();
            host.key(key).hold(100);
            return true;
        };
    };
    runSteps(*application,
             {[&] {
                  // The template's name is the one importProject passes to openWindow. The view's
                  // size reads as left, top, width, height: 10,10,220,60 is expected to give
                  // bounds 220 wide and 60 high, not 210 by 50.
                  UIWizard::instance().addDescriptionText(
                      "<skin><templates><template name='Window Filter Options' size='0,0,240,120'>"
                      "<view name='Component View' size='10,10,220,60'/></template></templates></skin>");
                  demo = activeProjectOf(*application);
                  gWindowRun = &escaped;
                  files.choose({song.string()});
                  files.choose({projectFolder.string()});
                  return host.scriptMenuChoice({"File", "Import", "Window Filter..."});
              },
              answerWith(escaped, ui::kKeyEscape),
              [&] {
                  // The window must be gone before gWindowRun moves to the other record, because
                  // the first import still stores its result through it when openWindow returns.
                  if (UDesktop::getDesktop()->getModalDialog())
                      return false;
                  afterEscape = activeProjectOf(*application);
                  gWindowRun = &ok;
                  files.choose({song.string()});
                  files.choose({projectFolder.string()});
                  return host.scriptMenuChoice({"File", "Import", "Window Filter..."});
              },
              answerWith(ok, ui::kKeyReturn),
              [&] {
                  if (UDesktop::getDesktop()->getModalDialog())
                      return false;
                  imported = activeProjectOf(*application);
                  // Until the new project is in front, the active one is null or still the demo,
                  // and the step is not finished.
                  if (!imported || imported == demo)
                      return false;
                  name = imported->getName().text();
                  // operate receives one track at a time, and tracks of other classes add 0 to the
                  // count.
                  struct MidiTracks final : MTrackOperation {
                      int32_t count = 0;
                      void operate(MEvent* track) override { count += track->isA("MMidiTrackEvent") ? 1 : 0; }
                  } midi;
                  imported->getRoot()->forEachTrack(midi);
                  tracks = midi.count;
                  return true;
              }});
    host.setStep([] {});
    application->release();
    gWindowRun = nullptr;

    EXPECT_EQ(title, "Window Filter");
    EXPECT_EQ(escaped.windowResult, 1) << "Escape";
    EXPECT_EQ(afterEscape, demo) << "an import the user answered with Escape made a project";
    EXPECT_EQ(ok.windowResult, 0) << "OK";
    // Both runs are held to the same values, because the view is attached and measured before a
    // key decides the answer.
    for (const WindowRun* run : {&escaped, &ok}) {
        EXPECT_TRUE(run->viewHostMade);
        EXPECT_EQ(run->boundsResult, 0) << "the view host did not find its view on screen";
        EXPECT_EQ(run->boundsWhileShown.right - run->boundsWhileShown.left, 220);
        EXPECT_EQ(run->boundsWhileShown.bottom - run->boundsWhileShown.top, 60);
    }
    EXPECT_NE(imported, demo);
    // The filter ignores the path it is given, so the name is the program's doing: Options.wfl
    // without its extension.
    EXPECT_EQ(name, "Options");
    EXPECT_EQ(tracks, 1);
    EXPECT_TRUE(alerts.records().empty());
    EXPECT_EQ(filterInterfaces::liveCount(), 0);
}

// The "Project Filters" page of Edit > Preferences... (under Plug-ins): the text filter's
// check box unticked by a click greys File > Import and File > Export > "Text Project..." at
// OK (a click on either asks for no file), and the next start reads it so from the settings
// and opens no file of the filter's type through it.
TEST_F(ProjectFilterMenus, AFilterSwitchedOffInThePreferencesIsGreyedInImportAndExportAndStaysOff)
{
    PApplication* application = startWithTheFilter();
    ASSERT_NE(application, nullptr);
    const std::vector<std::string> importItem = {"File", "Import", "Text Project..."};
    const std::vector<std::string> exportItem = {"File", "Export", "Text Project..."};
    // Answers null both before the dialog is shown and after it has closed, so the same check
    // serves to wait for either.
    auto shownEditor = []() -> GPreferenceEditor* {
        auto* dialog = dynamic_cast<GPreferenceEditor*>(UDesktop::getDesktop()->getModalDialog());
        return dialog && dialog->isShown() ? dialog : nullptr;
    };
    // An item that cannot be found counts as disabled; the leading true in the expected lists
    // rules out a mistyped path.
    auto enabled = [](const std::vector<std::string>& path) {
        UMenuItem* item = findMenuItem(path);
        return item && item->isEnabled();
    };
    std::string project;
    std::vector<bool> importEnabled, exportEnabled;
    std::vector<size_t> asked; // the file dialogs asked for, after each pair of clicks
    bool switchedOff = false;
    int32_t stored = -1; // the settings' availability of the filter after OK
    // A click on the import item (its file dialog cancelled), then on the export item (its
    // file dialog answered with the description's file while the filter is on).
    const fs::path described = folders.root() / "Demo.ltp";
    // Gives three steps: a click on each item, then one that appends an entry to each list. Two
    // rounds in the first program therefore leave two entries per list, before and after the
    // switch.
    auto tryBoth = [&]() -> std::vector<Step> {
        std::vector<Step> out;
        // path is copied into the step because the loop variable is gone when the step runs. It
        // points at one of the two lists above, so comparing addresses tells which item it is.
        for (const auto* path : {&importItem, &exportItem})
            out.push_back([&, path] {
                if (!scriptPlayed(host) || UDesktop::getDesktop()->getModalDialog())
                    return false;
                // With the filter off no dialog is expected, and an answer queued then would be
                // left over for a later one.
                if (path == &exportItem && PProjectFilterHandler::isSwitchedOn("Text Project"))
                    files.choose({described.string()});
                return clickMenuItem(host, *path);
            });
        out.push_back([&] {
            if (!scriptPlayed(host))
                return false;
            importEnabled.push_back(enabled(importItem));
            exportEnabled.push_back(enabled(exportItem));
            // This is the running total, not the count of one round: 2 and then 2 again means that
            // the second round asked for nothing.
            asked.push_back(files.requests().size());
            return true;
        });
        return out;
    };
    std::vector<Step> steps = {[&] {
        PArrangement* demo = activeProjectOf(*application);
        if (!demo || !demo->getDocumentPath())
            return false;
        // The second program opens this same project, so the path is kept in a string that
        // outlives the document.
        project = demo->getDocumentPath()->nativePath();
        return true;
    }};
    for (Step& step : tryBoth())
        steps.push_back(std::move(step));
    const std::vector<Step> preferences = {
        [&] {
            // This step does not wait for the dialog; the next one returns false until it is up.
            host.key(keyOf(','), UKeyCode::kCommand).hold(100);
            return true;
        },
        [&] {
            GPreferenceEditor* dialog = shownEditor();
            if (!scriptPlayed(host) || !dialog)
                return false;
            const std::vector<GTreeEntry*>& rows = dialog->getViewer()->getRows();
            for (size_t i = 0; i < rows.size(); ++i) {
                const auto* model = dynamic_cast<const GModel*>(rows[i]->getDataObject());
                const GTreeEntry* parent = rows[i]->getParent();
                // The parent is compared too, so a row of the same name elsewhere in the tree is
                // passed over. Null names are tested first because a std::string cannot be built
                // from a null pointer.
                if (!model || !model->getName().text() || std::string(model->getName().text()) != "Project Filters" ||
                    !parent || !parent->getOwnName() || std::string(parent->getOwnName()) != "Plug-ins")
                    continue;
                // The middle of row i, counted from the top of the list: row 3 gives three and a
                // half row heights. The click is given in global coordinates, hence the
                // conversion.
                UPoint at(20, int32_t(i) * GTreeListView::kRowHeight + GTreeListView::kRowHeight / 2);
                dialog->getViewer()->localToGlobal(at);
                host.click(raster::pt(at.x, at.y)).hold(150);
                return true;
            }
            return false;
        },
        [&] {
            GPreferenceEditor* dialog = shownEditor();
            auto* page = dynamic_cast<GPluginsView*>(dialog ? dialog->getCurrentPage() : nullptr);
            UMatrixView* matrix = page ? page->getMatrix() : nullptr;
            auto* def = matrix ? dynamic_cast<PluginsMatrixDef*>(matrix->getMatrixDef()) : nullptr;
            // def is non-null only if the dialog, its page and the matrix are there as well, so
            // this one test covers the chain of casts above.
            if (!scriptPlayed(host) || !def)
                return false;
            for (int32_t row = 0; FComponent* component = def->componentAt(row); ++row) {
                URect cell;
                if (std::string(component->getName().text()) != "Text Project" ||
                    !matrix->getCellRect(PluginsMatrixDef::kEnabled, row, cell))
                    continue;
                // The cell is the table's client's, inside the matrix's scroller.
                UPoint at((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
                matrix->getMatrixClient()->localToGlobal(at);
                // The click unticks the box and Return then answers the dialog with OK; the next
                // step waits for the dialog to close.
                host.click(raster::pt(at.x, at.y)).hold(150).key(ui::kKeyReturn).hold(150);
                return true;
            }
            return false;
        },
        [&] {
            if (!scriptPlayed(host) || shownEditor())
                return false;
            const FComponent* filter = FComponentManager::findComponent(kProjectFilterCategory, "Text Project");
            switchedOff = filter && !filter->isAvailable();
            char section[128];
            // The section name is built with the scanner's own format, so the lookup does not
            // depend on a spelling repeated here.
            std::snprintf(section, sizeof section, FComponentScanner::kAvailabilityFormat, kProjectFilterCategory);
            FDefaultPool::lookupInt(section, "Text Project", stored);
            return true;
        }};
    for (const Step& step : preferences)
        steps.push_back(step);
    for (Step& step : tryBoth())
        steps.push_back(std::move(step));
    runSteps(*application, steps);
    application->release();
    ASSERT_FALSE(project.empty());
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(importEnabled, (std::vector<bool>{true, false}));
    EXPECT_EQ(exportEnabled, (std::vector<bool>{true, false}));
    EXPECT_EQ(asked[0], 2u) << "the import and the export each ask for their file";
    EXPECT_EQ(asked[1], asked[0]) << "a greyed item asked for a file";
    EXPECT_TRUE(switchedOff);
    EXPECT_EQ(stored, 0);
    // The second program is asked whether it can open this file; it has to exist, or a refusal
    // could be put down to a missing file.
    ASSERT_TRUE(fs::exists(described)) << "the export while on wrote no description";

    // The next start: still off.
    endProgramState();
    startProgramState();
    ASSERT_TRUE(installTextProjectFilter(folders.contents()));
    // Built here and not through startWithTheFilter, which would make the demo project anew; this
    // start opens the project whose path was kept from the first program.
    application = new PApplication();
    application->setStartupProjects({project});
    importEnabled.clear();
    exportEnabled.clear();
    // The scripted dialogs keep their requests across both programs, so this start is measured
    // against the count so far.
    const size_t before = files.requests().size();
    asked.clear();
    // True is the answer the check rejects, so a step that is not reached fails the test.
    bool opensTheType = true;
    std::vector<Step> again = tryBoth();
    again.push_back([&] {
        FNPath path(described.c_str(), kPathFile);
        opensTheType = application->canOpenFile(path);
        return true;
    });
    runSteps(*application, again);
    application->release();
    EXPECT_FALSE(opensTheType) << "a switched-off filter still opens its files";
    EXPECT_EQ(importEnabled, std::vector<bool>{false});
    EXPECT_EQ(exportEnabled, std::vector<bool>{false});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], before);
}

}} // namespace
} // namespace lumetra::testing
