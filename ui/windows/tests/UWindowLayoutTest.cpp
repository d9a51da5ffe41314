// Window factories and states, window layouts (capture, apply, the stored forms) and the
// window manager's named layouts, menus, commands and layouts file, over the headless
// desktop with two test factories: one for document windows, one for panels.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FByteStream.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindowFactory.h"
#include "ui/windows/UWindowLayout.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr uint32_t kStyle = UWindow::kStyleCloseBox | UWindow::kStyleResizable;

// Claims the windows of one class; makes new ones through the fixture, named from the
// state's "Title".
class TestFactory : public UWindowFactory {
public:
    // Both strings are kept as bare pointers, so they must outlive the factory; the tests pass
    // literals. An empty make function is allowed and leads createWindow to return null.
    TestFactory(const char* id, const char* windowClass, std::function<UWindow*()> make)
        : id_(id), class_(windowClass), make_(std::move(make))
    {
    }
    const char* getFactoryId() const override { return id_; }
    // The class alone does not decide. A window named "foreign" is disowned even when its class
    // matches, which gives the tests a window that no factory claims.
    bool isFactoryOf(UWindow* window) const override { return window->isA(class_) && !window->hasName("foreign"); }
    // A refusal here leaves the window open when a layout is applied, while isFactoryOf still
    // claims it. Renaming an open window to "keep" is enough to switch this on.
    bool acceptsWindow(UWindow* window, CmObject*) const override { return !window->hasName("keep"); }
    UWindow* createWindow(CmObject*) override { return make_ ? make_() : nullptr; }
    bool saveWindowAttributes(UWindow* window, FAttributes& record, CmObject* context) override
    {
        // The title goes into the record before the failure switch is looked at, so a forced
        // failure returns false with a record that is already partly filled.
        record.setString("Title", window->getName(), true);
        return !failSaves && UWindowFactory::saveWindowAttributes(window, record, context);
    }
    UWindow* restoreWindowFromAttributes(FAttributes& record, CmObject* context) override
    {
        CmStr title;
        record.getString("Title", title);
        // Must come before the base class call: the fixture's make() names the new window from
        // nextName, and a later assignment would give it the title of the window restored before
        // it.
        nextName = title;
        return UWindowFactory::restoreWindowFromAttributes(record, context);
    }
    // While true, each save by this factory reports failure and the base class save is skipped.
    bool failSaves = false;
    // Title for the next window made. It is set from the record on an attribute restore; a state
    // in the oldest form has no record, so there the test sets it by hand.
    CmStr nextName;

private:
    const char* id_;
    const char* class_;
    std::function<UWindow*()> make_;
};

// Fixture that gives each test a fresh window manager and the two factories, and counts the
// windows those factories make.
class Layouts : public WindowTest {
protected:
    Layouts()
    {
        // The manager is a singleton that outlives a single test, so an instance left from earlier
        // is dropped first. Otherwise its layouts and factories would show up in the counts below.
        UWindowManager::destroyInstance();
        // The lambda captures this and reads the docs member when it runs, not when it is built.
        // That is why it may name docs while docs is still being assigned.
        docs = new TestFactory("TestDoc", "UDocWindow", [this] { return make<UDocWindow>(docs); });
        panels = new TestFactory("TestPanel", "UPanel", [this] { return make<UPanel>(panels); });
        manager = UWindowManager::getInstance();
    }
    ~Layouts() override
    {
        // The factories leave the manager before their references are released, so the manager is
        // not left holding a pointer to a factory given up here. The manager itself goes last
        // because the removals need it.
        manager->removeFactory(docs);
        manager->removeFactory(panels);
        docs->release();
        panels->release();
        UWindowManager::destroyInstance();
    }
    template <class Kind>
    UWindow* make(TestFactory* factory)
    {
        // The fixed frame, 100 by 100 at (10, 40), differs from the frames the tests open their
        // windows with. A restored window with the right frame therefore got it from its stored
        // state and not from here.
        auto* window = new Kind(URect(10, 40, 110, 140), kStyle, factory->nextName.text(), &journal);
        registerWindow(window);
        ++made;
        return window;
    }
    // Names of the windows of a plane, front first.
    std::vector<std::string> names(int32_t plane) const
    {
        std::vector<std::string> out;
        for (UWindow* window : desktop->getWindows(plane))
            out.push_back(window->getName().text());
        return out;
    }
    UWindow* named(const char* name) const { return desktop->findWindowByName(name); }
    static URect frameOf(const UWindow* window) { return window->getFrame(); }
    // Closes the windows a factory claims.
    void closeAll()
    {
        // Both planes are visited, since panels float above the documents. A window named
        // "foreign" has no factory and so stays open.
        for (int32_t plane : {int32_t(UDesktop::kFloatingPlane), int32_t(UDesktop::kDocumentPlane)})
            for (UWindow* window : desktop->getWindows(plane))
                if (manager->findFactory(window))
                    window->requestClose();
    }

