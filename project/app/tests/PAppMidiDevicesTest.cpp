// The installed MIDI devices on the real application: the file "Midi Devices" in the
// settings folder is read when the studio activates at start and written back when it
// deactivates at quit, and the Devices menu's panels list the device manager.
#include "project/app/tests/AppFixture.h"

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "devices/ui/PPortValue.h"
#include "foundation/messaging/FDependencies.h"
#include "framework/UValueProxy.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PMidiChannel.h"
#include "model/MTrackEvent.h"
#include "platform/midi/VirtualMidi.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "ui/windows/UController.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"
#include "midi/io/tests/MidiDeviceTestSupport.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/archives/SettingsFile.h"
#include "project/app/PApplication.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

std::string bytesOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class AppMidiDevices : public AppTest {};

TEST_F(AppMidiDevices, TheInstalledDevicesComeFromTheirFileAndGoBackToItOnQuit)
{
    const std::string path = settingsFilePath(PMidiDeviceManager::kFileName, FProgramType::kBrevantBin);
    ASSERT_FALSE(path.empty());
    auto* application = new PApplication();
    // The file as a manager with one device of sixteen channels writes it, the catalogue's
    // filters registered.
    // (The program's start finds both made and keeps them.)
    midi_catalogue::build();
    MidiFilterRegistry::startUp();
    ASSERT_EQ(MidiFilterRegistry::get()->getFilterCount(), 112);
    {
        PMidiDeviceManager writer;
        writer.addDevice(sixteenChannels("Synth"));
        ASSERT_TRUE(writer.saveDevices());
    }
    const std::string stored = bytesOf(path);
    ASSERT_FALSE(stored.empty());

    int32_t devices = -1, outputs = -1;
    bool listed = false;
    runApplication(*application, 3, [&] {
        PMidiDeviceManager* manager = PMidiDeviceManager::get();
        ASSERT_NE(manager, nullptr);
        devices = manager->getDeviceCount();
        outputs = devices > 0 ? manager->getDevice(0)->getNumOutputs() : -1;
        PStudio* studio = PStudio::getStudio();
        ASSERT_NE(studio, nullptr);
        for (int32_t i = 0; i < studio->getPanelMakerCount(); ++i) {
            CmStr name;
            listed = listed || (studio->getPanelMakerName(i, name) && name.compare("MIDI Device Manager") == 0);
        }
    });
    application->release();
    EXPECT_EQ(devices, 1);
    EXPECT_EQ(outputs, 1);
    EXPECT_TRUE(listed);
    EXPECT_EQ(bytesOf(path), stored) << "written back as it was read";
}

TEST_F(AppMidiDevices, AMidiTrackChoosesAnInstalledDeviceAndItsNotesLeaveOnTheHardwareItNames)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    midi::VirtualMidi& midi = midi::VirtualMidi::instance();
    const midi::VirtualMidi::Loopback loop = midi.addLoopback();
    // One device whose root sends to the system interface's "Loop 1".
    midi_catalogue::build();
    MidiFilterRegistry::startUp();
    {
        PMidiDeviceManager writer;
        PMidiParameterDevice* synth = sixteenChannels("Synth");
        synth->getRoot()->getRouting().initDevicePort("MIDI System", "Loop 1");
        synth->getRoot()->getRouting().index = -1;
        writer.addDevice(synth);
        ASSERT_TRUE(writer.saveDevices());
    }

    auto* application = new PApplication();
    application->setStartupProjects({project});
    host.setStep([] {
        if (UController* controller = UController::getController())
            controller->runOnce();
    });
    bool deviceRouted = false, offered = false, trackRouted = false;
    std::vector<std::vector<uint8_t>> heard;
    runApplication(*application, 5, [&] {
        auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
        PMidiDeviceManager* manager = PMidiDeviceManager::get();
        PStudio* studio = PStudio::getStudio();
        ASSERT_NE(document, nullptr);
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(studio, nullptr);
        ASSERT_EQ(manager->getDeviceCount(), 1);
        PMidiParameterDevice* device = manager->getDevice(0);
        PDevice* system = studio->findDeviceByName("MIDI System");
        PPort* socket = system ? system->findInput("Loop 1") : nullptr;
        ASSERT_NE(socket, nullptr);
        deviceRouted = device->getOutput(0)->isConnectedTo(socket);

        // The track's output menu offers the device's port with the hardware behind it.
        PMidiChannel* channel = midiChannelOf(document);
        ASSERT_NE(channel, nullptr);
        auto* menu = dynamic_cast<PPortValue*>(channel->getOutputValue().getTarget());
        ASSERT_NE(menu, nullptr);
        offered = choosePort(menu, "Synth (Loop 1)");
        FDependencies::getTable().flushDeferred(nullptr);
        trackRouted = channel->getChannelOutput()->isConnectedTo(device->getInput(0));

        // A note the track sends reaches the loop's destination unchanged.
        midi.clearCaptures();
        auto* note = new PMidiEvent(0x92, 60, 100);
        note->setTime(-1.0);
        channel->getChannelOutput()->sendEvent(note);
        note->release();
        midi.pump();
        for (const auto& capture : midi.captured(loop.destination))
            heard.push_back(capture.bytes);
    });
    application->release();
    EXPECT_TRUE(deviceRouted) << "the stored routing connects the device's output";
    EXPECT_TRUE(offered) << "the track's output menu lists the installed device";
    EXPECT_TRUE(trackRouted);
    EXPECT_EQ(heard, (std::vector<std::vector<uint8_t>>{{0x92, 60, 100}}));
}

}} // namespace ::LUMETRA_UNIT
} // namespace lumetra::testing
