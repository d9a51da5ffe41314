// The installed MIDI devices on the real application: the file "Midi Devices" in the
// settings folder is read when the studio activates at start and written back when it
// deactivates at quit, and the Devices menu's panels list the device manager.
#include "project/app/tests/AppFixture.h"

#include "devices/core/PStudio.h"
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

}} // namespace ::LUMETRA_UNIT
} // namespace lumetra::testing
