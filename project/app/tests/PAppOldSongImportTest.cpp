// File > Import > "Lumetra Song...": an older generation's song opens as a new project
// named after it, in the project folder the user chooses, with its tracks, folder and
// markers as the project window's rows.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/OldSongImportScenes.h"
#include "project/app/tests/VideoImportScenes.h"
#include "audio/processing/plugin/tests/FakeEffect.h"
#include "project/oldimport/mixer/tests/SongChannelStates.h"
#include "project/oldimport/mixmap/tests/MixmapFileWriter.h"
#include "project/oldimport/tests/GoldenText.h"

#include "devices/core/PStudio.h"
#include "devices/core/PortReference.h"
#include "midi/devicemanager/MidiMessage.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"
#include "midi/setup/PDrumMap.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "persistence/archives/SettingsFile.h"
#include "persistence/files/FPath.h"
#include "project/oldimport/mixmap/PLumetraMixmap.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangeSetup.h"
#include "project/document/PArrangement.h"
#include "project/document/PDrumMapPool.h"
#include "project/oldimport/views/LumetraArrangeSelectPanel.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

constexpr int32_t kFirstGroupStrip = 0x02000000; // the destination code of the first group strip
constexpr int32_t kGroupVolume = 20000;
constexpr const char* kInsertName = "Fake 0";

class OldSongImport : public AppTest {
protected:
    OldSongImport() { folders.installProgramSkin(); }
};

TEST_F(OldSongImport, TheMenuOpensASongAsANewProjectNamedAfterIt)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    const std::string song = writeOldSong(folders.root());
    const fs::path projectFolder = folders.root() / "Imported";
    fs::create_directories(projectFolder);
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    stepThroughTheProgramsLoop();
    std::vector<std::string> rows;
    std::string name;
    runApplication(*application, 5, [&] {
        ASSERT_TRUE(host.runUntilIdle());
        files.choose({song});
        files.choose({projectFolder.string()});
        ASSERT_TRUE(host.chooseMenuItem({"File", "Import", "Lumetra Song..."}));
        ASSERT_TRUE(host.runUntilIdle());
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        ASSERT_NE(document, nullptr);
        name = document->getName().text();
        rows = projectWindowRows(document);
        host.moveTo(raster::pt(1200, 780)); // no help tag over the window
        ASSERT_TRUE(host.runUntilIdle());
        host.server().flush();
        expectGolden(importedWindowShot(host.server().composite()), LUMETRA_APP_TEST_DATA, kOldSongGolden);
    });
    host.setStep([] {});
    application->release();
    dialogs::setBackend(nullptr);

    ASSERT_GE(files.requests().size(), 2u);
    EXPECT_EQ(files.requests()[0].title, "Import Lumetra Song");
    ASSERT_FALSE(files.requests()[0].filters.empty());
    EXPECT_EQ(files.requests()[0].filters[0].extensions, std::vector<std::string>{"all"});
    EXPECT_EQ(name, "Old Song");
    EXPECT_EQ(rows, (std::vector<std::string>{"Track 1: Marker \"Marker\"", "Track 2: MIDI \"Piano\"",
                                              "Track 3: MIDI \"Bass\"", "Track 4: Folder \"Recordings\"",
                                              "Track 5: Audio \"Vocals\""}));
}

