// Windows reached only through their openers, on the real application: each opened by the
// menu item or the click a user would find it by, used by clicks, and looked at.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PAudioEditData.h"
#include "audio/editing/openers/PEditHistoryPanel.h"
#include "ui/controls/UMatrixView.h"
#include "audio/fades/MAutoFadeSetting.h"
#include "audio/fades/editors/PAutoFadeEditor.h"
#include "editors/eventframework/MEventController.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "model/MRoot.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Window.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeInformer.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "persistence/files/FPath.h"
#include "project/app/PFileBrowserWindow.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "editors/tracklist/PTrackViewList.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "ui/controls/UCheckBox.h"
#include "ui/windows/UMenu.h"
#include "zovhost/plugins/AFxManager.h"
#include "audio/processing/PAudioProcessDialogModel.h"
#include "audio/processing/views/PAudioProcessDialog.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/app/PLoadProgressionWindow.h"
#include "ui/controls/USlider.h"
#include "ui/panels/UProgressionDisplay.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "zovhost/editors/ZOVFXWindow.h"
#include "zovhost/mixer/ZOVControls.h"
#include "zovhost/mixer/ZOVDeviceOutputs.h"
#include "zovhost/windows/info/PPluginManagerEditor.h"
#include "zovhost/windows/info/PZOVPluginView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using AppOpeners = AppTest;

// The cast is unchecked, so the window passed must be non-null and its reference must really be a
// ui::Window. The result serves the server's captures and the close box's rectangle, which the
// toolkit's own UWindow is not used for here.
ui::Window* nativeOf(UWindow* window) { return static_cast<ui::Window*>(window->getWindowRef()); }

raster::Point centreOfRect(const raster::Rect& rect)
{
    // Half the width is added to the left edge, so the point is measured from the rectangle's own
    // corner: with whole-number coordinates, left 10 and width 5 give 10 + 2 = 12, still inside.
    return raster::pt(rect.left + rect.width() / 2, rect.top + rect.height() / 2);
}

template <typename View>
View* firstChildOf(UView* root)
{
    // Looks at the direct children alone, in the order getChildren gives them, and takes the first
    // whose dynamic type is View or derives from it. A view nested deeper is not found;
    // descendantsOf or viewsBelow reach those. The root must not be null.
    std::vector<UView*> views;
    root->getChildren(views);
    for (UView* view : views)
        if (auto* found = dynamic_cast<View*>(view))
            return found;
    return nullptr;
}

int32_t shownWindowsOfClass(const char* className)
{
    // Counts over the document and floating planes, so a modal dialog is left out, and a window
    // that exists but is hidden does not count. The tests compare the result with 1 after choosing
    // a menu item a second time: a 2 would mean the item had opened another window instead of
    // raising the first.
    int32_t count = 0;
    for (int32_t plane : {UDesktop::kDocumentPlane, UDesktop::kFloatingPlane})
        for (UWindow* window : UDesktop::getDesktop()->getWindows(plane))
            if (window->isShown() && window->isA(className))
                ++count;
    return count;
}

// Devices > Load Progression: the CPU load sampled every 100 ms into the display while the
// load measurement is held on; the slider below zooms it (its middle is a factor of 1, its
// upper half up to 10001); chosen again the menu brings the one window to the front, and its
// close box ends the measurement.
TEST_F(AppOpeners, LoadProgressionSamplesTheCpuLoadZoomsBySliderAndClosesByItsBox)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    raster::PixelMap picture;
    bool measuring = false, offAfterClose = false;
    // The impossible start values make a step that did not run visible in the checks below: an
    // index or a count cannot come out as -1.
    int32_t firstIndex = -1, laterIndex = -1, windowsAfterSecond = 0;
    double factorBefore = 0, factorAfterRight = 0, factorAfterLeft = 0;
    std::vector<double> samples;
    UProgressionDisplay* display = nullptr;
    USlider* slider = nullptr;
    UWindow* window = nullptr;
    // The steps capture these locals by reference and run in order. A step that returns false has
    // not passed yet and is asked again, so it must leave nothing behind that a repeat would
    // spoil; waiting conditions therefore come before the readings and clicks. What the checks
    // need is copied out in the steps, because the application is released before they run.
    runSteps(*application,
             {[&] { return host.scriptMenuChoice({"Devices", "Load Progression"}); },
              [&] {
                  window = findLoadProgression();
                  if (!scriptPlayed(host) || !window || !window->isShown())
                      return false;
                  // Both views must be direct children of the window. The pointers are kept for
                  // the later steps and are good until the close box is clicked.
                  display = firstChildOf<UProgressionDisplay>(window);
                  slider = firstChildOf<USlider>(window);
                  if (!display || !slider)
                      return false;
                  // Taken before the slider is touched, so the golden image shows the display at
                  // its opening factor.
                  picture = host.server().captureWindow(nativeOf(window));
                  measuring = ZOVDeviceOutputs::get()->isLoadDisplayOn();
                  // The write index marks where sampling stands now; the next step reads the
                  // samples from here up to the index it finds then.
                  firstIndex = display->getWriteIndex();
                  factorBefore = display->getFactor();
                  // Half a sampling period more than ten periods, so the tenth sample does not
                  // depend on a tick falling exactly at the end of the wait.
                  host.hold(1050);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  laterIndex = display->getWriteIndex();
                  // Walks the sample ring from the first index, included, to the later one,
                  // excluded, wrapping at its end. With a ring of 100, going from 95 to 5 would
                  // read 95 to 99 and then 0 to 4, ten samples. The wait must stay shorter than
                  // one full turn of the ring, or the two indexes would no longer tell how many
                  // samples were taken.
                  for (int32_t i = firstIndex; i != laterIndex; i = (i + 1) % UProgressionDisplay::kSampleCount)
                      samples.push_back(display->getSample(i).value);
                  // Near the slider's right end, then near its left end.
                  const URect r = onDesktop(*slider);
                  // Three pixels inside the edge keeps the click on the slider while its value
                  // still goes to the end of the range, as the exact factor expected below
                  // requires.
                  host.click(raster::pt(r.right - 3, r.top + r.getHeight() / 2));
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  // Read one step after the click was queued: the click is played by the host's
                  // script, so the factor has not changed yet when the step that queues it
                  // returns.
                  factorAfterRight = display->getFactor();
                  const URect r = onDesktop(*slider);
                  host.click(raster::pt(r.left + 3, r.top + r.getHeight() / 2));
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  factorAfterLeft = display->getFactor();
                  return host.scriptMenuChoice({"Devices", "Load Progression"});
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  // Counted while the first window is still open, so a second one would show up
                  // beside it.
                  windowsAfterSecond = shownWindowsOfClass("UProgressionWindow");
                  // A real click on the native window's box, not a call to close it, so the path
                  // from the box to the end of the measurement is what gets tested.
                  host.click(centreOfRect(nativeOf(window)->closeBoxRect()));
                  return true;
              },
              [&] {
                  // Waits until the window can no longer be found. From here on the window,
                  // display and slider pointers must not be followed.
                  if (!scriptPlayed(host) || findLoadProgression())
                      return false;
                  offAfterClose = !ZOVDeviceOutputs::get()->isLoadDisplayOn();
                  return true;
              }});
    application->release();
    EXPECT_TRUE(measuring);
    EXPECT_EQ(factorBefore, 1.0);
    // 1050 ms at one sample each 100 ms: ten samples, give or take the pass that took them.
    EXPECT_GE(samples.size(), 9u);
    EXPECT_LE(samples.size(), 11u);
    for (double sample : samples) {
        // The load is a fraction, not a percentage: 1.0 stands for full load.
        EXPECT_GE(sample, 0.0);
        EXPECT_LE(sample, 1.0);
    }
    // The slider's ends: the largest factor, and the smallest positive one.
    EXPECT_EQ(factorAfterRight, 10001.0);
    // The expected value is the float 1e-7f widened to double. The double literal 1e-7 is a
    // slightly different number, and this exact comparison would fail with it.
    EXPECT_EQ(factorAfterLeft, double(1e-7f));
    EXPECT_EQ(windowsAfterSecond, 1);
    EXPECT_TRUE(offAfterClose);
    expectGolden(picture, LUMETRA_APP_TEST_DATA, "load-progression");
}

