// The search pane: the "Folder" menu with its volumes and at most four recent folders, the
// search started from the button and from the name, results arriving with the first one
// selected and handed to the preview, the stop, the pane leaving its window with results
// still queued, and the import of what the pool does not use yet.
#include "project/pool/PSearchView.h"

#include "audio/clips/tests/ClipTestSupport.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "framework/trees/GTree.h"
#include "model/PPool.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/fsmeta/FsMeta.h"
#include "project/pool/PAudioPreviewController.h"
#include "project/pool/PFilePreview.h"
#include "project/pool/PSearchThread.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::Ref;
namespace fs = std::filesystem;

class SearchViewTest : public testing::WindowTest {
protected:
    void SetUp() override
    {
        test::startFormats();
        auto* made = new UScheme;
        UScheme::setSchemes(made, made, made);
        made->release();
        UScheme::initSchemes();
        volumes = {{folder / "disk", fsmeta::VolumeKind::local}};
        fs::create_directories(folder / "disk");
        fsmeta::setVolumesForTesting(&volumes);
        dialogs::setBackend(&files);
        PPool::resetForTesting();
        pool = new PPool(nullptr);
        Ref<FNPath> wd(test::nativePath(folder / "Library", kPathFolder));
        fs::create_directories(folder / "Library/Audio");
        pool->setWorkingDirectory(wd.get());
    }
    void TearDown() override
    {
        FMessenger::getMessenger()->dispatch();
        pool->release();
        dialogs::setBackend(nullptr);
        fsmeta::setVolumesForTesting(nullptr);
        UScheme::resetSchemes();
        PPool::resetForTesting();
    }
    PSearchView* make() { return new PSearchView(URect(0, 0, 700, 200), pool); }
    std::vector<std::string> menuTitles(PSearchView* view)
    {
        std::vector<std::string> out;
        UMenu* menu = view->getFolderMenu()->getMenu();
        for (int32_t i = 0; i < menu->countItems(); ++i)
            out.push_back(UOptionMenu::itemAt(menu, i)->getTitle());
        return out;
    }
    void chooseFolder(PSearchView* view, const std::string& path)
    {
        fs::create_directories(path);
        files.choose({path});
        view->getFolderValue()->changeValue(view->getFolderMenu()->getMenu()->countItems() - 1);
    }
    void audio(const std::string& name)
    {
        fs::create_directories(fs::path(folder / name).parent_path());
        test::writeAudio(folder / name, test::AudioShape{});
    }
    // The running search joined, then its messages delivered.
    static void finish(PSearchView* view)
    {
        if (PSearchThread* thread = view->getThread())
            thread->waitForExit();
        FMessenger::getMessenger()->dispatch();
    }
    static void press(UTextButton* button)
    {
        button->getValue()->changeValue(1);
        button->getValue()->changeValue(0);
    }

    testing::TempFolder folder;
    std::vector<fsmeta::Volume> volumes;
    dialogs::ScriptedDialogs files;
    PPool* pool = nullptr;
};

TEST_F(SearchViewTest, TheFolderMenuListsTheDrivesTheVolumesAndTheRecentFolders)
{
    Ref<PSearchView> view(make());
    const std::string disk = folder / "disk";
    EXPECT_EQ(view->getFirstRecentIndex(), 3);
    std::vector<std::string> titles = menuTitles(view.get());
    ASSERT_EQ(titles.size(), 4u);
    // A menu cuts a long title; the folder's path is as long as the tree it is made in.
    EXPECT_EQ(titles[0], UMenuItem::limitTitle(("Local Drives (" + disk + ")").c_str()));
    EXPECT_NE(titles[1].find(disk.substr(0, 60)), std::string::npos);
    EXPECT_EQ(titles[3], "Select Search Path...");
    // No local volume: no bracket.
    volumes.clear();
    Ref<PSearchView> bare(make());
    titles = menuTitles(bare.get());
    EXPECT_EQ(titles.front(), "Local Drives");
    EXPECT_EQ(bare->getFirstRecentIndex(), 2);

    // Volume 1 is the root; 0 clears it.
    view->getFolderValue()->changeValue(1);
    ASSERT_NE(view->getSearchRoot(), nullptr);
    view->getFolderValue()->changeValue(0);
    EXPECT_EQ(view->getSearchRoot(), nullptr);
}

