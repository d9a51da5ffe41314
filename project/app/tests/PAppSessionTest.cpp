// A musician's first hour in the program, as one run of real clicks and keys: File > New
// Project into a folder of the toolkit's file dialog, an audio and a MIDI track added, a take
// imported by File > Import > Audio File... (a click on its row, OK, and OK on the import's
// options, which once had no window: the import then dropped the take without a word), a part
// drawn on the MIDI
// track and notes drawn into it in the key editor, the score opened on it by Ctrl+R, the take's
// fader dragged down in the mixer (F3), the take's hitpoints found in the sample editor, the
// mixdown exported and the project saved through the dialog, Ctrl+Q; then a second program
// opens the project by File > Open... and finds what the first left.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/KeyEditorScenes.h"
#include "project/app/tests/SampleEditorScenes.h"
#include "project/app/tests/ScoreEditorScenes.h"

#include "audio/clips/MHitPointEvent.h"
#include "audio/clips/PAudioClip.h"
#include "audio/sampleeditor/PSampleEditController.h"
#include "audio/sampleeditor/PSampleViewer.h"
#include "devices/audio/VolumeTable.h"
#include "devices/core/PDeviceNode.h"
#include "editors/midi/MKeyEditController.h"
#include "editors/midi/MMidiEditController.h"
#include "editors/midi/PKeyEditViewer.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackView.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "editors/tracklist/PTrackViewList.h"
#include "foundation/containers/CmLinkedList.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "mixer/track/PTrackMixerStrips.h"
#include "mixer/track/PTrackMixerWindow.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "model/MTrackEvent.h"
#include "persistence/files/FPath.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Window.h"
#include "project/app/PApplication.h"
#include "project/app/PRowList.h"
#include "project/app/PTemplatePanel.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "score/editor/ScoreFrame.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "ui/controls/UCommonDialog.h"
#include "ui/controls/UFileDialog.h"
#include "ui/controls/UCheckBox.h"
#include "platform/dialogs/ModalDialog.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"
#include "zovhost/gains/ChannelGainTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

constexpr uint8_t kKeyF3 = 0x63;
constexpr double kRate = 44100.0;

// The take: a bar of a drum loop at 120 beats a minute (two seconds), a kick on beats 1 and 3,
// a snare on 2 and 4 and a hi-hat on every off-beat, each starting at once from silence.
std::vector<int64_t> takeOnsets()
{
    std::vector<int64_t> at;
    for (int64_t eighth = 0; eighth < 8; ++eighth)
        at.push_back(eighth * 88200 / 8);
    return at;
}
std::vector<int16_t> takeSamples()
{
    std::vector<double> mix(88200, 0.0);
    uint32_t noise = 22222;
    const auto nextNoise = [&] {
        noise = noise * 1664525u + 1013904223u;
        return double(int32_t(noise >> 8) - (1 << 23)) / double(1 << 23);
    };
    const std::vector<int64_t> at = takeOnsets();
    for (size_t hit = 0; hit < at.size(); ++hit)
        for (int64_t f = 0; f < int64_t(0.2 * kRate) && at[hit] + f < int64_t(mix.size()); ++f) {
            const double t = double(f) / kRate;
            double value = 0.0;
            if (hit % 2 == 1)
                value = 0.5 * std::exp(-t / 0.015) * nextNoise(); // hi-hat
            else if (hit % 4 == 0)
                value = 0.9 * std::exp(-t / 0.08) * std::sin(2.0 * M_PI * 55.0 * t + 0.5 * M_PI); // kick
            else
                value = 0.7 * std::exp(-t / 0.05) * nextNoise(); // snare
            mix[size_t(at[hit] + f)] += value;
        }
    std::vector<int16_t> out;
    for (const double value : mix)
        out.push_back(int16_t(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0)));
    return out;
}
// Its loudest sample, 0 to 1.
double takePeak()
{
    int32_t loudest = 0;
    for (int16_t sample : takeSamples())
        loudest = std::max(loudest, std::abs(int32_t(sample)));
    return loudest / 32768.0;
}

