// The export's save dialog on the window server: the toolkit's file dialog shows the chosen
// type's engine options in its custom area, the type pop-up swaps them and filters the list,
// and what the user chose there is what the export writes and keeps.

#include "project/export/tests/ExportTestSupport.h"

#include "foundation/settings/FDefaults.h"
#include "project/export/ExportAudioMixdown.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UFileDialog.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/FileDialogWaiter.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The option menu of the group box with that title, below the view.
UStringListValue* menuTitled(UView* view, const char* title)
{
    std::vector<UView*> children;
    view->getChildren(children);
    for (UView* child : children) {
        if (auto* frame = dynamic_cast<UFrame*>(child); frame && frame->getName().compare(title) == 0) {
            std::vector<UView*> inside;
            frame->getChildren(inside);
            for (UView* control : inside)
                if (auto* menu = dynamic_cast<UOptionMenu*>(control))
                    return dynamic_cast<UStringListValue*>(menu->getValue());
        }
        if (UStringListValue* found = menuTitled(child, title))
            return found;
    }
    return nullptr;
}

class ExportDialogTest : public WindowTest {
protected:
    ExportDialogTest()
    {
        static const bool started = FInitializer::runAll();
        (void)started;
        FDefaultPool::resetForTesting();
        folder = test::makeTestFolder("export-dialog");
        TGTransport::resetForTesting();
        TGTransport::instance().setSampleRate(44100.0f);
        TGTransport::instance().setLocators(samples(0), samples(20000));
        FDefaultPool::setObject("PAudioExport", "Export Path", new FNPath((folder / "mixdown.wav").c_str(), kPathFile),
                                0);
        FDefaultPool::setInt("WaveEngine", "NbChannels", 2);
        setAudioExportDeck(&deck);
        dialogs::setAlertBackend(&alerts);
        dialogs::setProgressBackend(&progress);
        installToolkitFileDialogs();
        for (const char* name : {"old.aif", "old.wav", "Older.AIFF", "notes.txt"})
            std::ofstream(folder / name) << "x";
    }
    ~ExportDialogTest() override
    {
        dialogs::setBackend(nullptr);
        dialogs::setProgressBackend(nullptr);
        dialogs::setAlertBackend(nullptr);
        setAudioExportDeck(nullptr);
        std::filesystem::remove_all(folder);
        FDefaultPool::resetForTesting();
    }
    static TTime samples(int64_t n) { return TTime(TTimeDomain(kDomainSamples, 44100.0), double(n)); }

    void whenUp(std::function<void(UFileDialog&)> act) { waiter_.whenUp(std::move(act)); }
    static std::vector<std::string> listed(const UFileDialog& dialog)
    {
        std::vector<std::string> out;
        for (const dialogs::FolderEntry& entry : dialog.getList()->getEntries())
            out.push_back(entry.name + (entry.folder ? "/" : ""));
        return out;
    }

    std::filesystem::path folder;
    test::FakeDeck deck;
    dialogs::ScriptedAlerts alerts;
    dialogs::ScriptedProgress progress;

private:
    FileDialogWaiter waiter_{*controller};
};

TEST_F(ExportDialogTest, TheChosenTypesOptionsShowInTheDialogAndDecideTheFile)
{
    UView* waveView = nullptr;
    UView* aiffView = nullptr;
    std::vector<std::string> waveListed, aiffListed;
    whenUp([&](UFileDialog& dialog) {
        UAddedWindow* area = dialog.getAddedWindow();
        ASSERT_NE(area, nullptr) << "the dialog has a custom area";
        UView* options = area->getAddedView();
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(options->getFrame().getWidth(), 407);
        waveView = options->getFirstChild();
        waveListed = listed(dialog);
        // The stored path's type is shown first; the user picks 24 bits for it.
        UStringListValue* resolution = menuTitled(options, "Resolution");
        ASSERT_NE(resolution, nullptr);
        resolution->changeValue(2);
        // Another type brings its engine's options and lists its files.
        dialog.getPopup()->getValue()->changeValue(0);
        aiffView = options->getFirstChild();
        aiffListed = listed(dialog);
        EXPECT_EQ(menuTitled(options, "Resolution")->getValue(), 1) << "the AIFF engine's own 16 bits";
        // Back to Wave (after AIFF, MPEG Layer 3, Ogg Vorbis and Sound Designer II): the view
        // as the user left it.
        dialog.getPopup()->getValue()->changeValue(4);
        EXPECT_EQ(options->getFirstChild(), waveView);
        EXPECT_EQ(menuTitled(options, "Resolution")->getValue(), 2);
        dialog.getNameField()->setText("final.wav");
        dialog.confirm();
    });
    exportAudioMixdown();
    ASSERT_NE(waveView, nullptr);
    EXPECT_NE(aiffView, waveView);
    EXPECT_EQ(waveListed, (std::vector<std::string>{"old.wav"}));
    // Either extension of the type, whatever its case.
    EXPECT_EQ(aiffListed, (std::vector<std::string>{"old.aif", "Older.AIFF"}));
    for (const dialogs::AlertRecord& r : alerts.records())
        ADD_FAILURE() << "alert: " << r.request.message;
    const test::WaveContents written = test::readWave((folder / "final.wav").string());
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names += entry.path().filename().string() + " ";
    ASSERT_TRUE(written.opened) << names;
    EXPECT_EQ(written.bits, 24);
    EXPECT_EQ(written.channels, 2);
    EXPECT_EQ(written.frames, 20000);
    // The choice is kept for the next export.
    int32_t stored = 0;
    ASSERT_TRUE(FDefaultPool::getSection("WaveEngine", 0, false)->lookupInt("Sample Size In Bytes", stored));
    EXPECT_EQ(stored, 3);

    // The same name again, now at 16 bits: the dialog asks before the file is replaced, and
    // only Replace replaces it.
    for (const char* answer : {"Cancel", "Replace"}) {
        SCOPED_TRACE(answer);
        alerts.clear();
        alerts.press(answer);
        whenUp([&](UFileDialog& dialog) {
            menuTitled(dialog.getAddedWindow()->getAddedView(), "Resolution")->changeValue(1);
            dialog.getNameField()->setText("final.wav");
            dialog.confirm();
        });
        exportAudioMixdown();
        ASSERT_EQ(alerts.records().size(), 1u);
        EXPECT_EQ(alerts.records()[0].request.message, "Do you want to replace final.wav?");
        EXPECT_EQ(test::readWave((folder / "final.wav").string()).bits, std::string(answer) == "Replace" ? 16 : 24);
    }
}

