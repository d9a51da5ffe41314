// The file selector over the toolkit's own file dialog on the headless window server: the
// type pop-up and the filter, saving with and without extensions and the replace question,
// cancelling, the folder remembered per type, sheets and application-modal dialogs,
// non-ASCII names, folders that cannot be read, and the added view in the custom area.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>
#include <string>
#include <vector>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/UFileSelector.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/KeyCodes.h"
#include "platform/dialogs/TextPrompt.h"
#include "ui/controls/UScrollBar.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UFileDialog.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/tests/FileDialogWaiter.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

// The default scheme's margin, button height and least button width.
constexpr int32_t m = 8, kButtonHeight = 24, kButtonWidth = 80;

// An added view that keeps every "FileSelector" message it hears as "Type[: text]" and
// paints itself: its colour inset by 2 (the edge shows what lies under it).
class AddedView : public UView {
public:
    static constexpr uint32_t kPaint = 0x3366CC;
    explicit AddedView(const URect& frame) : UView(frame, "added") {}
    bool handleMessage(FMessage* message) override
    {
        if (!message || !message->is("FileSelector"))
            return UView::handleMessage(message);
        auto* type = dynamic_cast<CmString*>(message->getObject("Type"));
        std::string line = type ? type->text() : "?";
        if (auto* path = dynamic_cast<FNPath*>(message->getObject("SelectedPath")))
            line += ": " + path->nativePath();
        if (auto* fileType = dynamic_cast<FFileType*>(message->getObject("FileType")))
            line += std::string(": ") + fileType->getDescription();
        heard.push_back(line);
        return true;
    }
    void draw(const URect&) override
    {
        UDrawPort port(this);
        port.focus();
        UColor paint;
        paint.setRGB(kPaint);
        port.setBrush(UBrush(paint));
        port.fillRect(URect(2, 2, getWidth() - 2, getHeight() - 2));
    }
    bool onMouseDown(const UPoint& where) override
    {
        downs.push_back(where);
        return true;
    }
    std::vector<std::string> heard;
    std::vector<UPoint> downs;
};

class FileDialogs : public WindowTest {
protected:
    FileDialogs()
    {
        installToolkitFileDialogs();
        FDefaultPool::removeSection("Default Paths", 0);
        FDefaultPool::removeSection("UFileSelector", 0);
        dir = folders.root() / "media";
        fs::create_directories(dir / "Sub");
        for (const char* name : {"a.mid", "b.wav", "c.txt", "Beat.MID"})
            touch(dir / name);
        types.setOwnershipMode(CmContainer::kModeNone);
    }
    ~FileDialogs() override
    {
        dialogs::setBackend(nullptr);
        FDefaultPool::removeSection("Default Paths", 0);
        UFileSelector::setHideFileExtension(1);
    }
    static void touch(const fs::path& path) { std::ofstream(path) << "x"; }

    // Runs `act` on the first idle pass that finds a file dialog up and drawn.
    void whenUp(std::function<void(UFileDialog&)> act) { waiter_.whenUp(std::move(act)); }

    static std::vector<std::string> listed(const UFileDialog& dialog)
    {
        std::vector<std::string> out;
        for (const dialogs::FolderEntry& entry : dialog.getList()->getEntries())
            out.push_back(entry.name + (entry.folder ? "/" : ""));
        return out;
    }

    fs::path dir;
    FFileType midi{"MIDI File", "Midi", "mid"};
    FFileType wave{"Wave File", "WAVE", "wav"};
    CmLinkedList types;

private:
    FileDialogWaiter waiter_{*controller};
};