// The song's setup waits for its project to become the active one: then the drum track
// plays through the song's own map and the project takes the song's sample rate.
TEST_F(OldSongImport, ASongsDrumMapsAndSampleRateTakeEffectInItsActiveProject)
{
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    const std::string song = writeDrumMapSong(folders.root());
    const fs::path projectFolder = folders.root() / "Drums";
    fs::create_directories(projectFolder);
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    auto* application = new PApplication();
    application->setStartupProjects({project});
    stepThroughTheProgramsLoop();
    std::string name, map;
    float rate = 0.0f;
    int32_t maps = 0;
    bool active = false;
    std::vector<std::string> outputs;
    std::string firstOutput;
    int32_t pending = -1;
    runApplication(*application, 5, [&] {
        ASSERT_TRUE(host.runUntilIdle());
        files.choose({song});
        files.choose({projectFolder.string()});
        ASSERT_TRUE(host.chooseMenuItem({"File", "Import", "Lumetra Song..."}));
        ASSERT_TRUE(host.runUntilIdle());
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        ASSERT_NE(document, nullptr);
        name = document->getName().text();
        active = MProject::instance().getActiveRoot() == document->getRoot();
        rate = document->getSetup()->sampleRate;
        if (auto* pool = dynamic_cast<PDrumMapPool*>(
                document->getRoot()->getAttributes().getObject(PDrumMapLookup::kPoolKey)))
            maps = pool->countMaps();
        MDataNode* list = document->getRoot()->getNode();
        for (int32_t i = 0; list && i < list->getEventCount(); ++i)
            if (auto* track = dynamic_cast<MMidiTrackEvent*>(list->getEvent(i)))
                if (std::string(track->getName()) == "Drums" && track->getMidiTrack() &&
                    track->getMidiTrack()->getDrumMap())
                    map = track->getMidiTrack()->getDrumMap()->getName();
        // The song's outputs name ports this studio lacks: the tracks go back to the output
        // they were made on (none here), and no output waits for a connection.
        for (int32_t i = 0; list && i < list->getEventCount(); ++i)
            if (auto* track = dynamic_cast<MMidiTrackEvent*>(list->getEvent(i)); track && track->getMidiTrack()) {
                const PortReference& connection = track->getMidiTrack()->getPortReference();
                outputs.push_back(std::string(connection.deviceName.text()) + "/" + connection.portName.text());
            }
        const PortReference first = MMidiTrackEvent::defaultOutputConnection();
        firstOutput = std::string(first.deviceName.text()) + "/" + first.portName.text();
        pending = 0;
        for (int32_t i = 0; i < PStudio::getStudio()->getConnectionCount(); ++i)
            if (const PConnection* record = PStudio::getStudio()->getConnection(i);
                record && record->ownPort && !record->ownPort->isInput() && !record->peerPort &&
                !record->target.deviceName.isEmpty())
                ++pending;
    });
    host.setStep([] {});
    application->release();
    dialogs::setBackend(nullptr);

    EXPECT_EQ(name, "Drum Song");
    EXPECT_TRUE(active);
    EXPECT_EQ(maps, 3) << "the project's GM map and the song's two";
    EXPECT_EQ(map, "Brushes");
    EXPECT_FLOAT_EQ(rate, 48000.0f);
    EXPECT_EQ(outputs, std::vector<std::string>(2, firstOutput));
    EXPECT_EQ(pending, 0);
}