// The views below `root`, in pre-order.
void descendantsOf(UView* root, std::vector<UView*>& out)
{
    // The root itself is not added, and `out` is appended to without being cleared, which is what
    // lets the recursion gather into one list.
    std::vector<UView*> children;
    root->getChildren(children);
    for (UView* child : children) {
        // A child goes in before its own descendants: a root with children A and B, where A holds
        // C, gives A, C, B.
        out.push_back(child);
        descendantsOf(child, out);
    }
}

// The view below `root` with that name; none.
UView* namedChild(UView* root, const char* name)
{
    std::vector<UView*> views;
    descendantsOf(root, views);
    // The first match in pre-order wins, and the name must match exactly, blanks included, as in "
    // Process ". A view without a name is passed over before the comparison, since a std::string
    // cannot be made from a null pointer.
    for (UView* view : views)
        if (view->getName().text() && std::string(view->getName().text()) == name)
            return view;
    return nullptr;
}

// The audio track inspector's "Fades" switch opens the track's automatic fade settings: with
// "Use Project Settings" switched off, the fade-in ticked and OK, the track has fades of its
// own (the project's stay as they were) and the switch shows them on.
TEST_F(AppOpeners, TheAudioInspectorsFadesSwitchOpensTheTracksAutomaticFades)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    PArrangeController* unit = nullptr;
    MAudioTrackEvent* audio = nullptr;
    UValue* fades = nullptr;
    std::string title;
    raster::PixelMap picture;
    bool followedProject = false;
    int16_t projectFlagsBefore = -1, projectFlagsAfter = -1, ownFlags = -1;
    int32_t switchAfter = -1;
    runSteps(*application,
             {[&] {
                  auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
                  // The project window may not exist yet when the first step is asked; a null unit
                  // makes the step wait.
                  unit = document ? PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document)) : nullptr;
                  if (!unit || !unit->getControlList())
                      return false;
                  // Keeps the first audio track. Without the test for null, a later track of
                  // another kind would overwrite the find with the null its failed cast gives.
                  for (MTrackEvent* each : PAddTracks::listTracks(document->getRoot()))
                      if (!audio)
                          audio = dynamic_cast<MAudioTrackEvent*>(each);
                  if (!audio)
                      return false;
                  // Read before any click, so that a change the dialog makes to the project's
                  // setting instead of the track's shows up at the end.
                  projectFlagsBefore = document->getRoot()->getAutoFadeSetting()->getFlags();
                  PTrackControlList* rows = unit->getControlList();
                  // The row is matched by the event it controls, not by its position. Clicking its
                  // name selects the track, which must happen before the key below, since the key
                  // acts on the selection.
                  for (int32_t row = 0; row < rows->countRows(); ++row)
                      if (PTrackControls* controls = rows->getControls(row); controls && controls->getTrackEvent() == audio)
                          host.click(centreOf(controlOf(controls, MEventController::of(audio)->findValue("name"))));
                  // Alt+I shows the selected track's inspector.
                  host.hold(150).key(keyOf('i'), ui::kOption).hold(200);
                  return true;
              },
              [&] {
                  // Waits until the inspector shows this very track. An inspector that is open but
                  // still on another object would lead the next click to the wrong track's switch.
                  PInspectorInfoView* inspector = unit->getInspector();
                  if (!scriptPlayed(host) || !inspector || inspector->getObject() != audio)
                      return false;
                  // The track's controller owns the lookup by name, and the inspector's control is
                  // then found through the value it shows. The value is kept because the last step
                  // reads the switch from it.
                  fades = MEventController::of(audio)->findValue("autofades");
                  UControl* box = fades ? controlOf(inspector, fades) : nullptr;
                  if (!box)
                      return false;
                  // Both must hold for the track to be following the project: the switch is off
                  // and the track has no setting object of its own. It is recorded before the
                  // click that begins to change it.
                  followedProject = fades->getValue() == 0 && !audio->getAutoFadeSetting();
                  host.click(centreOf(box));
                  return true;
              },
              [&] {
                  auto* dialog = dynamic_cast<PAutoFadeEditor*>(UDesktop::getDesktop()->getModalDialog());
                  if (!dialog || !dialog->isShown() || !dialog->getPanel() || !dialog->getProjectSwitch())
                      return false;
                  // Title and picture are taken before the clicks below, so the golden image shows
                  // the dialog as it opens.
                  title = dialog->getName().text();
                  picture = host.server().captureWindow(nativeOf(dialog));
                  UCheckBox* fadeIn = dialog->getPanel()->getSwitch(PAutoFadeView::kFadeInFlag);
                  UView* ok = namedChild(dialog->getPanel(), "OK");
                  if (!fadeIn || !ok)
                      return false;
                  // The project switch comes first, so the tick that follows is made for the
                  // track's own settings, and OK comes last. The points are worked out now, while
                  // the dialog exists; the queued clicks need none of its views afterwards.
                  host.click(boxOf(*dialog->getProjectSwitch()))
                      .hold(150)
                      .click(boxOf(*fadeIn))
                      .hold(150)
                      .click(centreOf(*ok))
                      .hold(100);
                  return true;
              },
              [&] {
                  // Needs both the clicks played and the dialog gone, so the settings are read
                  // after OK has taken effect.
                  if (!scriptPlayed(host) || UDesktop::getDesktop()->getModalDialog())
                      return false;
                  if (MAutoFadeSetting* own = audio->getAutoFadeSetting())
                      ownFlags = own->getFlags();
                  projectFlagsAfter = audio->getRoot()->getAutoFadeSetting()->getFlags();
                  switchAfter = fades->getValue();
                  return true;
              }});
    application->release();
    EXPECT_TRUE(followedProject);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix;
    // the track's name after it is printed on failure but not compared.
    EXPECT_EQ(title.rfind("Auto Fades - Track: ", 0), 0u) << title;
    EXPECT_EQ(ownFlags & PAutoFadeView::kFadeInFlag, PAutoFadeView::kFadeInFlag) << ownFlags;
    EXPECT_EQ(projectFlagsAfter, projectFlagsBefore);
    // The same value was 0 before the click, so the switch has followed the track's new settings.
    EXPECT_EQ(switchAfter, 1);
    expectGolden(picture, LUMETRA_APP_TEST_DATA, "track-auto-fades");
}

