// The track mixer in the running program: F3 opens it over the demo project from the
// program's own skin, one strip per channel with its name, number and fader, and a drag of
// the audio channel's fader changes that channel's volume; the audio strip's meter and
// level readout follow the demo's tone while it plays, and its pan moves the mixdown.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/TransportPanelScenes.h"

#include "devices/audio/AOpSurround.h"
#include "devices/audio/AOpXYZ.h"
#include "devices/audio/AOperatorContainer.h"
#include "devices/core/PDeviceNode.h"
#include "devices/audio/VolumeTable.h"
#include "foundation/containers/CmLinkedList.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "mixer/track/PTrackMixerStrips.h"
#include "mixer/track/PTrackMixerWindow.h"
#include "mixer/ui/AOpSurroundView.h"
#include "mixer/ui/AOpSurroundWindow.h"
#include "mixer/ui/PChannelView.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/Window.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/KeyCodes.h"
#include "project/app/PApplication.h"
#include "transport/TGTransport.h"
#include "ui/controls/UBitmapScale.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVChannelStrip.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Each test's first step sends this key through the host. The window then opens while later passes
// run, so the next step polls for it instead of expecting it at once.
constexpr uint8_t kKeyF3 = 0x63;

// Shared ground for the tests here: the skin and the demo project are on disk before a test body
// starts. A gtest ASSERT cannot stand in a constructor, so each test begins by asserting that
// `project` is not empty.
class AppMixerWindow : public AppTest {
protected:
    AppMixerWindow()
    {
        folders.installProgramSkin();
        project = makeDemoProject(folders.root() / "demo");
    }
    // Null as long as any link is missing: the device, its window link or the window object. Steps
    // can therefore call it before the key press has taken effect and simply try again.
    static PTrackMixerWindow* mixerWindow()
    {
        PTrackMixerDevice* device = PTrackMixerDevice::get();
        PMixerWindowLink* link = device ? device->getMixerWindow() : nullptr;
        return link ? dynamic_cast<PTrackMixerWindow*>(link->getWindowObject()) : nullptr;
    }
    // The mixer window once it is shown and drawn.
    static PTrackMixerWindow* settledMixerWindow()
    {
        // Shown alone is not enough: an area still marked invalid has yet to be redrawn, and a
        // picture taken then could miss it. Null stands for "not yet", which a step turns into
        // false to be called again.
        PTrackMixerWindow* window = mixerWindow();
        return window && static_cast<UWindow*>(window)->isShown() && window->getInvalidArea().isEmpty() ? window
                                                                                                         : nullptr;
    }
    // Path of the demo project, used both as the application's startup project and as the input of
    // the command line's export.
    std::string project;
};

// The shown strips of the window's row, in their order.
std::vector<PTrackMixerChannelStrip*> stripsOf(PTrackMixerWindow& window)
{
    // The pointers are borrowed from the window and must not be used once the application is
    // released. Children of another class are skipped, so the result may be shorter than the child
    // list.
    std::vector<UView*> children;
    window.getStripRow()->getChildren(children);
    std::vector<PTrackMixerChannelStrip*> strips;
    for (UView* child : children)
        if (auto* strip = dynamic_cast<PTrackMixerChannelStrip*>(child))
            strips.push_back(strip);
    return strips;
}

// The strip's fader: the slider bound to the channel's volume.
USlider* faderOf(UView& strip, UValue* volume)
{
    // The match is on the identity of the value object, not on a tag or position, so the same
    // search also finds the pan slider when it is given the pan's value. Pass a value that is not
    // null, since null would match a slider bound to nothing.
    CmLinkedList sliders;
    strip.collectViews("USlider", sliders);
    USlider* fader = nullptr;
    for (int32_t i = 0; i < sliders.getCount() && !fader; ++i) {
        auto* slider = static_cast<USlider*>(sliders.at(i));
        if (slider->getValue() == volume)
            fader = slider;
    }
    // The list only lends its entries: the slider found is returned and used after the list has
    // been emptied, and it lives as long as its strip does.
    sliders.removeAll();
    return fader;
}

// The text of a channel strip's name field (the menu strip above it has none).
std::string shownName(UView& strip)
{
    // Takes the first text display collected. An audio strip has a second one for its level
    // readout, so this relies on the name field coming first. The placeholder text keeps a strip
    // without a field apart from one whose field is blank.
    CmLinkedList fields;
    strip.collectViews("UTextDisplay", fields);
    std::string text = "<no name field>";
    if (!fields.isEmpty()) {
        CmStr shown;
        if (UValue* value = static_cast<UTextDisplay*>(fields.at(0))->getValue())
            value->getString(shown);
        text = shown.text() ? shown.text() : "";
    }
    fields.removeAll();
    return text;
}