// The loudest sample of an AIFF file of 16- or 24-bit integers or a wave file of those or of
// 32-bit floats, 0 to 1; -1 when it is none of those.
double audioPeak(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const auto u = [&](size_t at, int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value |= uint32_t(uint8_t(bytes[at + size_t(i)])) << (8 * i);
        return value;
    };
    if (bytes.size() >= 12 && bytes.compare(0, 4, "FORM") == 0 && bytes.compare(8, 4, "AIFF") == 0) {
        // Big-endian chunks: COMM gives the sample size, SSND the samples after its 8 bytes.
        const auto be = [&](size_t at, int count) {
            uint32_t value = 0;
            for (int i = 0; i < count; ++i)
                value = (value << 8) | uint8_t(bytes[at + size_t(i)]);
            return value;
        };
        uint32_t sampleBits = 0;
        for (size_t at = 12; at + 8 <= bytes.size();) {
            const uint32_t size = be(at + 4, 4);
            const size_t body = at + 8;
            if (body + size > bytes.size())
                return -1.0;
            if (bytes.compare(at, 4, "COMM") == 0 && size >= 18)
                sampleBits = be(body + 6, 2);
            else if (bytes.compare(at, 4, "SSND") == 0 && size >= 8 && (sampleBits == 16 || sampleBits == 24)) {
                double loudest = 0.0;
                const size_t step = sampleBits / 8;
                for (size_t s = body + 8 + be(body, 4); s + step <= body + size; s += step)
                    loudest = std::max(loudest, std::abs(sampleBits == 16 ? int16_t(be(s, 2)) / 32768.0
                                                                          : (int32_t(be(s, 3) << 8) >> 8) / 8388608.0));
                return loudest;
            }
            at = body + size + (size & 1);
        }
        return -1.0;
    }
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return -1.0;
    uint32_t format = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = u(at + 4, 4);
        const size_t body = at + 8;
        if (body + size > bytes.size())
            return -1.0;
        if (bytes.compare(at, 4, "fmt ") == 0 && size >= 16) {
            format = u(body, 2);
            bits = u(body + 14, 2);
            if (format == 0xFFFE && size >= 26)
                format = u(body + 24, 2);
        } else if (bytes.compare(at, 4, "data") == 0) {
            double loudest = 0.0;
            const size_t step = bits / 8;
            for (size_t s = body; step && s + step <= body + size; s += step) {
                double value = 0.0;
                if (format == 1 && bits == 16)
                    value = int16_t(u(s, 2)) / 32768.0;
                else if (format == 1 && bits == 24)
                    value = (int32_t(u(s, 3) << 8) >> 8) / 8388608.0;
                else if (format == 3 && bits == 32)
                    value = std::bit_cast<float>(u(s, 4));
                else
                    return -1.0;
                loudest = std::max(loudest, std::abs(value));
            }
            return loudest;
        }
        at = body + size + (size & 1);
    }
    return -1.0;
}

// A 16-bit mono wave file at 44.1 kHz, written by hand: the audio formats' start-up would
// run the program's start-up hooks before the program exists.
void writeWave(const fs::path& path, const std::vector<int16_t>& samples)
{
    std::string bytes;
    auto le = [&bytes](uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(char((value >> (8 * i)) & 0xff));
    };
    const uint32_t data = uint32_t(samples.size() * 2);
    bytes += "RIFF";
    le(36 + data, 4);
    bytes += "WAVEfmt ";
    le(16, 4);
    le(1, 2);
    le(1, 2);
    le(44100, 4);
    le(88200, 4);
    le(2, 2);
    le(16, 2);
    bytes += "data";
    le(data, 4);
    for (int16_t sample : samples)
        le(uint16_t(sample), 2);
    std::ofstream(path, std::ios::binary) << bytes;
}

raster::Point pointOnDesktop(const UView& view, int32_t x, int32_t y)
{
    UPoint at(x, y);
    view.localToGlobal(at);
    return raster::pt(at.x, at.y);
}

raster::Point closeBoxOf(UWindow* window)
{
    const raster::Rect box = static_cast<ui::Window*>(window->getWindowRef())->closeBoxRect();
    return raster::pt(box.left + box.width() / 2, box.top + box.height() / 2);
}