// The rows a tree viewer shows: "name" indented by two spaces a level, "/" after a folder
// that is open.
std::vector<std::string> treeRows(GTreeViewer& viewer)
{
    std::vector<std::string> rows;
    for (int32_t i = 0; i < viewer.getRowCount(); ++i) {
        // The index goes in and locateRow fills in the entry and the depth. A row it can't locate
        // ends the listing, so the result may be shorter than the row count.
        RowPosition position;
        position.index = i;
        if (!viewer.locateRow(position) || !position.entry)
            break;
        CmStr title;
        viewer.getInformer()->getTitle(position.entry->getDataObject(), title);
        // For example, an open folder "Takes" one level down gives "  Takes/", the same folder
        // closed gives "  Takes", and a file in it gives "    take 1.wav". The tests rely on both
        // the indent and the slash.
        rows.push_back(std::string(2 * position.depth, ' ') + (title.text() ? title.text() : "") +
                       (position.entry->hasFlag(GTreeEntry::kExpanded) ? "/" : ""));
    }
    return rows;
}

// The expand box of the viewer's row that shows `name` (at any depth), on the desktop; none.
std::optional<raster::Point> expandBoxOf(GTreeViewer& viewer, const std::string& name)
{
    for (int32_t i = 0; i < viewer.getRowCount(); ++i) {
        RowPosition position;
        position.index = i;
        if (!viewer.locateRow(position) || !position.entry)
            break;
        CmStr title;
        viewer.getInformer()->getTitle(position.entry->getDataObject(), title);
        // The first row with exactly this title wins, counted from the top. A title that occurs at
        // two depths would need more than the name to tell them apart.
        if (!title.text() || name != title.text())
            continue;
        // The box is worked out from the row's depth and top in the viewer's own coordinates;
        // localToGlobal then changes the point in place to the desktop coordinates that clicks are
        // given in.
        const URect box = GTreeViewer::expandBoxRect(position.depth, viewer.getRowTop(i));
        UPoint centre((box.left + box.right) / 2, (box.top + box.bottom) / 2);
        viewer.localToGlobal(centre);
        return raster::pt(centre.x, centre.y);
    }
    // No such row is an ordinary result: the calling steps return false on it and look again.
    return std::nullopt;
}

