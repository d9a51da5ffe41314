/*
 * Writes the settings and script files that a program test needs on disk, then finds the windows,
 * dialogs, rows and menu entries the test works on. The writers answer an empty string or false on
 * failure, so a test can stop before it starts the program. The finders keep no state and search
 * from the studio or the desktop anew on each call, so a step can repeat them until a window is
 * open. Row and cell helpers answer desktop points, ready to be clicked.
 */
#include "project/app/tests/MidiDeviceScenes.h"

#include "ui/controls/UDialog.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowOwner.h"

#include "devices/browser/PDeviceTreeController.h"
#include "devices/core/PDeviceTree.h"
#include "devices/core/PStudio.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/devicemanager/PSoundScript.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"
#include "midi/io/tests/MidiDeviceTestSupport.h"
#include "persistence/archives/SettingsFile.h"

#include <filesystem>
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
    // The writing manager is gone by now. Binary mode hands back the bytes exactly as they lie on
    // disk, so they can be compared with a later save.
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
    // The bounds are inclusive and may start above 0: with a minimum of 3, a match at 5 answers
    // entry 2. A null value skips the loop and gives -1.
    for (int32_t v = value ? value->getMin() : 0; value && v <= value->getMax(); ++v) {
        CmStr shown;
        value->getStringForValue(v, shown);
        if (shown.compare(text) == 0)
            return v - value->getMin();
    }
    return -1;
}

UWindow* setupWindow()
{
    UDesktop* desktop = UDesktop::getDesktop();
    return desktop ? desktop->findWindowIf(
                         [](const UWindow* window, const void*) {
                             auto* owner = window->getOwner();
                             return owner && owner->getOwnerObject() &&
                                    owner->getOwnerObject()->isA("PMidiDeviceSetupController");
                         },
                         nullptr)
                   : nullptr;
}

UStringList* modalDialogList(UModalDialog*& dialog)
{
    // Needs a desktop. The dialog is set even when it holds no list, so a null answer alone does
    // not mean that no dialog is open.
    dialog = dynamic_cast<UModalDialog*>(UDesktop::getDesktop()->getModalDialog());
    std::vector<UView*> children;
    if (dialog)
        dialog->getChildren(children);
    for (UView* child : children)
        if (auto* list = dynamic_cast<UStringList*>(child))
            return list;
    return nullptr;
}

raster::Point centreOfRow(UStringList& list, int32_t row)
{
    // Scrolling comes first because it moves the cells: a rectangle read before it would point at
    // the row's old place.
    list.scrollToCell(0, row);
    URect cell;
    UMatrixClient* client = list.getMatrixClient();
    if (!client || !list.getCellRect(0, row, cell))
        return raster::pt(-1, -1);
    UPoint at((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    client->localToGlobal(at);
    return raster::pt(at.x, at.y);
}

int32_t rowOf(UStringList& list, const char* text)
{
    for (int32_t row = 0; row < list.getCount(); ++row)
        if (list.getItem(row).compare(text) == 0)
            return row;
    return -1;
}

bool writeSynthScript()
{
    const std::filesystem::path scripts =
        std::filesystem::path(PSoundScriptManager::getScriptFolder().nativePath()) / "Acme";
    std::error_code error;
    // An error here is not thrown. A missing folder makes the file fail to open, and the result
    // below is then false.
    std::filesystem::create_directories(scripts, error);
    std::ofstream file(scripts / "synth.txt");
    file << "[lumetra parse file]\n[parser version 1]\n[device manufacturer]acme\n"
            "[device name]Synth 9\n[script name]Synth 9\n[define patchnames]\n"
            "[mode1]Voices\n[p1,0,0,0]Piano\n[p1,1,0,0]Strings\n"
            "[mode2]Drums\n[p1,0,1,0]Kit\n[end]\n";
    // Flushing first brings a failed write of the buffered text into the stream's state before it
    // is tested.
    return bool(file.flush());
}

} // namespace lumetra::testing