// Turns a point in the view's own coordinates into the desktop point that the host's clicks and
// drags take. `localToGlobal` changes the point in place.
raster::Point onDesktop(const UView& view, int32_t x, int32_t y)
{
    UPoint at(x, y);
    view.localToGlobal(at);
    return raster::pt(at.x, at.y);
}

// The steps gather plain values, and nearly all checks wait until the application is released. A
// step that returns false is called again; true moves on to the next. The last step must not
// finish before the drag has been played, or the volume would be read too early.
TEST_F(AppMixerWindow, F3ShowsAStripPerChannelAndDraggingTheAudioFaderTurnsItsVolumeDown)
{
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    // Copies of what a strip showed, so that the expectations after the release touch no view or
    // channel.
    struct Shown {
        std::string channel;
        std::string stripClass;
        URect frame;
        int32_t children = 0;
        bool fader = false;
        std::string name;   // what its name field shows
        std::string number; // what its number label shows; none without one
    };
    std::vector<Shown> shown;
    std::string title;
    int32_t volumeBefore = 0, volumeAfter = 0;
    bool dragged = false;
    raster::PixelMap picture(1, 1, 32);
    UValue* volume = nullptr;
    runSteps(*application,
             {[this] {
                  host.key(kKeyF3);
                  return true;
              },
              [&] {
                  PTrackMixerWindow* window = settledMixerWindow();
                  if (!window)
                      return false;
                  const std::vector<std::string> titles = visibleWindowTitles(host);
                  title = titles.empty() ? "" : titles.front();
                  host.server().flush();
                  // Captured before the drag is queued further down in this step, so the golden
                  // image shows the faders where the project put them.
                  picture = host.server().captureWindow(static_cast<ui::Window*>(window->getWindowRef()));
                  ZOVMixerDevice* mixer = ZOVMixerDevice::get();
                  auto* audio = mixer ? dynamic_cast<PDeviceNode*>(mixer->getChannel(0)) : nullptr;
                  // Kept as the mark of the audio channel: in the loop below only the strip whose
                  // own volume is this very object gets dragged.
                  volume = audio ? audio->queryParameterKind5(PTrackMixerWindow::kVolumeTag) : nullptr;
                  for (PTrackMixerChannelStrip* strip : stripsOf(*window)) {
                      Shown one;
                      PDeviceNode* channel = strip->getChannel();
                      one.channel = channel ? channel->getName().text() : "<none>";
                      one.frame = strip->getFrame();
                      one.children = strip->getChildCount();
                      std::vector<UView*> parts;
                      strip->getChildren(parts);
                      // The last child is the channel's strip proper; the one before it is the
                      // menu strip. The class name is recorded as text because the cast to
                      // `PChannelStrip` below accepts audio and MIDI strips alike.
                      one.stripClass = parts.empty() ? "<none>" : parts.back()->getClassName();
                      auto* content = parts.empty() ? nullptr : dynamic_cast<PChannelStrip*>(parts.back());
                      one.name = content ? shownName(*content) : "<no strip>";
                      if (ULabel* label = content ? content->getIndexLabel() : nullptr)
                          one.number = label->getName().text();
                      UValue* ownVolume = channel ? channel->queryParameterKind5(PTrackMixerWindow::kVolumeTag) : nullptr;
                      USlider* fader = ownVolume ? faderOf(*strip, ownVolume) : nullptr;
                      // A slider that the layout left without width or height counts as no fader,
                      // since a user could not grab it.
                      one.fader = fader && fader->getWidth() > 0 && fader->getHeight() > 0;
                      shown.push_back(one);
                      if (fader && ownVolume == volume && volume) {
                          // Read before the drag is queued; the matching reading comes from the
                          // next step, after the input has been played.
                          volumeBefore = volume->getValue();
                          // The thumb's centre, then two thirds of the travel down.
                          URect thumb;
                          fader->getThumbRect(thumb, fader->getShownPosition());
                          const int32_t x = (thumb.left + thumb.right) / 2, y = (thumb.top + thumb.bottom) / 2;
                          // With a fader 200 high and the thumb's centre at y 50, the way left is
                          // 150 and the drag goes 100 down, to y 150. With the centre at 199 the
                          // division gives 0, and the lower bound of 1 still makes the pointer
                          // move.
                          const int32_t down = std::max<int32_t>(1, (fader->getHeight() - y) * 2 / 3);
                          host.drag(onDesktop(*fader, x, y), onDesktop(*fader, x, y + down), 8, 200).hold(100);
                          dragged = true;
                      }
                  }
                  return true;
              },
              [&] {
                  // The drag plays over later passes (the fader tracks it in a loop of its own).
                  if (host.backend().pendingInput() != 0)
                      return false;
                  volumeAfter = volume ? volume->getValue() : 0;
                  return true;
              }});
    application->release();

    EXPECT_EQ(title, "Mixer");
    // Fatal on purpose: the loop below indexes `expected` by the position in `shown`, so a fourth
    // strip would read past the end of the array.
    ASSERT_EQ(shown.size(), 3u) << "one strip for each of the device's channels";
    // The channels' strips in the track list's order: the audio track, the MIDI track, the
    // imported file's.
    struct Expected {
        const char* channel;
        const char* stripClass;
        const char* number; // the audio strip's layout has a number label, the MIDI ones none
    };
    const Expected expected[] = {
        {"Audio 01", "ZOVChannelStrip", "1"}, {"MIDI 01", "PMidiChannelStrip", ""}, {"Notes", "PMidiChannelStrip", ""}};
    // Carries the right edge of the strip before, so each strip must start exactly where its
    // neighbour ends: with a width of 80 the left edges are 0, 80 and 160. A gap or an overlap
    // fails here.
    int32_t left = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(shown[i].channel);
        EXPECT_EQ(shown[i].channel, expected[i].channel);
        EXPECT_EQ(shown[i].stripClass, expected[i].stripClass);
        EXPECT_EQ(shown[i].name, expected[i].channel);
        EXPECT_EQ(shown[i].number, expected[i].number);
        // The menu strip over the channel's wide strip, side by side in the row.
        EXPECT_EQ(shown[i].children, 2);
        EXPECT_EQ(shown[i].frame.left, left);
        EXPECT_EQ(shown[i].frame.getWidth(), 80);
        EXPECT_EQ(shown[i].frame.getHeight(), 18 + 300);
        EXPECT_TRUE(shown[i].fader) << "no fader of the channel's volume";
        left = shown[i].frame.right;
    }
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(dragged) << "the audio channel's strip has no fader to drag";
    // Strictly less, so a drag that never reached the fader fails as well.
    EXPECT_LT(volumeAfter, volumeBefore) << "dragging the fader down left the volume at " << volumeBefore;
    expectGolden(picture, LUMETRA_APP_TEST_DATA, "mixer-window");
}

