/*
 * Drives the scripted prompt double and the installable backend through the calls a dialog makes,
 * checking the answers, the recorded requests and the count of unscripted runs.
 */
#include "platform/dialogs/TextPrompt.h"

#include <gtest/gtest.h>

namespace lumetra::dialogs {
namespace { namespace LUMETRA_UNIT {

TEST(TextPromptTest, ScriptedPromptsAnswerInOrderAndCancelWhatNobodyScripted)
{
    ScriptedTextPrompts prompts;
    prompts.type("Swing 16");
    prompts.accept();
    prompts.cancel();
    const TextPromptRequest request{"Type In Preset Name", "Name", "Straight", false};
    EXPECT_EQ(prompts.run(request), (TextPromptAnswer{true, "Swing 16"}));
    // accept() was scripted without text, so the answer carries the request's own initial text,
    // "Straight".
    EXPECT_EQ(prompts.run(request), (TextPromptAnswer{true, "Straight"}));
    EXPECT_FALSE(prompts.run(request).confirmed);
    EXPECT_EQ(prompts.unscriptedCount(), 0);
    EXPECT_FALSE(prompts.run(request).confirmed);
    EXPECT_EQ(prompts.unscriptedCount(), 1);
    // The fourth run had no script left, yet its request is recorded like the three before it.
    ASSERT_EQ(prompts.requests().size(), 4u);
    EXPECT_EQ(prompts.requests()[0].label, "Name");
}

TEST(TextPromptTest, TheHostWithoutAWindowCancelsAndAnInstalledBackendServes)
{
    EXPECT_FALSE(textPromptBackend().run(TextPromptRequest{"T", "Name", "x", false}).confirmed);
    ScriptedTextPrompts prompts;
    prompts.type("typed");
    setTextPromptBackend(&prompts);
    EXPECT_EQ(textPromptBackend().run(TextPromptRequest{}).text, "typed");
    // prompts is local to this test, so the backend is reset before it goes out of scope.
    setTextPromptBackend(nullptr);
    EXPECT_FALSE(textPromptBackend().run(TextPromptRequest{}).confirmed);
}

}} // namespace
} // namespace lumetra::dialogs