    TestFactory* docs = nullptr;
    TestFactory* panels = nullptr;
    UWindowManager* manager = nullptr;
    // Windows made through make(), that is by the two factories. Those a test opens itself with
    // open() do not count, so the number shows what a layout created.
    int made = 0;
};

TEST_F(Layouts, CaptureAndApplyRestoreFramesAndStackingPanelsFirst)
{
    auto* back = open<UDocWindow>(URect(100, 100, 400, 300), "back", kStyle);
    auto* front = open<UDocWindow>(URect(200, 150, 500, 350), "front", kStyle);
    auto* panel = open<UPanel>(URect(600, 100, 700, 200), "panel", kStyle);
    auto* foreign = open<UDocWindow>(URect(50, 500, 150, 600), "foreign", kStyle);
    // The window opened last is in front, so the documents read in the reverse of the order in
    // which they were opened.
    ASSERT_EQ(names(UDesktop::kDocumentPlane), (std::vector<std::string>{"foreign", "front", "back"}));
    // Read back from the windows instead of reusing the rectangles passed to open(), so the later
    // comparison is with the frames the windows really had at capture.
    const URect backFrame = frameOf(back), frontFrame = frameOf(front), panelFrame = frameOf(panel);

    UWindowLayout layout;
    EXPECT_FALSE(layout.apply(nullptr)); // not captured yet
    ASSERT_TRUE(layout.capture(nullptr));
    // Panels first, then documents front first; the unclaimed window takes no part.
    ASSERT_EQ(layout.countStates(), 3);
    // State 0 is the panel, state 1 "front" and state 2 "back"; "foreign" was in front of both
    // documents and still has no state.
    EXPECT_STREQ(layout.getState(0)->getFactoryId().text(), "TestPanel");
    EXPECT_STREQ(layout.getState(1)->getFactoryId().text(), "TestDoc");
    // Each entry is an index into the states, front first. With no attached windows the states are
    // already in that order, so the list counts straight up.
    EXPECT_EQ(layout.getZOrder(), (std::vector<int32_t>{0, 1, 2}));

    closeAll();
    ASSERT_EQ(names(UDesktop::kDocumentPlane), std::vector<std::string>{"foreign"});
    ASSERT_TRUE(layout.apply(nullptr));
    // One window for each state. The four windows opened at the start came from open() and are not
    // in this number.
    EXPECT_EQ(made, 3);
    // Restacked in front of the window no factory claims.
    EXPECT_EQ(names(UDesktop::kDocumentPlane), (std::vector<std::string>{"front", "back", "foreign"}));
    EXPECT_EQ(names(UDesktop::kFloatingPlane), std::vector<std::string>{"panel"});
    EXPECT_EQ(frameOf(named("back")), backFrame);
    EXPECT_EQ(frameOf(named("front")), frontFrame);
    EXPECT_EQ(frameOf(named("panel")), panelFrame);
    EXPECT_FALSE(UWindowManager::isRestoring());
    (void)foreign;

    // Applied again: the windows of the layout are closed and made anew, the kept one
    // (a factory that refuses to close it) stays.
    named("back")->setName("keep");
    ASSERT_TRUE(layout.apply(nullptr));
    EXPECT_EQ(names(UDesktop::kDocumentPlane), (std::vector<std::string>{"front", "back", "keep", "foreign"}));
}

TEST_F(Layouts, OwnersAreCapturedBeforeTheWindowsAttachedToThem)
{
    auto* owner = open<UDocWindow>(URect(100, 100, 400, 300), "owner", kStyle);
    auto* middle = open<UDocWindow>(URect(120, 120, 400, 300), "middle", kStyle);
    auto* owned = open<UDocWindow>(URect(140, 140, 400, 300), "owned", kStyle);
    // Without this the states would simply follow the screen: owned, middle, owner. The attachment
    // moves the owned window behind its owner in the list of states.
    owner->attachWindow(owned);
    UWindowLayout layout;
    layout.capture(nullptr);
    ASSERT_EQ(layout.countStates(), 3);
    // Reads the title that TestFactory wrote on saving, which tells which window a state belongs
    // to.
    auto title = [&](int32_t i) {
        CmStr text;
        layout.getState(i)->getStateRecord()->getString("Title", text);
        return std::string(text.text());
    };
    EXPECT_EQ(title(0), "middle");
    EXPECT_EQ(title(1), "owner");
    EXPECT_EQ(title(2), "owned");
    // The stacking stays that of the screen: owned, middle, owner front to back.
    EXPECT_EQ(layout.getZOrder(), (std::vector<int32_t>{2, 0, 1}));
    owner->detachWindow(owned);
    (void)middle;
}