TEST_F(FileDialogs, TheTypePopupAndTheFilter)
{
    // One type: no pop-up, and only its files.
    types.add(&midi);
    FNPath start((dir.string() + "/").c_str(), kPathFolder);
    {
        UFileSelector selector(UFileSelector::kOpenFile, "Open", &types, 0, &start);
        std::vector<std::string> seen;
        bool popup = true;
        whenUp([&](UFileDialog& dialog) {
            popup = dialog.getPopup() != nullptr;
            seen = listed(dialog);
            dialog.cancel();
        });
        EXPECT_EQ(selector.run(), 0);
        EXPECT_FALSE(popup);
        EXPECT_EQ(seen, (std::vector<std::string>{"Sub/", "a.mid", "Beat.MID"}));
    }
    // Two types: "All Readable Documents" and each type. The dialog starts with entry 0,
    // which lets every type through and keeps the current type; entry n selects type n - 1.
    types.add(&wave);
    struct Step {
        int32_t entry;
        std::vector<std::string> listed;
        uint32_t state;
        const char* heard;
    };
    const std::vector<Step> steps = {
        {-1, {"Sub/", "a.mid", "b.wav", "Beat.MID"}, UFileSelector::kAllReadable, nullptr},
        {2, {"Sub/", "b.wav"}, FFileType::macTypeOf("WAVE"), "NewFileType: Wave File"},
        {1, {"Sub/", "a.mid", "Beat.MID"}, FFileType::macTypeOf("Midi"), "NewFileType: MIDI File"},
        {0, {"Sub/", "a.mid", "b.wav", "Beat.MID"}, UFileSelector::kAllReadable, "NewFileType: MIDI File"},
    };
    auto* added = new AddedView(URect(0, 0, 120, 40));
    UFileSelector selector(UFileSelector::kOpenFile, "Open", &types, 1, &start);
    selector.setAddedView(added);
    std::vector<std::string> titles;
    int32_t shownEntry = -1;
    std::vector<std::vector<std::string>> seen;
    std::vector<uint32_t> states;
    whenUp([&](UFileDialog& dialog) {
        UMenu* menu = dialog.getPopup()->getMenu();
        for (int32_t i = 0; i < menu->countItems(); ++i)
            titles.push_back(menu->getItem(i)->getTitle());
        shownEntry = dialog.getPopup()->getValue()->getValue();
        for (const Step& step : steps) {
            if (step.entry >= 0)
                dialog.getPopup()->getValue()->changeValue(step.entry);
            seen.push_back(listed(dialog));
            states.push_back(selector.getFilterState());
        }
        dialog.cancel();
    });
    // The extension decides, without case ("Beat.MID"); folders are always listed.
    EXPECT_EQ(selector.run(), 0);
    EXPECT_EQ(titles, (std::vector<std::string>{"All Readable Documents", "MIDI File", "Wave File"}));
    EXPECT_EQ(shownEntry, 0);
    std::vector<std::string> heard;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i], steps[i].listed);
        EXPECT_EQ(states[i], steps[i].state);
        if (steps[i].heard)
            heard.push_back(steps[i].heard);
    }
    heard.push_back("CancelClicked");
    EXPECT_EQ(added->heard, heard);
    // The type stays the current one while every type is let through.
    EXPECT_STREQ(selector.getCurrentType()->getDescription(), "MIDI File");
    added->release();
}

TEST_F(FileDialogs, SavingAsksBeforeReplacingWhateverTheNameLooksLike)
{
    types.add(&midi);
    types.add(&wave);
    touch(dir / "take.mid");
    struct Case {
        const char* name;
        const char* typed;
        int16_t hide;
        const char* answer; // the replace question's answer, null when none is asked
        bool kept;
        const char* file;
    };
    const std::vector<Case> cases = {
        {"no extension, existing once completed, replaced", "take", 1, "Replace", true, "take.mid"},
        {"no extension, existing once completed, kept", "take", 1, "Cancel", false, nullptr},
        {"with its extension, existing", "take.mid", 1, "Cancel", false, nullptr},
        {"extensions shown, existing", "take.mid", 0, "Replace", true, "take.mid"},
        {"no extension, new", "fresh", 1, nullptr, true, "fresh.mid"},
        {"extensions shown, new, none added", "fresh", 0, nullptr, true, "fresh"},
    };
    FNPath start((dir.string() + "/").c_str(), kPathFolder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UFileSelector::setHideFileExtension(c.hide);
        auto* added = new AddedView(URect(0, 0, 60, 20));
        UFileSelector selector(UFileSelector::kSaveFile, "Save", &types, 0, &start);
        selector.setAddedView(added);
        const size_t asked = host.alerts().records().size();
        if (c.answer)
            host.answerNextAlert(c.answer);
        bool popup = false;
        whenUp([&](UFileDialog& dialog) { popup = dialog.getPopup() != nullptr; });
        host.hold(200).type(c.typed).key(ui::kKeyReturn);
        const int32_t count = selector.run();
        EXPECT_TRUE(popup);
        EXPECT_EQ(count, c.kept ? 1 : 0);
        ASSERT_EQ(host.alerts().records().size(), asked + (c.answer ? 1 : 0));
        if (c.answer) {
            const dialogs::AlertRequest& question = host.alerts().records().back().request;
            EXPECT_EQ(question.message, std::string("Do you want to replace ") + "take.mid?");
            EXPECT_EQ(question.buttons, (std::vector<std::string>{"Replace", "Cancel"}));
        }
        if (c.kept) {
            ASSERT_NE(selector.getPath(0), nullptr);
            EXPECT_EQ(selector.getPath(0)->nativePath(), (dir / c.file).string());
            EXPECT_EQ(added->heard, (std::vector<std::string>{"OkClicked: " + (dir / c.file).string()}));
        } else {
            EXPECT_EQ(added->heard, (std::vector<std::string>{"CancelClicked"}));
        }
        added->release();
    }
}

