// Plug-in bundles whose editors fail: the host lives on, the effect gets the generic editor
// with a note; a working editor opens in the host once its probe passed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "zovhost/editors/ZOVFXEditor.h"
#include "zovhost/editors/ZOVFXEditorView.h"
#include "zovhost/editors/ZOVFXParamEditor.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Runs the hostile bundle from a temporary copy, with host_ as the parent view of its editors. The
// environment variable and the manager's static probe settings outlive a test, so TearDown resets
// them.
class EditorSafetyTest : public PlugInTest {
protected:
    void TearDown() override
    {
        ::unsetenv("FIXTURE_HOSTILE");
        AFxManager::resetEditorProbesForTesting();
        AFxManager::setEditorProbeTimeout(10000);
        if (host_ != nullptr)
            host_->release();
        // host_ is released before the base class tears down, and the copied bundle is deleted
        // only afterwards.
        PlugInTest::TearDown();
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }
    // The effect of the hostile fixture bringing the editor `behaviour` names.
    ANEffect* effectWith(const char* behaviour, int32_t timeoutMs = 300)
    {
        // folder_ holds one path, so a second call forgets the earlier folder; a test that loops
        // must delete it first.
        folder_ = makeTemporaryFolder("editor-safety");
        copyBundle(fixtureBundle("Hostile"), folder_);
        // Earlier probe results are dropped, and the timeout and variable set, before build()
        // makes the manager for this behaviour.
        AFxManager::resetEditorProbesForTesting();
        AFxManager::setEditorProbeTimeout(timeoutMs);
        ::setenv("FIXTURE_HOSTILE", behaviour, 1);
        AFxManager& m = build(folder_);
        const int32_t id = m.newInstance(indexOf("Fixture Hostile"));
        // A negative id means no instance was made; the caller gets null and must check for it.
        return id >= 0 ? m.findInstanceEffect(id) : nullptr;
    }
    UView* host_ = new UView(URect(0, 0, 800, 600), "host");
    std::string folder_;
};

TEST_F(EditorSafetyTest, AFailedEditorIsReplacedByTheGenericEditorWithANote)
{
    for (const char* behaviour : {"editor-crash-open", "editor-crash-draw", "editor-hang"}) {
        SCOPED_TRACE(behaviour);
        ANEffect* effect = effectWith(behaviour);
        ASSERT_NE(effect, nullptr);
        // Checked first, so the generic pane below cannot come from an effect that simply has no
        // editor.
        ASSERT_TRUE(effect->hasEditor);
        ::testing::internal::CaptureStderr();
        UView* pane = effect->openEditor("", host_);
        ::testing::internal::GetCapturedStderr();
        ASSERT_NE(pane, nullptr);
        EXPECT_NE(dynamic_cast<ZOVFXParamEditor*>(pane), nullptr);
        ASSERT_FALSE(alerts.records().empty());
        EXPECT_EQ(alerts.records().back().request.message,
                  "The plug-in's editor failed its test and was replaced by the generic editor.");
        closeEffectEditor(effect);
        host_->removeChild(pane);
        pane->release();
        // Ends this round's manager before its folder goes, as the next effectWith() builds both
        // anew.
        AFxManager::destroy();
        std::filesystem::remove_all(folder_);
    }
}

TEST_F(EditorSafetyTest, AWorkingEditorOpensInTheHostAfterItsProbe)
{
    ANEffect* effect = effectWith("editor-good", 8000);
    ASSERT_NE(effect, nullptr);
    // Outside a shown window the view is not attached: it is opened by hand here.
    UView* pane = ANEffect::getEditorFactory()->createPane(effect, "", host_, false, false);
    auto* own = dynamic_cast<ZOVFXEditor*>(pane);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(alerts.records().empty());
    ASSERT_NE(own->getEditorView(), nullptr);
    // The pane came straight from the factory, so the test ties it to the effect itself before
    // opening the view.
    effect->setEditorPane(pane);
    ASSERT_TRUE(own->getEditorView()->openEditor());
    EXPECT_EQ(own->getEditorView()->getWidth(), 200);
    // EditorWindowTest gets the same height for an area 150 high with the header below it: 150 +
    // 41 = 191.
    EXPECT_EQ(own->getEditorView()->getHeight(), 191);
    EXPECT_EQ(effect->editor, pane);
    closeEffectEditor(effect);
    // Closing may remove the view or leave it there unopened; either passes. The pane is released
    // only below, so `own` can still be asked.
    EXPECT_FALSE(own->getEditorView() != nullptr && own->getEditorView()->isOpened());
    EXPECT_EQ(effect->editor, nullptr);
    host_->removeChild(pane);
    pane->release();
}

}} // namespace
} // namespace lumetra::testing