// A song of one stereo audio track on mixer channel 0, whose channel state feeds the first
// group strip, and one group pair: the even channel's state, the odd one's averaged in; or,
// cut, a group state that ends early. With a wave file, the track plays it from the start.
std::string writeGroupChannelSong(const fs::path& folder, bool cut, const fs::path& wave = {})
{
    using namespace oldtest;
    RecordLayout vocals;
    vocals.kind = 4;
    vocals.trackNumber = 0;
    vocals.name = "Vocals";
    vocals.channel = 0;
    vocals.stereo = true;
    ArrangementLayout a;
    a.records = {vocals};
    Bytes chunks;
    if (!wave.empty()) {
        constexpr int32_t q = 384; // a quarter in the song's ticks
        RecordLayout take;
        take.track = false;
        take.kind = 4;
        take.trackNumber = 0;
        take.name = "Take";
        take.length = 8 * q;
        take.events = {note8(0, 0x90, 0, 0, 0, 1)};
        a.records.push_back(take);
        const Bytes paths = pathList({wave.string()});
        chunks.chunk("B100", 1, int32_t(paths.size()), paths);
        const Bytes section = audioSection({{wave.filename().string(), {{1, 0, 88200, 0, 0, "Sine"}}}});
        chunks.chunk("A100", 1, int32_t(section.size()), section);
    }
    auto state = [](const SongChannelState& s) {
        Bytes b;
        const std::vector<uint8_t> bytes = songChannelState(s);
        b.data.insert(b.data.end(), bytes.begin(), bytes.end());
        return b;
    };
    // One insert on the audio channel's second slot, switched on, with no stored bank.
    const std::string insert = kInsertName;
    Bytes setup;
    setup.id("VsCS").be32(0).be32(0).id("ChDy").be32(1).be32(0).be32(0);
    setup.be32(0).be32(1).be32(0).be32(int32_t(insert.size())).text(insert, insert.size());
    setup.be32(kInsertEffectKind).be32(0).be32(1).be16(0).be16(0).be16(1).be32(0);
    setup.id("VsCh").be32(1);
    setup.append(state({"Vocals", ZOVChannel::kDefaultVolume, ZOVChannel::kCentrePan, kFirstGroupStrip}));
    if (!cut) {
        // One mixer map of the song: a volume controller on channel 3.
        oldtest::ControlRecord volume;
        volume.channel = 2;
        volume.map = 0;
        chunks.append(oldtest::mapChunk(1, 1052, {0}))
            .append(oldtest::controlChunk({volume}))
            .append(oldtest::nameChunk({"Choir Desk"}));
    }
    setup.id("VsGr").be32(2);
    if (cut)
        setup.append(Bytes().zeros(12));
    else
        setup.append(state({"Choir Bus", kGroupVolume, 8000, -1})).append(state({"Choir Bus R", 0, 12000, -1}));
    chunks.chunk("\x04\x00"
                 "00",
                 1, int32_t(setup.size()), setup);
    SongLayout song;
    song.chunks = chunks;
    song.slots.push_back(a.build());
    return writeBytes(folder / (cut ? "Cut Group Song.all" : "Group Song.all"), song.build());
}

std::vector<std::string> mixerMapDevices(PMidiDeviceManager& manager);

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// The imported project's mixer as text: the project's rate; per track its channel's kind,
// number, volume, pan, mute, width and output, and its inserts with their parameters; then
// the MIDI devices the song's mixer maps made.
std::string mixerState(PArrangement* document)
{
    std::string out = "Sample rate " + number(document->getSetup()->sampleRate) + "\n";
    AHostBusses* busses = AHostBusses::get();
    AFxManager* manager = AFxManager::get();
    MDataNode* list = document->getRoot()->getNode();
    for (int32_t i = 0; list && i < list->getEventCount(); ++i) {
        auto* track = dynamic_cast<MTrackEvent*>(list->getEvent(i));
        auto* channel = track && track->getTrack() ? dynamic_cast<ZOVChannel*>(track->getTrack()->getDevice()) : nullptr;
        if (!channel)
            continue;
        CmStr output;
        if (busses)
            busses->getOutputDestinationName(channel->getParameterInt(ZOVChannel::kTagOutputBus), output, true);
        out += std::string("Track \"") + track->getName() + "\": " +
               (channel->getKind() == ZOVChannel::kSubmixer ? "group" : "audio") + " channel " +
               std::to_string(channel->getNumber()) + ", volume " +
               std::to_string(channel->getParameterInt(ZOVChannel::kTagVolume)) + ", pan " +
               std::to_string(channel->getParameterInt(ZOVChannel::kTagPan)) + ", mute " +
               std::to_string(channel->getParameterInt(ZOVChannel::kTagMute)) + ", stereo " +
               std::to_string(channel->getParameterInt(ZOVChannel::kTagStereo)) + ", output \"" + output.text() +
               "\"\n";
        for (int32_t slot = 0; manager && slot < ZOVChannel::kInsertSlots; ++slot)
            if (ANEffect* effect = manager->getInsertEffect(channel->getNumber(), slot)) {
                out += "  insert " + std::to_string(slot + 1) + " \"" + effect->getName().text() + "\" " +
                       (effect->isActive() ? "on" : "off");
                for (int32_t p = 0; p < effect->getNumParams(); ++p)
                    out += (p ? " " : ", parameters ") + number(effect->getParameter(p));
                out += "\n";
            }
    }
    if (PMidiDeviceManager* devices = PMidiDeviceManager::get())
        for (const std::string& line : mixerMapDevices(*devices))
            out += "MIDI device " + line + "\n";
    return out;
}