TEST_F(FileDialogs, CancellingSendsCancelClickedOnce)
{
    types.add(&midi);
    FNPath start((dir.string() + "/").c_str(), kPathFolder);
    for (int32_t mode : {UFileSelector::kOpenFile, UFileSelector::kSaveFile, UFileSelector::kChooseFolder}) {
        SCOPED_TRACE(mode);
        auto* added = new AddedView(URect(0, 0, 60, 20));
        UFileSelector selector(mode, "Cancel me", &types, 0, &start);
        selector.setAddedView(added);
        whenUp([](UFileDialog&) {});
        host.hold(200).key(ui::kKeyEscape);
        EXPECT_EQ(selector.run(), 0);
        EXPECT_EQ(selector.getPath(0), nullptr);
        EXPECT_EQ(added->heard, (std::vector<std::string>{"CancelClicked"}));
        added->release();
    }
}

TEST_F(FileDialogs, AnOpenedFileRemembersItsFolderForItsType)
{
    types.add(&midi);
    types.add(&wave);
    const fs::path songs = dir / "Stücke für Bläser";
    fs::create_directories(songs / "Ünterordner");
    touch(songs / "Größe.mid");
    touch(songs / "Über.wav");
    FNPath start((dir.string() + "/").c_str(), kPathFolder);

    // Into the folder with type-ahead and Return, then the file the same way.
    auto* added = new AddedView(URect(0, 0, 60, 20));
    UFileSelector first(UFileSelector::kOpenFile, "Open", &types, 0, &start);
    first.setAddedView(added);
    std::vector<std::string> inside;
    whenUp([](UFileDialog&) {});
    host.hold(200).type("st").key(ui::kKeyReturn).hold(1100).type("gr").key(ui::kKeyReturn);
    ASSERT_EQ(first.run(), 1);
    EXPECT_EQ(first.getPath(0)->nativePath(), (songs / "Größe.mid").string());
    EXPECT_EQ(added->heard,
              (std::vector<std::string>{"NewSelectedFolder: " + songs.string(),
                                        "NewSelectedPath: " + (songs / "Größe.mid").string()}));
    added->release();
    ASSERT_NE(FDefaultPool::getString("Default Paths", "Midi"), nullptr);

    // The next MIDI dialog without a start begins there and lists the non-ASCII names of
    // every type it reads; a wave dialog does not begin there.
    struct Case {
        int16_t index;
        bool there;
    };
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(c.index);
        UFileSelector next(UFileSelector::kOpenFile, "Open", &types, c.index, nullptr);
        std::string folder;
        std::vector<std::string> seen;
        whenUp([&](UFileDialog& dialog) {
            folder = dialog.getFolder();
            seen = listed(dialog);
            dialog.cancel();
        });
        EXPECT_EQ(next.run(), 0);
        if (c.there) {
            EXPECT_EQ(fs::path(folder), songs);
            EXPECT_EQ(seen, (std::vector<std::string>{"Ünterordner/", "Größe.mid", "Über.wav"}));
        } else {
            EXPECT_NE(fs::path(folder), songs);
        }
    }
}

TEST_F(FileDialogs, AFolderThatCannotBeReadSaysSoAndTheDialogGoesOn)
{
    const fs::path gone = dir / "Sub" / "Entfernt";
    fs::create_directories(gone);
    FNPath start((gone.string() + "/").c_str(), kPathFolder);
    UFileSelector selector(UFileSelector::kOpenFile, "Open", &types, 0, &start);
    std::string error;
    std::vector<std::string> after;
    whenUp([&](UFileDialog& dialog) {
        // The folder goes while the dialog shows it.
        fs::remove(gone);
        dialog.showFolder(gone.string());
        error = dialog.getList()->getError();
        EXPECT_TRUE(dialog.getList()->getEntries().empty());
        // Up leads back to what can be read.
        dialog.showFolder(dialogs::parentFolder(gone.string()));
        after = listed(dialog);
        dialog.cancel();
    });
    EXPECT_EQ(selector.run(), 0);
    EXPECT_EQ(error, "The folder cannot be read: No such file or directory");
    EXPECT_TRUE(after.empty());

    std::vector<dialogs::FolderEntry> entries;
    std::string reason;
    EXPECT_FALSE(dialogs::listFolder((dir / "c.txt").string(), entries, reason));
    EXPECT_EQ(reason, "Not a directory");
    // A folder without read permission (the superuser reads it anyway).
    const fs::path locked = dir / "Gesperrt";
    fs::create_directories(locked / "inside");
    fs::permissions(locked, fs::perms::none);
    if (::geteuid() != 0) {
        EXPECT_FALSE(dialogs::listFolder(locked.string(), entries, reason));
        EXPECT_EQ(reason, "Permission denied");
        EXPECT_TRUE(entries.empty());
    } else {
        EXPECT_TRUE(dialogs::listFolder(locked.string(), entries, reason));
    }
    fs::permissions(locked, fs::perms::owner_all);
}

