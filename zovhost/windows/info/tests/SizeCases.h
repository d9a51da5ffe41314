#pragma once
// Sizing a window through a table of asked and expected sizes, with a check of what must
// follow the window at each size.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "ui/windows/UWindow.h"

namespace lumetra::testing {

struct SizeCase {
    int32_t w, h, expectedW, expectedH;
};

inline void expectSizes(UWindow* window, std::initializer_list<SizeCase> cases, const std::function<void()>& run,
                        const std::function<void(const SizeCase&)>& follows)
{
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        window->setSize(UPoint(c.w, c.h));
        run();
        EXPECT_EQ(window->getWidth(), c.expectedW);
        EXPECT_EQ(window->getHeight(), c.expectedH);
        follows(c);
    }
}

} // namespace lumetra::testing
