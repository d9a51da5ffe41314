// A plug-in answers createPlugInView with fuzzed sizes, a fuzzed 128-byte view name and
// fuzzed description bytes (which also serve as every resource it is asked for): whatever
// it claims, the host must build a view or none and never read or write past a buffer.
//
// Input: int32 first size, int32 second size, int32 resource size lie (each most
// significant byte first; 0x7FFFFFFF keeps the honest answer), 128 bytes of view name,
// then the description.
#include "ui/draw/UIEventCollection.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/UPlugDialog.h"
#include "ui/skin/fuzz/SkinFuzzSetup.h"
#include "ui/skin/tests/FakePlugin.h"
#include "ui/windows/UView.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace lumetra;

constexpr int32_t kHonest = 0x7FFFFFFF;

int32_t word(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    prepareSkinFuzzing();
    constexpr size_t kHeader = 12 + UPlugDescriptionProvider::kViewNameSize;
    if (size < kHeader)
        return 0;
    auto* plugin = new testing::FakePlugObject(std::string(reinterpret_cast<const char*>(data) + kHeader, size - kHeader));
    // Sizes far above the bound are refused before anything is allocated; between the text's
    // size and the bound they only cost memory, so the fuzzer keeps them small.
    const int32_t first = word(data), second = word(data + 4), lie = word(data + 8);
    if (first != kHonest)
        plugin->reportedSize = first > 4096 && first <= kMaxPlugDescriptionSize ? 4096 : first;
    if (second != kHonest)
        plugin->secondSize = second;
    plugin->resourceLie = lie == kHonest || (lie > 4096 && lie < (int32_t(16) << 20)) ? 0 : lie;
    std::memcpy(plugin->viewName, data + 12, sizeof plugin->viewName);
    for (const char* name : {"/a.bmp", "/b.png", "/c.bmp"})
        plugin->files[name] = plugin->text;
    plugin->controller = new testing::FakeController;
    plugin->controller->publish("Gain", 1);
    if (UView* view = createPlugInView(plugin->unknown(), "fuzz", nullptr))
        view->release();
    plugin->unknown()->release();
    UIEventCollection::instance().reset();
    UIWizard::resetForTests();
    return 0;
}
