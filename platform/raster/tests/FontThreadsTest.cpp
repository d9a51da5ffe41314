#include "platform/raster/Fonts.h"
#include "platform/raster/Port.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace lumetra::raster {
namespace { namespace LUMETRA_UNIT {

// The font cache is the one process-wide state of the raster core; ports on different
// threads measure and draw through it at once.
TEST(FontThreads, PortsOnSeveralThreadsShareTheFontCache) {
    const int16_t families[] = {kTestFontFamily, fontNumber("Monaco"), fontNumber("Lucida Grand")};
    const int16_t expected = textWidth({kTestFontFamily, 12, 0}, "Hello");
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            PixelMap map(64, 16, 32);
            Port port(map);
            for (int i = 0; i < 50; ++i) {
                const int16_t family = families[size_t((t + i) % 3)];
                port.setTextFont(family);
                port.setTextSize(int16_t(9 + (i % 4)));
                port.moveTo(0, 12);
                port.drawString("Hello");
                if (port.stringWidth("Hello") <= 0) ++failures[size_t(t)];
                if (textWidth({kTestFontFamily, 12, 0}, "Hello") != expected) ++failures[size_t(t)];
            }
        });
    for (auto& th : threads) th.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

}} // namespace
} // namespace lumetra::raster
