// The editor bases with a headless host surface, the idle cycle, the bundle glue and the
// version texts.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "effects/framework/editor/CResourceInfo.h"
#include "effects/framework/editor/ZovBundle.h"
#include "effects/framework/editor/ZovClock.h"
#include "effects/framework/tests/TestSupport.h"

using namespace zovtest;

TEST(Editor, OpenDrawIdleAndClose)
{
    InProcess p;
    ASSERT_NE(p.effect, nullptr);
    TestEditor* editor = p.effect->testEditor();
    ERect* rect = nullptr;
    EXPECT_EQ(p.host.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->bottom, 100);
    EXPECT_EQ(rect->right, 200);

    // The surface has the size that the editor's rectangle just reported, so the pixel checked
    // below is its far corner.
    lumetra::HeadlessSurface surface(200, 100);
    EXPECT_EQ(p.host.dispatch(effEditOpen, 0, 0, surface.parent()), 1);
    EXPECT_EQ(editor->getSurface(), surface.surface());
    p.host.dispatch(effEditDraw, 0, 0, rect);
    EXPECT_EQ(surface.pixel(199, 99), 0x282040FFu);
    EXPECT_EQ(p.host.dispatch(effEditMouse, 10, 20), 1);
    EXPECT_EQ(editor->testFrame()->mice, 1);

    // Open posted an update: the first idle runs it once, the next has nothing to do.
    p.host.dispatch(effEditIdle);
    p.host.dispatch(effEditIdle);
    EXPECT_EQ(editor->updates, 1);
    // Both idles reach the frame and flush the surface, although just the first had an update to
    // run.
    EXPECT_EQ(editor->testFrame()->idles, 2);
    EXPECT_EQ(surface.flushCount, 2);
    p.host.setParameter(kMix, 0.5f);   // the editor hears it and posts an update
    p.host.dispatch(effEditIdle);
    EXPECT_EQ(editor->updates, 2);

    p.host.dispatch(effEditClose);
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->getSurface(), nullptr);
    EXPECT_EQ(p.host.dispatch(effEditMouse, 10, 20), 1);   // answered, nothing to forward
    // An editor opens again as often as the host likes.
    EXPECT_EQ(p.host.dispatch(effEditOpen, 0, 0, surface.parent()), 1);
    // Reopening on the same surface must build a new frame, since closing took the old one away.
    EXPECT_NE(editor->getFrame(), nullptr);
}

TEST(Editor, OpenWithoutAUsableParentHasNoSurface)
{
    InProcess p;
    ASSERT_NE(p.effect, nullptr);
    ZovEditorParent wrong{0, nullptr};
    p.host.dispatch(effEditOpen, 0, 0, &wrong);
    EXPECT_EQ(p.effect->testEditor()->getSurface(), nullptr);
    p.host.dispatch(effEditIdle);   // nothing to flush, nothing breaks
    p.host.dispatch(effEditClose);
}

namespace {
// The clock source is a plain function pointer and cannot carry a surface, so clockNow finds it
// through this global.
lumetra::HeadlessSurface* gClock = nullptr;
uint32_t clockNow() { return gClock->nowMs(); }

// Puts the surface's scripted time in place of the clock while it lives. gClock is set before the
// source and cleared after it, because clockNow follows the pointer without a test.
struct ClockScope {
    explicit ClockScope(lumetra::HeadlessSurface& surface)
    {
        gClock = &surface;
        zovclock::setSource(&clockNow);
    }
    ~ClockScope()
    {
        zovclock::setSource(nullptr);
        gClock = nullptr;
    }
};
}