// The demo's audio event, chosen by a click, is reversed from Audio > Process; Audio > Open
// Process History then shows its clip's history panel with the process as its one entry.
TEST_F(AppOpeners, OpenProcessHistoryShowsTheProcessedClipsEntries)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    MAudioEvent* sine = nullptr;
    GActionProcessor* processor = nullptr;
    int32_t undoBefore = -1, rows = -1, panels = -1;
    std::string title, entry, clipName;
    bool attached = false;
    runSteps(*application,
             {[&] {
                  auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
                  PArrangeController* unit =
                      document ? PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document)) : nullptr;
                  PTrackViewList* list = unit ? unit->getTrackViewList() : nullptr;
                  if (!list)
                      return false;
                  // Finds the first audio event of the audio tracks. The loops over the tracks are
                  // not left early; the tests for a null `sine` stop a later event from replacing
                  // the one found.
                  for (MTrackEvent* track : PAddTracks::listTracks(document->getRoot()))
                      if (auto* audio = dynamic_cast<MAudioTrackEvent*>(track); audio && !sine)
                          for (int32_t e = 0; e < audio->getNode()->getEventCount() && !sine; ++e)
                              sine = dynamic_cast<MAudioEvent*>(audio->getNode()->getEvent(e));
                  // An event that was not found and one that has no area on the desktop both end
                  // as an empty rectangle, so one test makes the step wait in either case.
                  const URect at = sine ? onDesktop(list, sine) : URect();
                  if (at.isEmpty())
                      return false;
                  processor = document->getRoot()->getActionProcessor();
                  // Taken before the process runs, so that its undo step can be told from whatever
                  // the processor already holds.
                  undoBefore = processor->countUndoActions();
                  host.click(centreOf(at)).hold(200);
                  return true;
              },
              [&] { return scriptPlayed(host) && host.scriptMenuChoice({"Audio", "Process", "Reverse"}); },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  // A process that asks first is run by its dialog's Process button.
                  if (UWindow* dialog = UDesktop::getDesktop()->getModalDialog(); dialog && dialog->isShown()) {
                      // The button's name has a blank on either side. After the click the step
                      // still returns false: it is asked again, finds the dialog gone and goes on
                      // to the undo count. No step of its own is needed for a dialog that may or
                      // may not appear.
                      if (UView* process = namedChild(dialog, " Process "))
                          host.click(centreOf(*process)).hold(200);
                      return false;
                  }
                  // One more undo action is the sign that the process has finished; choosing the
                  // history before that could show a clip without its entry.
                  if (processor->countUndoActions() != undoBefore + 1)
                      return false;
                  return host.scriptMenuChoice({"Audio", "Open Process History"});
              },
              [&] {
                  // The panel is looked up by the event's clip, read afresh after the process, and
                  // not by its title, which is checked separately. A missing clip makes the step
                  // wait.
                  PEditHistoryPanel* panel = sine->getClip() ? PEditHistoryPanel::findOpen(sine->getClip()) : nullptr;
                  if (!scriptPlayed(host) || !panel || !panel->isShown())
                      return false;
                  clipName = sine->getClip()->getName().text();
                  title = panel->getName().text();
                  rows = panel->getTable()->getRowCount();
                  CmStr shown;
                  // The text is taken only if there is a first entry, it gives a title and the
                  // title has text. Otherwise `entry` stays empty and the comparison with
                  // "Reverse" fails without a null being followed.
                  if (PAudioEditData* first = panel->getEntry(0); first && first->getTitle(0, shown) && shown.text())
                      entry = shown.text();
                  attached = panel->getParentWindow() != nullptr;
                  panels = shownWindowsOfClass("PEditHistoryPanel");
                  return true;
              }});
    application->release();
    // The application is gone by now, so the pointer is tested but not followed; everything about
    // the clip was copied in the last step.
    ASSERT_NE(sine, nullptr);
    EXPECT_EQ(title, "Offline Process History for " + clipName);
    EXPECT_EQ(panels, 1);
    EXPECT_TRUE(attached) << "the panel floats free of the project window";
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(entry, "Reverse");
}