// The song's group pair becomes a group channel track of the project once it is active:
// a group channel of the mixer with the even channel's state and the pair's mean pan, fed
// by the audio track whose stored output names the first group strip; the audio channel's
// stored insert loads the program's plug-in into its slot, the song's mixer map makes its
// MIDI device (the whole mixer state against its golden dump). Saved, the project's mixdown
// is heard through the group: its fader and its mute change what the track plays.
TEST_F(OldSongImport, ASongsGroupChannelsBecomeGroupChannelTracksThatItsAudioTrackFeeds)
{
    const fs::path demo = folders.root() / "demo";
    const std::string project = makeDemoProject(demo);
    ASSERT_FALSE(project.empty());
    const std::string song = writeGroupChannelSong(folders.root(), false, demo / "sine.wav");
    const std::string cutSong = writeGroupChannelSong(folders.root(), true);
    const fs::path projectFolder = folders.root() / "Groups";
    fs::create_directories(projectFolder);
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    // One built-in plug-in beside the program's own bundles, which this test program does
    // not scan.
    AFxManager::registerBuiltIn(kInsertName, test::fakeEntry(0));
    auto* application = new PApplication();
    application->setStartupProjects({project});
    std::vector<std::string> rows;
    int32_t kind = -1, volume = -1, pan = -1, stereo = -1;
    bool fed = false, insertType = false, insertOn = false, firstSlotEmpty = false;
    std::string insertName;
    PArrangement* first = nullptr;
    std::vector<std::string> cutRows;
    int32_t groupsBefore = -1, groupsAfter = -1;
    ZOVChannel* group = nullptr;
    ZOVChannel* audio = nullptr;
    std::string saved, state;
    runSteps(*application,
             {[&] {
                  if (!PStudio::getStudio() || !PStudio::getStudio()->isActive() ||
                      !application->getActiveDocument())
                      return false;
                  files.choose({song});
                  files.choose({projectFolder.string()});
                  return host.scriptMenuChoice({"File", "Import", "Lumetra Song..."});
              },
              [&] {
                  auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
                  if (!document || MProject::instance().getActiveRoot() != document->getRoot())
                      return false;
                  group = audio = nullptr;
                  MDataNode* list = document->getRoot()->getNode();
                  for (int32_t i = 0; list && i < list->getEventCount(); ++i)
                      if (auto* track = dynamic_cast<MTrackEvent*>(list->getEvent(i)); track && track->getTrack())
                          (track->isA("MDeviceTrackEvent") ? group : audio) =
                              dynamic_cast<ZOVChannel*>(track->getTrack()->getDevice());
                  // The deck's idle pass places the new group channel on its bus strip.
                  if (!group || !audio || group->getNumber() < ZOVChannel::kFirstBusStrip)
                      return false;
                  rows = projectWindowRows(document);
                  kind = group->getKind();
                  volume = group->getParameterInt(ZOVChannel::kTagVolume);
                  pan = group->getParameterInt(ZOVChannel::kTagPan);
                  stereo = group->getParameterInt(ZOVChannel::kTagStereo);
                  // The output the channel's stored route names is the group's strip.
                  if (AHostBusses* busses = AHostBusses::get())
                      fed = busses->getOutputDestinationChannel(audio->getParameterInt(ZOVChannel::kTagOutputBus)) ==
                            group->getNumber();
                  AFxManager* manager = AFxManager::get();
                  const int32_t index = manager ? manager->findPlugIn(kInsertName, -1) : -1;
                  EXPECT_GE(index, 0) << "the built-in plug-in";
                  insertType = index >= 0 && audio->getParameterInt(ZOVChannel::kTagInsertType0 + 1) - 1 == index;
                  ANEffect* effect = manager ? manager->getInsertEffect(audio->getNumber(), 1) : nullptr;
                  insertName = effect ? effect->getName().text() : "";
                  insertOn = effect && effect->isActive();
                  firstSlotEmpty = manager && !manager->getInsertEffect(audio->getNumber(), 0);
                  first = document;
                  state = mixerState(document);
                  groupsBefore = ZOVMixerDevice::get()->getGroupChannelCount();
                  // A song has no project file yet: the save asks where it goes.
                  files.choose({(projectFolder / "Group Song.lpr").string()});
                  return host.scriptMenuChoice({"File", "Save"});
              },
              [&] {
                  if (!scriptPlayed(host) || first->needsSave())
                      return false;
                  if (FNPath* path = first->getDocumentPath())
                      saved = path->nativePath();
                  files.choose({cutSong});
                  files.choose({projectFolder.string()});
                  return host.scriptMenuChoice({"File", "Import", "Lumetra Song..."});
              },
              [&] {
                  // A group state that cannot be read: its track goes, with its channel.
                  auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
                  if (!document || document == first || MProject::instance().getActiveRoot() != document->getRoot())
                      return false;
                  cutRows = projectWindowRows(document);
                  groupsAfter = ZOVMixerDevice::get()->getGroupChannelCount();
                  return true;
              }});
    application->release();
    dialogs::setBackend(nullptr);

    EXPECT_EQ(rows, (std::vector<std::string>{"Track 1: Audio \"Vocals\"", "Track 2: Group Channel \"Choir Bus\""}));
    EXPECT_EQ(kind, ZOVChannel::kSubmixer);
    EXPECT_EQ(volume, kGroupVolume);
    EXPECT_EQ(pan, 10000) << "the mean of the pair's pans";
    EXPECT_EQ(stereo, 1);
    EXPECT_TRUE(fed) << "the audio channel's output names the group channel's strip";
    EXPECT_TRUE(insertType) << "the slot's type names the plug-in";
    EXPECT_EQ(insertName, kInsertName);
    EXPECT_TRUE(insertOn);
    EXPECT_TRUE(firstSlotEmpty);
    EXPECT_EQ(cutRows, std::vector<std::string>{"Track 1: Audio \"Vocals\""});
    EXPECT_EQ(groupsBefore, 1);
    EXPECT_EQ(groupsAfter, 0) << "the first project's group left with its project, the cut one's was given back";
    oldtest::expectGoldenText(state, fs::path(LUMETRA_APP_TEST_DATA) / "old-song-mixer-state.txt");

    // The sine (half of full scale, from the start for 2 s) through the group as its fader
    // and mute are set, as the mixer's controls set them.
    ASSERT_FALSE(saved.empty());
    auto mixdownThroughTheGroup = [&](const std::string& setting) {
        const std::string job = demoCliCommand(demo);
        const fs::path out = folders.root() / ("group " + std::to_string(setting.size()) + ".wav");
        EXPECT_EQ(runCommand(job + "set-mixer " + quoted(fs::path(saved)) + " --track 2 " + setting + " >/dev/null 2>&1"), 0)
            << setting;
        EXPECT_EQ(runCommand(job + "export-mixdown " + quoted(fs::path(saved)) + " " + quoted(out) + " --to 2 --allow-missing >/dev/null 2>&1"), 0)
            << setting;
        return peakOf(out);
    };
    // (At 0 dB the group's left side, panned left, would clip.)
    const double level = mixdownThroughTheGroup("--volume -6");
    const double lower = mixdownThroughTheGroup("--volume -12");
    const double muted = mixdownThroughTheGroup("--volume -6 --mute on");
    EXPECT_GT(level, 0.1);
    EXPECT_LT(level, 0.99);
    EXPECT_NEAR(lower / level, 0.501, 0.01) << "6 dB less on the group's fader";
    EXPECT_EQ(muted, 0.0) << "the track is heard only through its group";
}

