// The sample editor on SDL2: opened by a double-click on the demo's sine, it shows in the
// host window the pixels of the headless golden.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/DemoTwin.h"
#include "project/app/tests/SampleEditorScenes.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(PAppSampleEditorSdlTwin, TheSampleEditorADoubleClickOpensShowsInTheHostWindowAsTheGolden)
{
    expectDemoTwinShowsGolden(&showSampleEditorOnDoubleClick, "sample-editor-window");
}

}} // namespace
} // namespace lumetra::testing