// File > File Browser... shows the project's folder open, its files and folders below it; a
// click on a folder's box lists that folder's items below it and a second click closes it;
// chosen again the menu brings the one browser to the front.
TEST_F(AppOpeners, TheFileBrowserShowsTheProjectsFolderWhoseFoldersOpenAndCloseByTheirBoxes)
{
    namespace fs = std::filesystem;
    // Declared outside the hook because the expected rows are built from it after the run. The
    // hook fills the folder before the steps open the browser, so the first listing already has
    // "Takes".
    fs::path folder;
    PApplication* application = startOnTheDemo([&](const fs::path&, const std::string& project) {
        folder = fs::path(project).parent_path();
        fs::create_directories(folder / "Takes");
        // The contents do not matter to this test, which compares names; four bytes are enough to
        // have files there.
        for (const char* take : {"take 1.wav", "take 2.wav"})
            std::ofstream(folder / "Takes" / take) << "RIFF";
        return true;
    });
    ASSERT_NE(application, nullptr);
    std::vector<std::string> initial, deeper, closed;
    int32_t browsers = 0;
    raster::PixelMap picture;
    GTreeViewer* viewer = nullptr;
    runSteps(*application,
             {[&] {
                  auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
                  if (!document || !projectWindowOf(document))
                      return false;
                  return host.scriptMenuChoice({"File", "File Browser..."});
              },
              [&] {
                  UWindow* window = findFileBrowser();
                  // The viewer sits inside the tree view that is the window's first child. Each
                  // stage may still be null, and a viewer that is not null implies a window, so
                  // the test of isShown below cannot meet a null one.
                  auto* view = window ? dynamic_cast<GTreeView*>(window->getFirstChild()) : nullptr;
                  viewer = view ? view->getViewer() : nullptr;
                  if (!scriptPlayed(host) || !viewer || !window->isShown())
                      return false;
                  // Taken before the first click; the last listing must come out equal to it.
                  initial = treeRows(*viewer);
                  const std::optional<raster::Point> box = expandBoxOf(*viewer, "Takes");
                  if (!box)
                      return false;
                  host.click(*box).hold(150);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  deeper = treeRows(*viewer);
                  picture = host.server().captureWindow(nativeOf(findFileBrowser()));
                  // The box is located again instead of reusing the earlier point, so the click
                  // goes by the rows as they stand after the folder has opened.
                  const std::optional<raster::Point> box = expandBoxOf(*viewer, "Takes");
                  if (!box)
                      return false;
                  host.click(*box).hold(150);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  closed = treeRows(*viewer);
                  return host.scriptMenuChoice({"File", "File Browser..."});
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  browsers = shownWindowsOfClass("GFileBrowserWindow");
                  return true;
              }});
    application->release();
    const std::string root = folder.filename().string();
    // The folder's items, each once, by name, below the open root.
    std::vector<std::string> expected;
    // The expected rows are read from the disk after the run, so what lies directly in the folder
    // must not change between the browser's listing and this line. Items below "Takes" are not
    // visited.
    for (const fs::directory_entry& item : fs::directory_iterator(folder))
        expected.push_back("  " + item.path().filename().string());
    // The directory iterator promises no order, hence the sort. It compares bytes, so capitals
    // come before small letters: "  Takes" stands before "  demo". The root goes in afterwards, as
    // its row has no indent and must stay first.
    std::sort(expected.begin(), expected.end());
    expected.insert(expected.begin(), root + "/");
    EXPECT_EQ(initial, expected);
    // Guards the comparison above from passing without the folder the rest of the test clicks on.
    // There is no slash, because the folder starts closed.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), "  Takes"), 1);
    std::multiset<std::string> inTakes;
    // Four leading blanks mean a depth of two or more, and "Takes" is the one folder opened below
    // the root, so these rows are its items. A multiset ignores their order but still notices a
    // row shown twice.
    for (const std::string& row : deeper)
        if (row.rfind("    ", 0) == 0)
            inTakes.insert(row);
    EXPECT_EQ(inTakes, (std::multiset<std::string>{"    take 1.wav", "    take 2.wav"}));
    EXPECT_EQ(std::count(deeper.begin(), deeper.end(), "  Takes/"), 1);
    EXPECT_EQ(closed, initial);
    EXPECT_EQ(browsers, 1);
    expectGolden(picture, LUMETRA_APP_TEST_DATA, "file-browser");
}

// The titles of a menu's items.
std::vector<std::string> itemTitles(UMenu& menu)
{
    // Reads the toolkit's menu, whose items count from 0, without opening it. The order is kept
    // because one test checks that it is sorted. Menus of the window server, read by
    // collectEntries, count from 1.
    std::vector<std::string> titles;
    for (int32_t i = 0; i < menu.countItems(); ++i)
        titles.push_back(menu.getItem(i)->getTitle());
    return titles;
}