// The tracks of the project's list: name and the starts of their parts, in order.
std::vector<std::string> tracksWithPartStarts(MRoot* root)
{
    std::vector<std::string> out;
    MDataNode* list = root ? root->getNode() : nullptr;
    for (int32_t i = 0; list && i < list->getEventCount(); ++i) {
        auto* track = dynamic_cast<MTrackEvent*>(list->getEvent(i));
        if (!track)
            continue;
        std::string line = track->getName();
        for (int32_t p = 0; track->getNode() && p < track->getNode()->getEventCount(); ++p)
            line += " @" + std::to_string(int64_t(track->getNode()->getEvent(p)->getStart()));
        out.push_back(line);
    }
    return out;
}

// The devices' names and their top nodes' controls ("Name=bytes sent for 100"), one line a
// device.
std::vector<std::string> mixerMapDevices(PMidiDeviceManager& manager)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < manager.getDeviceCount(); ++i) {
        PMidiParameterDevice* device = manager.getDevice(i);
        std::string line = device->getName().text();
        auto* top = dynamic_cast<PLumetraMixmap*>(device->getRoot());
        for (int32_t c = 0; top && c < top->getControlCount(); ++c) {
            MixmapMessageFilter* control = top->getControl(c);
            line += std::string(" ") + control->getName().text() + "=";
            MidiKnownMessage* message = control->createMessage();
            MidiValue* slot = control->getFilter()->getMainValue(0);
            if (message && slot && slot->writeTo(*message, 100)) {
                char one[4];
                for (uint32_t b = 0; b < message->getLength(); ++b) {
                    std::snprintf(one, sizeof one, b ? ".%02X" : "%02X", unsigned(message->getByte(b)));
                    line += one;
                }
            }
            if (message)
                message->release();
        }
        out.push_back(line);
    }
    return out;
}

