// The list editor on SDL2: with it chosen as the default MIDI editor, a double-click on the
// demo's MIDI part opens it, and the host window shows the pixels of the headless golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/app/tests/DemoTwin.h"
#include "project/app/tests/KeyEditorScenes.h"

#include "editors/midi/MMidiEditorContructor.h"
#include "editors/midieditors/list/PListEditController.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/browser/PArrInformer.h"
#include "ui/windows/UColumnList.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

raster::PixelMap showListEditorOnDoubleClick(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                             ui::HeadlessBackend* script, const std::string& project)
{
    // Once the program has filed its editors, the list editor becomes the default.
    auto opened = []() -> UWindow* {
        const std::vector<OpenEditorUnit> editors = openEditorUnits("PListEditController");
        return editors.empty() ? nullptr : editors.front().window;
    };
    bool filed = false;
    auto target = [&filed](PApplication& application) -> std::optional<raster::Point> {
        if (!filed) {
            // The reset of the program's state dropped the defaults the program files once at
            // its start (hooks of the process's first run only): the explorer's widths and the
            // column set of a MIDI part's list.
            PListEditController::fileDefaults();
            FDefaults* section = FDefaultPool::getSection(PArrInformer::kSection, PArrInformer::kSectionVersion, true);
            const char* key = PArrInformer::viewKindKey(PArrInformer::kViewMidiPart);
            if (section && !section->getObject(key, "UColumnList"))
                section->setObject(key, PArrInformer::createDefaultColumns(PArrInformer::kViewMidiPart));
            filed = true;
        }
        MMidiEditorContructor* midi = MMidiEditorContructor::get();
        if (!midi || !midi->findByName(PListEditController::kEditorName))
            return std::nullopt;
        const CmContainer& members = midi->getMembers();
        for (int32_t i = 0; i < members.getCount(); ++i)
            if (members.at(i) == midi->findByName(PListEditController::kEditorName))
                midi->setDefaultIndex(i);
        return importedPartCentre(application);
    };
    return showWindowOnDoubleClick(server, screen, script, project, target, opened);
}

TEST(PAppListEditorSdlTwin, TheListEditorADoubleClickOpensShowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showListEditorOnDoubleClick, "list-editor-demo-part");
}

}} // namespace
} // namespace lumetra::testing