// The program's plug-in folders: the build's bundles and an LV2 folder of its own with an
// effect (the amplifier of Debian's swh-lv2), an instrument (Calf's Monosynth, as a bundle
// of its own) and, where installed, an effect that takes MIDI (Calf's Compressor, likewise);
// the scanner is the program. Skips without the first two. Every case has the same LV2
// plug-ins: the LV2 shell reads them once a process.
class AppPlugInMenu : public AppOpeners {
protected:
    AppPlugInMenu()
    {
        namespace fs = std::filesystem;
        // The values are copied into strings, since the pointer getenv returns need not survive
        // the setenv calls below. A variable that was not set is recorded as nullopt, which is
        // different from one set to an empty text.
        for (const char* name : {"LUMETRA_ZOV_PATH", "LV2_PATH", "XDG_CACHE_HOME"})
            if (const char* value = std::getenv(name))
                saved_.emplace_back(name, value);
            else
                saved_.emplace_back(name, std::nullopt);
        const fs::path lv2 = folders.root() / "lv2";
        const fs::path system = "/usr/lib/lv2", calf = system / "calf.lv2";
        // Files are looked for, not just folders, because the manifests written below point
        // straight at the library and at the plug-in's description.
        installed_ = fs::exists(system / "amp-swh.lv2" / "manifest.ttl") && fs::exists(calf / "calf.so") &&
                     fs::exists(calf / "Monosynth.ttl");
        if (installed_) {
            fs::create_directories(lv2 / "monosynth.lv2");
            // The amplifier's bundle is linked whole. Calf's is not: it would bring in its other
            // plug-ins, so a small bundle with one manifest is written for each one wanted, naming
            // the installed library and description by absolute path.
            fs::create_directory_symlink(system / "amp-swh.lv2", lv2 / "amp-swh.lv2");
            std::ofstream(lv2 / "monosynth.lv2" / "manifest.ttl")
                << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                   "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                   "<http://calf.sourceforge.net/plugins/Monosynth> a lv2:Plugin ;\n    lv2:binary <file://"
                << (calf / "calf.so").string() << "> ;\n    rdfs:seeAlso <file://" << (calf / "Monosynth.ttl").string()
                << "> .\n";
            // Looked at only when the first two are there, so compressorInstalled_ implies
            // installed_ and the tests that need the Compressor check that one flag.
            compressorInstalled_ = fs::exists(calf / "Compressor.ttl");
        }
        if (compressorInstalled_) {
            fs::create_directories(lv2 / "compressor.lv2");
            std::ofstream(lv2 / "compressor.lv2" / "manifest.ttl")
                << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                   "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                   "<http://calf.sourceforge.net/plugins/Compressor> a lv2:Plugin ;\n    lv2:binary <file://"
                << (calf / "calf.so").string() << "> ;\n    rdfs:seeAlso <file://" << (calf / "Compressor.ttl").string()
                << "> .\n";
        }
        ::setenv("LUMETRA_ZOV_PATH", LUMETRA_BUILD_BUNDLES, 1);
        ::setenv("LV2_PATH", lv2.c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (folders.root() / "cache").c_str(), 1);
        // This and the environment must be in place before a test starts the application, which is
        // why the constructor does it. The cache folder lies under the test's own root, so scan
        // results are neither taken from the user's cache nor left in it.
        AFxManager::setScanProgram(LUMETRA_PROGRAM);
        // The processing dialog as the program shows it on a display.
        installToolkitProcessDialogs();
    }
    ~AppPlugInMenu() override
    {
        // The hook goes first: it may hold references to locals of the test body, which has ended
        // by now.
        host.server().setMenusShownHook(nullptr);
        PAudioProcessDialogModel::installFace(nullptr);
        AFxManager::setScanProgram("");
        // Variables that were not set before are removed, not set to an empty text, so the tests
        // that follow in the same process see the environment they would have had.
        for (const auto& [name, value] : saved_)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
    }
    // Both flags are settled in the constructor. It cannot skip a test itself, so each test must
    // look at its flag before it starts the application.
    bool installed_ = false;
    bool compressorInstalled_ = false;

private:
    // Name and earlier value of each variable the constructor changes, nullopt for one that was
    // not set; the destructor puts them back from here.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Audio > Plug-ins lists the installed effects by name, the program's own bundles and the LV2
// ones alike, and no instrument; with the demo's audio event selected by a click, choosing
// the LV2 amplifier opens its processing dialog, whose Process button processes the event as
// one undo step named after the plug-in.
TEST_F(AppPlugInMenu, AudioPlugInsListsTheInstalledEffectsAndProcessesTheSelectedEventWithOne)
{
    // With the variable set to "1" a missing plug-in fails the test; unset, empty or "0" it is a
    // skip. Both macros return from the test, so the application is not started.
    if (!installed_) {
        if (const char* v = std::getenv("LUMETRA_REQUIRE_SMOKE"); v && *v && std::string(v) != "0")
            FAIL() << "swh-lv2's amplifier and calf-plugins' Monosynth are required";
        GTEST_SKIP() << "swh-lv2's amplifier or calf-plugins' Monosynth is not installed";
    }
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    std::vector<std::string> listed;
    std::string dialogTitle, undoCategory, undoName;
    raster::PixelMap picture;
    GActionProcessor* processor = nullptr;
    int32_t undoBefore = -1, undoAfter = -1;
    bool instrumentListed = false;
    runSteps(*application,
             {[&] {
                  auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
                  PArrangeController* unit =
                      document ? PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document)) : nullptr;
                  PTrackViewList* list = unit ? unit->getTrackViewList() : nullptr;
                  if (!list)
                      return false;
                  UMenuBar* bar = application->getController()->getMenuBar();
                  // The titles are read from the menu bar's own objects, with no menu opened. If
                  // the step is asked again the list is assigned anew, not added to.
                  for (int32_t m = 0; m < bar->countMenus(); ++m)
                      if (bar->getMenu(m)->getTitle() == "Audio")
                          for (int32_t i = 0; i < bar->getMenu(m)->countItems(); ++i)
                              if (UMenu* sub = bar->getMenu(m)->getItem(i)->getSubMenu();
                                  sub && bar->getMenu(m)->getItem(i)->getTitle() == "Plug-ins")
                                  listed = itemTitles(*sub);
                  MAudioEvent* sine = nullptr;
                  for (MTrackEvent* track : PAddTracks::listTracks(document->getRoot()))
                      if (auto* audio = dynamic_cast<MAudioTrackEvent*>(track); audio && !sine)
                          for (int32_t e = 0; e < audio->getNode()->getEventCount() && !sine; ++e)
                              sine = dynamic_cast<MAudioEvent*>(audio->getNode()->getEvent(e));
                  const URect at = sine ? onDesktop(list, sine) : URect();
                  if (at.isEmpty())
                      return false;
                  processor = document->getRoot()->getActionProcessor();
                  undoBefore = processor->countUndoActions();
                  // Shows that the instrument was found by the scan. Without this, its absence
                  // from the menu would prove nothing, since a plug-in nobody had found would be
                  // absent too.
                  instrumentListed = AFxManager::get() && AFxManager::get()->findPlugIn("Calf Monosynth", -1) >= 0;
                  host.click(raster::pt(at.left + at.getWidth() / 2, at.top + at.getHeight() / 2)).hold(200);
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  return host.scriptMenuChoice({"Audio", "Plug-ins", "Simple amplifier"});
              },
              [&] {
                  // Waits for the dialog itself to show. It is a modal window, so it is asked of
                  // the desktop and not looked for among the other planes.
                  UWindow* dialog = UDesktop::getDesktop()->getModalDialog();
                  if (!dialog || !dialog->isShown())
                      return false;
                  UView* process = namedChild(dialog, " Process ");
                  if (!process)
                      return false;
                  // Title and picture have to be taken before the click, which makes the dialog go
                  // away.
                  dialogTitle = dialog->getName().text();
                  picture = host.server().captureWindow(nativeOf(dialog));
                  host.click(centreOf(*process)).hold(200);
                  return true;
              },
              [&] {
                  // Waits for the count to differ and not for exactly one more, so a plug-in that
                  // left two undo steps reaches the check below and fails there with its numbers.
                  if (!scriptPlayed(host) || UDesktop::getDesktop()->getModalDialog() ||
                      processor->countUndoActions() == undoBefore)
                      return false;
                  undoAfter = processor->countUndoActions();
                  // The action that undo would take next, which is the one the process has just
                  // added. Its texts are copied because the processor goes away with the
                  // application.
                  if (GAction* done = processor->getUndoAction()) {
                      undoCategory = done->getCategory().text();
                      undoName = done->getName().text();
                  }
                  return true;
              }});
    application->release();
    // Exactly one, so that an effect listed twice fails as well as one left out.
    for (const char* effect : {"Overdrive", "Simple amplifier"})
        EXPECT_EQ(std::count(listed.begin(), listed.end(), effect), 1) << effect;
    EXPECT_TRUE(instrumentListed) << "the plug-in manager lists the instrument";
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "Calf Monosynth"), 0) << "an instrument processes no audio";
    // The comparison is by bytes, so capitals are expected before small letters.
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    EXPECT_FALSE(dialogTitle.empty());
    EXPECT_EQ(undoAfter, undoBefore + 1);
    EXPECT_EQ(undoCategory, "Process Plugin");
    EXPECT_EQ(undoName, "Simple amplifier");
    expectGolden(picture, LUMETRA_APP_TEST_DATA, "plug-in-process-dialog");
}