// File > Import > "Lumetra Mixer Map...": the maps of a ".mix" file become MIDI devices of
// the device manager, named after the maps, and stay installed in the device file when the
// program ends.
TEST_F(OldSongImport, AMixerMapFileBecomesMidiDevicesThatTheDeviceFileKeeps)
{
    oldtest::ControlRecord volume;
    volume.channel = 2;
    volume.map = 0;
    oldtest::ControlRecord level;
    level.name = "Level";
    level.message = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0xF7, 0xFF};
    level.valuePosition = 7;
    level.port = 1;
    level.map = 1;
    const std::string file = writeBytes(
        folders.root() / "Desk.mix",
        oldtest::mixerMapFile({oldtest::mapChunk(1, 1052, {0, 1}), oldtest::controlChunk({volume, level}),
                               oldtest::nameChunk({"Desk", "Rack"})}));
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    auto* application = new PApplication();
    int32_t before = -1;
    std::vector<std::string> devices;
    runSteps(*application,
             {[&] {
                  PMidiDeviceManager* manager = PMidiDeviceManager::get();
                  if (!manager)
                      return false;
                  before = manager->getDeviceCount();
                  files.choose({file});
                  return host.scriptMenuChoice({"File", "Import", "Lumetra Mixer Map..."});
              },
              [&] {
                  PMidiDeviceManager* manager = PMidiDeviceManager::get();
                  if (manager->getDeviceCount() <= before)
                      return false;
                  devices = mixerMapDevices(*manager);
                  return true;
              }});
    application->release();
    dialogs::setBackend(nullptr);

    ASSERT_FALSE(files.requests().empty());
    EXPECT_EQ(files.requests()[0].title, "Import Lumetra Mixer Map");
    ASSERT_FALSE(files.requests()[0].filters.empty());
    EXPECT_EQ(files.requests()[0].filters[0].extensions, std::vector<std::string>{"mix"});
    EXPECT_EQ(before, 0);
    // The controller; the exclusive with the value at its position.
    EXPECT_EQ(devices, (std::vector<std::string>{"Desk Volume=B0.07.64", "Rack Level=F0.41.10.42.12.40.00.64.F7"}));

    // The program's end stored them: a manager reading the file installs both again.
    const std::string path = settingsFilePath(PMidiDeviceManager::kFileName, FProgramType::kBrevantBin);
    ASSERT_TRUE(std::ifstream(path, std::ios::binary).good()) << path;
    // (Filters are read through the registry, which the program made at its start.)
    MidiFilterRegistry::startUp();
    {
        PMidiDeviceManager reader;
        EXPECT_TRUE(reader.loadDevices());
        EXPECT_EQ(mixerMapDevices(reader), devices);
    }
    MidiFilterRegistry::shutDown();
}

