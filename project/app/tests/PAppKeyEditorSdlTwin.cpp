// The key editor on SDL2: opened by a double-click on the demo's MIDI part, it shows in the
// host window the pixels of the headless golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/DemoTwin.h"
#include "project/app/tests/KeyEditorScenes.h"

#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(PAppKeyEditorSdlTwin, TheKeyEditorADoubleClickOpensShowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showKeyEditorOnDoubleClick, "key-editor-demo-part");
}

}} // namespace
} // namespace lumetra::testing
