// The pool's status strip: what it counts (shared files measured once, the trash counted,
// video items as extern files only), when it counts again, and where its four texts stand.
#include "project/pool/PPoolStatusView.h"

#include "foundation/text/CmStr.h"
#include "framework/trees/GTree.h"
#include "mixer/ui/tests/WindowContent.h"
#include "model/PPool.h"
#include "model/tests/PoolTestSupport.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using test::clipAt;
using test::Ref;

class PoolStatusViewTest : public WindowTest {
protected:
    PoolStatusViewTest()
    {
        test::registerClipDoubles();
        raster::setTestFontMode(true);
        auto* made = new UScheme;
        UScheme::setSchemes(made, made, made);
        made->release();
        UScheme::initSchemes();
        Ref<FNPath> wd(test::nativePath(temp / "Library", kPathFolder));
        std::filesystem::create_directories(temp / "Library/Audio");
        std::filesystem::create_directories(temp / "Elsewhere");
        pool = new PPool(nullptr);
        pool->setWorkingDirectory(wd.get());
    }
    ~PoolStatusViewTest() override
    {
        pool->release();
        UScheme::resetSchemes();
        raster::setTestFontMode(false);
    }
    // A file of `bytes` bytes and an item of the class over it, added to the pool.
    template <class Clip = test::PAudioClip>
    Clip* add(const std::string& where, int64_t bytes, GTreeEntry* folder = nullptr)
    {
        const std::string file = temp / where;
        if (bytes >= 0) {
            writeFile(file, "");
            std::filesystem::resize_file(file, uintmax_t(bytes));
        }
        Ref<Clip> item(clipAt<Clip>(file));
        auto* added = item.get(); // the pool keeps a reference of its own
        pool->addMedia(added, folder);
        return added;
    }

    TempFolder temp;
    PPool* pool = nullptr;
};

TEST_F(PoolStatusViewTest, CountsSharedFilesOnceAndTheTrashLikeAllOthers)
{
    Ref<PPoolStatusView> view(new PPoolStatusView(URect(0, 0, 600, 20)));
    view->setPool(pool);
    view->count();
    EXPECT_EQ(view->getAudioFileCount(), 0);
    EXPECT_EQ(view->getUsedCount(), 0);
    EXPECT_EQ(view->getExternCount(), 0);
    CmStr texts[4];
    view->getTexts(texts);
    EXPECT_STREQ(texts[0].text(), "Audiofiles: 0");
    EXPECT_STREQ(texts[1].text(), "Used: 0");
    EXPECT_STREQ(texts[2].text(), "Total Size: 0 Bytes");
    EXPECT_STREQ(texts[3].text(), "Extern Files: 0");

    // Two clips over one 1000-byte file, one of them used; a 24-byte clip in the trash,
    // used twice; a clip and a video outside the pool's folder; a clip whose file is gone.
    test::PAudioClip* first = add("Library/Audio/take.wav", 1000);
    Ref<test::PAudioClip> second(clipAt(temp / "Library/Audio/take.wav"));
    pool->addMedia(second.get());
    first->addUser(nullptr);
    test::PAudioClip* trashed = add("Library/Audio/old.wav", 24, pool->getTrashFolder());
    trashed->addUser(nullptr);
    trashed->addUser(nullptr);
    add("Elsewhere/loop.wav", 0);
    add<test::PVideoClip>("Elsewhere/film.mov", 5000);
    add("Library/Audio/gone.wav", -1);
    view->update(pool->getTree(), 1);
    view->count();
    EXPECT_EQ(view->getAudioFileCount(), 5) << "the video is no audio file";
    EXPECT_EQ(view->getUsedCount(), 2);
    EXPECT_EQ(view->getExternCount(), 2) << "the outside clip and the outside video";
    EXPECT_EQ(view->getTotalSize(), 1024.0) << "the shared file once, the trash included";
    view->getTexts(texts);
    EXPECT_STREQ(texts[0].text(), "Audiofiles: 5");
    EXPECT_STREQ(texts[1].text(), "Used: 2");
    EXPECT_STREQ(texts[2].text(), "Total Size: 1024 Bytes") << "1024 is the last byte count";
    EXPECT_STREQ(texts[3].text(), "Extern Files: 2");
    trashed->removeUser(nullptr);
    trashed->removeUser(nullptr);
    first->removeUser(nullptr);
}