// With the mixer in front, Edit > Paste is greyed until Edit > Copy, chosen by clicks, has
// taken the selected channel's settings.
TEST_F(AppMixerWindow, PasteWaitsForACopyOfAChannel)
{
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    // Both flags start at the value that fails the test, so a step that never got to its reading
    // cannot pass unnoticed.
    bool before = true, after = false;
    runSteps(*application,
             {[this] {
                  host.key(kKeyF3);
                  return true;
              },
              [&] {
                  // Waits for the window and for the played input together, so the menu is opened
                  // with the mixer already up.
                  if (!settledMixerWindow() || !scriptPlayed(host))
                      return false;
                  // The menu is left open here, and the next step looks at its items once this
                  // input has been played.
                  openMenuAndLetGo(host, "Edit");
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  // An empty list of points is read as a greyed item, so `before` is true only if
                  // Paste could have been chosen.
                  before = !host.menuPoints({"Edit", "Paste"}, true).empty();
                  // Closes the menu again; the click on Copy in the next step has to start from a
                  // closed menu bar.
                  host.key(ui::kKeyEscape).hold(200);
                  return true;
              },
              [&] { return scriptPlayed(host) && clickMenuItem(host, {"Edit", "Copy"}); },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  openMenuAndLetGo(host, "Edit");
                  return true;
              },
              [&] {
                  if (!scriptPlayed(host))
                      return false;
                  after = !host.menuPoints({"Edit", "Paste"}, true).empty();
                  // The step after this one does nothing but wait for this key to be played, so
                  // the application is not released with input still queued.
                  host.key(ui::kKeyEscape).hold(200);
                  return true;
              },
              [&] { return scriptPlayed(host); }});
    application->release();
    EXPECT_FALSE(before) << "Paste is enabled with nothing copied";
    EXPECT_TRUE(after) << "Paste stays greyed after a Copy";
}