TEST_F(Layouts, AFailedSaveDropsTheStateAndAnEmptyLayoutClosesWhatItMay)
{
    open<UDocWindow>(URect(100, 100, 400, 300), "one", kStyle);
    open<UPanel>(URect(600, 100, 700, 200), "panel", kStyle);
    docs->failSaves = true;
    UWindowLayout layout;
    layout.capture(nullptr);
    ASSERT_EQ(layout.countStates(), 1);
    // The stacking list refers to the states that were kept, not to the windows that were looked
    // at. The panel is the one survivor, so its index is 0 and the failed document leaves no gap.
    EXPECT_EQ(layout.getZOrder(), std::vector<int32_t>{0});
    docs->failSaves = false;

    UWindowLayout empty;
    // The record has no keys at all, so the layout loads with no states and applying it can do
    // nothing but close windows.
    FAttributes record;
    ASSERT_TRUE(empty.loadAttributes(record)); // loading makes it applicable
    ASSERT_TRUE(empty.apply(nullptr));
    EXPECT_TRUE(desktop->getWindows(UDesktop::kDocumentPlane).empty());
    EXPECT_TRUE(desktop->getWindows(UDesktop::kFloatingPlane).empty());
    // Nothing was restored: the two closed windows came from open(), and the empty layout had no
    // state to make another from.
    EXPECT_EQ(made, 0);
}

TEST_F(Layouts, TheDesktopIsCheckedOnlyWhileALayoutIsInProgress)
{
    open<UDocWindow>(URect(100, 100, 400, 300), "one", kStyle);
    const URect& screen = UDesktop::getDesktopRect();
    const int32_t w = screen.right - screen.left, h = screen.bottom - screen.top;
    // The caller owns the returned layout and releases it when done, here and in the tests below.
    UWindowLayout* taken = manager->captureCurrentLayout(nullptr);
    EXPECT_EQ(taken->getDesktopWidth(), w);
    EXPECT_EQ(taken->getDesktopHeight(), h);
    EXPECT_FALSE(UWindowManager::isLayoutInProgress());
    EXPECT_TRUE(manager->applyStoredLayout(nullptr, taken)); // equal passes
    taken->release();

    struct Case {
        int32_t dw, dh;
        bool fits;
    };
    // The recorded size is the current one plus dw and dh. A desktop one pixel narrower than now
    // still fits, while one pixel more in either direction is refused.
    for (const Case& c : {Case{0, 0, true}, Case{-1, 0, true}, Case{1, 0, false}, Case{0, 1, false}}) {
        // With nothing but a size in the record the layout has no states, so any successful apply
        // shows by closing the windows.
        FAttributes record;
        record.setInt("ScreenWidth", w + c.dw);
        record.setInt("ScreenHeight", h + c.dh);
        UWindowLayout layout;
        layout.loadAttributes(record);
        // Taken as a copy, so the comparison after a refusal is with the windows as they stood
        // before the call.
        const std::vector<UWindow*> before = desktop->getWindows(UDesktop::kDocumentPlane);
        EXPECT_EQ(manager->applyStoredLayout(nullptr, &layout), c.fits) << c.dw << "," << c.dh;
        if (!c.fits) {
            EXPECT_EQ(desktop->getWindows(UDesktop::kDocumentPlane), before);
            // Without a layout in progress, no check: an empty layout applies and closes.
            EXPECT_TRUE(layout.apply(nullptr));
        }
        // A capture outside a layout in progress keeps the recorded size.
        layout.capture(nullptr);
        EXPECT_EQ(layout.getDesktopWidth(), w + c.dw);
        // Each pass has closed the document by now, through the stored apply or the direct one.
        // The next pass needs a window again, or its check for untouched windows would compare two
        // empty lists.
        open<UDocWindow>(URect(100, 100, 400, 300), "one", kStyle);
    }
    EXPECT_FALSE(manager->applyStoredLayout(nullptr, docs)); // not a layout
}

