#pragma once
// What the tests of LV2 plug-ins through lumetra-cli share: the installed plug-ins (Debian's
// swh-lv2, x42-plugins and calf-plugins) linked into a test's own LV2 folder, the skip where
// they are missing (a failure where LUMETRA_REQUIRE_SMOKE is set, as in CI), and the float
// samples of a rendered file.
#include "project/cli/tests/CliFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::test {

namespace lv2fs = std::filesystem;

constexpr const char* kSystemLv2 = "/usr/lib/lv2";

inline bool required()
{
    const char* v = std::getenv("LUMETRA_REQUIRE_SMOKE");
    return v && *v && std::string(v) != "0";
}

// The float samples of a Wave file, interleaved, as sox decodes them.
inline std::vector<float> samples(const std::string& wave) { return soxSamples<float>(wave); }

// The Monosynth alone, as a bundle of its own.
inline bool installMonosynth(const lv2fs::path& lv2)
{
    const lv2fs::path calf = lv2fs::path(kSystemLv2) / "calf.lv2";
    if (!lv2fs::exists(calf / "calf.so") || !lv2fs::exists(calf / "Monosynth.ttl"))
        return false;
    lv2fs::create_directories(lv2 / "monosynth.lv2");
    std::ofstream(lv2 / "monosynth.lv2/manifest.ttl")
        << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "<http://calf.sourceforge.net/plugins/Monosynth> a lv2:Plugin ;\n"
           "    lv2:binary <file://" << (calf / "calf.so").string() << "> ;\n"
           "    rdfs:seeAlso <file://" << (calf / "Monosynth.ttl").string() << "> .\n";
    return true;
}

// Calf plug-ins alone, each as a bundle of its own (the whole bundle holds some fifty).
inline bool installCalf(const lv2fs::path& lv2, std::initializer_list<const char*> names)
{
    const lv2fs::path calf = lv2fs::path(kSystemLv2) / "calf.lv2";
    for (const char* name : names) {
        if (!lv2fs::exists(calf / "calf.so") || !lv2fs::exists(calf / (std::string(name) + ".ttl")))
            return false;
        const lv2fs::path dir = lv2 / ("calf-" + std::string(name) + ".lv2");
        lv2fs::create_directories(dir);
        std::ofstream(dir / "manifest.ttl")
            << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
               "<http://calf.sourceforge.net/plugins/" << name << "> a lv2:Plugin ;\n"
               "    lv2:binary <file://" << (calf / "calf.so").string() << "> ;\n"
               "    rdfs:seeAlso <file://" << (calf / (std::string(name) + ".ttl")).string() << "> .\n";
    }
    return true;
}

// Points a test's lumetra-cli runs at its own LV2 shell (the bundle copied into the test's
// plug-in folder), LV2 folder and scan cache while it lives; LV2_BUNDLE and LV2_SUPPRESSIONS
// come from the test program's build.
class Lv2Environment {
public:
    explicit Lv2Environment(const testing::TempFolder& folder) : folder_(folder.path())
    {
        for (const char* sub : {"lv2", "cache"})
            lv2fs::create_directories(folder_ / sub);
        lv2fs::copy(LV2_BUNDLE, folder_ / "data/zov/LV2.zov", lv2fs::copy_options::recursive);
        ::setenv("LV2_PATH", (folder_ / "lv2").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (folder_ / "cache").c_str(), 1);
        const char* kept = std::getenv("LSAN_OPTIONS");
        keptLsan_ = kept ? kept : "";
        ::setenv("LSAN_OPTIONS", (std::string("suppressions=") + LV2_SUPPRESSIONS).c_str(), 1);
    }
    ~Lv2Environment()
    {
        ::unsetenv("LV2_PATH");
        ::unsetenv("XDG_CACHE_HOME");
        ::unsetenv("LUMETRA_TEST_LV2_MARK");
        ::setenv("LSAN_OPTIONS", keptLsan_.c_str(), 1);
    }
    Lv2Environment(const Lv2Environment&) = delete;
    Lv2Environment& operator=(const Lv2Environment&) = delete;

    // The installed bundle, linked into the test's LV2_PATH; false when it is not installed.
    bool install(const std::string& bundle) const
    {
        const lv2fs::path from = lv2fs::path(kSystemLv2) / bundle;
        if (!lv2fs::exists(from / "manifest.ttl"))
            return false;
        lv2fs::create_directory_symlink(from, folder_ / "lv2" / bundle);
        return true;
    }

private:
    lv2fs::path folder_;
    std::string keptLsan_;
};

// A command-line test with its LV2 environment.
class Lv2Fixture : public CliFixture {
protected:
    void SetUp() override
    {
        CliFixture::SetUp();
        lv2_.emplace(folder);
    }
    void TearDown() override
    {
        lv2_.reset();
        CliFixture::TearDown();
    }
    bool install(const std::string& bundle) { return lv2_->install(bundle); }

private:
    std::optional<Lv2Environment> lv2_;
};

} // namespace lumetra::test

#define SKIP_UNLESS_INSTALLED(installed)                                                                          \
    do {                                                                                                         \
        if (!(installed)) {                                                                                      \
            if (::lumetra::test::required())                                                                     \
                FAIL() << "the LV2 plug-ins the test needs are not installed (scripts/bootstrap installs them)"; \
            GTEST_SKIP() << "the LV2 plug-ins the test needs are not installed";                                 \
        }                                                                                                        \
    } while (false)
