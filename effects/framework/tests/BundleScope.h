#pragma once
// Code of a test program runs from no bundle; a BundleScope makes the editors made while it
// lasts find their resources in the bundle at root (a folder with Contents/Resources).

#include <string>

#include "effects/framework/editor/ZovBundle.h"

namespace zovtest {

struct BundleScope {
    explicit BundleScope(const std::string& root)
    {
        if (!gBundleRef)
            gBundleRef = new ZovBundleRef{root, 1};
        else
            ++gBundleRef->references;
    }
    ~BundleScope() { ExitMachOLibrary(); }
    BundleScope(const BundleScope&) = delete;
    BundleScope& operator=(const BundleScope&) = delete;
};

}