TEST_F(Layouts, TheProjectWindowTakesItsStateFirstAndTheApplyUsesIt)
{
    auto* project = open<UDocWindow>(URect(100, 100, 400, 300), "project", kStyle);
    open<UPanel>(URect(600, 100, 700, 200), "panel", kStyle);
    UWindowLayout* stored = manager->captureCurrentLayout(nullptr);
    const URect projectFrame = frameOf(project);
    closeAll();

    // The project window exists already; the factory reuses it.
    auto* again = new UDocWindow(URect(0, 40, 50, 90), kStyle, "project", &journal);
    registerWindow(again);
    int created = 0;
    // It has the same id as docs, so the stored state leads to it, and it hands out the existing
    // window instead of a new one. The counter shows how often it was asked.
    TestFactory reuse("TestDoc", "UDocWindow", [&]() -> UWindow* { ++created; return again; });
    // Two factories with the id "TestDoc" would compete for the state, so docs steps aside until
    // the restore is over.
    manager->removeFactory(docs);
    // The sequence is begin, then the main window, then the rest of the layout. Between the last
    // two steps the window is held as pending, and the apply clears it again.
    manager->beginLayoutRestore();
    EXPECT_TRUE(manager->restoreMainWindow(again, nullptr, stored));
    EXPECT_EQ(UWindowLayout::getPendingMainWindow(), again);
    EXPECT_TRUE(again->isShown());
    EXPECT_EQ(frameOf(again), projectFrame);
    EXPECT_TRUE(manager->applyStoredLayout(nullptr, stored));
    EXPECT_EQ(UWindowLayout::getPendingMainWindow(), nullptr);
    EXPECT_EQ(created, 1); // the pending window served its state; no second one
    EXPECT_EQ(names(UDesktop::kFloatingPlane), std::vector<std::string>{"panel"});
    // The factory and the counter its lambda refers to are locals of this test, so the manager has
    // to forget the factory before they go. Putting docs back restores what the fixture's
    // destructor expects to remove.
    manager->removeFactory(&reuse);
    manager->addFactory(docs);
    // No layout: shown the plain way.
    auto* plain = new UDocWindow(URect(0, 40, 50, 90), kStyle, "plain", &journal);
    registerWindow(plain);
    // False means that no state was applied, not that the window stayed hidden.
    EXPECT_FALSE(manager->restoreMainWindow(plain, nullptr, nullptr));
    EXPECT_TRUE(plain->isShown());
    stored->release();
}

// --- Stored forms ----------------------------------------------------------------------

std::vector<uint8_t> bytesOf(FMemoryStream& stream)
{
    // Copies the whole buffer whatever the stream's position, and the copy stays valid after the
    // stream is gone.
    return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
}

bool readLayout(UWindowLayout& layout, const std::vector<uint8_t>& bytes)
{
    // The stream runs over this local copy, which is gone on return. Callers apply the layout
    // afterwards, so the read must not leave anything pointing into it.
    std::vector<uint8_t> copy = bytes;
    FMemoryStream stream(copy.data(), int64_t(copy.size()));
    FBinaryArchive archive(&stream, false);
    return layout.read(archive);
}

// A stored layout of the oldest form, written field by field.
std::vector<uint8_t> version3(int32_t version, int32_t count, int32_t length, int32_t zCount, int32_t zEntry)
{
    FMemoryStream stream;
    FBinaryArchive archive(&stream, true);
    stream.writeInt32(version);
    if (version == 3)
        stream.writeInt16(1);
    archive.writeString(CmStr("Old"));
    stream.writeInt32(count);
    // A negative length is still written to the stream as it is, but it cannot size a vector:
    // converted to size_t, -1 would ask for an enormous block.
    std::vector<uint8_t> block(size_t(std::max(length, 0)), 0);
    for (int32_t i = 0; i < count && version == 3; ++i) {
        archive.writeString(CmStr("TestDoc"));
        stream.writeInt32(length);
        stream.writeBytes(block.data(), int64_t(block.size()));
    }
    stream.writeInt32(zCount);
    for (int32_t i = 0; i < zCount; ++i)
        stream.writeInt32(zEntry);
    stream.writeUInt16(UWindowLayout::kCaptured);
    if (version >= 5) {
        stream.writeInt32(640);
        stream.writeInt32(480);
    }
    return bytesOf(stream);
}

