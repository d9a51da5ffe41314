#pragma once
// The console report, then each subject's time as a ratio of its peers' times, measured in
// the same run: the median where the run repeats (--benchmark_repetitions), else the one
// measurement. Benchmarks are named by their function and arguments ("BM_x/2048").

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lumetra {

class PeerRatioReporter : public benchmark::ConsoleReporter {
public:
    enum class Clock { wall, cpu };
    struct Peer {
        std::string title;
        std::string name;
    };
    struct Row {
        std::string title;
        std::string name;
        int64_t samples; // per iteration: the report gives ns per 8 samples too
        std::vector<Peer> peers;
        const char* items = "samples"; // what the samples are
    };

    explicit PeerRatioReporter(Clock clock, std::string heading) : clock_(clock), heading_(std::move(heading)) {}
    void add(Row row) { rows_.push_back(std::move(row)); }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (run.error_occurred || !(median || single))
                continue;
            const double perIteration = clock_ == Clock::wall ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name.append("/").append(run.run_name.args);
            nanoseconds_[name] = perIteration / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%s (%s time, %s)\n", heading_.c_str(), clock_ == Clock::wall ? "wall" : "CPU",
                    nanoseconds_.empty() ? "nothing ran" : "ratio = subject / peer");
        for (const Row& row : rows_) {
            const auto subject = nanoseconds_.find(row.name);
            if (subject == nanoseconds_.end())
                continue;
            std::printf("  %-28s %9.2f ns per 8 %s", row.title.c_str(), subject->second * 8.0 / double(row.samples),
                        row.items);
            for (const Peer& peer : row.peers) {
                const auto found = nanoseconds_.find(peer.name);
                if (found != nanoseconds_.end() && found->second > 0)
                    std::printf("  x %s %.2f", peer.title.c_str(), subject->second / found->second);
            }
            std::printf("\n");
        }
        std::fflush(stdout);
    }

private:
    Clock clock_;
    std::string heading_;
    std::vector<Row> rows_;
    std::map<std::string, double> nanoseconds_;
};

// A name from its parts, appended one by one (a literal added to a string draws a false
// overlap warning from this compiler).
inline std::string joined(std::initializer_list<std::string> parts)
{
    std::string name;
    for (const std::string& part : parts)
        name.append(part);
    return name;
}

// A benchmark program's whole run: the library's own arguments (anything else is refused),
// every benchmark, then the rows `addRows` gives the reporter.
template <class AddRows>
int runWithPeerRatios(int argc, char** argv, PeerRatioReporter::Clock clock, std::string heading, AddRows addRows)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    PeerRatioReporter reporter(clock, std::move(heading));
    addRows(reporter);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// The instruction set a function built with target_clones("avx2", "default") runs here.
inline const char* cloneInstructionSet() { return __builtin_cpu_supports("avx2") ? "avx2" : "sse2"; }

} // namespace lumetra