// The first view of a class in a strip, or null.
template <class View>
View* firstIn(UView& strip, const char* className)
{
    // The cast is unchecked: `className` must name `View` or a class derived from it. As in
    // `faderOf`, the view stays with the strip after the list is emptied.
    CmLinkedList views;
    strip.collectViews(className, views);
    View* found = views.isEmpty() ? nullptr : static_cast<View*>(views.at(0));
    views.removeAll();
    return found;
}

// Follows the list links from the root's first operator and does not look inside an operator for
// others. Without a root, or for a null `op`, the answer is false.
bool inTheGraph(const AOperator* op)
{
    AOperatorContainer* root = rootContainer();
    for (AOperator* at = root ? root->getFirstOperator() : nullptr; at; at = at->getListLink())
        if (at == op)
            return true;
    return false;
}

raster::Point centreOnDesktop(const UView& view)
{
    // Half the frame's size, without its left and top, because the point is in the view's own
    // coordinates: a view 20 wide placed at 40 has its centre at x 10.
    return onDesktop(view, view.getFrame().getWidth() / 2, view.getFrame().getHeight() / 2);
}

// The audio strip's "Surround" switch hands the channel to the program's surround panner:
// a click on it makes the panner (in the operator graph), links the channel to an instance
// of it and shows the strip's small panner, whose double click opens the channel's panner
// window; a second click takes the link away and the stereo panner's layout comes back.
TEST_F(AppMixerWindow, TheAudioStripsSurroundSwitchLinksItsChannelToTheSurroundPanner)
{
    // The steps share the pointers below. An ASSERT cannot be used in a lambda that returns bool,
    // so a step notes a failure with EXPECT and returns true, and the later steps pass straight
    // through when the pointer they need is null. The ASSERTs at the end then tell which stage was
    // not reached.
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    ZOVChannel* channel = nullptr;
    ZOVChannelStrip* strip = nullptr;
    UValue* panner = nullptr;
    AOpSurround* shared = nullptr;
    AOperator* instance = nullptr;
    AOpSurroundDisplay* display = nullptr;
    // Optional, so that a stage that never took its picture can be told from one that took a wrong
    // picture.
    std::optional<raster::PixelMap> picture;
    std::optional<raster::PixelMap> windowPicture;
    bool unlinked = false;
    // Finds the box by the value it is bound to, and afresh for each click, because switching
    // changes the strip's layout. Without a "surroundOn" value the answer is null, even if some
    // box is bound to no value and so matched in the loop.
    const auto surroundSwitch = [&]() -> UCheckBoxBase* {
        UValue* on = strip ? strip->getValue("surroundOn") : nullptr;
        CmLinkedList boxes;
        if (strip)
            strip->collectViews("UCheckBoxBase", boxes);
        UCheckBoxBase* found = nullptr;
        for (int32_t i = 0; i < boxes.getCount() && !found; ++i)
            if (static_cast<UCheckBoxBase*>(boxes.at(i))->getValue() == on)
                found = static_cast<UCheckBoxBase*>(boxes.at(i));
        boxes.removeAll();
        return on ? found : nullptr;
    };
    runSteps(*application,
             {[this] {
                  host.key(kKeyF3);
                  return true;
              },
              [&] {
                  PTrackMixerWindow* window = settledMixerWindow();
                  if (!window)
                      return false;
                  for (PTrackMixerChannelStrip* row : stripsOf(*window)) {
                      std::vector<UView*> parts;
                      row->getChildren(parts);
                      if (auto* audio = parts.empty() ? nullptr : dynamic_cast<ZOVChannelStrip*>(parts.back()))
                          strip = audio;
                  }
                  channel = strip ? dynamic_cast<ZOVChannel*>(strip->getChannel()) : nullptr;
                  EXPECT_NE(channel, nullptr) << "the demo's audio channel has a strip";
                  if (!channel)
                      return true;
                  panner = channel->queryParameterKind5(ZOVChannel::kTagPanner);
                  // Passing false only asks: the checks count on null before the click and on the
                  // panner after it, so the question itself must not make one.
                  EXPECT_EQ(AOpSurround::sharedPanner(false), nullptr) << "no panner before a channel asks";
                  EXPECT_EQ(firstIn<AOpSurroundView>(*strip, "AOpSurroundView"), nullptr);
                  UCheckBoxBase* box = surroundSwitch();
                  EXPECT_NE(box, nullptr) << "the strip has no surround switch";
                  if (box)
                      host.click(centreOnDesktop(*box)).hold(200);
                  return true;
              },
              [&] {
                  if (!strip || !channel)
                      return true;
                  // The click has to be played and the changed layout redrawn before anything is
                  // checked, as the strip is also captured further down in this step.
                  if (host.backend().pendingInput() != 0 || !settledMixerWindow())
                      return false;
                  EXPECT_EQ(panner->getValue(), 1) << "the switch chose the surround panner";
                  shared = AOpSurround::sharedPanner(false);
                  instance = AOpXYZ::instance().findInstanceForChannel(channel);
                  EXPECT_NE(shared, nullptr);
                  EXPECT_NE(instance, nullptr) << "the channel is linked to no panner";
                  if (!shared || !instance)
                      return true;
                  EXPECT_EQ(std::string(shared->getName().text()), "Surround Panner");
                  EXPECT_TRUE(inTheGraph(shared)) << "the panner is in the operator graph";
                  EXPECT_TRUE(inTheGraph(instance));
                  // One panner is shared by the program and each linked channel has its own
                  // instance, tied to the shared one as its template.
                  EXPECT_EQ(instance->getTemplate(), shared);
                  // The instance starts from the channel's own position.
                  UValue* x = channel->queryParameterKind5(ZOVChannel::kTagPan);
                  UValue* y = channel->queryParameterKind5(ZOVChannel::kTagPanFrontRear);
                  // Parameter 0 is the left-right position and parameter 1 the front-rear one.
                  // Both sides are compared in normalized form, so the ranges of the channel's
                  // values do not matter.
                  EXPECT_FLOAT_EQ(instance->getParameter(0), x->getNormalized());
                  EXPECT_FLOAT_EQ(instance->getParameter(1), y->getNormalized());
                  auto* view = firstIn<AOpSurroundView>(*strip, "AOpSurroundView");
                  EXPECT_NE(view, nullptr) << "the strip shows no small panner";
                  if (!view)
                      return true;
                  EXPECT_TRUE(view->isSmall());
                  // The same value objects, not equal numbers: the small panner works directly on
                  // the channel's pan, with no copy that could drift from it.
                  EXPECT_EQ(view->getXValue(), x);
                  EXPECT_EQ(view->getYValue(), y);
                  host.server().flush();
                  picture = host.server().captureWindow(static_cast<ui::Window*>(mixerWindow()->getWindowRef()));
                  // Queued after the capture, so the picture shows the strip before the panner
                  // window opens. The pointer is then sent away from the strip.
                  host.hold(1000).doubleClick(onDesktop(*view, 30, 25)).moveTo(raster::pt(1200, 780), 50);
                  return true;
              },
              [&] {
                  if (!instance)
                      return true;
                  // The editor may still be null, since the double click is played over later
                  // passes. The step keeps polling until the window is open and completely drawn.
                  display = dynamic_cast<AOpSurroundDisplay*>(instance->getEditor());
                  UWindow* own = display ? display->getOwnWindow() : nullptr;
                  return own && own->isShown() && own->getInvalidArea().isEmpty();
              },
              [&] {
                  if (!display)
                      return true;
                  host.server().flush();
                  // Cut out of the whole desktop's picture. The qualified name is needed: the
                  // three-argument `onDesktop` of this file hides the one that takes a window.
                  windowPicture = cropped(host.server().composite(), testing::onDesktop(*display->getOwnWindow()));
                  EXPECT_EQ(std::string(display->getName().text()),
                            std::string("Surround Panner - ") + channel->getChannelName());
                  // The cast brings the channel to the base type that the display hands out, so
                  // that pointers of one type are compared.
                  EXPECT_EQ(display->getChannel(), static_cast<AMixerChannel*>(channel));
                  // A second click on the switch: the stereo panner again.
                  if (UCheckBoxBase* box = surroundSwitch())
                      host.click(centreOnDesktop(*box)).hold(200);
                  return true;
              },
              [&] {
                  if (!display)
                      return true;
                  if (host.backend().pendingInput() != 0 || !settledMixerWindow())
                      return false;
                  // 0 is the stereo panner, 1 the surround one. The strip itself is the same
                  // object as before both clicks; only its contents changed.
                  EXPECT_EQ(panner->getValue(), 0);
                  EXPECT_EQ(AOpXYZ::instance().findInstanceForChannel(channel), nullptr);
                  EXPECT_EQ(firstIn<AOpSurroundView>(*strip, "AOpSurroundView"), nullptr);
                  EXPECT_EQ(AOpSurround::sharedPanner(false), shared) << "the panner stays for the next channel";
                  // Says only that this step ran to its end; the expectations above report their
                  // failures by themselves and do not stop it.
                  unlinked = true;
                  return true;
              }});
    application->release();
    ASSERT_TRUE(picture.has_value()) << "the switch linked nothing";
    ASSERT_TRUE(windowPicture.has_value()) << "the small panner's double click opened no window";
    EXPECT_TRUE(unlinked);
    expectGolden(*picture, LUMETRA_APP_TEST_DATA, "mixer-window-surround");
    expectGolden(*windowPicture, LUMETRA_APP_TEST_DATA, "mixer-surround-panner-window");
}