TEST_F(Layouts, TheBinaryFormRoundTripsAndRefusesDamage)
{
    open<UDocWindow>(URect(100, 100, 400, 300), "one", kStyle);
    open<UPanel>(URect(600, 100, 700, 200), "panel", kStyle);
    UWindowLayout* taken = manager->captureCurrentLayout(nullptr);
    // The dash and the umlaut lie outside ASCII, so the name also checks that the text encoding
    // survives the round trip.
    taken->setName("Mischung – Bühne");
    FMemoryStream out;
    {
        FBinaryArchive archive(&out, true);
        ASSERT_TRUE(taken->write(archive));
    }
    UWindowLayout back;
    ASSERT_TRUE(readLayout(back, bytesOf(out))) << back.getReadFailure();
    EXPECT_STREQ(back.getName().text(), "Mischung – Bühne");
    EXPECT_EQ(back.countStates(), 2);
    EXPECT_EQ(back.getZOrder(), taken->getZOrder());
    EXPECT_EQ(back.getDesktopWidth(), taken->getDesktopWidth());
    EXPECT_TRUE(back.isCaptured());
    taken->release();
    // With the windows gone, the one that comes back can only have been built from the bytes just
    // read.
    closeAll();
    ASSERT_TRUE(back.apply(nullptr));
    EXPECT_EQ(names(UDesktop::kDocumentPlane), std::vector<std::string>{"one"});

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
    };
    const int32_t max = UWindowState::kMaxStateLength;
    // Limits are tried in pairs, the last accepted value and the first refused one. For the
    // stacking list the number of entries is what counts: two entries for two states pass even
    // though both say 1, three entries do not. The truncated case is a version of 5 followed by a
    // single byte.
    const std::vector<Case> cases = {
        {"v2", version3(2, 0, 0, 0, 0), false},
        {"v3 empty", version3(3, 0, 0, 0, 0), true},
        {"v4", version3(4, 0, 0, 0, 0), true},
        {"v6 as v5", version3(6, 0, 0, 0, 0), true},
        {"state at the length limit", version3(3, 1, max, 1, 0), true},
        {"state one above", version3(3, 1, max + 1, 0, 0), false},
        {"negative length", version3(3, 1, -1, 0, 0), false},
        {"1000 states", version3(3, 1000, 0, 0, 0), true},
        {"1001 states", version3(3, 1001, 0, 0, 0), false},
        {"negative count", version3(3, -1, 0, 0, 0), false},
        {"z equal to states", version3(3, 2, 0, 2, 1), true},
        {"z above states", version3(3, 2, 0, 3, 1), false},
        {"truncated", std::vector<uint8_t>{0, 0, 0, 5, 0}, false},
    };
    for (const Case& c : cases) {
        UWindowLayout layout;
        EXPECT_EQ(readLayout(layout, c.bytes), c.ok) << c.what;
        // A refused read leaves the layout empty however far it got. In "z above states" both
        // states come before the bad count in the stream, yet none of them may remain.
        if (!c.ok) {
            EXPECT_NE(layout.getReadFailure(), nullptr) << c.what;
            EXPECT_FALSE(layout.isCaptured()) << c.what; // nothing of it can be applied
            EXPECT_EQ(layout.countStates(), 0) << c.what;
        }
    }
    // Older project files: a layout list and the index of the project's own layout.
    for (int32_t index : {1, 2, -1}) {
        FMemoryStream list;
        {
            FBinaryArchive archive(&list, true);
            list.writeInt32(0);
            list.writeInt32(2);
            // Only the second layout carries a desktop size, so a width of 640 tells which of the
            // two came back.
            const std::vector<uint8_t> first = version3(4, 0, 0, 0, 0), second = version3(5, 0, 0, 0, 0);
            // The layouts follow each other with no length in between. The reader finds the second
            // one, and the index after it, only if it consumes the first exactly.
            list.writeBytes(first.data(), int64_t(first.size()));
            list.writeBytes(second.data(), int64_t(second.size()));
            list.writeInt32(index);
        }
        std::vector<uint8_t> bytes = bytesOf(list);
        FMemoryStream in(bytes.data(), int64_t(bytes.size()));
        FBinaryArchive archive(&in, false);
        UWindowLayout* legacy = manager->readLegacyLayouts(archive);
        if (index == 1) {
            ASSERT_NE(legacy, nullptr);
            EXPECT_EQ(legacy->getDesktopWidth(), 640); // the version-5 one
            // The caller holds the single reference; the list the layout was read with keeps no
            // hold on it.
            EXPECT_EQ(legacy->getRetainCount(), 1);
            legacy->release();
        } else {
            EXPECT_EQ(legacy, nullptr) << index;
        }
    }
    UWindowLayout six;
    ASSERT_TRUE(readLayout(six, version3(6, 0, 0, 0, 0)));
    EXPECT_EQ(six.getDesktopWidth(), 640);
    UWindowLayout four;
    ASSERT_TRUE(readLayout(four, version3(4, 0, 0, 0, 0)));
    // Version 4 ends before the size fields, so the width stays 0 instead of being taken from the
    // current desktop.
    EXPECT_EQ(four.getDesktopWidth(), 0);
}

