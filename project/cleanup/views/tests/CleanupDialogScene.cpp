/*
 * Builds a small folder tree on disk, runs the dialog's scan over it by pumping the messenger, and
 * hands the finished dialog to a modal session for a picture. The tree has to exist before the
 * dialog is made, and the scan has to be over before row 0 can be selected.
 */
#include "project/cleanup/views/tests/CleanupDialogScene.h"

#include "audio/images/AudioImage.h"
#include "foundation/messaging/FMessenger.h"
#include "model/PPool.h"
#include "persistence/files/FFileType.h"
#include "project/cleanup/views/PCleanupDialog.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"

#include <filesystem>
#include <fstream>

namespace lumetra::testing {

namespace fs = std::filesystem;

std::string makeCleanupTree(const std::string& folder)
{
    std::error_code ignored;
    // Leftovers of an earlier run would add rows to the result; the error code keeps a failed
    // removal from throwing.
    fs::remove_all(folder, ignored);
    const fs::path search = fs::path(folder) / "Search";
    fs::create_directories(search / "Images");
    fs::create_directories(search / "Loose");
    // The header of 1234 frames of a file that does not exist.
    AudioImageHeader header;
    header.channels = 1;
    header.frames = 1234;
    header.framesPerValue = 256;
    uint8_t bytes[AudioImageHeader::kSize];
    header.toBytes(bytes);
    std::ofstream(
        search / "Images" / ("gone." + std::string(AudioImage::getFileType().getExtension())), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    std::ofstream(search / "Loose" / ("broken." + std::string(PPool::getFileType(PPool::kPoolFileType).getExtension())),
        std::ios::binary)
        << std::string(2000, 'x');
    return search.string();
}

void runScanOf(PCleanupDialog& dialog)
{
    dialog.start();
    // Also drains messages still posted after the scan ended, since they change the texts. The
    // limit of 100 rounds turns a scan that does not end into a failed expectation instead of a
    // hang.
    for (int32_t i = 0; i < 100 && (dialog.isScanning() || FMessenger::getMessenger()->isPosted(&dialog)); ++i)
        FMessenger::getMessenger()->dispatch();
}

raster::PixelMap showScannedCleanupDialog(const std::string& folder, const std::function<raster::PixelMap()>& screen)
{
    auto* dialog = new PCleanupDialog(makeCleanupTree(folder));
    runScanOf(*dialog);
    dialog->getDefinition()->selectRow(0);
    raster::PixelMap shown = showInModalSession(dialog, screen);
    dialog->release();
    return shown;
}

} // namespace lumetra::testing