TEST_F(FileDialogs, AParentWithAServerWindowGetsASheetAFramelessOneAnApplicationModalDialog)
{
    types.add(&midi);
    FNPath start((dir.string() + "/").c_str(), kPathFolder);
    auto* parent = open<UDocWindow>(URect(100, 100, 700, 600), "Song");
    auto* other = open<UDocWindow>(URect(720, 100, 900, 300), "Other");
    parent->addChild(new MouseView(URect(0, 0, 600, 500), "song-view", true, &journal));
    other->addChild(new MouseView(URect(0, 0, 180, 200), "other-view", true, &journal));
    run();
    struct Case {
        const char* name;
        uint32_t style;
        bool insideModalLoop;
        bool sheet;
    };
    for (const Case& c : {Case{"titled", UWindow::kStyleCloseBox, false, true},
                          Case{"frameless", UWindow::kStyleCloseBox | UWindow::kStyleFrameless, false, false},
                          // Only a modal dialog takes clicks then: a sheet would be out of reach.
                          Case{"titled, inside a modal loop", UWindow::kStyleCloseBox, true, false}}) {
        SCOPED_TRACE(c.name);
        parent->setStyle(c.style);
        controller->setModalLoopRunning(c.insideModalLoop);
        UFileSelector selector(UFileSelector::kOpenFile, "Open", &types, 0, &start);
        selector.setParentWindow(parent);
        bool sheet = !c.sheet, modalLoop = c.sheet, refusedClose = false;
        int32_t plane = -1;
        UWindow* parentsSheet = nullptr;
        whenUp([&](UFileDialog& dialog) {
            sheet = dialog.isSheet();
            modalLoop = controller->isModalLoopRunning();
            plane = desktop->getPlaneOf(&dialog);
            parentsSheet = parent->getSheet();
            refusedClose = !parent->requestClose();
            // After the clicks above, back into the dialog's list, and Esc.
            host.click(at(&dialog, m + 20, m + UFileDialog::kLineHeight + m + 20)).hold(50).key(ui::kKeyEscape);
        });
        journal.clear();
        // The parent waits for its sheet, the other window does not; an application-modal
        // dialog holds both. A click into the dialog's list and Esc end it.
        host.hold(200).click(at(parent, 300, 450)).hold(100).click(at(other, 90, 100)).hold(100);
        EXPECT_EQ(selector.run(), 0);
        EXPECT_EQ(controller->isModalLoopRunning(), c.insideModalLoop);
        controller->setModalLoopRunning(false);
        EXPECT_EQ(sheet, c.sheet);
        EXPECT_EQ(modalLoop, !c.sheet);
        EXPECT_EQ(plane, c.sheet ? UDesktop::kDocumentPlane : UDesktop::kModalPlane);
        EXPECT_EQ(parentsSheet != nullptr, c.sheet);
        // While a dialog is up over it (or any modal loop runs) the parent cannot close.
        EXPECT_TRUE(refusedClose);
        EXPECT_EQ(parent->getSheet(), nullptr);
        const auto clicked = [&](const char* view) {
            return std::any_of(journal.begin(), journal.end(),
                               [&](const std::string& line) { return line.rfind(std::string(view) + " down", 0) == 0; });
        };
        EXPECT_FALSE(clicked("song-view"));
        EXPECT_EQ(clicked("other-view"), c.sheet);
    }
}