TEST_F(Layouts, AStateOfTheOldestFormRestoresThroughItsStream)
{
    // The window's 20-byte record, big-endian: x, y, width, height, collapsed, maximized.
    auto window = open<UDocWindow>(URect(100, 100, 400, 300), "source", kStyle);
    FMemoryStream record;
    window->writeState(record);
    const std::vector<uint8_t> state = bytesOf(record);
    FMemoryStream stream;
    {
        // The same field order as in version3(), but with the state of a real window in place of a
        // block of zeros.
        FBinaryArchive archive(&stream, true);
        stream.writeInt32(3);
        stream.writeInt16(1);
        archive.writeString(CmStr("Old"));
        stream.writeInt32(1);
        archive.writeString(CmStr("TestDoc"));
        stream.writeInt32(int32_t(state.size()));
        stream.writeBytes(state.data(), int64_t(state.size()));
        stream.writeInt32(1);
        stream.writeInt32(7); // a stacking index outside the states is skipped
        stream.writeUInt16(UWindowLayout::kCaptured);
    }
    UWindowLayout layout;
    ASSERT_TRUE(readLayout(layout, bytesOf(stream))) << layout.getReadFailure();
    // States of this form carry raw window bytes and no attribute record, hence no title either.
    EXPECT_EQ(layout.getState(0)->getStateRecord(), nullptr);
    closeAll();
    // Stays set for both applies below, so each new window can be found under the same name.
    docs->nextName = "restored";
    ASSERT_TRUE(layout.apply(nullptr));
    UWindow* restored = named("restored");
    ASSERT_NE(restored, nullptr);
    // A window from make() starts at (10, 40), so this position comes from the stored bytes.
    EXPECT_EQ(restored->getPosition(), UPoint(100, 100));
    EXPECT_TRUE(restored->getState() & UWindow::kStateRestored);
    // Twice from the same state: the same place.
    restored->setPosition(UPoint(300, 300));
    // The state's bytes must be read from their beginning again. Carrying on where the first apply
    // stopped would leave the new window without its stored position.
    ASSERT_TRUE(layout.apply(nullptr));
    // Looked up again by name, because the apply closed the earlier window and made another.
    EXPECT_EQ(named("restored")->getPosition(), UPoint(100, 100));
}

TEST_F(Layouts, TheAttributeFormKeepsItsKeysAndBoundsWhatItReads)
{
    open<UDocWindow>(URect(100, 100, 400, 300), "one", kStyle);
    UWindowLayout* taken = manager->captureCurrentLayout(nullptr);
    FAttributes record;
    ASSERT_TRUE(taken->saveAttributes(record));
    // A layout that was captured but not named is stored under this default.
    EXPECT_STREQ(record.getCString("Name"), "Untitled");
    EXPECT_TRUE(record.contains("Window States"));
    EXPECT_TRUE(record.contains("Z-Order"));
    EXPECT_EQ(record.getInt("ScreenWidth"), taken->getDesktopWidth());
    // Steps through the entries of the key and returns a reference that has to be released.
    FAttributes* state = record.getNextAttributes("Window States");
    ASSERT_NE(state, nullptr);
    EXPECT_STREQ(state->getCString("Factory ID"), "TestDoc");
    EXPECT_NE(state->getAttributes("State"), nullptr);
    state->release();
    // The step above moved the record past its only state. Without going back to the start, the
    // load would not find it.
    record.rewindAll();
    UWindowLayout back;
    ASSERT_TRUE(back.loadAttributes(record));
    EXPECT_EQ(back.countStates(), 1);
    EXPECT_EQ(back.getZOrder(), std::vector<int32_t>{0});
    taken->release();

    FAttributes damaged;
    // The bound of the binary form holds here too: one stacking entry is more than no states.
    damaged.appendInt("Z-Order", 0); // a stacking entry and no window
    UWindowLayout refused;
    EXPECT_FALSE(refused.loadAttributes(damaged));
    EXPECT_NE(refused.getReadFailure(), nullptr);
    EXPECT_FALSE(refused.isCaptured());
}

// --- The manager -----------------------------------------------------------------------

std::vector<std::pair<std::string, int32_t>> itemsOf(const UMenu* menu)
{
    // The titles are copied into strings, so a list stays usable after the menu has been rebuilt.
    std::vector<std::pair<std::string, int32_t>> out;
    for (int32_t i = 0; i < menu->countItems(); ++i)
        out.emplace_back(menu->getItem(i)->getTitle(), menu->getItem(i)->getTag());
    return out;
}

int32_t offer(UWindowManager* manager, FMessage& message)
{
    // The tests send the same message several times, and an answer left from the last time would
    // be taken for the new one.
    message.getAttributes().remove(FMessage::hashName("Answer"));
    const bool handled = manager->handleMessage(&message);
    int64_t answer = 0;
    // An explicit answer wins over the handled flag. That is how -1 can come back, since the flag
    // alone yields 1 or 0.
    if (message.getAttributes().getInt64(FMessage::hashName("Answer"), answer))
        return int32_t(answer);
    return handled ? 1 : 0;
}

