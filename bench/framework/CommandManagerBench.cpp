// Start-up of the command registry: 2,000 commands registered from a key table while 2,000
// assignments wait in the pending list, after a 2,000-entry load of the XML key commands
// file (which fills that list), against the same registration and load with a file that
// lists no keys, so nothing waits. Registration scans the pending list once per command
// (n x m); the target is well under 100 ms for the whole start-up.
#include "framework/FrameworkRegistration.h"
#include "framework/GCommandManager.h"
#include "persistence/attributes/FXmlArchive.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace lumetra;

constexpr int32_t kCommands = 2000;

struct Table {
    std::vector<std::string> names;
    std::vector<GKeyTableEntry> rows;
    Table()
    {
        names.reserve(kCommands);
        for (int32_t i = 0; i < kCommands; ++i)
            names.push_back("Command " + std::to_string(i));
        for (int32_t i = 0; i < kCommands; ++i) {
            // 2,000 distinct keys: each printable character but the upper-case letters,
            // then each named key, with each of the 16 modifier sets.
            const int32_t characters = int32_t(printable().size());
            const UKeyCode key = i < characters * 16
                                     ? UKeyCode(int8_t(printable()[size_t(i % characters)]), 0, uint8_t(i / characters))
                                     : UKeyCode(0, uint8_t(1 + (i - characters * 16) % 57),
                                                uint8_t((i - characters * 16) / 57));
            rows.push_back({categories()[size_t(i % 20)].c_str(), names[size_t(i)].c_str(), key});
        }
    }
    static const std::string& printable()
    {
        static const std::string list = [] {
            std::string made;
            for (char c = 33; c < 127; ++c)
                if (c < 'A' || c > 'Z')
                    made += c;
            return made;
        }();
        return list;
    }
    static const std::vector<std::string>& categories()
    {
        static const std::vector<std::string> list = [] {
            std::vector<std::string> made;
            for (int32_t i = 0; i < 20; ++i)
                made.push_back("Category " + std::to_string(i));
            return made;
        }();
        return list;
    }
};

const Table& table()
{
    static const Table made;
    return made;
}

// Writes the file once: with keys, every command gets one other than its default (the
// table's keys shifted by one row).
void writeFile(bool withKeys)
{
    GCommandManager source;
    const Table& t = table();
    for (int32_t i = 0; i < kCommands; ++i) {
        source.getCommand(t.rows[size_t(i)].category, t.rows[size_t(i)].name);
        if (withKeys)
            source.assignKey(t.rows[size_t(i)].category, t.rows[size_t(i)].name,
                             t.rows[size_t((i + 1) % kCommands)].key);
    }
    FXmlArchive::saveFile(withKeys ? "Bench Keys" : "Bench No Keys", "KeyCommands", &source);
}

void prepare()
{
    static const bool done = [] {
        registerFramework();
        const std::string folder =
            (std::filesystem::temp_directory_path() / ("lumetra-bench-keys-" + std::to_string(::getpid()))).string();
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        writeFile(true);
        writeFile(false);
        return true;
    }();
    (void)done;
}

void startUp(benchmark::State& state, bool withKeys)
{
    prepare();
    const Table& t = table();
    for (auto _ : state) {
        auto* manager = new GCommandManager;
        FXmlArchive::loadFile(withKeys ? "Bench Keys" : "Bench No Keys", "KeyCommands", manager);
        manager->registerKeyTable(t.rows.data(), kCommands);
        benchmark::DoNotOptimize(manager->getAssignments().size());
        state.PauseTiming();
        if (withKeys && manager->getPendingAssignments().size() != size_t(kCommands))
            state.SkipWithError("the load did not fill the pending list");
        manager->release();
        state.ResumeTiming();
    }
}

void BM_StartUpWithPendingAssignments(benchmark::State& state) { startUp(state, true); }
void BM_StartUpWithoutPendingAssignments(benchmark::State& state) { startUp(state, false); }

BENCHMARK(BM_StartUpWithPendingAssignments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpWithoutPendingAssignments)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