TEST_F(FileDialogs, TheStartUpHookPlacesTheDialog)
{
    const FInitializer* hook = nullptr;
    for (int32_t i = 0; i < FInitializer::getHookCount(); ++i)
        if (std::string(FInitializer::getHook(i)->getName()) == "UFileSelector")
            hook = FInitializer::getHook(i);
    ASSERT_NE(hook, nullptr);
    ASSERT_TRUE(hook->getFunction()());
    auto* location = dynamic_cast<UPoint*>(FDefaultPool::getObject("UFileSelector", "Location", "UPoint", 0));
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(*location, UPoint(300, 200));
    // A section that holds something is left alone.
    FDefaultPool::setObject("UFileSelector", "Location", new UPoint(40, 60), 0);
    ASSERT_TRUE(hook->getFunction()());
    location = dynamic_cast<UPoint*>(FDefaultPool::getObject("UFileSelector", "Location", "UPoint", 0));
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(*location, UPoint(40, 60));
    FDefaultPool::removeSection("UFileSelector", 0);
    ASSERT_TRUE(hook->getFunction()());

    FNPath start((dir.string() + "/").c_str(), kPathFolder);
    UFileSelector selector(UFileSelector::kChooseFolder, "Folder", &start);
    UPoint where;
    std::vector<std::string> seen;
    whenUp([&](UFileDialog& dialog) {
        where = dialog.getPosition();
        seen = listed(dialog);
    });
    host.hold(200).key(ui::kKeyDown).key(ui::kKeyReturn);
    ASSERT_EQ(selector.run(), 1);
    EXPECT_EQ(where, UPoint(300, 200));
    // A folder dialog lists folders only and answers the selected one.
    EXPECT_EQ(seen, (std::vector<std::string>{"Sub/"}));
    EXPECT_EQ(selector.getPath(0)->nativePath(), (dir / "Sub").string());
}

TEST_F(FileDialogs, TheAddedViewIsSeenInTheCustomArea)
{
    types.add(&midi);
    types.add(&wave);
    FNPath start((dir.string() + "/").c_str(), kPathFolder);
    const int32_t vw = 200, vh = 50;
    auto* added = new AddedView(URect(0, 0, vw, vh));
    UFileSelector selector(UFileSelector::kOpenFile, "Open", &types, 0, &start);
    selector.setAddedView(added);
    raster::PixelMap capture;
    ui::Window* window = nullptr;
    whenUp([&](UFileDialog& dialog) {
        host.server().flush();
        window = static_cast<ui::Window*>(dialog.getWindowRef());
        capture = host.server().captureWindow(window);
        const raster::Rect structure = window->structureRect(), content = window->contentRect();
        // The custom area from the layout's rule: below the folder line, the list and the
        // pop-up, each followed by the margin.
        const int32_t top = m + UFileDialog::kLineHeight + m + UFileDialog::kListHeight + m +
                            UFileDialog::kLineHeight + m;
        const URect area(m, top, m + vw, top + vh);
        const int ox = content.left - structure.left + area.left, oy = content.top - structure.top + area.top;
        raster::PixelMap seen(vw, vh, 32);
        for (int y = 0; y < vh; ++y)
            for (int x = 0; x < vw; ++x)
                seen.setColor(x, y, capture.color(ox + x, oy + y));
        // What the area must show: the theme dialog background, the view drawn alone at
        // its rect inside it.
        const uint32_t back = UScheme().getBrush(SchemeElement::kDialogBack).getColor().getRGB();
        raster::PixelMap expected(vw, vh, 32);
        for (int y = 0; y < vh; ++y)
            for (int x = 0; x < vw; ++x) {
                const bool view = x >= 2 && x < vw - 2 && y >= 2 && y < vh - 2;
                expected.setColor(x, y, raster::Rgb::fromPacked(view ? AddedView::kPaint : back));
            }
        expectGolden(seen, expected, "file-dialog-added-view");
        EXPECT_EQ(dialog.getLayout().area, area);
        EXPECT_EQ(dialog.getWidth(), UFileDialog::kMinWidth);
        EXPECT_EQ(dialog.getHeight(), top + vh + m + kButtonHeight + m);
        // Made larger, the list takes the height and the area moves down with the bottom;
        // smaller than its layout it does not get. The list's scroll bar stands at its right.
        dialog.setSize(UPoint(dialog.getWidth() + 100, dialog.getHeight() + 60));
        const int32_t bar = UScheme().getMetric(SchemeMetric::kScrollBarWidth);
        EXPECT_EQ(dialog.getList()->getFrame(),
                  URect(m, m + UFileDialog::kLineHeight + m, UFileDialog::kMinWidth + 100 - m - bar,
                        m + UFileDialog::kLineHeight + m + UFileDialog::kListHeight + 60));
        URect moved = area;
        moved.offset(0, 60);
        EXPECT_EQ(dialog.getLayout().area, moved);
        ASSERT_NE(dialog.getAddedWindow(), nullptr);
        EXPECT_EQ(added->getFrame(), moved);
        dialog.setSize(UPoint(100, 100));
        EXPECT_EQ(dialog.getWidth(), UFileDialog::kMinWidth);
        EXPECT_EQ(dialog.getHeight(), top + vh + m + kButtonHeight + m);
        EXPECT_EQ(added->getFrame(), area);
        // A click in the area reaches the view at its own point; Esc ends the dialog.
        host.click(at(&dialog, area.left + 30, area.top + 20)).hold(50).key(ui::kKeyEscape);
    });
    EXPECT_EQ(selector.run(), 0);
    EXPECT_NE(window, nullptr);
    EXPECT_EQ(added->downs, (std::vector<UPoint>{UPoint(30, 20)}));
    // The view goes back to its owner when the dialog ends.
    EXPECT_EQ(added->getParent(), nullptr);
    EXPECT_EQ(UAddedWindow::getAddedWindow(), nullptr);
    added->release();
    (void)kButtonWidth;
}