// The same folders; the tests below need Calf's Compressor too.
using AppLv2Kinds = AppPlugInMenu;

// The titles of the entries a pop-up the server shows offers, those of its sub-menus included.
void collectEntries(ui::WindowServer& server, const ui::MenuPane& pane, std::vector<std::string>& out, int depth)
{
    const ui::Menu* menu = server.menu(pane.menuId);
    // The pop-up itself is depth 0, so entries are read down to the fourth level of sub-menus and
    // deeper ones are ignored; this also bounds the recursion.
    if (!menu || depth > 4)
        return;
    // Items count from 1 here. Both limits are needed: if the menu had 5 items and the pane 3,
    // only items 1 to 3 would be read.
    for (int n = 1; n <= menu->countItems() && size_t(n) <= pane.items.size(); ++n) {
        const ui::MenuItem* item = menu->item(n);
        if (!item || item->isSeparator())
            continue;
        // A sub-menu's own title is left out; what it holds is added in its place, so the list has
        // just the entries that can be chosen.
        if (item->subMenu)
            collectEntries(server, server.subMenuPane(pane, n), out, depth + 1);
        else
            out.push_back(item->text);
    }
}

// The shown window titled so; none.
UWindow* shownWindowTitled(const char* title)
{
    // The planes are searched in the order modal, floating, document, and the first shown window
    // with exactly this title is returned.
    for (int32_t plane : {UDesktop::kModalPlane, UDesktop::kFloatingPlane, UDesktop::kDocumentPlane})
        for (UWindow* window : UDesktop::getDesktop()->getWindows(plane))
            if (window->isShown() && std::string(window->getName().text()) == title)
                return window;
    return nullptr;
}

// The views of the tree below the view, itself included.
std::vector<UView*> viewsBelow(UView* root)
{
    // An explicit stack replaces recursion. The last child is taken first: a root with children A
    // and B gives the root, B with what is below it, then A. Callers must not read a position on
    // the screen into this order.
    std::vector<UView*> all, open = {root};
    while (!open.empty()) {
        UView* view = open.back();
        open.pop_back();
        all.push_back(view);
        std::vector<UView*> children;
        view->getChildren(children);
        open.insert(open.end(), children.begin(), children.end());
    }
    return all;
}

// The shown window holding the mixer's effect pane named so, drawn and settled; none.
UWindow* settledEffectWindow(const char* title)
{
    // A window counts when nothing in it waits to be redrawn, so the places worked out from it are
    // those of a finished layout. The title is compared with the name of the effect pane inside,
    // not with the window's.
    for (int32_t plane : {UDesktop::kFloatingPlane, UDesktop::kDocumentPlane})
        for (UWindow* window : UDesktop::getDesktop()->getWindows(plane))
            if (window->isShown() && window->getInvalidArea().isEmpty())
                for (UView* view : viewsBelow(window))
                    if (dynamic_cast<ZOVFXWindow*>(view) && std::string(view->getName().text()) == title)
                        return window;
    return nullptr;
}

// The top-most of the plug-in choices below the view: the first slot's.
ZOVFXTypeMenu* firstTypeMenu(UView* root)
{
    ZOVFXTypeMenu* first = nullptr;
    // Choices without width or without a value are passed over, as they can be neither clicked nor
    // read. Tops are compared on the desktop because the choices may lie in different parents,
    // whose own coordinates do not compare; on equal tops the one met first stays.
    for (UView* view : viewsBelow(root))
        if (auto* menu = dynamic_cast<ZOVFXTypeMenu*>(view); menu && menu->getWidth() > 0 && menu->getValue())
            if (!first || onDesktop(*menu).top < onDesktop(*first).top)
                first = menu;
    return first;
}

