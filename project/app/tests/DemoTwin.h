#pragma once
// One run of an SDL2 twin over the demo project: the program's skin installed, the demo made,
// the scene shown on both backends, and both pictures required to be a golden of the
// headless tests.
#include "project/app/tests/AppFixture.h"

#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace lumetra::testing {

using DemoScene = std::function<raster::PixelMap(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                                 ui::HeadlessBackend* script, const std::string& project)>;

// `prepare` changes the demo before the program opens it (once for both backends).
using DemoPreparation = std::function<bool(const std::filesystem::path& folder, const std::string& project)>;

inline void expectDemoTwinShowsGolden(const DemoScene& scene, const std::string& golden,
                                      const DemoPreparation& prepare = nullptr)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    AppFolders folders;
    folders.installProgramSkin();
    const std::string project = makeDemoProject(folders.root() / "demo");
    ASSERT_FALSE(project.empty());
    if (prepare) {
        ASSERT_TRUE(prepare(folders.root() / "demo", project));
    }
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend* script) {
        return scene(server, screen, script, project);
    });
    expectGolden(twin.headlessCapture(), LUMETRA_APP_TEST_DATA, golden);
    expectGolden(twin.hostCapture(), LUMETRA_APP_TEST_DATA, golden);
}

} // namespace lumetra::testing