TEST_F(Layouts, TheMenuListsNineLayoutsThenMoreAndIsEmptyWithoutAProject)
{
    UMenu* menu = manager->createLayoutMenu();
    // The fixed items come first, at indexes 0 to 3, with the recapture item at 2. The layouts
    // follow from index 4.
    EXPECT_EQ(menu->countItems(), 4);
    EXPECT_FALSE(menu->isEnabled());
    FMessage chosen(1002u);
    chosen.setInt("Tag", UWindowManager::kNewTag);
    EXPECT_EQ(offer(manager, chosen), -1); // no project open
    EXPECT_EQ(manager->performCommand("Layout 1"), -1);

    manager->enableLayouts();
    EXPECT_TRUE(menu->isEnabled());
    ASSERT_EQ(itemsOf(menu)[2], (std::pair<std::string, int32_t>{"Recapture Layout", UWindowManager::kRecaptureTag}));
    EXPECT_FALSE(menu->getItem(2)->isEnabled());

    open<UDocWindow>(URect(100, 100, 400, 300), "one", kStyle);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(manager->newLayout(false), i);
    // Indexes count from 0 and default names from 1, so index 4 is "Layout 5". An index past the
    // end gives a text, not null.
    EXPECT_STREQ(manager->getLayoutName(4), "Layout 5");
    EXPECT_STREQ(manager->getLayoutName(5), "Not found");
    EXPECT_EQ(manager->getActiveLayoutIndex(), 4);
    EXPECT_EQ(itemsOf(menu)[2].first, "Recapture Layout 5");
    EXPECT_TRUE(menu->getItem(2)->isEnabled());
    // The items' enablement pass keeps them as they are while a project is open.
    menu->updateItems();
    EXPECT_TRUE(menu->getItem(0)->isEnabled());
    EXPECT_TRUE(menu->getItem(2)->isEnabled());
    // "Layout 7" with five layouts does nothing; "Layout0" and "Layout" neither, handled.
    EXPECT_EQ(manager->performCommand("Layout 7"), 1);
    EXPECT_EQ(manager->performCommand("Layout 0"), 1);
    EXPECT_EQ(manager->performCommand("Layout"), 1);
    EXPECT_EQ(manager->getActiveLayoutIndex(), 4);
    // The number in the command counts from 1, so this picks index 1. The menu tag below counts
    // from 0: the first layout tag plus 3 picks index 3.
    EXPECT_EQ(manager->performCommand("Layout 2"), 1);
    EXPECT_EQ(manager->getActiveLayoutIndex(), 1);
    chosen.setInt("Tag", UWindowManager::kFirstLayoutTag + 3);
    EXPECT_EQ(offer(manager, chosen), 1);
    EXPECT_EQ(manager->getActiveLayoutIndex(), 3);
    // Interactive creation without a name dialog creates nothing.
    EXPECT_EQ(manager->newLayout(true), -1);
    EXPECT_EQ(manager->getLayoutCount(), 5);

    for (int32_t i = 5; i < 10; ++i)
        manager->newLayout(false);
    const auto items = itemsOf(menu);
    // Four fixed items, nine layouts and "More...". The tenth layout exists but has no entry of
    // its own.
    ASSERT_EQ(items.size(), size_t(4 + 9 + 1));
    // Layout tags go up by one from 10007, so the ninth is 10007 + 8 = 10015. "More..." has the
    // number just below the first.
    EXPECT_EQ(items[4], (std::pair<std::string, int32_t>{"1 - Layout 1", 10007}));
    EXPECT_EQ(items[12], (std::pair<std::string, int32_t>{"9 - Layout 9", 10015}));
    EXPECT_EQ(items[13], (std::pair<std::string, int32_t>{"More...", 10006}));

    // A removal renumbers the entries: the menu follows at once.
    manager->setActiveLayout(manager->getLayout(0));
    // Index 2 becomes index 1 once the layout before it is removed. The menu then shows it at item
    // 4 + 1 = 5, with number 2 and tag 10007 + 1 = 10008. The active layout at index 0 lies ahead
    // of the removed one and keeps its place.
    manager->renameLayout(2, "Strings");
    ASSERT_TRUE(manager->removeLayout(1));
    EXPECT_EQ(manager->getActiveLayoutIndex(), 0);
    EXPECT_EQ(itemsOf(menu)[5], (std::pair<std::string, int32_t>{"2 - Strings", 10008}));
    ASSERT_TRUE(manager->removeLayout(0)); // the active one
    EXPECT_EQ(manager->getActiveLayoutIndex(), -1);
    EXPECT_EQ(itemsOf(menu)[2].first, "Recapture Layout");
    // Ten layouts less two leave eight, so the last valid index is 7 and 8 is refused.
    EXPECT_FALSE(manager->removeLayout(8));

    menu->updateItems();
    EXPECT_FALSE(menu->getItem(2)->isEnabled()); // no active layout to recapture
    EXPECT_TRUE(menu->getItem(4)->isEnabled());
    manager->disableLayouts();
    EXPECT_EQ(menu->countItems(), 0);
    EXPECT_FALSE(menu->isEnabled());
    // The manager lets go of the menu before the test releases its own reference from
    // createLayoutMenu().
    manager->removeLayoutMenu(menu);
    menu->release();
}

