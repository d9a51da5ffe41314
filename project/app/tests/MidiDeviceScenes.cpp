#include "project/app/tests/MidiDeviceScenes.h"

#include "ui/controls/UValue.h"

#include "devices/browser/PDeviceTreeController.h"
#include "devices/core/PDeviceTree.h"
#include "devices/core/PStudio.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"
#include "midi/io/tests/MidiDeviceTestSupport.h"
#include "persistence/archives/SettingsFile.h"

#include <fstream>
#include <iterator>

namespace lumetra::testing {

std::string writeSynthDevices(const std::function<void(PMidiParameterDevice&)>& adjust)
{
    const std::string path = settingsFilePath(PMidiDeviceManager::kFileName, FProgramType::kBrevantBin);
    if (path.empty())
        return {};
    // (The program's start finds the catalogue and its filters made and keeps them.)
    midi_catalogue::build();
    MidiFilterRegistry::startUp();
    {
        PMidiDeviceManager writer;
        PMidiParameterDevice* synth = sixteenChannels("Synth");
        if (adjust)
            adjust(*synth);
        writer.addDevice(synth);
        if (!writer.saveDevices())
            return {};
    }
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

UWindow* deviceBrowserWindow()
{
    PStudio* studio = PStudio::getStudio();
    return studio && studio->getDeviceTree() ? PDeviceTreeController::findBrowser(studio->getDeviceTree()) : nullptr;
}

PDeviceTreeController* deviceBrowserUnit() { return deviceBrowserUnitOf(deviceBrowserWindow()); }

int32_t entryShowing(UValue* value, const char* text)
{
    for (int32_t v = value ? value->getMin() : 0; value && v <= value->getMax(); ++v) {
        CmStr shown;
        value->getStringForValue(v, shown);
        if (shown.compare(text) == 0)
            return v - value->getMin();
    }
    return -1;
}

} // namespace lumetra::testing