// The view below `root` that is a push button titled `title`; none.
UControl* buttonTitled(UView* root, const char* title)
{
    std::vector<UView*> children;
    root->getChildren(children);
    for (UView* child : children) {
        if (auto* button = dynamic_cast<UControl*>(child);
            button && !dynamic_cast<UTextDisplay*>(child) && button->getName().compare(title) == 0)
            return button;
        if (UControl* found = buttonTitled(child, title))
            return found;
    }
    return nullptr;
}

raster::Point centreOnDesktop(UView* view, const URect& local)
{
    UPoint at((local.left + local.right) / 2, (local.top + local.bottom) / 2);
    view->localToGlobal(at);
    return raster::pt(at.x, at.y);
}

// A user's export as AIFF from fresh settings: a name typed into the Name field without an
// extension, the type picked by two clicks on the pop-up, OK clicked. The file gets the
// type's extension, and a first export is stereo, as the master is.
TEST_F(ExportDialogTest, ATypedNameGetsTheChosenTypesExtensionAndAFirstExportIsStereo)
{
    FDefaultPool::removeSection("AiffEngine", 0);
    whenUp([&](UFileDialog& dialog) {
        UTextEdit* name = dialog.getNameField();
        ASSERT_NE(name, nullptr);
        // The field's box takes its line but for its label.
        const URect box = name->getBounds();
        EXPECT_GE(box.getWidth(), 300);
        EXPECT_GE(box.left, UFileDialog::kLabelWidth - 4);
        UOptionMenu* popup = dialog.getPopup();
        ASSERT_NE(popup, nullptr);
        UControl* ok = buttonTitled(&dialog, "OK");
        ASSERT_NE(ok, nullptr);
        URect all;
        popup->getLocalRect(all);
        const raster::Point types = centreOnDesktop(popup, URect(all.right - 12, 0, all.right, all.bottom));
        // Where the pop-up's menu shows its first entry (AIFF) as the server places it.
        UPoint at(0, 0);
        popup->localToGlobal(at);
        if (popup->getStyle() & UOptionMenu::kMenuBelow)
            at.y += popup->getHeight();
        UMenu* menu = popup->getMenu();
        menu->install(-1);
        const ui::MenuPane pane = host.server().menuPane(*host.server().menu(menu->getIdentity()), raster::pt(at.x, at.y));
        menu->remove();
        ASSERT_FALSE(pane.items.empty());
        URect screen;
        UDesktop::getDesktop()->getScreenRect(UDesktop::getDesktop()->getScreenIndexAt(at), screen);
        const UPoint top = UMenu::placePopUp(at, screen, pane.frame.bottom - pane.frame.top);
        const raster::Point aiff = raster::pt(
            at.x + UFileDialog::kLabelWidth + 20, top.y - 1 + (pane.items[0].top + pane.items[0].bottom) / 2 - pane.frame.top);
        // The proposed name ("mixdown.wav", the last export's) taken back from its end and
        // another typed.
        CmStr proposed;
        name->getText(proposed);
        EXPECT_STREQ(proposed.text(), "mixdown.wav");
        host.click(centreOnDesktop(name, URect(box.right - 8, box.top, box.right - 4, box.bottom))).hold(200);
        for (int32_t i = 0; i < proposed.length(); ++i)
            host.key(ui::kKeyDelete);
        host.type("mix").hold(200);
        // Two clicks, as on the menu bar: one opens the menu, the next chooses.
        host.click(types).hold(300).click(aiff).hold(300);
        URect okRect;
        ok->getLocalRect(okRect);
        host.click(centreOnDesktop(ok, okRect));
    });
    exportAudioMixdown();
    for (const dialogs::AlertRecord& r : alerts.records())
        ADD_FAILURE() << "alert: " << r.request.message;
    EXPECT_FALSE(std::filesystem::exists(folder / "mix"));
    const test::WaveContents written = test::readWave((folder / "mix.aif").string());
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names += entry.path().filename().string() + " ";
    ASSERT_TRUE(written.opened) << "no mix.aif among " << names;
    EXPECT_EQ(written.channels, 2);
    EXPECT_EQ(written.frames, 20000);
}

}} // namespace
} // namespace lumetra::testing