TEST_F(SearchViewTest, FiveChosenFoldersKeepTheLastFourAndAKnownOneIsSelectedAgain)
{
    Ref<PSearchView> view(make());
    const int32_t n = view->getFirstRecentIndex();
    for (int i = 1; i <= 5; ++i)
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        chooseFolder(view.get(), folder / ("f" + std::to_string(i)));
#pragma GCC diagnostic pop
    CmLinkedList* recent = view->getRecentFolders();
    ASSERT_EQ(recent->getCount(), 4);
    CmStr first;
    static_cast<FPath*>(recent->at(0))->getFullPath(first);
    EXPECT_NE(std::string(first.text()).find("f2"), std::string::npos) << "the first one chosen went";
    EXPECT_EQ(view->getSearchRoot(), recent->at(3));
    EXPECT_EQ(view->getFolderValue()->getValue(), n + 3);
    // recent folders, a separator after them, "Select Search Path...".
    EXPECT_EQ(view->getFolderMenu()->getMenu()->countItems(), n + 4 + 2);

    chooseFolder(view.get(), folder / "f3");
    EXPECT_EQ(recent->getCount(), 4) << "not added twice";
    EXPECT_EQ(view->getFolderValue()->getValue(), n + 1);
    EXPECT_EQ(view->getSearchRoot(), recent->at(1));

    files.cancel();
    view->getFolderValue()->changeValue(view->getFolderMenu()->getMenu()->countItems() - 1);
    EXPECT_EQ(recent->getCount(), 4) << "a cancelled dialog changes nothing";
}

TEST_F(SearchViewTest, AnEmptyNameStartsNoSearch)
{
    Ref<PSearchView> view(make());
    press(view->getSearchButton());
    EXPECT_EQ(view->getThread(), nullptr);
    view->getNameValue()->setString("");
    view->getNameValue()->changeValue(0);
    FMessenger::getMessenger()->dispatch();
    EXPECT_EQ(view->getThread(), nullptr);
    FMessage empty(PSearchThread::kFileMessage);
    EXPECT_EQ(view->answer(&empty), -1) << "a file message without its file";
}

TEST_F(SearchViewTest, ResultsArriveWithTheFirstSelectedAndTheButtonStopsARunningSearch)
{
    audio("tree/Kick.wav");
    audio("tree/deep/kick 2.wav");
    testing::writeFile(folder / "tree/kick.txt", "no audio");
    Ref<PSearchView> view(make());
    chooseFolder(view.get(), folder / "tree");
    view->getNameValue()->setString("KICK");
    view->getNameValue()->changeValue(0);
    EXPECT_EQ(view->getThread(), nullptr) << "the name posts the start";
    FMessenger::getMessenger()->dispatch();
    ASSERT_NE(view->getThread(), nullptr);
    EXPECT_STREQ(view->getSearchButton()->getName().text(), "Stop");
    EXPECT_FALSE(view->getNameValue()->isEnabled());
    EXPECT_FALSE(view->getFolderValue()->isEnabled());
    finish(view.get());
    EXPECT_EQ(view->getThread(), nullptr);
    EXPECT_EQ(view->getResults()->getCount(), 2);
    EXPECT_EQ(view->getResultList()->getRowCount(), 2);
    EXPECT_TRUE(view->getResultList()->isRowSelected(0));
    EXPECT_STREQ(view->getStatusText(), "");
    EXPECT_STREQ(view->getSearchButton()->getName().text(), "Search");
    EXPECT_TRUE(view->getNameValue()->isEnabled());
    PAudioClip* playing = view->getPreview()->getController()->getClip();
    ASSERT_NE(playing, nullptr) << "the preview has the first file";
    EXPECT_TRUE(playing->getFile(0)->isEqual(view->getResults()->at(0)));

    // A second press while it runs stops it.
    press(view->getSearchButton());
    ASSERT_NE(view->getThread(), nullptr);
    press(view->getSearchButton());
    EXPECT_TRUE(view->getThread()->isStopRequested());
    finish(view.get());
    EXPECT_EQ(view->getThread(), nullptr);

    // Nothing found.
    view->getNameValue()->setString("snare");
    press(view->getSearchButton());
    finish(view.get());
    EXPECT_STREQ(view->getStatusText(), "No Files Found...");
}

