// The MIDI device setup file: exported devices come back through an import, and the file is
// XML that other tools read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "devices/core/PPresetBank.h"
#include "devices/midi/views/PMidiDeviceSetupWindow.h"
#include "foundation/object/FInitializer.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/dialogs/Progress.h"

namespace lumetra {
namespace {

// Sends device setups from one PMidiDeviceManager to another through real files in a temporary
// folder. An export writes the file. beginImportSetup reads it and fills a list of names,
// installImported picks devices by their index in that list, and endImport closes the import. The
// refused files run against the same target, so its device count also shows that a failed import
// leaves earlier devices alone. The second test records the progress shown by one export and one
// import. The helper turns CmStr lists into std::string lists so that whole lists can be compared
// at once.
std::vector<std::string> namesOf(const std::vector<CmStr>& names)
{
    std::vector<std::string> out;
    for (const CmStr& name : names)
        out.push_back(name.text());
    return out;
}

TEST(MidiDeviceSetupFileTest, ExportedDevicesImportBackAndTheFileIsXml)
{
    ASSERT_TRUE(FInitializer::runAll());
    testing::TempFolder folder;
    const std::string path = folder / "setup.xml";
    PMidiDeviceManager source;
    ASSERT_TRUE(source.newEmptyDevice("Synth"));
    ASSERT_TRUE(source.newEmptyDevice("Module"));
    ASSERT_TRUE(PMidiDeviceSetupController::exportSetup(source, path));
    const std::string text = testing::readFile(path);
    EXPECT_NE(text.find("<MidiDevices"), std::string::npos);
    // xmllint has to be on the PATH, because the shell's status for a missing command is non-zero
    // too. The quotes keep a path with spaces as one argument.
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()), 0);

    PMidiDeviceManager target;
    std::vector<CmStr> names;
    ASSERT_TRUE(PMidiDeviceSetupController::beginImportSetup(target, path, names));
    EXPECT_EQ(namesOf(names), (std::vector<std::string>{"Synth", "Module"}));
    // Indices count within names: 0 is Synth and 1 is Module. Only Module is taken, so it becomes
    // device 0 of the target.
    ASSERT_TRUE(target.installImported({1}));
    target.endImport();
    ASSERT_EQ(target.getDeviceCount(), 1);
    PMidiParameterDevice* module = target.getDevice(0);
    EXPECT_STREQ(module->getName().text(), "Module");
    // The source device was given nothing but a name, so its bank, preset and root come from
    // newEmptyDevice and must survive the trip as well.
    ASSERT_EQ(module->getBankCount(), 1);
    EXPECT_STREQ(module->getBank(0)->getName().text(), "Empty Bank");
    EXPECT_EQ(module->getBank(0)->getPresetCount(), 1);
    ASSERT_NE(module->getRoot(), nullptr);
    EXPECT_EQ(module->getRoot()->getChildCount(), 16);

    // Files without the element or without devices import nothing.
    testing::writeFile(folder / "other.xml", "<?xml version=\"1.0\"?>\n<Other/>\n");
    EXPECT_FALSE(PMidiDeviceSetupController::beginImportSetup(target, folder / "other.xml", names));
    PMidiDeviceManager empty;
    ASSERT_TRUE(PMidiDeviceSetupController::exportSetup(empty, folder / "empty.xml"));
    EXPECT_FALSE(PMidiDeviceSetupController::beginImportSetup(target, folder / "empty.xml", names));
    EXPECT_FALSE(PMidiDeviceSetupController::beginImportSetup(target, folder / "missing.xml", names));
    target.endImport();
    // The one device is still Module from the first import.
    EXPECT_EQ(target.getDeviceCount(), 1);

    // Only the classes of a device setup are made: a file naming another class in a device's
    // place imports nothing.
    std::string foreign = text;
    const std::string device = "class=\"PMidiParameterDevice\"";
    // Only the first match is replaced and the rest of the file stays as exported, so the checks
    // below show the whole import dropped, not just the altered device.
    foreign.replace(foreign.find(device), device.size(), "class=\"PStudio\"");
    testing::writeFile(folder / "foreign.xml", foreign);
    EXPECT_FALSE(PMidiDeviceSetupController::beginImportSetup(target, folder / "foreign.xml", names));
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(target.getPendingImportCount(), 0);
    target.endImport();

    // A store that cannot be made leaves nothing behind.
    EXPECT_FALSE(PMidiDeviceSetupController::exportSetup(source, folder / "no/such/folder/setup.xml"));
    EXPECT_FALSE(std::filesystem::exists(folder / "no/such/folder"));
}

TEST(MidiDeviceSetupFileTest, ExportAndImportShowTheFilesProgressToTheirEnd)
{
    ASSERT_TRUE(FInitializer::runAll());
    testing::TempFolder folder;
    const std::string path = folder / "setup.xml";
    dialogs::ScriptedProgress progress;
    dialogs::setProgressBackend(&progress);
    PMidiDeviceManager source;
    ASSERT_TRUE(source.newEmptyDevice("Synth"));
    ASSERT_TRUE(PMidiDeviceSetupController::exportSetup(source, path));
    PMidiDeviceManager target;
    std::vector<CmStr> names;
    ASSERT_TRUE(PMidiDeviceSetupController::beginImportSetup(target, path, names));
    target.endImport();
    dialogs::setProgressBackend(nullptr);
    // One record per file operation, in call order: the export first, then the import.
    ASSERT_EQ(progress.records().size(), 2u);
    EXPECT_EQ(progress.open(), 0u);
    for (size_t i = 0; i < 2; ++i) {
        const dialogs::ProgressRecord& record = progress.records()[i];
        EXPECT_EQ(record.request.title, i == 0 ? "Writing Midi Devices" : "Reading Midi Devices");
        EXPECT_EQ(record.texts, (std::vector<std::string>{"setup.xml"}));
        // Calling back() on an empty vector is undefined, so the test stops here if nothing was
        // reported.
        ASSERT_FALSE(record.fractions.empty()) << record.request.title;
        // Rising to the whole file: the counted size when writing, the file's when reading.
        EXPECT_DOUBLE_EQ(record.fractions.back(), 1.0) << record.request.title;
        // Equal neighbours pass: 0.5, 0.5, 1.0 is sorted, while 0.5, 0.4, 1.0 is not.
        EXPECT_TRUE(std::is_sorted(record.fractions.begin(), record.fractions.end()));
        EXPECT_TRUE(record.ended);
    }
}

} // namespace
} // namespace lumetra