// File > Import > "Lumetra Part..." reads a part file into the project that is open: its
// track numbers become new tracks, their parts at the left locator (bar 5).
TEST_F(OldSongImport, APartFileGoesIntoTheActiveProjectAtTheLeftLocator)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    const std::string part = writeBytes(folders.root() / "Riffs.prt", oldtest::fixturePart());
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    std::vector<std::string> before, after;
    runSteps(*application,
             {[&] {
                  MRoot* root = MProject::instance().getActiveRoot();
                  if (!root)
                      return false;
                  before = tracksWithPartStarts(root);
                  // The locators as the transport panel sets them: bar 5 to bar 6 in 4/4.
                  TGTransport& transport = gTransport();
                  transport.setLocators(TTime(transport.getMusicalDomain(), 7680.0),
                                        TTime(transport.getMusicalDomain(), 9600.0));
                  files.choose({part});
                  return host.scriptMenuChoice({"File", "Import", "Lumetra Part..."});
              },
              [&] {
                  MRoot* root = MProject::instance().getActiveRoot();
                  after = tracksWithPartStarts(root);
                  return after.size() > before.size();
              }});
    application->release();
    dialogs::setBackend(nullptr);

    ASSERT_FALSE(files.requests().empty());
    EXPECT_EQ(files.requests()[0].title, "Import Lumetra Part");
    EXPECT_EQ(files.requests()[0].filters[0].extensions, std::vector<std::string>{"prt"});
    ASSERT_EQ(after.size(), before.size() + 2);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << "the project's tracks stay as they were";
    EXPECT_EQ(after[before.size()], "Riff @7680 @9600");
    EXPECT_EQ(after[before.size() + 1], "Takes @7680");
}

