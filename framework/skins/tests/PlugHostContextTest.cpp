// The host context plug-ins receive: its two faces and the settings object, what each
// operation answers, and the bounds of the buffers a plug-in hands in.
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GApplicationHooks.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "framework/skins/GPlugHostContext.h"
#include "ui/windows/tests/AppTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Answers the actions of one command with a fixed answer.
class CommandTarget : public CmObject {
public:
    // Claims only messages that carry a GAction named "Go" and returns false for the rest. A
    // perform message is counted and gets performAnswer, any other message gets queryAnswer, so a
    // test can tell running a command from asking about it.
    bool handleMessage(FMessage* message) override
    {
        auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
        if (!action || std::strcmp(action->getName().text(), "Go") != 0)
            return false;
        if (message->isID(kActionPerform))
            ++performed;
        setMessageAnswer(message, message->isID(kActionPerform) ? performAnswer : queryAnswer);
        return true;
    }
    int32_t performAnswer = 1;
    int32_t queryAnswer = 1;
    int performed = 0;
};

// The host context is one shared instance, so the tests work on the same object and only the
// settings pool is reset around each of them.
class PlugHostContext : public AppTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    // Resetting on both sides matters because one test fills the pool and then closes it.
    void SetUp() override { FDefaultPool::resetForTesting(); }
    void TearDown() override { FDefaultPool::resetForTesting(); }
    GPlugHostContext& context = GPlugHostContext::instance();
    UPlugApplicationInterface* app = context.getApplicationInterface();
    UPlugUIServices* services = context.getServicesInterface();
};

// The answer depends on the identifier and not on the face asked: the base identifier yields the
// application face even through the services face, so a caller can compare that pointer to see
// that both belong to one object.
TEST_F(PlugHostContext, EitherFaceAnswersTheOthersIdentifiersAndNeitherIsCounted)
{
    const struct {
        const uint8_t* iid;
        void* face;
    } rows[] = {
        {CmUnknownInterface::iidBytes, app},
        {kPlugApplicationIID, app},
        {kPlugApplicationIID2, app},
        {kPlugUIServicesIID, services},
        {kPlugSettingsIID, nullptr},
        {kPlugValueIID, nullptr},
    };
    for (CmUnknownInterface* asked : {static_cast<CmUnknownInterface*>(app), static_cast<CmUnknownInterface*>(services)})
        for (const auto& row : rows) {
            // The non-null start value shows that a refused identifier also sets the result to
            // null.
            void* got = reinterpret_cast<void*>(1);
            EXPECT_EQ(asked->queryInterface(row.iid, &got), row.face ? kCmResultOk : kCmResultNoInterface);
            EXPECT_EQ(got, row.face);
        }
    // Each round takes one reference and gives back two, yet the answer stays 1, so surplus
    // releases do not end the context.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(app->addRef(), 1u);
        EXPECT_EQ(app->release(), 1u);
        EXPECT_EQ(services->release(), 1u);
    }
    UPlugSettingsInterface* settings = services->getSettings();
    ASSERT_NE(settings, nullptr);
    // The settings object has a fixed count too: two releases without an addRef both answer 1.
    EXPECT_EQ(settings->release(), 1u);
    EXPECT_EQ(settings->release(), 1u);
    void* got = nullptr;
    EXPECT_EQ(settings->queryInterface(kPlugSettingsIID, &got), kCmResultOk);
    EXPECT_EQ(got, settings);
    EXPECT_EQ(settings->queryInterface(kPlugUIServicesIID, &got), kCmResultNoInterface);
    EXPECT_EQ(settings->setInt("Plug", "n", 1), 1) << "still usable after the releases";
    EXPECT_EQ(&GPlugHostContext::instance(), &context);
}