// Devices > Plug-in Information lists the LV2 effect that takes MIDI as what it is and the LV2
// instrument as a "Synth"; the pop-up of the first slot of Devices > ZOV Instruments offers the
// instrument and not the effect, and that of the first master insert slot (Devices > ZOV
// Master Effects) offers the effect and not the instrument. Each window opened by clicks on
// the menus, each pop-up by a click on the slot's plug-in choice.
TEST_F(AppLv2Kinds, TheLv2EffectWithAMidiInputIsNoSynthAndOnlyTheSlotsOfItsKindOfferIt)
{
    if (!compressorInstalled_) {
        if (const char* v = std::getenv("LUMETRA_REQUIRE_SMOKE"); v && *v && std::string(v) != "0")
            FAIL() << "calf-plugins' Compressor and Monosynth and swh-lv2's amplifier are required";
        GTEST_SKIP() << "calf-plugins' Compressor or Monosynth or swh-lv2's amplifier is not installed";
    }
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    std::map<std::string, std::string> categories; // name: the category cell's text
    std::vector<std::string> instrumentSlot, masterSlot;
    std::string instrumentSlotText, masterSlotText;
    // Tells the hook below which menus to record. The Devices menu is opened by clicks too and
    // would otherwise be taken for a slot's pop-up.
    bool armed = false;
    std::vector<std::string> shown; // what the last pop-up offered
    host.server().setMenusShownHook([&] {
        const auto& panes = host.server().shownMenuPanes();
        if (!armed || panes.empty())
            return;
        std::vector<std::string> entries;
        collectEntries(host.server(), panes.front().first, entries, 0);
        // The hook can run more than once for a pop-up, and the fullest reading is kept: after
        // readings of 0, 12 and 3 entries, the 12 remain. This makes it necessary to clear the
        // list before each new pop-up.
        if (entries.size() >= shown.size())
            shown = entries;
    });
    // Opens the window by clicks on the menu and, once it shows, pops its first slot's choice up
    // by a click, the pop-up let go unchosen.
    const auto openSlotMenu = [&](const char* title, std::string& slotText) -> std::vector<Step> {
        // The title is captured by copy because the steps run after this lambda has returned and
        // its parameter is gone. `slotText` refers to a string of the test body, which outlives
        // the run, so capturing it by reference holds.
        return {[&, title] {
                    return scriptPlayed(host) && clickMenuItem(host, {"Devices", title});
                },
                [&, title] {
                    UWindow* window = scriptPlayed(host) ? settledEffectWindow(title) : nullptr;
                    ZOVFXTypeMenu* menu = window ? firstTypeMenu(window) : nullptr;
                    if (!menu)
                        return false;
                    // The slot's own text is read before the pop-up opens and so tells what the
                    // slot holds with nothing chosen.
                    CmStr text;
                    menu->getValue()->getString(text);
                    slotText = text.text();
                    // The list is cleared and the hook armed before the press is queued. If 12
                    // entries of the previous slot were left standing, a pop-up with 8 would not
                    // replace them.
                    shown.clear();
                    armed = true;
                    host.press(centreOf(*menu)).hold(120).release().hold(300);
                    return true;
                },
                [&] {
                    // The pop-up must have been read and have gone again before the hook is
                    // disarmed; the next menu is then clicked with no pane left open.
                    if (!scriptPlayed(host) || shown.empty() || !host.server().shownMenuPanes().empty())
                        return false;
                    armed = false;
                    return true;
                }};
    };
    std::vector<Step> steps = {
        [&] {
            auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
            if (!document || !projectWindowOf(document))
                return false;
            return clickMenuItem(host, {"Devices", "Plug-in Information"});
        },
        [&] {
            auto* editor = dynamic_cast<PPluginManagerEditor*>(shownWindowTitled("Plug-in Information"));
            if (!editor || !scriptPlayed(host))
                return false;
            // The loop's condition also covers a missing list, and rows of another type are
            // skipped. Plug-ins are keyed by name, so of two with the same name the later row's
            // category stays.
            CmLinkedList* rows = editor->getView()->getPluginView()->getRows();
            for (int32_t i = 0; rows && i < rows->getCount(); ++i)
                if (auto* row = dynamic_cast<PInfoPlug*>(rows->at(i)))
                    categories[PZOVPluginListDef::cellText(*row, PZOVPluginListDef::kName).text()] =
                        PZOVPluginListDef::cellText(*row, PZOVPluginListDef::kCategory).text();
            // Closed before the next steps, which open windows of their own and click on them.
            editor->requestClose();
            return true;
        },
    };
    for (Step& step : openSlotMenu("ZOV Instruments", instrumentSlotText))
        steps.push_back(std::move(step));
    // The copy has to be a step of its own, placed between the two slots: taken here while the
    // steps are being put together it would be empty, and taken after the run it would be the
    // second slot's list.
    steps.push_back([&] {
        instrumentSlot = shown;
        return true;
    });
    for (Step& step : openSlotMenu("ZOV Master Effects", masterSlotText))
        steps.push_back(std::move(step));
    steps.push_back([&] {
        masterSlot = shown;
        return true;
    });
    runSteps(*application, steps);
    // Taken off before the application is released, so no menu event during the shutdown reaches
    // the references it holds.
    host.server().setMenusShownHook(nullptr);
    application->release();

    // Gives a count and not a yes or no, so an entry offered twice is told from one offered once.
    const auto offers = [](const std::vector<std::string>& titles, const char* title) {
        return std::count(titles.begin(), titles.end(), title);
    };
    // These two must stop the test on failure. Looking up a missing name with the brackets would
    // insert an empty category, and an empty text would pass the check that the effect is no
    // "Synth".
    ASSERT_EQ(categories.count("Calf Compressor"), 1u) << "the window lists the LV2 effect";
    ASSERT_EQ(categories.count("Calf Monosynth"), 1u) << "the window lists the LV2 instrument";
    EXPECT_NE(categories["Calf Compressor"], "Synth");
    EXPECT_FALSE(categories["Calf Compressor"].empty());
    EXPECT_EQ(categories["Calf Monosynth"], "Synth");
    // Also confirms that the slot was empty and was the right one: the two kinds of slot show
    // different texts when they hold nothing.
    EXPECT_EQ(instrumentSlotText, "No ZOV Instrument");
    EXPECT_EQ(offers(instrumentSlot, "No ZOV Instrument"), 1);
    EXPECT_EQ(offers(instrumentSlot, "Calf Monosynth"), 1);
    // The instrument found in the same list shows that the pop-up was really read, so this zero
    // means the effect was held back and not that the list was empty.
    EXPECT_EQ(offers(instrumentSlot, "Calf Compressor"), 0) << "an effect is offered to an instrument slot";
    EXPECT_EQ(masterSlotText, "No Effect");
    EXPECT_EQ(offers(masterSlot, "No Effect"), 1);
    EXPECT_EQ(offers(masterSlot, "Calf Compressor"), 1);
    EXPECT_EQ(offers(masterSlot, "Calf Monosynth"), 0) << "an instrument is offered to an effect slot";
}

}} // namespace
} // namespace lumetra::testing