TEST_F(SearchViewTest, LeavingTheWindowStopsTheSearchAndDropsQueuedResults)
{
    audio("tree/a.wav");
    audio("tree/b.wav");
    Ref<PSearchView> view(make());
    chooseFolder(view.get(), folder / "tree");
    view->getNameValue()->setString("*");
    press(view->getSearchButton());
    ASSERT_NE(view->getThread(), nullptr);
    view->getThread()->waitForExit(); // its results wait in the queue
    EXPECT_TRUE(FMessenger::getMessenger()->isPosted(view.get()));
    view->onDetached(nullptr);
    EXPECT_EQ(view->getThread(), nullptr);
    EXPECT_FALSE(FMessenger::getMessenger()->isPosted(view.get()));
    FMessenger::getMessenger()->dispatch();
    EXPECT_EQ(view->getResults()->getCount(), 0);
    EXPECT_STREQ(view->getStatusText(), "No Files Found...");
}

TEST_F(SearchViewTest, TheAnimationRunsWhileASearchRunsWhenTheSkinHasIt)
{
    {
        Ref<PSearchView> plain(make());
        EXPECT_EQ(plain->getAnimation(), nullptr) << "no picture, no animation";
    }
    UIDescription* skin = UIWizard::instance().getDescription();
    auto* strip = new UBitmap(UPoint(16, 96));
    skin->addBitmap("bmSearchAni", strip);
    strip->release();
    UIDescription::setCurrent(skin);
    audio("tree/a.wav");
    Ref<PSearchView> view(make());
    PSearchAnimation* animation = view->getAnimation();
    ASSERT_NE(animation, nullptr);
    // One 16 × 16 frame, centred between the import button and the panel's right edge.
    const URect import = view->getImportButton()->getFrame();
    EXPECT_EQ(animation->getWidth(), 16);
    EXPECT_EQ(animation->getHeight(), 16);
    EXPECT_EQ(animation->getFrame().left, import.right + (PSearchView::kPanelWidth - import.right - 16) / 2);
    EXPECT_EQ(animation->getFrame().top, import.top + (import.getHeight() - 16) / 2);
    EXPECT_FALSE(animation->isRunning());
    chooseFolder(view.get(), folder / "tree");
    view->getNameValue()->setString("a");
    press(view->getSearchButton());
    EXPECT_TRUE(animation->isRunning());
    finish(view.get());
    EXPECT_FALSE(animation->isRunning());
    UIDescription::setCurrent(nullptr);
    UIWizard::resetForTests();
}

TEST_F(SearchViewTest, ImportTakesTheSelectedFilesThePoolDoesNotUseYet)
{
    audio("tree/take.wav");
    Ref<PSearchView> view(make());
    chooseFolder(view.get(), folder / "tree");
    view->getNameValue()->setString("take");
    press(view->getSearchButton());
    finish(view.get());
    ASSERT_EQ(view->getResults()->getCount(), 1);
    EXPECT_TRUE(view->getImportButton()->getValue()->isEnabled());
    PPool::setImportMode(0);
    press(view->getImportButton());
    EXPECT_EQ(pool->countMedia("PAudioClip"), 1);
    press(view->getImportButton());
    EXPECT_EQ(pool->countMedia("PAudioClip"), 1) << "already used: nothing imported";
    view->getResultList()->deselectAll();
    view->update(view->getResultList(), 0);
    EXPECT_FALSE(view->getImportButton()->getValue()->isEnabled());
    EXPECT_EQ(view->getPreview()->getController()->getClip(), nullptr);
}

}} // namespace
} // namespace lumetra
