#pragma once
// Shared helpers of the framework tests: an in-process host around the test effect.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/framework/tests/BundleScope.h"
#include "effects/framework/tests/bundle/ZovTestEffect.h"
#include "effects/framework/zov/ZovEntry.h"
#include "effects/testhost/HeadlessSurface.h"
#include "effects/testhost/ZovTestHost.h"

namespace zovtest {

inline TestPlugIn* plugInOf(ZovEffectRecord* e) { return static_cast<TestPlugIn*>(static_cast<ZovEffect*>(e->object)); }

// A test effect made through the entry of this process, with a recording host.
struct InProcess {
    lumetra::ZovTestHost host;
    TestPlugIn* effect = nullptr;

    InProcess()
    {
        std::string error;
        if (host.create(&main_macho, &error))
            effect = plugInOf(host.effect());
    }
    ZovEffectRecord* record() { return host.effect(); }
};

// Big-endian float at p.
inline float loadFloatBE(const uint8_t* p) { return std::bit_cast<float>(lumetra::loadBE32(p)); }

// A stereo buffer set of n frames.
struct Buffers {
    std::vector<float> left, right;
    float* ptrs[2];
    Buffers(int32_t n, float value) : left(size_t(n), value), right(size_t(n), value)
    {
        ptrs[0] = left.data();
        ptrs[1] = right.data();
    }
};

}