TEST_F(PlugHostContext, TheApplicationFaceNamesTheProgramAndCopiesWholePathsOnly)
{
    // The answer is an empty string and not null, checked before the block below creates an
    // application.
    EXPECT_STREQ(app->getApplicationName(), "") << "no application object";
    {
        TestApplication application("Lumetra");
        application.setVersion("2.0", "2.0 build 7");
        EXPECT_STREQ(app->getApplicationName(), "Lumetra");
        EXPECT_STREQ(app->getVersion(), "2.0");
        EXPECT_STREQ(app->getVersionInfo(), "2.0 build 7");
        // 0 means that the path was handed to the application, 1 that it was refused. The list of
        // opened files then has to hold this one path, which proves that the empty and the null
        // path never got there.
        EXPECT_EQ(app->openFile("/tmp/Song ünd.lmp"), 0);
        EXPECT_EQ(app->openFile(""), 1);
        EXPECT_EQ(app->openFile(nullptr), 1);
        EXPECT_EQ(application.opened, std::vector<std::string>{"/tmp/Song ünd.lmp"});
    }

    // The folder's buffer holds 1024 bytes with the terminator.
    const int32_t size = UPlugApplicationInterface::kFolderSize;
    // With 1024 bytes, paths of 1022 and 1023 characters fit together with their terminator, while
    // 1024 and 1025 do not.
    for (const int32_t length : {size - 2, size - 1, size, size + 1}) {
        // The eight bytes beyond the size, filled with the same mark, make a write past the end
        // visible when a path is refused.
        std::string buffer(size_t(size) + 8, '#');
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        const std::string path = "/" + std::string(size_t(length) - 1, 'p');
#pragma GCC diagnostic pop
        const int32_t answer = GPlugHostContext::copyFolderPath(path, buffer.data());
        if (length < size) {
            EXPECT_EQ(answer, 0) << length;
            EXPECT_STREQ(buffer.c_str(), path.c_str());
        } else {
            EXPECT_EQ(answer, 1) << length;
            EXPECT_EQ(buffer, std::string(size_t(size) + 8, '#')) << "nothing written";
        }
    }
    char folder[UPlugApplicationInterface::kFolderSize];
    char* pointer = folder;
    // The call takes the address of a buffer pointer, hence the extra variable; a null address is
    // accepted and also answers 0.
    EXPECT_EQ(app->getApplicationFolder(&pointer), 0);
    EXPECT_EQ(app->getApplicationFolder(nullptr), 0);
    void* word = folder;
    EXPECT_EQ(app->clearPointer(&word), 0);
    EXPECT_EQ(word, nullptr);
    EXPECT_EQ(app->clearPointer(nullptr), 0);

    // The third mark would survive if two letters were written without a terminator, and the
    // comparison below would fail.
    char language[UPlugApplicationInterface::kLanguageSize] = {'?', '?', '?'};
    EXPECT_EQ(app->getLanguage(language), 0);
    EXPECT_EQ(std::string(language), std::string(UTranslator::instance().getLanguage()).substr(0, 2));
    char text[16];
    EXPECT_EQ(app->translate("Cancel", text, sizeof text), 0);
    EXPECT_STREQ(text, UTranslatedString{"Cancel"}.getText());
    // A zero size, a null text and a null buffer each answer 2.
    EXPECT_EQ(app->translate("Cancel", text, 0), 2);
    EXPECT_EQ(app->translate(nullptr, text, 16), 2);
    EXPECT_EQ(app->translate("Cancel", nullptr, 16), 2);
}