TEST_F(PoolStatusViewTest, CountsAgainOnlyAfterAChangeOfAnItemOrTheTree)
{
    Ref<PPoolStatusView> view(new PPoolStatusView(URect(0, 0, 600, 20)));
    view->setPool(pool);
    add("Library/Audio/a.wav", 2048);
    view->count();
    EXPECT_EQ(view->getAudioFileCount(), 1);
    ASSERT_TRUE(view->areCountsValid());
    // 2048 bytes is 2 KB; a file above 4 GiB keeps its 64-bit size.
    CmStr texts[4];
    view->getTexts(texts);
    EXPECT_STREQ(texts[2].text(), "Total Size: 2.00 KB");

    add("Library/Audio/big.wav", (int64_t(5) << 30) + 1);
    CmObject other;
    view->update(&other, 1); // another sender: kept
    EXPECT_TRUE(view->areCountsValid());
    view->count();
    EXPECT_EQ(view->getAudioFileCount(), 1) << "not counted again";

    struct Sender {
        const char* name;
        CmObject* object;
    };
    Ref<test::PAudioClip> item(clipAt(temp / "Library/Audio/a.wav"));
    for (const Sender s : {Sender{"media item", item.get()}, Sender{"tree", pool->getTree()}}) {
        SCOPED_TRACE(s.name);
        view->count();
        view->update(s.object, 1);
        EXPECT_FALSE(view->areCountsValid());
    }
    view->count();
    EXPECT_EQ(view->getAudioFileCount(), 2);
    EXPECT_EQ(view->getTotalSize(), double((int64_t(5) << 30) + 1 + 2048));
    view->getTexts(texts);
    EXPECT_STREQ(texts[2].text(), "Total Size: 5.00 GB");

    // A detached strip counts again when it is shown next.
    Ref<PPoolStatusView> copy(static_cast<PPoolStatusView*>(view->clone()));
    EXPECT_TRUE(copy->areCountsValid()) << "the clone keeps the figures";
    EXPECT_EQ(copy->getTotalSize(), view->getTotalSize());
    view->onDetached(nullptr);
    EXPECT_FALSE(view->areCountsValid());
}

// The four texts where the rules put them: from 3 pixels in, each 10 pixels after the one
// before, over the scheme's brush 9, in font 2 coloured with colour 10.
class StatusRule : public UView {
public:
    StatusRule(const URect& frame, const CmStr* texts) : UView(frame, nullptr), texts_(texts) {}
    void draw(const URect&) override
    {
        UDrawPort port(this);
        UScheme* scheme = getScheme();
        URect all;
        getLocalRect(all);
        port.setBrush(scheme->getBrush(9));
        port.fillRect(all);
        UFont font = scheme->getFont(2);
        font.setColor(scheme->getColor(10));
        port.setFont(font);
        int32_t left = 3;
        for (int32_t i = 0; i < 4; ++i) {
            port.drawTextInRect(texts_[i].text(), URect(left, 0, all.right - 3, all.bottom), 1, 0);
            left += port.getTextWidth(texts_[i].text()) + 10;
        }
    }

private:
    const CmStr* texts_;
};

TEST_F(PoolStatusViewTest, TheFourTextsStandWhereTheRulesPlaceThem)
{
    add("Library/Audio/a.wav", 3000);
    add("Elsewhere/b.wav", 10);
    const URect frame(40, 40, 640, 64);
    UDocWindow* seen = open<UDocWindow>(frame, "status");
    auto* view = new PPoolStatusView(URect(0, 0, 600, 24));
    view->setPool(pool);
    seen->addChild(view);
    CmStr texts[4];
    view->getTexts(texts);
    EXPECT_STREQ(texts[2].text(), "Total Size: 2.94 KB");
    UDocWindow* rule = open<UDocWindow>(frame, "rule");
    rule->addChild(new StatusRule(URect(0, 0, 600, 24), texts));
    seen->invalidateAll();
    rule->invalidateAll();
    run();
    const raster::PixelMap shown = windowContent(host, seen);
    const raster::PixelMap expected = windowContent(host, rule);
    const uint32_t background = expected.color(1, 1).packed();
    int32_t inked = 0;
    for (int32_t x = 0; x < expected.width(); ++x)
        for (int32_t y = 0; y < expected.height(); ++y)
            inked += expected.color(x, y).packed() != background;
    EXPECT_GT(inked, 0);
    expectGolden(shown, expected, "pool-status-rule", 0);
    seen->close();
    rule->close();
    run();
}

}} // namespace
} // namespace lumetra::testing
