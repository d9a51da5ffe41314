// A stored marker table arrangement from a corrupt settings file: the bytes are read as a
// column list (binary archive) and put under "Columns" in "MarkerPanel"; the start-up
// hook must leave an arrangement a table can use (each of the six columns once, widths
// it can lay out), and a table built from it, laid out and hit-tested over markers of
// every kind, must store back an arrangement that is usable too.
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PMarkerDevice.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "foundation/settings/FDefaultPool.h"
#include "project/tracks/markers/MarkerViewsRegistration.h"
#include "project/tracks/markers/PMarkerWindow.h"
#include "project/tracks/markers/tests/MarkerTestSupport.h"
#include "ui/controls/UMatrixView.h"
#include "ui/windows/UColumnList.h"

#include <cstdlib>

namespace {

using namespace lumetra;

UColumnList* stored()
{
    return static_cast<UColumnList*>(FDefaultPool::getObject(PMarkerListDef::kSettingsSection, "Columns",
                                                             "UColumnList", PMarkerListDef::kSettingsVersion));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerMarkerViews(), true);
    (void)registered;
    static MRoot* root = [] {
        auto* made = new MRoot(nullptr, "Fuzz");
        made->setLength(600.0);
        MMarkerTrackEvent* track = made->getMarkerDevice()->getTrack();
        testing::addMarker(track, 1.0, 3, "Intro");
        testing::addCycle(track, 2.0, 1.0, 1, "Chorus");
        return made;
    }();
    static const FClassAllowList allowed{"UColumnList", "UColumn"};
    FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
    CmObject* object = nullptr;
    {
        FBinaryArchive archive(&stream, false);
        archive.setClassFilter(&allowed);
        object = archive.readSharedObject("UColumnList");
    }
    FArchive::releaseKeptObjects();
    FDefaultPool::setObject(PMarkerListDef::kSettingsSection, "Columns", object, PMarkerListDef::kSettingsVersion);
    if (!PMarkerListDef::fillSettings() || !PMarkerListDef::isUsableArrangement(stored()))
        std::abort();
    UMatrixView* table = PMarkerListDef::createView(URect(0, 0, 275, 160), root->getMarkerDevice(), nullptr,
                                                    PMarkerWindow::kTableFlags);
    if (!table)
        std::abort();
    table->relayout();
    for (int32_t row = -1; row <= table->getRowCount(); ++row)
        for (int32_t position = -1; position <= PMarkerListDef::kColumnCount; ++position) {
            URect cell;
            if (table->getCellRect(position, row, cell)) {
                int32_t column = 0, at = 0;
                table->findCell(UPoint(cell.left, cell.top), column, at);
            }
        }
    // Letting go of the table stores its arrangement.
    table->release();
    if (!PMarkerListDef::isUsableArrangement(stored()))
        std::abort();
    return 0;
}