// The path field shows the folder; a path typed into it and Return go there (not on to OK),
// a path that names no folder is refused with a reason and the field shows the folder again.
TEST_F(FileDialogs, APathTypedIntoThePathFieldOpensThatFolder)
{
    types.add(&midi);
    FNPath start((dir.string() + "/").c_str(), kPathFolder);
    UFileSelector selector(UFileSelector::kOpenFile, "Open", &types, 0, &start);
    auto* added = new AddedView(URect(0, 0, 60, 20));
    selector.setAddedView(added);
    const std::string sub = (dir / "Sub").string();
    struct Typed {
        std::string path;
        std::string folder; // what the field shows after it
    };
    const std::vector<Typed> typed = {
        {sub, sub},
        {(dir / "a.mid").string(), sub}, // a file, no folder
        {(dir / "Missing").string(), sub},
        {"Sub", sub},                    // a path from nowhere
        {dir.string() + "/", dir.string()}, // the slash at the end goes
    };
    std::string first;
    whenUp([&](UFileDialog& dialog) {
        UTextEdit* field = dialog.getPathField();
        CmStr text;
        field->getText(text);
        first = text.text();
        const URect line = field->getFrame(); // in the dialog
        const raster::Point end = at(&dialog, line.right - 6, (line.top + line.bottom) / 2);
        size_t length = first.size();
        for (const Typed& t : typed) {
            host.click(end).hold(200);
            for (size_t i = 0; i < length; ++i)
                host.key(ui::kKeyDelete);
            host.type(t.path).key(ui::kKeyReturn).hold(300);
            length = t.folder.size();
        }
        host.key(ui::kKeyEscape).hold(200);
    });
    const size_t asked = host.alerts().records().size();
    EXPECT_EQ(selector.run(), 0) << "Return in the path field confirms nothing";
    EXPECT_EQ(first, dir.string());
    EXPECT_EQ(added->heard,
              (std::vector<std::string>{"NewSelectedFolder: " + sub, "NewSelectedFolder: " + dir.string(), "CancelClicked"}));
    std::vector<std::string> refusals;
    for (size_t i = asked; i < host.alerts().records().size(); ++i)
        refusals.push_back(host.alerts().records()[i].request.message);
    EXPECT_EQ(refusals, (std::vector<std::string>{"There is no folder " + typed[1].path + ".",
                                                  "There is no folder " + typed[2].path + ".",
                                                  "There is no folder Sub."}));
    added->release();
}