TEST(Editor, DoIdleStuffIdlesAtMostEveryHundredMilliseconds)
{
    lumetra::HeadlessSurface surface(200, 100);
    surface.advance(1000);
    // Declared after surface and before p, so the effect is destroyed while the scripted clock
    // still works, and the clock is released before the surface goes.
    ClockScope clock(surface);
    InProcess p;
    ASSERT_NE(p.effect, nullptr);
    TestEditor* editor = p.effect->testEditor();
    p.host.dispatch(effEditOpen, 0, 0, surface.parent());
    p.host.dispatch(effEditDraw);   // leaves the surface invalidated
    // Drops the calls made while loading and opening, so that the counts below start from zero.
    p.host.calls.clear();

    editor->doIdleStuff();                    // t = 1000: due
    EXPECT_EQ(editor->testFrame()->idles, 1);
    EXPECT_EQ(surface.updateCount, 1);
    EXPECT_EQ(p.host.callsOf(audioMasterIdle).size(), 1u);
    // An idle that is already due runs at once, without pumping the loop first.
    EXPECT_TRUE(surface.pumpCalls.empty());

    surface.advance(20);                      // t = 1020: the loop runs 4 ms, too early still
    editor->doIdleStuff();
    EXPECT_EQ(editor->testFrame()->idles, 1);
    ASSERT_EQ(surface.pumpCalls.size(), 1u);
    // The pump moves the scripted clock to 1024, still 76 ms before the next idle at 1100. That is
    // more than the 50 ms allowed, so no idle runs.
    EXPECT_EQ(surface.pumpCalls[0], 4);
    EXPECT_EQ(p.host.callsOf(audioMasterIdle).size(), 1u);

    // 1024 + 36 = 1060.
    surface.advance(36);                      // t = 1060 (+4 = 1064): within 50 ms of 1100
    editor->doIdleStuff();
    EXPECT_EQ(editor->testFrame()->idles, 2);
    EXPECT_EQ(p.host.callsOf(audioMasterIdle).size(), 2u);
    EXPECT_EQ(surface.updateCount, 1);        // nothing was invalidated since
    p.host.dispatch(effEditClose);
}

TEST(Editor, ScriptedSurfaceInput)
{
    lumetra::HeadlessSurface surface(10, 10);
    ZovSurface* s = surface.surface();
    surface.setInput({3, 4, kZovButtonLeft, kZovModShift});
    // Queued input stays hidden until a pump takes it, so the first reads below still see the
    // state from setInput.
    surface.queueInput({5, 6, 0, 0});
    int32_t h = 0, v = 0;
    s->getMouse(s, &h, &v);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(s->getButtons(s), kZovButtonLeft);
    EXPECT_EQ(s->getModifiers(s), kZovModShift);
    s->pump(s, 4);
    s->getMouse(s, &h, &v);
    EXPECT_EQ(v, 6);
    EXPECT_EQ(s->getButtons(s), 0);
    // The pump's 4 ms also pass on the scripted clock, which the idle timing test depends on.
    EXPECT_EQ(surface.nowMs(), 4u);

    ZovMenuItem items[2] = {{"One", 0, 0, 0, nullptr, 0}, {"Two", kZovMenuItemChecked, 0, 0, nullptr, 0}};
    ZovMenu menu{7, 2, items};
    // The answer names menu 7 and item 1, counted from zero, which is "Two".
    surface.queuePopupAnswer({true, 7, 1});
    int32_t menuId = 0, item = -1;
    EXPECT_EQ(s->popupMenu(s, &menu, 0, 0, 0, &menuId, &item), 1);
    EXPECT_EQ(item, 1);
    EXPECT_EQ(s->popupMenu(s, &menu, 0, 0, 0, &menuId, &item), 0);   // nothing scripted: dismissed
    // A dismissed popup is recorded as well, so both calls are in the list.
    ASSERT_EQ(surface.popups.size(), 2u);
    EXPECT_EQ(surface.popups[0][1], "Two");

    surface.doubleClickMs = 100;
    // A short setting of 100 ms is reported as 250.
    EXPECT_EQ(s->doubleClickTime(s), 250);
    s->setCursor(s, kZovCursorHand);
    EXPECT_EQ(surface.cursor, kZovCursorHand);
    // Without a handler a drop is refused with 0.
    EXPECT_EQ(surface.drop(kZovDropText, "x", 1, 1), 0);
    std::string dropped;
    // The lambda captures nothing so that it can become a plain function pointer; the string to
    // fill arrives through user.
    s->setDropHandler(s, [](void* user, int32_t kind, const char* data, size_t length, int32_t, int32_t) {
        *static_cast<std::string*>(user) = std::to_string(kind) + ":" + std::string(data, length);
        return int32_t(1);
    }, &dropped);
    EXPECT_EQ(surface.drop(kZovDropPaths, "/a/b.wav\n/c.aif", 1, 1), 1);
    // The leading 0 is the value of kZovDropPaths, and the paths arrive as one text with a line
    // break between them.
    EXPECT_EQ(dropped, "0:/a/b.wav\n/c.aif");
}

TEST(Editor, VersionTextRules)
{
    // The using-declaration makes the setter callable from the test through a public name.
    struct Info : CResourceInfo {
        using CResourceInfo::setFromVersionTexts;
    };
    // A space, then count copies of c; built by append because GCC 12 (bug 105651) reports
    // a false -Wrestrict on " " + std::string&& here, where no pragma reaches it.
    const auto spaced = [](size_t count, char c) { return std::string(" ").append(count, c); };
    // Texts come back with a space in front. A short text of 127 characters is kept whole, but one
    // of 130 is cut to 126 and leaves the notice empty, without even the space. A long text of 117
    // passes, while 140 and 200 are cut to 126.
    const struct {
        std::string shortText, longText, version, notice;
    } cases[] = {
        {"2.0", "Made here", " 2.0", " Made here"},
        {"", "", " ", " "},
        {std::string(130, 's'), "ignored", spaced(126, 's'), ""},
        {std::string(10, 's'), std::string(116, 'l'), spaced(10, 's'), spaced(116, 'l')},
        {std::string(10, 's'), std::string(117, 'l'), spaced(10, 's'), spaced(117, 'l')},
        {std::string(10, 's'), std::string(140, 'l'), spaced(10, 's'), spaced(126, 'l')},
        {std::string(127, 's'), std::string(200, 'l'), spaced(127, 's'), spaced(126, 'l')},
    };
    for (const auto& c : cases) {
        Info info;
        info.setFromVersionTexts(c.shortText.data(), c.shortText.size(), c.longText.data(), c.longText.size());
        // The longest notice expected is a space and 126 characters, which with the terminator
        // takes 128 bytes.
        char version[256], notice[129];
        info.getFileVersion(version);
        info.getCopyright(notice);
        EXPECT_EQ(version, c.version) << c.shortText.size() << "/" << c.longText.size();
        EXPECT_EQ(notice, c.notice) << c.shortText.size() << "/" << c.longText.size();
    }
    // Outside a bundle there is no version resource: both texts are empty.
    CResourceInfo none;
    char text[256];
    none.getFileVersion(text);
    EXPECT_STREQ(text, "");
}

TEST(Editor, BundleRootFromTheExecutablePath)
{
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("LUMETRA_TEST_TMP");
    fs::path base = fs::path(tmp ? tmp : "/tmp") / "zov-bundle-glue";
    fs::create_directories(base / "Foo.zov" / "Contents" / "Linux-x86_64");
    fs::create_directories(base / "Bar" / "Other" / "Linux-x86_64");
    // Just the folders exist, not Foo.so, so the root is worked out from the path. Going up from
    // the file passes Linux-x86_64 and Contents and ends at Foo.zov.
    ZovBundleRef* bundle =
        CFXBundleCreateFromImageName((base / "Foo.zov/Contents/Linux-x86_64/Foo.so").c_str());
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->root, fs::weakly_canonical(base / "Foo.zov").string());
    // The caller owns the returned reference.
    delete bundle;
    // Here the folder above Linux-x86_64 is Other and not Contents, so there is no bundle; a bare
    // file name and a null pointer give none either.
    EXPECT_EQ(CFXBundleCreateFromImageName((base / "Bar/Other/Linux-x86_64/Bar.so").c_str()), nullptr);
    EXPECT_EQ(CFXBundleCreateFromImageName("Foo.so"), nullptr);
    EXPECT_EQ(CFXBundleCreateFromImageName(nullptr), nullptr);
    fs::remove_all(base);

    // The test program is no bundle: its editors find none, and references still balance.
    {
        // The inner block destroys the effect before the last check, which would catch a reference
        // left behind.
        InProcess p;
        ASSERT_NE(p.effect, nullptr);
        EXPECT_EQ(gBundleRef, nullptr);
        EXPECT_EQ(zovBundleResourcePath("version"), "");
    }
    EXPECT_EQ(gBundleRef, nullptr);
}
