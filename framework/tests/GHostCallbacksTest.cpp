// The host services without an application: status codes of every function, the
// translation's room rule, the language code's bound and the command calls.
#include "framework/GHostCallbacks.h"

#include "foundation/text/UTranslator.h"
#include "framework/GApplicationHooks.h"
#include "framework/GActionProcessor.h"
#include "framework/tests/CommandTestSupport.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using HostCallbacks = CommandFixture;

// Makes a one-entry table with German as its only language. Both texts go into the XML unescaped,
// so they must not contain markup characters.
void addTranslation(const char* english, const char* german)
{
    const std::string document = "<LanguageTable><language key=\"de\">Deutsch</language></LanguageTable>"
                                 "<StringTable><String Key=\"" +
                                 std::string(english) + "\"><de>" + german + "</de></String></StringTable>";
    ASSERT_TRUE(UTranslator::instance().addTranslations(document.c_str(), 0));
}

TEST_F(HostCallbacks, TranslateNeedsRoomForTheZero)
{
    // The translator is a single shared instance: its language is set before the table is added,
    // and the reset at the end keeps German out of later tests.
    UTranslator::instance().resetForTesting("de");
    addTranslation("Save", "Sichern"); // 7 characters
    // Two outcomes differ: a size below 1 or a null text is an argument error and leaves the
    // buffer alone, while a buffer that is merely too small gets an empty text and kHostOk. A text
    // without translation comes back as it is and follows the same rule: 12 characters need a size
    // of 13.
    struct Case {
        const char* english;
        int32_t size;
        int32_t status;
        const char* text; // null: the buffer is left alone
    } cases[] = {
        {"Save", 9, kHostOk, "Sichern"},
        {"Save", 8, kHostOk, "Sichern"},
        {"Save", 7, kHostOk, ""}, // size = length: the zero does not fit
        {"Save", 1, kHostOk, ""},
        {"Save", 0, kHostBadArguments, nullptr},
        {"Save", -1, kHostBadArguments, nullptr},
        {nullptr, 8, kHostBadArguments, nullptr},
        {"Untranslated", 13, kHostOk, "Untranslated"},
        {"Untranslated", 12, kHostOk, ""},
    };
    for (const Case& c : cases) {
        char buffer[16] = "untouched";
        EXPECT_EQ(hostTranslate(c.english, buffer, c.size), c.status) << c.size;
        EXPECT_STREQ(buffer, c.text ? c.text : "untouched") << c.size;
    }
    EXPECT_EQ(hostTranslate("Save", nullptr, 8), kHostBadArguments);
    UTranslator::instance().resetForTesting();
}

TEST_F(HostCallbacks, NullArgumentsDoNothingAndAnswerZero)
{
    EXPECT_EQ(hostGetLanguage(nullptr), kHostOk);
    EXPECT_EQ(hostGetApplicationFolder(nullptr), kHostOk);
    // The second way to pass no buffer: the outer pointer is valid and the one it points to is
    // null.
    char* none = nullptr;
    EXPECT_EQ(hostGetApplicationFolder(&none), kHostOk);
    EXPECT_EQ(hostResetHandle(nullptr), kHostOk);
    int value = 0;
    void* handle = &value;
    // Takes the address of the handle, since the call sets the caller's own variable to null.
    EXPECT_EQ(hostResetHandle(&handle), kHostOk);
    EXPECT_EQ(handle, nullptr);
    // Without an application: empty texts, and nothing opens.
    EXPECT_STREQ(hostGetApplicationName(), "");
    EXPECT_STREQ(hostGetApplicationVersion(), "");
    EXPECT_STREQ(hostGetApplicationVersionInfo(), "");
    EXPECT_EQ(hostOpenFile("/etc/hostname"), kHostFailed);
    EXPECT_EQ(hostDoCommand(nullptr, "Save", true), kHostBadArguments);
    EXPECT_EQ(hostDoCommand("File", nullptr, false), kHostBadArguments);
}

TEST_F(HostCallbacks, TheLanguageCodeTakesAtMostThreeBytes)
{
    for (const char* language : {"de", "jp", "english"}) {
        UTranslator::instance().resetForTesting(language);
        char buffer[8];
        // The fill shows how far the call writes: two letters and a zero, then the x at index 3
        // must still be there. For "english" the buffer starts with e, n, zero, x.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(hostGetLanguage(buffer), kHostOk);
        EXPECT_EQ(std::string(buffer, 3), std::string(language, 2) + '\0') << language;
        EXPECT_EQ(buffer[3], 'x') << language;
    }
    UTranslator::instance().resetForTesting();
}

TEST_F(HostCallbacks, CommandsAnswerByStatus)
{
    // Performed: 0; refused or not handled: 1; enabled 0, not enabled 1.
    struct Case {
        int32_t perform, query;
        // The third case answers 2 to the perform message, which is neither 1 nor 0, and it too
        // must come out as kHostFailed.
        int32_t executed, enabled;
    } cases[] = {{1, 1, kHostOk, kHostOk}, {0, 0, kHostFailed, kHostFailed}, {2, 0, kHostFailed, kHostFailed}};
    for (const Case& c : cases) {
        application->answers[kActionPerform] = c.perform;
        application->answers[kActionQuery] = c.query;
        EXPECT_EQ(hostDoCommand("File", "Save", true), c.executed) << c.perform;
        EXPECT_EQ(hostDoCommand("File", "Save", false), c.enabled) << c.query;
    }
    // A window of the blocking kind in front: not now.
    application->answers[kActionPerform] = 1;
    UDesktop desktop;
    UWindow dialog(URect(10, 10, 100, 100), 0u, "dialog");
    // The application would still answer 1, so kHostNotNow comes from the window alone; once it is
    // removed the same call succeeds.
    desktop.addWindow(&dialog, UDesktop::kModalPlane);
    EXPECT_EQ(hostDoCommand("File", "Save", true), kHostNotNow);
    desktop.removeWindow(&dialog);
    EXPECT_EQ(hostDoCommand("File", "Save", true), kHostOk);
    // The desktop is a local of this test, so the static pointer is cleared before it goes out of
    // scope.
    UDesktop::setDesktop(nullptr);
    // The temporary command never enters the manager.
    EXPECT_EQ(manager().findCommand("File", "Save"), nullptr);
}

}} // namespace
} // namespace lumetra