TEST_F(PlugHostContext, CommandsRunOrAnswerWhetherTheyAreEnabled)
{
    GCommandManager::instance().addCommand(new GCommand("Plug Test", "Go", nullptr));
    CommandTarget target;
    GApplicationHooks::get().addCommandTarget(&target);
    // Maps the target's answer to the caller's. When the command is run, 1 becomes 0, 0 becomes 1
    // and -1 becomes 4; when it is only asked about, 1 becomes 0 and both others become 1, so -1
    // is told apart from 0 only by running.
    const struct {
        int32_t performAnswer, queryAnswer;
        int32_t executed, asked;
    } rows[] = {{1, 1, 0, 0}, {0, 0, 1, 1}, {-1, -1, 4, 1}};
    for (const auto& row : rows) {
        target.performAnswer = row.performAnswer;
        target.queryAnswer = row.queryAnswer;
        // The last argument decides: 1 runs the command, 0 asks whether it is enabled.
        EXPECT_EQ(app->command("Plug Test", "Go", 1), row.executed) << row.performAnswer;
        EXPECT_EQ(app->command("Plug Test", "Go", 0), row.asked) << row.queryAnswer;
    }
    // Three rows ran the command once each, and their three questions added nothing.
    EXPECT_EQ(target.performed, 3) << "asking runs nothing";
    // The target claims only "Go", so this name stays unanswered and gives 1, as null names do.
    EXPECT_EQ(app->command("Plug Test", "Missing", 1), 1);
    EXPECT_EQ(app->command(nullptr, nullptr, 0), 1);
    // The target is a local object, so it has to leave the hooks before the test ends or they
    // would keep a dangling pointer.
    GApplicationHooks::get().removeCommandTarget(&target);
}

// Here 1 means success and 0 refusal, the reverse of the application face's answers. One settings
// pointer is used throughout, even after the pool beneath it is closed.
TEST_F(PlugHostContext, SettingsAreTypedAndGoWithTheStore)
{
    UPlugSettingsInterface* settings = services->getSettings();
    EXPECT_EQ(settings->setInt("Plug", "count", 5), 1);
    EXPECT_EQ(settings->setFloat("Plug", "gain", 0.25), 1);
    EXPECT_EQ(settings->setString("Plug", "name", "Größe"), 1);
    ASSERT_NE(FDefaultPool::getSection("Plug", 0, false), nullptr) << "sections of version 0";

    int32_t integer = -1;
    double real = -1;
    EXPECT_EQ(settings->getInt("Plug", "count", &integer), 1);
    EXPECT_EQ(integer, 5);
    EXPECT_EQ(settings->getFloat("Plug", "gain", &real), 1);
    EXPECT_EQ(real, 0.25);
    EXPECT_STREQ(settings->getString("Plug", "name"), "Größe");
    // Only an entry of the type asked for answers.
    integer = -1;
    real = -1;
    // Numbers are not converted either: 0.25 is no integer and the integer 5 is not read as a
    // real. The -1 marks show that a refused read leaves the caller's variable alone.
    EXPECT_EQ(settings->getInt("Plug", "name", &integer), 0);
    EXPECT_EQ(settings->getInt("Plug", "gain", &integer), 0);
    EXPECT_EQ(integer, -1);
    EXPECT_EQ(settings->getFloat("Plug", "count", &real), 0);
    EXPECT_EQ(real, -1);
    EXPECT_EQ(settings->getString("Plug", "count"), nullptr);
    EXPECT_EQ(settings->getInt("Plug", "missing", &integer), 0);
    EXPECT_EQ(settings->getString("Other", "missing"), nullptr);

    // After the close the settings object can still be called, but writes answer 0 and the entries
    // stored above are no longer found.
    FDefaultPool::close();
    EXPECT_EQ(settings->setInt("Plug", "count", 6), 0);
    EXPECT_EQ(settings->setFloat("Plug", "gain", 1), 0);
    EXPECT_EQ(settings->setString("Plug", "name", "x"), 0);
    EXPECT_EQ(settings->getInt("Plug", "count", &integer), 0);
    EXPECT_EQ(settings->getString("Plug", "name"), nullptr);
}

// Unlike the shared faces, a value is really counted. createValue hands over one reference and
// queryInterface adds a second, so the two releases answer 1 and then 0, after which the pointer
// must not be used.
TEST_F(PlugHostContext, ACreatedValueBelongsToTheCaller)
{
    UPlugValueInterface* value = services->createValue();
    ASSERT_NE(value, nullptr);
    void* face = nullptr;
    EXPECT_EQ(value->queryInterface(kPlugValueIID, &face), kCmResultOk);
    EXPECT_EQ(value->release(), 1u);
    EXPECT_EQ(value->release(), 0u) << "the caller's reference was the last";
}

}} // namespace
} // namespace lumetra::testing
