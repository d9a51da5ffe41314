// The search pane's walk on a temporary tree: contains and prefix patterns without regard
// to case, files that are not audio passed over, a loop of links not followed, the stop
// flag, and the end message after every result. Run under ThreadSanitizer too.
#include "project/pool/PSearchThread.h"

#include "audio/clips/tests/ClipTestSupport.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/text/CmStr.h"
#include "persistence/files/FPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

// What reaches the pane, in order.
class Receiver : public CmObject {
public:
    bool handleMessage(FMessage* message) override
    {
        if (message->isID(PSearchThread::kFileMessage)) {
            auto* path = dynamic_cast<FPath*>(message->getObject(PSearchThread::kFileAttribute));
            files.push_back(path ? path->getName() : "(none)");
            ended += endedBefore();
        } else if (message->isID(PSearchThread::kEndMessage)) {
            ++ends;
        }
        return true;
    }
    int endedBefore() const { return ends > 0 ? 1 : 0; }
    std::vector<std::string> files;
    int ends = 0;
    int ended = 0; // files that came after the end
};

class SearchThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::startFormats();
        for (const char* name : {"Kick Drum.wav", "backkick.wav", "Snare.wav", "sub/deeper/KICKER.wav", "sub/kick.wav"})
            audio(name);
        testing::writeFile(folder / "kick notes.txt", "not audio");
        testing::writeFile(folder / "sub/kick.wav.txt", "not audio either");
        // A loop: the folder holds a link to its own parent.
        fs::create_symlink(folder.path(), folder / "sub/deeper/loop");
    }
    void TearDown() override { FMessenger::getMessenger()->cancelPosted(&receiver, nullptr); }
    void audio(const std::string& name)
    {
        fs::create_directories(fs::path(folder / name).parent_path());
        test::writeAudio(folder / name, test::AudioShape{});
    }
    // Runs a whole search and delivers what it posted.
    std::set<std::string> search(const char* text, bool stopFirst = false)
    {
        CmStr pattern;
        PSearchThread::makePattern(text, pattern);
        FNPath root(folder.path().c_str(), kPathFolder);
        PSearchThread thread(pattern.text(), &root, &receiver);
        if (stopFirst)
            thread.requestStop();
        EXPECT_TRUE(thread.start(nullptr, PSearchThread::kThreadName));
        EXPECT_TRUE(thread.waitForExit());
        FMessenger::getMessenger()->dispatch();
        return std::set<std::string>(receiver.files.begin(), receiver.files.end());
    }

    testing::TempFolder folder;
    Receiver receiver;
};

TEST(SearchPatternTest, ATextWithoutAStarIsLookedForAnywhere)
{
    struct Case {
        const char* text;
        const char* pattern;
    };
    for (const Case c : {Case{"kick", "*kick*"}, Case{"kick*", "kick*"}, Case{"*", "*"}, Case{"a*b", "a*b"},
                         Case{"k", "*k*"}, Case{"?", "*?*"}}) {
        CmStr pattern;
        PSearchThread::makePattern(c.text, pattern);
        EXPECT_STREQ(pattern.text(), c.pattern) << c.text;
    }
}

TEST_F(SearchThreadTest, ContainsAndPrefixPatternsIgnoreCaseAndSkipWhatIsNotAudio)
{
    struct Case {
        const char* text;
        std::set<std::string> found;
    };
    const Case cases[] = {
        {"kick", {"Kick Drum.wav", "backkick.wav", "KICKER.wav", "kick.wav"}},
        {"KICK*", {"Kick Drum.wav", "KICKER.wav", "kick.wav"}},
        {"snare", {"Snare.wav"}},
        {"*.wav", {"Kick Drum.wav", "backkick.wav", "Snare.wav", "KICKER.wav", "kick.wav"}},
        {"nothing like it", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        receiver = Receiver();
        EXPECT_EQ(search(c.text), c.found);
        EXPECT_EQ(receiver.files.size(), c.found.size()) << "each once: the loop is not followed";
        EXPECT_EQ(receiver.ends, 1);
        EXPECT_EQ(receiver.ended, 0) << "the end comes last";
    }
}

TEST_F(SearchThreadTest, AStopEndsTheWalkAfterTheEntryInProgress)
{
    search("*", true);
    EXPECT_LE(receiver.files.size(), 1u);
    EXPECT_EQ(receiver.ends, 1);
}

TEST_F(SearchThreadTest, WithoutAReceiverTheThreadReturnsAtOnce)
{
    FNPath root(folder.path().c_str(), kPathFolder);
    PSearchThread thread("*", &root, nullptr);
    ASSERT_TRUE(thread.start(nullptr, PSearchThread::kThreadName));
    ASSERT_TRUE(thread.waitForExit());
    EXPECT_FALSE(FMessenger::getMessenger()->isPosted(&receiver));
}

}} // namespace
} // namespace lumetra