// The loudest sample of each channel of a 16-bit WAV file; none when it is not one.
std::vector<double> channelPeaksOf(const std::filesystem::path& file)
{
    // A file that cannot be opened gives an empty string, which the size check below turns into an
    // empty result.
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t format = bytes.find("fmt "), data = bytes.find("data");
    // 44 bytes are the smallest plain WAV header: 12 for RIFF, 24 for the format chunk and 8 for
    // the data chunk's head. The check on `format + 12` covers the two bytes read next.
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || format == std::string::npos ||
        data == std::string::npos || format + 12 > bytes.size())
        return {};
    // The channel count lies 10 bytes after the start of the tag: 4 for the tag, 4 for the chunk's
    // size, 2 for the format code. It is stored low byte first, and the casts keep a byte above
    // 127 from turning negative.
    const size_t channels = uint8_t(bytes[format + 10]) | size_t(uint8_t(bytes[format + 11])) << 8;
    // Zero channels would make the remainder in the loop below a division by zero.
    if (channels == 0)
        return {};
    std::vector<int> peaks(channels, 0);
    size_t channel = 0;
    // Starts after the tag and size of the data chunk and deals the samples out in turn: in a
    // stereo file the first goes to channel 0, the second to 1, the third to 0 again. A single odd
    // byte at the end is left out.
    for (size_t at = data + 8; at + 1 < bytes.size(); at += 2, channel = (channel + 1) % channels) {
        const auto sample = int16_t(uint16_t(uint8_t(bytes[at])) | uint16_t(uint8_t(bytes[at + 1])) << 8);
        // Widened to int before `abs`, since the bytes 00 80 make -32768, whose magnitude does not
        // fit 16 bits. That sample gives a peak of 1.0 below; 16384 gives 0.5.
        peaks[channel] = std::max(peaks[channel], std::abs(int(sample)));
    }
    std::vector<double> shown;
    for (int peak : peaks)
        shown.push_back(peak / 32768.0);
    return shown;
}