raster::Point rowOfEntry(const UFileEntryList& list, int32_t row)
{
    const URect at = onDesktop(list);
    return raster::pt(at.left + 40, at.top + (row - list.getTopRow()) * UFileEntryList::kRowHeight +
                                         UFileEntryList::kRowHeight / 2);
}

// The running file dialog's row of the entry, drawn; none.
std::optional<raster::Point> entryInDialog(const std::string& name)
{
    UFileDialog* dialog = UFileDialog::getRunning();
    if (!dialog || !(dialog->getState() & UWindow::kStateDrawn))
        return std::nullopt;
    const auto& entries = dialog->getList()->getEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name)
            return rowOfEntry(*dialog->getList(), int32_t(i));
    return std::nullopt;
}

PTrackViewList* trackList(PApplication& application)
{
    PArrangeController* controller =
        PProjectWindowFactory::arrangeControllerOf(projectWindowOf(activeProjectOf(application)));
    return controller ? controller->getTrackViewList() : nullptr;
}

// A time on the project window's row, half-way down, on the desktop.
std::optional<raster::Point> onRow(PApplication& application, int32_t row, double seconds)
{
    PTrackViewList* list = trackList(application);
    PTrackView* view = list ? list->getTrackView(row) : nullptr;
    int32_t x = 0;
    if (!view || view->getHeight() <= 0 || !view->timeToPixel(TTime(gSecondsDomain, seconds), x))
        return std::nullopt;
    return pointOnDesktop(*view, x, view->getHeight() / 2);
}

std::vector<MTrackEvent*> tracksOf(PApplication& application)
{
    PArrangement* document = activeProjectOf(application);
    return document ? PAddTracks::listTracks(document->getRoot()) : std::vector<MTrackEvent*>{};
}

MMidiPartEvent* partOn(MTrackEvent* track)
{
    MDataNode* node = track ? track->getNode() : nullptr;
    for (int32_t e = 0; node && e < node->getEventCount(); ++e)
        if (auto* part = dynamic_cast<MMidiPartEvent*>(node->getEvent(e)))
            return part;
    return nullptr;
}

MAudioEvent* takeOn(MTrackEvent* track)
{
    MDataNode* node = track ? track->getNode() : nullptr;
    for (int32_t e = 0; node && e < node->getEventCount(); ++e)
        if (auto* take = dynamic_cast<MAudioEvent*>(node->getEvent(e)))
            return take;
    return nullptr;
}

PTrackMixerWindow* mixerWindow()
{
    PTrackMixerDevice* device = PTrackMixerDevice::get();
    PMixerWindowLink* link = device ? device->getMixerWindow() : nullptr;
    return link ? dynamic_cast<PTrackMixerWindow*>(link->getWindowObject()) : nullptr;
}

// The volume value and the fader of the mixer's strip of the channel named `name`.
USlider* faderOfChannel(PTrackMixerWindow& window, const std::string& name, UValue*& volume)
{
    std::vector<UView*> children;
    window.getStripRow()->getChildren(children);
    for (UView* child : children) {
        auto* strip = dynamic_cast<PTrackMixerChannelStrip*>(child);
        PDeviceNode* channel = strip ? strip->getChannel() : nullptr;
        if (!channel || name != channel->getName().text())
            continue;
        volume = channel->queryParameterKind5(PTrackMixerWindow::kVolumeTag);
        CmLinkedList sliders;
        strip->collectViews("USlider", sliders);
        USlider* fader = nullptr;
        for (int32_t i = 0; i < sliders.getCount() && !fader; ++i)
            if (static_cast<USlider*>(sliders.at(i))->getValue() == volume)
                fader = static_cast<USlider*>(sliders.at(i));
        sliders.removeAll();
        return fader;
    }
    return nullptr;
}

UModalDialog* modalDialog()
{
    UController* controller = UController::getController();
    UWindow* dialog = controller && controller->getDesktop() ? controller->getDesktop()->getModalDialog() : nullptr;
    return dynamic_cast<UModalDialog*>(dialog);
}

// What a session leaves, as the second program finds it.
struct Found {
    std::vector<std::string> rows;
    std::vector<int32_t> pitches;
    std::vector<int64_t> hitpoints;
    int32_t volume = -1;
};

