// The key editor as a user reaches it in the program: a double-click on the imported MIDI
// part opens it with the part's title and notes, and with the part selected the MIDI menu's
// "Open Key Editor" and Ctrl+E open it too.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/KeyEditorScenes.h"

#include "editors/eventframework/MTimeEditController.h"
#include "editors/midi/MKeyEditController.h"
#include "editors/midi/PKeyEditViewer.h"
#include "editors/tracklist/PTrackViewList.h"
#include "framework/editors/GEditUnitController.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowOwner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

PArrangement* activeProject()
{
    return PApplication::get() ? dynamic_cast<PArrangement*>(PApplication::get()->getActiveDocument()) : nullptr;
}

int32_t notesOf(MEvent* part)
{
    int32_t count = 0;
    MDataNode* node = part ? part->getNode() : nullptr;
    for (int32_t e = 0; node && e < node->getEventCount(); ++e)
        count += dynamic_cast<MMidiNote*>(node->getEvent(e)) ? 1 : 0;
    return count;
}

using KeyEditorInTheProgram = AppTest;

TEST_F(KeyEditorInTheProgram, ADoubleClickTheMidiMenuAndCtrlEOpenTheKeyEditorOnThePart)
{
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    auto* application = new PApplication();
    application->setStartupProjects({project});
    MMidiPartEvent* part = nullptr;
    raster::Point grip{};
    auto played = [&] {
        const int32_t ahead = int32_t(host.cursorTick() - host.backend().virtualClock().ticks());
        return ahead < 0 && host.backend().pendingInput() == 0;
    };
    // The editor the last gesture opened: one window, titled after the part, on its notes.
    auto checkOpened = [&](const char* how) {
        SCOPED_TRACE(how);
        std::vector<OpenKeyEditor> editors = openKeyEditors();
        if (editors.empty())
            return false;
        EXPECT_EQ(editors.size(), 1u);
        OpenKeyEditor editor = editors.front();
        CmStr title;
        editor.unit->getTitle(title);
        EXPECT_EQ(std::string(title.text()), std::string("Key Editor: ") + part->getName());
        PKeyEditViewer* viewer = editor.unit->getKeyViewer();
        EXPECT_NE(viewer, nullptr);
        if (viewer) {
            EXPECT_EQ(viewer->currentContext() ? viewer->currentContext()->getEvent() : nullptr, part);
            // Every note has its bar on the keyboard's axis.
            MDataNode* node = part->getNode();
            for (int32_t e = 0; e < node->getEventCount(); ++e)
                if (auto* note = dynamic_cast<MMidiNote*>(node->getEvent(e))) {
                    URect bar;
                    EXPECT_TRUE(viewer->getEventRect(note, viewer->currentContext(), bar));
                    EXPECT_GT(bar.getHeight(), 0);
                    int32_t pitch = -1;
                    viewer->yToValue(bar.top + bar.getHeight() / 2, pitch);
                    EXPECT_EQ(pitch, note->getKey());
                }
        }
        return true;
    };
    auto closeEditors = [] {
        for (const OpenKeyEditor& editor : openKeyEditors())
            editor.window->close();
    };
    runSteps(*application,
             {
                 [&] {
                     PArrangement* document = activeProject();
                     part = importedMidiPart(document);
                     const URect shown = partOnDesktop(document, part);
                     if (!part || shown.isEmpty())
                         return false;
                     EXPECT_GT(notesOf(part), 0);
                     grip = raster::pt(shown.left + shown.getWidth() / 2, shown.top + shown.getHeight() / 2);
                     host.hold(300).doubleClick(grip).hold(600);
                     return true;
                 },
                 [&] {
                     if (!played() || !checkOpened("double-click"))
                         return false;
                     OpenKeyEditor editor = openKeyEditors().front();
                     const raster::PixelMap& desktop = host.server().composite();
                     const URect frame = editor.window->getFrame();
                     expectGolden(cropped(desktop, frame), LUMETRA_APP_TEST_DATA, "key-editor-demo-part");
                     closeEditors();
                     return true;
                 },
                 [&] {
                     // The double-click left the part selected: the menu opens it.
                     EXPECT_TRUE(part->isSelected());
                     EXPECT_TRUE(host.scriptMenuChoice({"MIDI", "Open Key Editor"}));
                     return true;
                 },
                 [&] {
                     if (!played() || !checkOpened("the MIDI menu"))
                         return false;
                     closeEditors();
                     uint8_t code = 0;
                     bool shift = false;
                     EXPECT_TRUE(ui::keyCodeForCharacter('e', code, shift));
                     host.hold(300).key(code, ui::kCommand).hold(300);
                     return true;
                 },
                 [&] { return played() && checkOpened("Ctrl+E"); },
             });
    EXPECT_EQ(application->exitCode(), 0);
    application->release();
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing
