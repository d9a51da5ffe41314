// The editors over the program's own skin and resource store: each view the start-up hooks
// serve carries its pictures, drawn by the same art the build drew them from, and the key
// preference sits on the "Editing" page over the flag the editors read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "persistence/files/FPath.h"
#include "platform/raster/PixelMap.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UImage.h"
#include "ui/controls/USlider.h"
#include "ui/controls/USwitch.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UResLoader.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/tools/DefaultSkinArt.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "zovhost/editors/SvFXMulti.h"
#include "zovhost/editors/SvInputWindow.h"
#include "zovhost/editors/ZOVFXEditorView.h"
#include "zovhost/editors/ZOVFXHeaderView.h"
#include "zovhost/editors/ZOVFXParamEditor.h"
#include "zovhost/editors/ZOVFXWindow.h"
#include "zovhost/editors/tests/EditorPlugin.h"
#include "zovhost/editors/tests/SeenFixtures.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The skin archive's folder also holds "rsrc", the resource store that SetUp opens for the
// numbered pictures.
const std::filesystem::path kResources = std::filesystem::path(LUMETRA_DEFAULT_SKIN_ARCHIVE).parent_path();

// Works on two levels: the skin wizard and the start-up hooks last for the whole suite, while each
// test loads the skin and opens the resource store anew. A test therefore builds its views only
// after SetUp and releases them before its body ends, while the store is still open.
class EditorArt : public ::testing::Test {
protected:
    UserFolders folders_; // a skin load writes its cache
    int16_t store_ = 0;

    void SetUp() override
    {
        // Only made when no scheme is current, so later tests go on with the first one. The same
        // object fills all three places.
        if (!UScheme::getCurrentScheme()) {
            auto* scheme = new UScheme;
            UScheme::setSchemes(scheme, scheme, scheme);
            scheme->release();
        }
        ASSERT_TRUE(UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_ARCHIVE, kPathFile)));
        // What the program's skin service does after a load.
        UIWizard::instance().notifySkinChanged();
        store_ = resources::openStore((kResources / "rsrc").string());
        ASSERT_NE(store_, 0);
        // Pictures known by number, such as 18724, are looked up through the default loader, so it
        // has to point at the store before a view is built.
        UResLoader::getDefault().setFile(store_);
    }
    // The hooks run once a process, as in the program, where the skin wizard is there
    // before them (its skin bitmaps follow the skins it loads).
    static void SetUpTestSuite()
    {
        UIWizard::instance();
        ASSERT_TRUE(FInitializer::runAll());
    }
    static void TearDownTestSuite()
    {
        // Reverse order of the suite's set-up: what the hooks made is taken down while the wizard
        // it was built on still exists.
        FTerminator::runAll();
        UIWizard::resetForTests();
    }
    void TearDown() override
    {
        // The default loader is shared beyond this test, so it is taken off the store before the
        // store closes.
        UResLoader::getDefault().setFile(0);
        resources::closeStore(store_);
    }
};

std::vector<UView*> childrenOf(UView* view)
{
    std::vector<UView*> children;
    view->getChildren(children);
    return children;
}

// Looks at direct children only, and both the type and the tag must match; a control of another
// class with the same tag is passed over.
template <class T>
T* childOf(UView* view, int32_t tag)
{
    for (UView* child : childrenOf(view))
        if (auto* control = dynamic_cast<T*>(child); control != nullptr && control->getTag() == tag)
            return control;
    return nullptr;
}

// The first match in child order, so for a view with several images the answer depends on the
// order in which they were added.
template <class T>
T* firstOf(UView* view)
{
    for (UView* child : childrenOf(view))
        if (auto* found = dynamic_cast<T*>(child))
            return found;
    return nullptr;
}

// Every pixel of the bitmap against the art's function, from (x0, y0) of the picture.
template <class Picture>
int wrongPixels(UBitmap* bitmap, const Picture& picture)
{
    raster::PixelMap* pixels = bitmap != nullptr ? bitmap->getPixels() : nullptr;
    // A missing bitmap or a wrong size gives -1, not a count, so a comparison with 0 fails for
    // these too and the failure message tells them from wrong colours.
    if (pixels == nullptr || bitmap->getWidth() != picture.width || bitmap->getHeight() != picture.height)
        return -1;
    int wrong = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            wrong += (pixels->color(x, y).packed() & 0xFFFFFF) != (picture.pixel(x, y) & 0xFFFFFF);
    return wrong;
}

int wrongPixels(UBitmap* bitmap, const char* file)
{
    const skinart::Picture* picture = skinart::findPicture(file);
    // A name the art does not know also gives -1, so a misspelt file fails the test instead of
    // passing unchecked.
    return picture != nullptr ? wrongPixels(bitmap, *picture) : -1;
}

int wrongPixels(UBitmap* bitmap, int number)
{
    const skinart::NumberedPicture* picture = skinart::findNumberedPicture(number);
    return picture != nullptr ? wrongPixels(bitmap, *picture) : -1;
}

TEST_F(EditorArt, TheHeadersSwitchesAndStripShowTheSkinsBitmapsAtTheirRects)
{
    EditorPlugin plugin(400, 150, 3);
    auto* effect = new ANEffect("Overdrive");
    effect->attachEffect(&plugin.record);
    effect->setKind(kSendEffectKind);
    // The height is passed as 0; the strip's rect further down shows the header's background at 23
    // high and the full 401 wide.
    auto* header = new ZOVFXHeaderView(URect(0, 0, 401, 0), ZOVFXHeaderView::kSwitches | ZOVFXHeaderView::kPrograms,
                                       effect);
    struct Case {
        int32_t tag;
        const char* file;
        URect frame; // the rect the layout gives, which the bitmap's frames fill exactly
    };
    // Rects are left, top, right, bottom: the on/off button is 22 wide and 15 high, and the step
    // buttons at 80 to 97 and 98 to 115 leave one pixel between them.
    const Case cases[] = {
        {4015, "images/auto-write.png", URect(54, 3, 74, 18)},
        {4016, "images/auto-read.png", URect(31, 3, 50, 18)},
        {ANEffect::kOnOffTag, "images/fx-head-onoff.png", URect(5, 3, 27, 18)},
        {ANEffect::kPreviousProgramTag, "images/fx-head-down.png", URect(80, 3, 97, 18)},
        {ANEffect::kNextProgramTag, "images/fx-head-up.png", URect(98, 3, 115, 18)},
    };
    for (const Case& c : cases) {
        // The same checks run for five controls, so the trace names the picture that failed.
        SCOPED_TRACE(c.file);
        auto* control = childOf<USwitch>(header, c.tag);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(wrongPixels(control->getIcon(), c.file), 0);
        EXPECT_EQ(control->getFrame(), c.frame);
    }
    // The on/off and step buttons leave white out (their corners); the automation switches
    // are the skin's bitmaps as they stand.
    EXPECT_TRUE(childOf<USwitch>(header, ANEffect::kOnOffTag)->getIcon()->hasTransparentColor());
    // Compares pointers, not pixels: the header has to use the shared bitmap itself, not a copy of
    // it.
    EXPECT_EQ(childOf<USwitch>(header, ANEffect::kOnOffTag)->getIcon(), ZOVFXHeaderView::getSharedBitmap(2));
    EXPECT_EQ(childOf<USwitch>(header, ANEffect::kNextProgramTag)->getIcon(), ZOVFXHeaderView::getSharedBitmap(0));
    auto* strip = firstOf<UImage>(header);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->getFrame(), URect(0, 0, 401, 23));
    EXPECT_EQ(wrongPixels(strip->getBitmap(), "images/fx-head-background.png"), 0);
    // The header stands on the effect, so it goes first. The effect then lets go of the record,
    // which lives in the local plugin, before its own release.
    header->release();
    effect->attachEffect(nullptr);
    effect->release();
}

TEST_F(EditorArt, TheParameterRowAndTheEffectRowStandOnTheirPictures)
{
    EditorPlugin plugin(400, 150, 3, 2);
    auto* effect = new ANEffect("Twindelay");
    effect->attachEffect(&plugin.record);
    effect->setKind(kSendEffectKind);

    auto* row = new ZOVFXParam(URect(0, 0, ZOVFXParam::kWidth, ZOVFXParam::kHeight), effect, 0);
    auto* background = firstOf<UImage>(row);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getFrame(), URect(0, 0, 305, 30));
    EXPECT_EQ(wrongPixels(background->getBitmap(), 18724), 0);
    auto* slider = firstOf<UBitmapSlider>(row);
    ASSERT_NE(slider, nullptr);
    // The slider is 154 wide and 15 high, inside a row of 305 by 30.
    EXPECT_EQ(slider->getFrame(), URect(143, 7, 297, 22));
    row->release();

    auto* multi = new SvFXMulti(effect);
    auto* face = firstOf<UImage>(multi);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(wrongPixels(face->getBitmap(), 18721), 0);
    // Measured against the view's own size, so the face has to cover the whole row whatever that
    // size is.
    EXPECT_EQ(face->getFrame(), URect(0, 0, multi->getWidth(), multi->getHeight()));
    auto* edit = childOf<USwitch>(multi, 1000);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(wrongPixels(edit->getIcon(), 18611), 0);
    EXPECT_EQ(edit->getFrame(), URect(115, 21, 143, 36));
    multi->release();

    effect->attachEffect(nullptr);
    effect->release();
}

TEST_F(EditorArt, TheMasterGainStripIsItsPictureWithTheLabelInset)
{
    // Declared before the pane, so the plug-in manager is there when the pane is built and still
    // there when it is released.
    ManagerFixture plugins;
    plugins.build(makeTemporaryFolder("plugins"));
    ZOVFXWindow* pane = makeEffectWindow(nullptr, 1002);
    ASSERT_NE(pane, nullptr);
    UImage* strip = nullptr;
    // The loop does not stop at a match, so the last image among the pane's children is the one
    // checked.
    for (UView* child : childrenOf(pane))
        if (auto* image = dynamic_cast<UImage*>(child))
            strip = image;
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(wrongPixels(strip->getBitmap(), 18719), 0);
    EXPECT_EQ(strip->getWidth(), 290);
    EXPECT_EQ(strip->getHeight(), 20);
    auto* label = firstOf<ULabel>(strip);
    ASSERT_NE(label, nullptr);
    // The label is a child of the strip, so its rect is in the strip's coordinates: 3 pixels free
    // above and below in a height of 20, leaving 14.
    EXPECT_EQ(label->getFrame(), URect(0, 3, 290, 17));
    // The rows stack on the strip without gaps: the second rack starts where it ends.
    std::vector<UView*> rows = childrenOf(pane);
    // The count comes first because the lines below index rows 0 to 2.
    ASSERT_EQ(rows.size(), size_t(3));
    EXPECT_EQ(rows[1]->getFrame().top, rows[0]->getFrame().bottom);
    EXPECT_EQ(rows[2]->getFrame().top, rows[1]->getFrame().bottom);
    pane->release();
}

TEST_F(EditorArt, TheInputsWindowsTitleAndRowsShowTheSkinsBitmaps)
{
    BussesFixture busses;
    // Each row stands for a pair of driver inputs, so six inputs give the three rows expected
    // below. The count is set before make().
    busses.engine.driverInputs = 6;
    busses.make();
    auto* pane = new SvInputWindow();
    ASSERT_EQ(pane->getRowCount(), 3);
    auto* title = firstOf<UImage>(pane);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getFrame(), URect(0, 0, 430, 26));
    EXPECT_EQ(wrongPixels(title->getBitmap(), "images/input-title.png"), 0);
    std::vector<SvInputRow*> rows;
    // The rows need not be direct children of the pane, so the whole tree is walked. The stack
    // hands them out in no particular screen order, which does not matter as every row gets the
    // same checks.
    std::vector<UView*> stack{pane};
    while (!stack.empty()) {
        UView* view = stack.back();
        stack.pop_back();
        if (auto* row = dynamic_cast<SvInputRow*>(view))
            rows.push_back(row);
        for (UView* child : childrenOf(view))
            stack.push_back(child);
    }
    // Without this count the loop below would pass on an empty list.
    ASSERT_EQ(rows.size(), size_t(3));
    for (SvInputRow* row : rows) {
        auto* face = firstOf<UImage>(row);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(wrongPixels(face->getBitmap(), "images/input-row.png"), 0);
        EXPECT_EQ(face->getFrame(), URect(0, 0, skinart::kInputRowWidth, 41));
        auto* pair = childOf<USwitch>(row, 0);
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(wrongPixels(pair->getIcon(), "images/input-active.png"), 0);
        // In the row's own coordinates: 27 by 27, ending 2 pixels above the bottom of the 41 high
        // face.
        EXPECT_EQ(pair->getFrame(), URect(201, 12, 228, 39));
    }
    pane->release();
}

TEST_F(EditorArt, TheKeyPreferenceIsOnTheEditingPageOverTheEditorsFlag)
{
    GPreferenceManager* manager = GPreferenceManager::createInstance();
    ASSERT_NE(manager, nullptr);
    // The flag is static and may have been left either way, so it is set before the preference is
    // registered and the first check expects 1.
    ZOVFXEditorView::setPluginsReceiveKeys(true);
    ASSERT_TRUE(ZOVFXEditorView::registerPreference());
    // The page comes first, then the entry on it; the null ends the path.
    const char* const path[] = {"Editing", "Plug-ins receive key commands", nullptr};
    auto* preference = dynamic_cast<GPrefBoolValue*>(manager->getPreference(path));
    ASSERT_NE(preference, nullptr);
    EXPECT_EQ(preference->getFlag(), 1);
    // The settings entry is the one the editors read: a stored "off" reaches them on load.
    FDefaultPool::setInt(ZOVFXEditorView::kKeysSection, ZOVFXEditorView::kKeysKey, 0);
    // Takes the stored 0 in. The two checks after it show that the preference and the editors'
    // static flag both follow.
    preference->load();
    EXPECT_EQ(preference->getFlag(), 0);
    EXPECT_FALSE(ZOVFXEditorView::pluginsReceiveKeys());
    // Now the other way round: a change made through the editors shows in the preference without a
    // load. It also leaves the static flag on for whatever runs next.
    ZOVFXEditorView::setPluginsReceiveKeys(true);
    EXPECT_EQ(preference->getFlag(), 1);
    manager->release();
}

}} // namespace
} // namespace lumetra::testing