// Where a folder is chosen, "New Folder" asks for a name, makes the folder in the one shown and
// selects it, so that OK chooses it; a name that names no place is refused with a reason.
TEST_F(FileDialogs, NewFolderMakesTheFolderAndSelectsIt)
{
    dialogs::ScriptedTextPrompts prompts;
    dialogs::setTextPromptBackend(&prompts);
    prompts.type("a/b");
    prompts.type("Takes");
    FNPath start((dir.string() + "/").c_str(), kPathFolder);
    UFileSelector selector(UFileSelector::kChooseFolder, "Choose", &types, 0, &start);
    const size_t asked = host.alerts().records().size();
    bool offered = false;
    whenUp([&](UFileDialog& dialog) {
        UControl* button = dialog.getNewFolderButton();
        offered = button != nullptr;
        if (!button) {
            dialog.cancel();
            return;
        }
        const URect frame = button->getFrame();
        const raster::Point on = at(&dialog, (frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
        const URect ok = dialog.getDefaultButton()->getFrame();
        host.click(on).hold(300).click(on).hold(300).click(at(&dialog, ok.left + 10, ok.top + 10));
    });
    EXPECT_EQ(selector.run(), 1);
    dialogs::setTextPromptBackend(nullptr);
    ASSERT_TRUE(offered) << "the dialog offers no \"New Folder\"";
    EXPECT_TRUE(fs::is_directory(dir / "Takes"));
    if (FNPath* path = selector.getPath(0)) {
        EXPECT_EQ(fs::path(path->nativePath()), dir / "Takes");
    }
    ASSERT_EQ(prompts.requests().size(), 2u);
    EXPECT_EQ(prompts.requests()[0].title, "New Folder");
    ASSERT_EQ(host.alerts().records().size(), asked + 1);
    EXPECT_EQ(host.alerts().records().back().request.message, "A name cannot contain \"/\" or be \".\" or \"..\".");
    // An open dialog offers none.
    types.add(&midi);
    UFileSelector open(UFileSelector::kOpenFile, "Open", &types, 0, &start);
    bool none = false;
    whenUp([&](UFileDialog& dialog) {
        none = dialog.getNewFolderButton() == nullptr;
        dialog.cancel();
    });
    EXPECT_EQ(open.run(), 0);
    EXPECT_TRUE(none);
}

// The list has a scroll bar: a folder of more files than rows gives the bar a range, and a drag
// of its thumb to the bar's end shows the last rows, the first of which a click then takes.
TEST_F(FileDialogs, TheListsScrollBarScrollsIt)
{
    const fs::path many = dir / "Many";
    fs::create_directories(many);
    for (int i = 0; i < 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "take%02d.mid", i);
        touch(many / name);
    }
    types.add(&midi);
    FNPath start((many.string() + "/").c_str(), kPathFolder);
    UFileSelector selector(UFileSelector::kOpenFile, "Open", &types, 0, &start);
    int32_t rows = 0, max = -1;
    bool barFound = false;
    whenUp([&](UFileDialog& dialog) {
        UFileEntryList* list = dialog.getList();
        rows = list->visibleRows();
        UValue* scroll = list->getScrollValue();
        max = scroll->getMax();
        std::vector<UView*> children;
        dialog.getChildren(children);
        UScrollBar* bar = nullptr;
        for (UView* child : children)
            if (auto* candidate = dynamic_cast<UScrollBar*>(child); candidate && candidate->getValue() == scroll)
                bar = candidate;
        barFound = bar != nullptr;
        if (!bar) {
            dialog.cancel();
            return;
        }
        const URect thumb = bar->getControl()->getThumbRect(); // window coordinates
        const URect track = bar->getFrame();
        const URect rowsAt = list->getFrame();
        host.drag(at(&dialog, (thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2),
                  at(&dialog, (thumb.left + thumb.right) / 2, track.bottom + 40), 8, 300)
            .hold(300)
            .doubleClick(at(&dialog, rowsAt.left + 30, rowsAt.top + UFileEntryList::kRowHeight / 2));
    });
    EXPECT_EQ(selector.run(), 1);
    ASSERT_TRUE(barFound) << "the list has no scroll bar";
    ASSERT_GT(rows, 0);
    EXPECT_EQ(max, 40 - rows);
    char expected[16];
    std::snprintf(expected, sizeof expected, "take%02d.mid", 40 - rows);
    if (FNPath* path = selector.getPath(0)) {
        EXPECT_EQ(fs::path(path->nativePath()), many / expected) << "the top row after the drag";
    }
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST_F(FileDialogs, TheEntryListByKeysWheelAndTypeAhead)
{
    // 40 files, 15 rows seen (240 / 16).
    std::vector<dialogs::FolderEntry> entries;
    entries.push_back({"Drums", true});
    for (int i = 0; i < 39; ++i)
        entries.push_back({"Bass " + std::to_string(10 + i) + ".mid", false});
    entries.back().name = "Brass.mid";
    UFileEntryList list(URect(0, 0, 200, UFileDialog::kListHeight), false);
    ASSERT_EQ(list.visibleRows(), 15);
    list.setEntries(entries);
    int selections = 0;
    list.onSelect = [&] { ++selections; };
    const auto key = [&](uint8_t named, char c = 0) { return list.onKeyDown(UKeyCode(int8_t(c), named, 0)); };
    const auto selected = [&] { return list.getSelection().empty() ? -1 : list.getSelection().front(); };

    EXPECT_TRUE(key(UKeyCode::kUp));
    EXPECT_EQ(selected(), 0);
    EXPECT_TRUE(key(UKeyCode::kUp)); // at the top it stays, and says nothing new
    EXPECT_EQ(selections, 1);
    for (int i = 0; i < 15; ++i)
        key(UKeyCode::kDown);
    EXPECT_EQ(selected(), 15);
    EXPECT_EQ(list.getTopRow(), 1); // the 16th row scrolled into view
    key(UKeyCode::kEnd);
    EXPECT_EQ(selected(), 39);
    EXPECT_EQ(list.getTopRow(), 25);
    key(UKeyCode::kDown);
    EXPECT_EQ(selected(), 39);
    key(UKeyCode::kPageUp);
    EXPECT_EQ(selected(), 24);
    key(UKeyCode::kHome);
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(list.getTopRow(), 0);

    // The wheel scrolls within the rows there are.
    struct Wheel {
        int32_t distance;
        int32_t top;
    };
    for (const Wheel w : {Wheel{-3, 3}, Wheel{-100, 25}, Wheel{1, 24}, Wheel{100, 0}}) {
        FMessage wheel("Wheel");
        wheel.setInt("Distance", w.distance);
        EXPECT_TRUE(list.handleMessage(&wheel));
        EXPECT_EQ(list.getTopRow(), w.top) << w.distance;
    }

    // Type-ahead: letters within a second build one prefix, without case; a pause
    // starts a new one; a prefix nothing begins with keeps the selection.
    key(0, 'b');
    EXPECT_EQ(list.getEntries()[size_t(selected())].name, "Bass 10.mid");
    key(0, 'R');
    EXPECT_EQ(list.getEntries()[size_t(selected())].name, "Brass.mid");
    host.runTicks(UFileEntryList::kTypeAheadMs * 60 / 1000 + 2);
    key(0, 'd');
    EXPECT_EQ(selected(), 0);
    key(0, 'x');
    EXPECT_EQ(selected(), 0);
    // Return opens a selected folder; on a file it goes on to the dialog.
    int opened = -1;
    list.onOpen = [&](int32_t index) { opened = index; };
    EXPECT_TRUE(key(UKeyCode::kReturn));
    EXPECT_EQ(opened, 0);
    key(UKeyCode::kDown);
    EXPECT_FALSE(key(UKeyCode::kReturn));
}

TEST_F(FileDialogs, PanelsAreHighlightedAgainAfterTheDialog)
{
    auto* front = open<UPanel>(URect(40, 40, 200, 200), "Mixer");
    auto* back = open<UPanel>(URect(220, 40, 400, 200), "Browser");
    open<UDocWindow>(URect(420, 40, 800, 400), "Song");
    run();
    FNPath start((dir.string() + "/").c_str(), kPathFolder);
    UFileSelector selector(UFileSelector::kOpenFile, "Open", &start);
    bool dimmed = false;
    whenUp([&](UFileDialog&) {
        for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
            if (info.window == front->server() || info.window == back->server())
                dimmed = dimmed || !info.hilited;
    });
    host.hold(200).key(ui::kKeyEscape);
    EXPECT_EQ(selector.run(), 0);
    run();
    EXPECT_TRUE(dimmed);
    for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
        if (info.window == front->server() || info.window == back->server()) {
            EXPECT_TRUE(info.hilited) << info.title;
        }
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST_F(FileDialogs, ANameThatNamesNoFileIsRefusedWithAReason)
{
    types.add(&midi);
    FNPath start((dir.string() + "/").c_str(), kPathFolder);
    for (const char* typed : {"a/b", "..", "."}) {
        SCOPED_TRACE(typed);
        UFileSelector selector(UFileSelector::kSaveFile, "Save", &types, 0, &start);
        const size_t asked = host.alerts().records().size();
        whenUp([](UFileDialog&) {});
        // The refusal leaves the dialog up; Esc ends it.
        host.hold(200).type(typed).key(ui::kKeyReturn).hold(100).key(ui::kKeyEscape);
        EXPECT_EQ(selector.run(), 0);
        ASSERT_EQ(host.alerts().records().size(), asked + 1);
        EXPECT_EQ(host.alerts().records().back().request.message, "A name cannot contain \"/\" or be \".\" or \"..\".");
        EXPECT_FALSE(fs::exists(dir / "a"));
    }
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST_F(FileDialogs, ADoubleClickOpensAFolderOrTakesAFile)
{
    types.add(&midi);
    FNPath start((dir.string() + "/").c_str(), kPathFolder);
    touch(dir / "Sub" / "inner.mid");
    auto* added = new AddedView(URect(0, 0, 60, 20));
    UFileSelector selector(UFileSelector::kOpenFile, "Open", &types, 0, &start);
    selector.setAddedView(added);
    whenUp([&](UFileDialog& dialog) {
        // Row 0 is "Sub/"; after it opens, row 0 is its file.
        const URect list = dialog.getList()->getFrame();
        const raster::Point row0 = at(&dialog, list.left + 40, list.top + UFileEntryList::kRowHeight / 2);
        host.doubleClick(row0).hold(600).doubleClick(row0);
    });
    EXPECT_EQ(selector.run(), 1);
    if (FNPath* path = selector.getPath(0)) {
        EXPECT_EQ(path->nativePath(), (dir / "Sub" / "inner.mid").string());
    }
    EXPECT_EQ(added->heard, (std::vector<std::string>{"NewSelectedFolder: " + (dir / "Sub").string(),
                                                      "NewSelectedPath: " + (dir / "Sub" / "inner.mid").string()}));
    added->release();
}

}} // namespace
} // namespace lumetra::testing