TEST_F(Layouts, TheDefaultKeysAreThoseOfTheCommandTable)
{
    const auto& t = UWindowManager::kKeyTable;
    EXPECT_STREQ(t[0].command, "New");
    EXPECT_EQ((std::vector<int>{t[0].character, t[0].virtualKey, t[0].modifiers}), (std::vector<int>{0, 24, 4}));
    // The key and modifier of this row continue the pattern of the layout rows below: key 24 + i
    // with modifier 2, here for i = 0. The first row has the same key and differs by its modifier
    // alone.
    EXPECT_EQ((std::vector<int>{t[1].character, t[1].virtualKey, t[1].modifiers}), (std::vector<int>{0, 24, 2}));
    EXPECT_EQ((std::vector<int>{t[2].character, t[2].virtualKey, t[2].modifiers}), (std::vector<int>{'W', 0, 0}));
    // The layout rows start at t[3] and end at t[11], after the three rows checked above.
    for (int i = 1; i <= 9; ++i) {
        EXPECT_EQ(std::string(t[2 + i].command), "Layout " + std::to_string(i));
        EXPECT_EQ(t[2 + i].virtualKey, 24 + i);
        EXPECT_EQ(t[2 + i].modifiers, 2);
    }
}

TEST_F(Layouts, TheLayoutsFileAndTheBinaryFormKeepTheLayouts)
{
    open<UDocWindow>(URect(100, 100, 400, 300), "one", kStyle);
    manager->newLayout(false);
    manager->newLayout(false);
    manager->renameLayout(1, "Zweite – Ansicht");
    // Before the Window menu was built nothing is written.
    UWindowManager::saveLayoutsHook();
    const std::filesystem::path file =
        folders.root() / "config" / "Lumetra" / FXmlArchive::fileNameOf(UWindowManager::kFileName);
    // Searches the whole test folder by file name, so a file written to some other place in it
    // would be noticed as well.
    bool found = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folders.root()))
        found = found || entry.path().filename() == "Window Layouts.xml";
    EXPECT_FALSE(found);

    UWindowManager::initLayouts();
    UWindowManager::saveLayoutsHook();
    std::filesystem::path written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folders.root()))
        if (entry.path().filename() == "Window Layouts.xml")
            written = entry.path();
    ASSERT_FALSE(written.empty());
    // An outside parser sees the root element.
    const std::string command = "python3 -c \"import sys,xml.etree.ElementTree as E; r=E.parse(sys.argv[1]).getroot(); "
                                "print(r.tag)\" '" + written.string() + "' > '" + written.string() + ".tag'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream tag(written.string() + ".tag");
    std::string root;
    std::getline(tag, root);
    EXPECT_EQ(root, "Layouts");

    manager->setActiveLayout(manager->getLayout(1));
    UWindowManager::loadLayoutsHook();
    // Still two and not four: loading replaces the layouts in memory and does not add to them.
    ASSERT_EQ(manager->getLayoutCount(), 2) << manager->getReadFailure();
    EXPECT_EQ(manager->getActiveLayoutIndex(), -1); // loading never leaves a dangling one
    EXPECT_STREQ(manager->getLayoutName(1), "Zweite – Ansicht");
    EXPECT_TRUE(manager->getLayout(0)->isCaptured());
    EXPECT_EQ(manager->getLayout(0)->countStates(), 1);

    FMemoryStream out;
    {
        FBinaryArchive archive(&out, true);
        ASSERT_TRUE(manager->write(archive));
    }
    std::vector<uint8_t> bytes = bytesOf(out);
    // A second manager beside the singleton, so its layouts can only come from the bytes.
    UWindowManager copy;
    {
        FMemoryStream in(bytes.data(), int64_t(bytes.size()));
        FBinaryArchive archive(&in, false);
        ASSERT_TRUE(copy.read(archive)) << copy.getReadFailure();
    }
    EXPECT_EQ(copy.getLayoutCount(), 2);
    EXPECT_EQ(copy.getKeptValue(), -1);
    // Another version is skipped; a damaged layout stops the read with its reason.
    bytes[3] = 2;
    {
        FMemoryStream in(bytes.data(), int64_t(bytes.size()));
        FBinaryArchive archive(&in, false);
        EXPECT_TRUE(copy.read(archive));
        EXPECT_EQ(copy.getLayoutCount(), 2);
    }
    bytes[3] = 1;
    // The missing six bytes reach back into the second layout, while the first stays whole.
    bytes.resize(bytes.size() - 6);
    {
        FMemoryStream in(bytes.data(), int64_t(bytes.size()));
        FBinaryArchive archive(&in, false);
        EXPECT_FALSE(copy.read(archive));
        EXPECT_FALSE(copy.getReadFailure().empty());
        // The failed read had already dropped the former two layouts. What remains is the one read
        // completely before the damage.
        EXPECT_EQ(copy.getLayoutCount(), 1);
    }
}

}} // namespace
} // namespace lumetra::testing