// Adds an audio device driven by the test and a clock that follows it, so that playback moves on
// while the steps wait, and a way to measure the project as exported.
class AppMixerMeters : public AppMixerWindow {
protected:
    // The stereo mixdown of the demo's first three seconds (its tone lies at 1.0 s) from the
    // saved project, by the command line's export.
    std::vector<double> mixdownPeaks(const std::string& name)
    {
        const std::filesystem::path out = folders.root() / (name + ".wav");
        // The export reads the project from disk, so a change made in the running program counts
        // only once it is saved. A failed command is noted without stopping, as this method
        // returns a value; callers then assert that two channels came back.
        EXPECT_EQ(runCommand(demoCliCommand(folders.root() / "demo") + "export-mixdown " +
                             quoted(std::filesystem::path(project)) + " " + quoted(out) +
                             " --to 3 >/dev/null 2>&1"),
                  0);
        return channelPeaksOf(out);
    }
    // For the steps that wait on playback: the transport starting, reaching a position and
    // stopping, and the meter falling.
    AppStep stepUntil(std::function<bool()> condition) { return stepFollowingTheDevice(host, clock, std::move(condition)); }

    // Must be declared before `clock`, which is constructed from it; members are constructed in
    // the order of their declaration.
    VirtualDeviceDriver audio;
    DeviceClockFollower clock{audio};
};