// File > Import > "Lumetra Song..." of a song whose slots 2 and 5 hold arrangements asks
// which one: the panel lists the sixteen slots, a click on row 5 and OK import that one.
TEST_F(OldSongImport, ASongWithTwoArrangementsAsksWhichOneToImport)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    const std::string song = writeTwoArrangementSong(folders.root());
    const fs::path projectFolder = folders.root() / "Chosen";
    fs::create_directories(projectFolder);
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    std::string title;
    raster::PixelMap picture;
    std::vector<int32_t> selected;
    std::vector<std::string> rows;
    runSteps(*application,
             {[&] {
                  files.choose({song});
                  files.choose({projectFolder.string()});
                  return host.scriptMenuChoice({"File", "Import", "Lumetra Song..."});
              },
              [&] {
                  auto* panel = dynamic_cast<LumetraArrangeSelectPanel*>(UDesktop::getDesktop()->getModalDialog());
                  if (!panel || !panel->isShown() || !panel->getInvalidArea().isEmpty() || !scriptPlayed(host))
                      return false;
                  title = panel->getName().text();
                  host.server().flush();
                  picture = host.server().captureWindow(static_cast<ui::Window*>(panel->getWindowRef()));
                  UMatrixView* table = panel->getMatrixView();
                  URect cell;
                  if (!table->getCellRect(2, 5, cell))
                      return true;
                  UPoint at(cell.left + cell.getWidth() / 2, cell.top + cell.getHeight() / 2);
                  table->getMatrixClient()->localToGlobal(at);
                  host.click(raster::pt(at.x, at.y)).hold(100);
                  return true;
              },
              [&] {
                  auto* panel = dynamic_cast<LumetraArrangeSelectPanel*>(UDesktop::getDesktop()->getModalDialog());
                  if (!panel || !scriptPlayed(host))
                      return false;
                  for (int32_t row = 0; row < 16; ++row)
                      if (panel->getMatrixView()->isRowSelected(row))
                          selected.push_back(row);
                  host.click(centreOf(*panel->getDefaultButton())).hold(100);
                  return true;
              },
              [&] {
                  if (UDesktop::getDesktop()->getModalDialog())
                      return false;
                  auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
                  if (!document || std::string(document->getName().text()) != "Two Arrangements")
                      return false;
                  rows = projectWindowRows(document);
                  return true;
              }});
    application->release();
    dialogs::setBackend(nullptr);

    EXPECT_EQ(title, "Select From Arrangement List");
    ASSERT_GT(picture.width(), 0) << "the panel was never drawn";
    expectGolden(picture, LUMETRA_APP_TEST_DATA, kArrangementPanelGolden);
    EXPECT_EQ(selected, std::vector<int32_t>{5});
    EXPECT_EQ(rows, (std::vector<std::string>{"Track 1: MIDI \"Lead\"", "Track 2: MIDI \"Low\""}));
}

// A song or an arrangement opened as a file goes the way of the menu command, through the
// filter the converter lists for its type; a part file needs a project to go into.
TEST_F(OldSongImport, OpeningSongsAndArrangementsImportsThem)
{
    const std::string song = writeOldSong(folders.root());
    oldtest::ArrangementLayout arrangement;
    oldtest::RecordLayout track;
    track.name = "Alone";
    arrangement.records.push_back(track);
    const oldtest::Bytes bytes = arrangement.build();
    const fs::path arr = folders.root() / "Single.arr";
    std::ofstream(arr, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data.data()), std::streamsize(bytes.size()));
    const fs::path part = folders.root() / "Piece.prt";
    std::ofstream(part, std::ios::binary).write("x", 1);
    for (const char* sub : {"One", "Two"})
        fs::create_directories(folders.root() / sub);
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    auto* application = new PApplication();
    std::vector<bool> can;
    std::vector<std::string> titles;
    std::vector<std::string> arrangementRows;
    runApplication(*application, 3, [&] {
        for (const fs::path& path : {fs::path(song), arr, part})
            can.push_back(application->canOpenFile(FNPath(path.c_str(), kPathFile)));
        files.choose({(folders.root() / "One").string()});
        FNPath songPath(song.c_str(), kPathFile);
        EXPECT_TRUE(application->openFile(songPath));
        files.choose({(folders.root() / "Two").string()});
        FNPath arrangementPath(arr.c_str(), kPathFile);
        EXPECT_TRUE(application->openFile(arrangementPath));
        if (auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument()))
            arrangementRows = projectWindowRows(document);
        for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
            if (info.visible)
                titles.push_back(info.title);
    });
    application->release();
    dialogs::setBackend(nullptr);
    EXPECT_EQ(can, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(arrangementRows, std::vector<std::string>{"Track 1: MIDI \"Alone\""});
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Lumetra Kiv Project - Old Song", "Lumetra Kiv Project - Single"}));
}

}} // namespace
} // namespace lumetra::testing
