#pragma once
// What the tests of LV2 plug-ins through lumetra-cli share: the installed plug-ins (Debian's
// swh-lv2, x42-plugins and calf-plugins) linked into a test's own LV2 folder, the skip where
// they are missing (a failure where LUMETRA_REQUIRE_SMOKE is set, as in CI), and the float
// samples of a rendered file.
#include "project/cli/tests/CliTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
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
inline std::vector<float> samples(const std::string& wave)
{
    const std::string raw = wave + ".raw";
    const CliRun run = test::runProgram("/usr/bin/sox", {"-V1", wave, "-t", "raw", "-e", "floating-point", "-b", "32", raw});
    EXPECT_EQ(run.code, 0) << run.err;
    const std::string bytes = testing::readFile(raw);
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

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

} // namespace lumetra::test

#define SKIP_UNLESS_INSTALLED(installed)                                                                          \
    do {                                                                                                         \
        if (!(installed)) {                                                                                      \
            if (::lumetra::test::required())                                                                     \
                FAIL() << "the LV2 plug-ins the test needs are not installed (scripts/bootstrap installs them)"; \
            GTEST_SKIP() << "the LV2 plug-ins the test needs are not installed";                                 \
        }                                                                                                        \
    } while (false)