class MusiciansSession : public AppTest {
protected:
    MusiciansSession()
    {
        folders.installProgramSkin();
        if (const char* home = std::getenv("HOME"))
            oldHome_ = home;
        ::setenv("HOME", home().c_str(), 1);
        fs::create_directories(home() / "Session");
        // On a display the program answers its file and option dialogs with the toolkit's own.
        installToolkitFileDialogs();
        installToolkitModalDialogs();
        writeWave(home() / "Take.wav", takeSamples());
    }
    ~MusiciansSession() override
    {
        dialogs::setBackend(nullptr);
        dialogs::setModalDialogBackend(nullptr);
        if (oldHome_)
            ::setenv("HOME", oldHome_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    fs::path home() const { return folders.root() / "home"; }

    // Keys as a user presses them: Ctrl and a letter.
    void commandKey(char letter) { host.key(keyOf(letter), UKeyCode::kCommand); }
    void plainKey(char letter) { host.key(keyOf(letter)).hold(200); }
    // A click on the file's row in the running dialog and on OK; false while the dialog does
    // not show it.
    bool chooseInDialog(const std::string& name)
    {
        const std::optional<raster::Point> row = entryInDialog(name);
        if (!row)
            return false;
        host.click(*row).hold(300);
        host.click(centreOf(UFileDialog::getRunning()->getDefaultButton())).hold(300);
        return true;
    }
    // The running save dialog's name replaced by `name` as a user types it, and OK; in the
    // folder `in` when given, opened by a double-click on its row first.
    bool nameInDialog(const std::string& name, const fs::path& in = {})
    {
        UFileDialog* dialog = UFileDialog::getRunning();
        if (!dialog || !(dialog->getState() & UWindow::kStateDrawn) || !dialog->getNameField() || !scriptPlayed(host))
            return false;
        if (!in.empty() && fs::path(dialog->getFolder()) != in) {
            if (const std::optional<raster::Point> row = entryInDialog(in.filename().string()))
                host.doubleClick(*row).hold(300);
            else
                ADD_FAILURE() << "the save dialog shows " << dialog->getFolder() << ", without " << in;
            return false;
        }
        CmStr shown;
        dialog->getNameField()->getText(shown);
        host.click(centreOf(dialog->getNameField())).hold(100);
        const size_t length = std::strlen(shown.text() ? shown.text() : "");
        for (size_t i = 0; i < length; ++i)
            host.key(ui::kKeyRight);
        for (size_t i = 0; i < length; ++i)
            host.key(ui::kKeyDelete);
        host.type(name).hold(200);
        host.click(centreOf(dialog->getDefaultButton())).hold(300);
        return true;
    }

    std::optional<std::string> oldHome_;
};

TEST_F(MusiciansSession, AFirstHourFromANewProjectToItsMixdownSavedAndOpenedAgain)
{
    auto* application = new PApplication();
    std::vector<std::string> rows;
    std::string projectFolder;
    MMidiPartEvent* part = nullptr;
    MAudioEvent* take = nullptr;
    std::optional<double> takeAt;
    int64_t takeLength = -1;
    bool keyEditorOnThePart = false;
    bool optionsAsked = false;
    std::vector<int32_t> drawn;     // the pitches the clicks in the key editor meant
    std::vector<int32_t> inserted;  // and those the part holds
    std::vector<double> noteStarts; // in ticks
    bool scoreShowsThem = false;
    int32_t volumeBefore = -1, volumeAfter = -1;
    int32_t panLaw = -1;
    std::vector<int64_t> hitpoints, allHitpoints;
    std::string mixdownFolder, projectFile;
    bool savedClean = false;
    int step = 0;
    auto at = [&](int n) {
        step = n;
        return true;
    };
    std::vector<AppStep> steps = {
        // File > New Project: the "Empty" template, OK, the "Session" folder of the dialog, OK.
        [&] { return at(1) && clickMenuItem(host, {"File", "New Project"}); },
        [&] {
            auto* panel = dynamic_cast<POpenTemplatePanel*>(modalDialog());
            if (!panel || !(panel->getState() & UWindow::kStateDrawn))
                return false;
            PRowList* list = panel->getTemplateList()->getList();
            host.click(pointOnDesktop(*list, 20, list->rowHeight() / 2)).hold(200);
            host.click(centreOf(panel->getDefaultButton())).hold(300);
            return at(2);
        },
        [&] { return chooseInDialog("Session") && at(3); },
        [&] {
            PArrangement* document = activeProjectOf(*application);
            UWindow* window = projectWindowOf(document);
            if (!window || !window->isShown() || !scriptPlayed(host))
                return false;
            projectFolder = UFileDialog::getRunning() ? "" : (home() / "Session").string();
            EXPECT_TRUE(projectWindowRows(document).empty());
            return at(4) && clickMenuItem(host, {"Project", "Add Track", "Audio"});
        },
        [&] { return scriptPlayed(host) && !modalDialog() && clickMenuItem(host, {"Project", "Add Track", "MIDI"}); },
        [&] {
            if (!scriptPlayed(host) || modalDialog() || tracksOf(*application).size() < 2)
                return false;
            rows = projectWindowRows(activeProjectOf(*application));
            // The audio track chosen by a click on its row of controls, away from its
            // buttons, to take the take at the cursor.
            PArrangeController* controller =
                PProjectWindowFactory::arrangeControllerOf(projectWindowOf(activeProjectOf(*application)));
            PTrackControls* controls = controller && controller->getControlList() ? controller->getControlList()->getControls(0) : nullptr;
            EXPECT_NE(controls, nullptr);
            if (controls)
                host.click(pointOnDesktop(*controls, controls->getWidth() - 15, controls->getHeight() * 3 / 4)).hold(300);
            return at(5);
        },
        [&] { return scriptPlayed(host) && clickMenuItem(host, {"File", "Import", "Audio File..."}); },
        [&] { return chooseInDialog("Take.wav") && at(6); },
        // The import's options, as the settings ask by default: OK takes the copy into the
        // project's folder.
        [&] {
            auto* options = dynamic_cast<UModelDialog*>(modalDialog());
            if (!options || !(options->getState() & UWindow::kStateDrawn) || !scriptPlayed(host))
                return false;
            optionsAsked = options->getCheckBox("Copy File to Working Directory") != nullptr;
            host.click(centreOf(options->getDefaultButton())).hold(300);
            return true;
        },
        [&] {
            if (UFileDialog::getRunning() || modalDialog() || !scriptPlayed(host))
                return false;
            take = takeOn(tracksOf(*application)[0]);
            if (take) {
                if (MEditContext* context = trackList(*application)->getTrackView(0)->findContext(take))
                    takeAt = context->eventStartToGlobal(take);
                takeLength = take->getClip() ? take->getClip()->getLength() : -1;
            }
            if (!take)
                return true;
            // A part drawn on the MIDI track over the first two seconds by the draw tool, and
            // the select tool back.
            const std::optional<raster::Point> from = onRow(*application, 1, 0.0), to = onRow(*application, 1, 2.0);
            if (!from || !to)
                return false;
            plainKey('8');
            host.drag(raster::pt(from->h + 1, from->v), *to, 6, 200).hold(200);
            plainKey('1');
            return at(7);
        },
        [&] {
            if (!scriptPlayed(host))
                return false;
            part = partOn(tracksOf(*application)[1]);
            EXPECT_NE(part, nullptr) << "the draw tool drew no part on the MIDI track";
            if (!part)
                return true;
            const std::optional<raster::Point> inPart = onRow(*application, 1, 1.0);
            if (!inPart)
                return false;
            host.doubleClick(*inPart).hold(300);
            return at(8);
        },
        // The key editor: its draw tool, and three clicks at three pitches on three beats.
        [&] {
            const std::vector<OpenKeyEditor> editors = openKeyEditors();
            if (!part)
                return true;
            if (!scriptPlayed(host))
                return false;
            if (editors.empty() || !editors.front().window->isShown() ||
                !editors.front().window->getInvalidArea().isEmpty())
                return false;
            PKeyEditViewer* viewer = editors.front().unit->getKeyViewer();
            keyEditorOnThePart = viewer->currentContext() && viewer->currentContext()->getEvent() == part;
            UScrollView* scroll = MMidiEditController::scrollViewOf(viewer);
            const URect shown = scroll ? onDesktop(*scroll) : onDesktop(*viewer);
            plainKey('8');
            for (int i = 0; i < 3; ++i) {
                int32_t x = 0;
                if (!viewer->getTimeScale()->timeToPixel(TTime(gSecondsDomain, 0.02 + 0.5 * i), x))
                    ADD_FAILURE() << "the key editor does not show " << 0.5 * i << " s";
                const raster::Point at = pointOnDesktop(*viewer, x, 0);
                const int32_t y = shown.top + shown.getHeight() * (3 + i) / 10;
                UPoint local(at.h, y);
                viewer->globalToLocal(local);
                int32_t pitch = -1;
                EXPECT_TRUE(viewer->yToValue(local.y, pitch));
                drawn.push_back(pitch);
                host.click(raster::pt(at.h, y)).hold(300);
            }
            plainKey('1');
            return at(9);
        },
        [&] {
            if (!part)
                return true;
            if (!scriptPlayed(host))
                return false;
            inserted = pitchesOf(part);
            for (const NoteShape& shape : notesOf(part))
                noteStarts.push_back(shape.start);
            // The key editor closed by its close box; the part clicked in the project window,
            // Ctrl+R opens the score on it.
            const std::vector<OpenKeyEditor> editors = openKeyEditors();
            if (!editors.empty())
                host.click(closeBoxOf(editors.front().window)).hold(300);
            return at(10);
        },
        [&] {
            if (!scriptPlayed(host) || !openKeyEditors().empty())
                return false;
            const std::optional<raster::Point> inPart = onRow(*application, 1, 1.0);
            if (inPart)
                host.click(*inPart).hold(300);
            commandKey('r');
            host.hold(300);
            return at(11);
        },
        [&] {
            ScoreFrame* frame = settledScoreFrame(host);
            if (!frame)
                return false;
            scoreShowsThem = !noteStarts.empty();
            for (double start : noteStarts)
                scoreShowsThem = scoreShowsThem && shownNoteOf(frame, part, int32_t(start)) != nullptr;
            host.click(closeBoxOf(openScoreWindows().front().window)).hold(300);
            host.key(kKeyF3).hold(300);
            return at(12);
        },
        // The mixer: the audio track's fader dragged a third of its travel down.
        [&] {
            PTrackMixerWindow* window = mixerWindow();
            if (!window || !static_cast<UWindow*>(window)->isShown() || !window->getInvalidArea().isEmpty() ||
                !scriptPlayed(host))
                return false;
            UValue* volume = nullptr;
            USlider* fader = faderOfChannel(*window, "Audio 01", volume);
            EXPECT_NE(fader, nullptr) << "the mixer shows no fader of the audio track";
            if (fader) {
                volumeBefore = volume->getValue();
                URect thumb;
                fader->getThumbRect(thumb, fader->getShownPosition());
                const int32_t x = (thumb.left + thumb.right) / 2, y = (thumb.top + thumb.bottom) / 2;
                const int32_t down = std::max<int32_t>(1, (fader->getHeight() - y) / 3);
                host.drag(pointOnDesktop(*fader, x, y), pointOnDesktop(*fader, x, y + down), 8, 200).hold(200);
            }
            return at(13);
        },
        [&] {
            if (host.backend().pendingInput() != 0)
                return false;
            PTrackMixerWindow* window = mixerWindow();
            UValue* volume = nullptr;
            if (window && faderOfChannel(*window, "Audio 01", volume) && volume)
                volumeAfter = volume->getValue();
            panLaw = ChannelGainTable::instance().getPanLaw();
            if (window)
                host.click(closeBoxOf(window)).hold(300);
            // The take opened in the sample editor by a double-click.
            const std::optional<raster::Point> onTake = onRow(*application, 0, 0.25);
            if (onTake)
                host.doubleClick(*onTake).hold(300);
            return at(14);
        },
        [&] {
            const std::vector<OpenSampleEditor> editors = openSampleEditors();
            if (!scriptPlayed(host) || editors.empty() || !editors.front().window->getInvalidArea().isEmpty())
                return false;
            const std::vector<raster::Point> points = host.menuPoints({"Audio", "Hitpoints", "Calculate"});
            EXPECT_EQ(points.size(), 3u) << "the Audio menu offers no Hitpoints > Calculate";
            if (points.size() == 3)
                host.press(points[0]).release().hold(300).moveTo(points[1]).hold(300).moveTo(points[2]).hold(300)
                    .press(points[2]).release().hold(300);
            return at(15);
        },
        [&] {
            const std::vector<OpenSampleEditor> editors = openSampleEditors();
            if (!scriptPlayed(host) || editors.empty())
                return false;
            // The hitpoints the editor shows over the waveform (the weaker ones stay hidden below
            // its sensitivity).
            PSampleViewer* viewer = editors.front().unit->getViewer();
            for (MHitPointEvent* hitpoint : hitpointsOf(editors.front().unit->getClip())) {
                allHitpoints.push_back(int64_t(hitpoint->getStart()));
                if (viewer->isElementShown(PSampleViewer::kHitpointElement, hitpoint))
                    hitpoints.push_back(int64_t(hitpoint->getStart()));
            }
            host.click(closeBoxOf(editors.front().window)).hold(300);
            return at(16);
        },
        // The take chosen, the locators set around it, and the mixdown exported.
        [&] {
            if (!scriptPlayed(host) || !openSampleEditors().empty())
                return false;
            const std::optional<raster::Point> onTake = onRow(*application, 0, 0.25);
            if (onTake)
                host.click(*onTake).hold(300);
            return at(17);
        },
        [&] { return scriptPlayed(host) && clickMenuItem(host, {"Transport", "Locators to Selection"}); },
        [&] { return scriptPlayed(host) && at(18) && clickMenuItem(host, {"File", "Export", "Audio Mixdown..."}); },
        [&] {
            UFileDialog* dialog = UFileDialog::getRunning();
            if (!dialog)
                return false;
            mixdownFolder = dialog->getFolder();
            return nameInDialog("Mixdown.aif") && at(19);
        },
        [&] {
            if (UFileDialog::getRunning() || modalDialog() || !scriptPlayed(host))
                return false;
            // Saved by Ctrl+S: a project never saved asks for its name.
            commandKey('s');
            return at(20);
        },
        [&] { return nameInDialog("Session", home() / "Session") && at(21); },
        [&] {
            PArrangement* document = activeProjectOf(*application);
            if (UFileDialog::getRunning() || !scriptPlayed(host) || !document)
                return false;
            savedClean = !document->needsSave();
            if (FNPath* path = document->getPath())
                projectFile = path->nativePath();
            commandKey('q');
            return at(22);
        },
        // The program ends by itself on Ctrl+Q; this step waits for it.
        [] { return false; },
    };
    // A step that waits long shows the desktop it waits on, for the failure's reader.
    for (size_t i = 0; i < steps.size(); ++i)
        steps[i] = [this, i, inner = steps[i], calls = 0]() mutable {
            if (++calls == 1500)
                std::fprintf(stderr, "step %zu waits; the desktop: %s\n", i + 1,
                             host.captureDesktop("session-step-" + std::to_string(i + 1)).c_str());
            return inner();
        };
    runSteps(*application, steps, 8000);
    EXPECT_EQ(step, 22) << "the session stopped after step " << step;
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
    EXPECT_EQ(rows, (std::vector<std::string>{"Track 1: Audio \"Audio 01\"", "Track 2: MIDI \"MIDI 01\""}));
    EXPECT_EQ(projectFolder, (home() / "Session").string());
    ASSERT_TRUE(takeAt.has_value()) << "the take is not on the audio track";
    EXPECT_EQ(*takeAt, 0.0) << "the take lands at the cursor, the project's start";
    EXPECT_EQ(takeLength, int64_t(takeSamples().size()));
    EXPECT_TRUE(optionsAsked) << "the import asked for its options in the toolkit's dialog";
    EXPECT_TRUE(keyEditorOnThePart) << "the double-click on the drawn part opens the key editor on it";
    EXPECT_EQ(drawn.size(), 3u);
    EXPECT_EQ(inserted, drawn) << "the clicks in the key editor drew a note each, at the pitch clicked";
    EXPECT_TRUE(scoreShowsThem) << "the score shows the drawn notes";
    EXPECT_LT(volumeAfter, volumeBefore) << "dragging the fader down left the volume at " << volumeBefore;
    EXPECT_EQ(hitpoints.size(), takeOnsets().size() - 1) << ::testing::PrintToString(hitpoints);
    for (size_t i = 1; i < takeOnsets().size() && i - 1 < hitpoints.size(); ++i)
        EXPECT_NEAR(double(hitpoints[i - 1]), double(takeOnsets()[i]), 0.010 * kRate) << "hit " << i;
    EXPECT_TRUE(savedClean) << "Ctrl+S left the project unsaved";
    EXPECT_EQ(projectFile, (home() / "Session" / "Session.lpr").string());
    EXPECT_GT(volumeAfter, 0) << "the drag closed the fader";
    // The mixdown: the take at its own level times the dragged fader's gain at the centre.
    const fs::path mixdown = fs::path(mixdownFolder) / "Mixdown.aif";
    ASSERT_TRUE(fs::is_regular_file(mixdown)) << mixdown;
    const ChannelGains gains = ChannelGainTable::instance().computeGains(volumeAfter, 0x3FFF, panLaw);
    const double expected = takePeak() * double(gains.left) / double(ChannelGainTable::kUnityGain);
    // Within a 16-bit step or two of rounding, and a tenth of a decibel of the fader's law.
    EXPECT_NEAR(audioPeak(mixdown), expected, expected * 0.012 + 2.0 / 32768.0) << "fader at " << volumeAfter;

    // Started again, as a second program of the process: File > Open... and a click on the
    // project's file in the dialog.
    auto* again = new PApplication();
    Found found;
    runSteps(*again, {
        [&] { return clickMenuItem(host, {"File", "Open..."}); },
        [&] {
            UFileDialog* dialog = UFileDialog::getRunning();
            if (!dialog || !(dialog->getState() & UWindow::kStateDrawn) || !scriptPlayed(host))
                return false;
            if (fs::path(dialog->getFolder()) != home() / "Session") {
                if (const std::optional<raster::Point> row = entryInDialog("Session"))
                    host.doubleClick(*row).hold(300);
                return false;
            }
            return chooseInDialog("Session.lpr");
        },
        [&] {
            PArrangement* document = activeProjectOf(*again);
            if (UFileDialog::getRunning() || !scriptPlayed(host) || !projectWindowOf(document))
                return false;
            found.rows = projectWindowRows(document);
            const std::vector<MTrackEvent*> tracks = tracksOf(*again);
            if (MAudioEvent* reopened = tracks.empty() ? nullptr : takeOn(tracks[0]); reopened && reopened->getClip())
                for (MHitPointEvent* hitpoint : hitpointsOf(reopened->getClip()))
                    found.hitpoints.push_back(int64_t(hitpoint->getStart()));
            if (MMidiPartEvent* reopened = tracks.size() < 2 ? nullptr : partOn(tracks[1]))
                found.pitches = pitchesOf(reopened);
            host.key(kKeyF3).hold(300);
            return true;
        },
        [&] {
            PTrackMixerWindow* window = mixerWindow();
            if (!window || !static_cast<UWindow*>(window)->isShown() || !scriptPlayed(host))
                return false;
            UValue* volume = nullptr;
            if (faderOfChannel(*window, "Audio 01", volume) && volume)
                found.volume = volume->getValue();
            return true;
        },
    });
    EXPECT_EQ(again->exitCode(), 0);
    again->release();
    EXPECT_EQ(found.rows, rows);
    EXPECT_EQ(found.pitches, inserted) << "the notes drawn came back with the project";
    EXPECT_EQ(found.hitpoints, allHitpoints) << "the take's hitpoints came back with the project";
    EXPECT_EQ(found.volume, volumeAfter) << "the fader came back where it was dragged";
}

}} // namespace
} // namespace lumetra::testing