// Space plays the demo with the mixer open: the audio strip's meter stays down before the
// tone at 1 s and stands up while it sounds, its readout shows the tone's level in dB and
// keeps it after the stop; a drag of the strip's pan to the left end leaves the mixdown's
// right side silent.
TEST_F(AppMixerMeters, TheAudioStripsMeterAndReadoutFollowTheToneAndItsPanMovesTheMixdown)
{
    ASSERT_FALSE(project.empty());
    // Measured before the program starts, from the untouched project, as the reference for the
    // export made after the pan was moved.
    const std::vector<double> centred = mixdownPeaks("centred");
    ASSERT_EQ(centred.size(), 2u);
    EXPECT_GT(centred[0], 0.1) << "the demo's tone sounds";
    EXPECT_NEAR(centred[0], centred[1], 0.01) << "the centred tone sounds alike on both sides";

    auto* application = new PApplication();
    application->setStartupProjects({project});
    ZOVChannelStrip* strip = nullptr;
    ZOVChannel* channel = nullptr;
    std::vector<UBarScale*> bars;
    size_t boundBars = 0;
    // Starts above any height expected, so the first bar replaces it. With no bars it would stay
    // at 1000 and pass its own check, which is why the number of bars is checked too.
    int32_t lowestBar = 1000;
    UTextDisplay* readout = nullptr;
    bool readoutShown = false, panShown = false;
    USlider* pan = nullptr;
    int32_t beforeTone = 0, whileTone = 0, meterWhileTone = 0;
    std::string readoutBefore, readoutWhileTone, readoutAfterStop;
    double peakWhileTone = 0.0;
    std::optional<raster::PixelMap> picture;
    // -1 means that no pan was found; 0 is the left end the drag should reach.
    int32_t panAfter = -1;
    const auto shown = [](UTextDisplay* display) {
        CmStr text;
        if (display && display->getValue())
            display->getValue()->getString(text);
        return std::string(text.text() ? text.text() : "");
    };
    // The higher of the bars, with a bar bound to no value counted as 0, so a result of 0 means
    // that all of them are down.
    const auto level = [&] {
        int32_t most = 0;
        for (UBarScale* bar : bars)
            most = std::max(most, bar->getValue() ? bar->getValue()->getValue() : 0);
        return most;
    };
    runSteps(*application,
             {[this] {
                  host.key(kKeyF3);
                  return true;
              },
              [&] {
                  PTrackMixerWindow* window = settledMixerWindow();
                  if (!window)
                      return false;
                  for (PTrackMixerChannelStrip* row : stripsOf(*window)) {
                      std::vector<UView*> parts;
                      row->getChildren(parts);
                      if (auto* audio = parts.empty() ? nullptr : dynamic_cast<ZOVChannelStrip*>(parts.back()))
                          strip = audio;
                  }
                  channel = strip ? dynamic_cast<ZOVChannel*>(strip->getChannel()) : nullptr;
                  if (!channel)
                      return true;
                  CmLinkedList found;
                  strip->collectViews("UBarScale", found);
                  for (int32_t i = 0; i < found.getCount(); ++i)
                      bars.push_back(static_cast<UBarScale*>(found.at(i)));
                  // The same list is used again for the text displays. Bars left in it would be
                  // cast to `UTextDisplay` in the next loop.
                  found.removeAll();
                  strip->collectViews("UTextDisplay", found);
                  for (int32_t i = 0; i < found.getCount(); ++i)
                      if (auto* display = static_cast<UTextDisplay*>(found.at(i));
                          display->getValue() == channel->queryParameterKind5(ZOVChannel::kTagPeak))
                          readout = display;
                  found.removeAll();
                  const int32_t tags[] = {ZOVChannel::kTagMeter, ZOVChannel::kTagMeterRight};
                  for (size_t i = 0; i < bars.size(); ++i) {
                      // The test on `i` comes first because `tags` has two entries and the strip
                      // might show more bars. A bar counts only if it is bound to the level of its
                      // own side, so swapped bars are caught.
                      boundBars += i < 2 && bars[i]->getValue() == channel->queryParameterKind5(tags[i]);
                      lowestBar = std::min(lowestBar, bars[i]->getHeight());
                  }
                  pan = faderOf(*strip, channel->queryParameterKind5(ZOVChannel::kTagPan));
                  // Read before the key that starts playback is queued, so it is the readout of a
                  // channel that has played nothing.
                  readoutBefore = shown(readout);
                  readoutShown = readout != nullptr;
                  panShown = pan != nullptr;
                  host.key(ui::kKeySpace);
                  return true;
              },
              stepUntil([&] { return !channel || gTransport().getPlayState() == TGTransport::kRunning; }),
              stepUntil([&] {
                  if (!channel)
                      return true;
                  // The tone starts at 1.0 s. Readings between 0.95 and 1.1 go to neither side, so
                  // a meter that reacts a little late or a position read slightly off cannot fail
                  // the test: 1.02 is ignored, 1.2 counts as the tone.
                  const double at = gTransport().getPositionSeconds();
                  if (at < 0.95)
                      beforeTone = std::max(beforeTone, level());
                  else if (at > 1.1)
                      whileTone = std::max(whileTone, level());
                  // Done once, at the first pass with the meter up. Meter, readout and peak are
                  // all read in this same pass, so the text can later be compared with the number
                  // it was made from.
                  if (at > 1.1 && level() > 0 && !picture) {
                      // The strip as it stands while the tone sounds, the pointer away from it.
                      host.moveTo(raster::pt(1200, 780));
                      host.server().flush();
                      picture = cropped(host.server().composite(), testing::onDesktop(*strip));
                      meterWhileTone = level();
                      readoutWhileTone = shown(readout);
                      // The unrounded peak, from which the expected text is worked out after the
                      // release.
                      if (auto* peak = dynamic_cast<UFloatValue*>(channel->queryParameterKind5(ZOVChannel::kTagPeak)))
                          peakWhileTone = peak->getFloatValue();
                  }
                  return at >= 1.6;
              }),
              [&] {
                  host.key(ui::kKeySpace);
                  return true;
              },
              stepUntil([&] { return !channel || gTransport().getPlayState() < TGTransport::kStarting; }),
              stepUntil([&] { return !channel || level() == 0; }),
              [&] {
                  // By now the transport has stopped and the meter is back at 0, so a readout that
                  // merely followed the meter would have changed.
                  readoutAfterStop = shown(readout);
                  if (!pan)
                      return true;
                  // The thumb's centre, dragged past the slider's left end.
                  URect thumb;
                  pan->getThumbRect(thumb, pan->getShownPosition());
                  const int32_t x = (thumb.left + thumb.right) / 2, y = (thumb.top + thumb.bottom) / 2;
                  // The end point lies 20 to the left of the slider's own edge, so the pan is
                  // driven to its lowest value wherever the thumb started.
                  host.drag(onDesktop(*pan, x, y), onDesktop(*pan, -20, y), 8, 200).hold(100);
                  return true;
              },
              [&] {
                  if (host.backend().pendingInput() != 0)
                      return false;
                  panAfter = pan ? pan->getValue()->getValue() : -1;
                  // Saved as a user saves; the export reads the file.
                  host.key(keyOf('s'), ui::kCommand);
                  return true;
              },
              [&] { return host.backend().pendingInput() == 0; }});
    application->release();

    ASSERT_NE(channel, nullptr) << "the demo's audio channel has no strip";
    // The demo's audio track is stereo: a bar for each side, over the channel's levels.
    EXPECT_EQ(bars.size(), 2u);
    EXPECT_EQ(boundBars, bars.size()) << "a bar shows another value than its side's level";
    EXPECT_GT(lowestBar, 100);
    EXPECT_EQ(beforeTone, 0) << "the meter stood up before the tone";
    EXPECT_GT(whileTone, 0) << "the meter stayed down while the tone sounded";
    ASSERT_TRUE(readoutShown) << "the audio strip shows no level readout";
    EXPECT_EQ(readoutBefore, kMinusInfinityText) << "nothing played yet";
    // The readout is the held peak in dB with one decimal.
    ASSERT_GT(peakWhileTone, 0.0) << "the readout showed " << readoutWhileTone << " with the meter at " << meterWhileTone;
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.1f", 20.0 * std::log10(peakWhileTone));
    EXPECT_EQ(readoutWhileTone, expected);
    EXPECT_EQ(readoutAfterStop, readoutWhileTone) << "the readout holds the peak after the stop";
    EXPECT_GT(meterWhileTone, 0);
    ASSERT_TRUE(picture.has_value());
    expectGolden(*picture, LUMETRA_APP_TEST_DATA, "mixer-audio-strip-playing");

    ASSERT_TRUE(panShown) << "the audio strip shows no pan";
    EXPECT_EQ(panAfter, 0) << "the drag left the pan short of the left end";
    const std::vector<double> left = mixdownPeaks("left");
    ASSERT_EQ(left.size(), 2u);
    // A wide margin, because moving the pan may change the level of the side that remains: for a
    // centred peak of 0.4 anything from 0.26 to 0.54 passes. The right side has to stay below 0.01
    // of full scale, about 328 of 32768.
    EXPECT_NEAR(left[0], centred[0], 0.35 * centred[0]) << "the left side still sounds";
    EXPECT_LT(left[1], 0.01) << "the right side still sounds with the pan at the left end";
}

}} // namespace
} // namespace lumetra::testing
