// The text of a time value and the parsing of typed text, against their peers on the same
// times: TTime::split alone (the fields the text is made of), and a bare print of the
// same five fields with the domain's format.

#include "foundation/text/CmStr.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "transport/values/ValuesRegistration.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace lumetra {
namespace {

constexpr int32_t kValues = 256;

// The benchmarks pass domain ids as their range argument. The musical domain comes from the
// transport, as it depends on tempo and signature maps that an id alone doesn't carry; the others
// are built from the id.
TTimeDomain domainOf(int64_t id) { return id == kDomainMusical ? gTransport().getMusicalDomain() : TTimeDomain(int32_t(id)); }

// The times are first set in seconds, from 0.37 to 3496.42, and only then moved to the domain
// asked for. Each domain is thus measured on the same instants, not on the same raw numbers.
std::vector<TTime> times(const TTimeDomain& domain)
{
    std::vector<TTime> v;
    for (int32_t i = 0; i < kValues; ++i)
        v.emplace_back(gSecondsDomain, 0.37 + i * 13.71);
    for (TTime& t : v)
        t.setDomain(domain);
    return v;
}

// Peer: the display fields of each time.
void BM_Split(benchmark::State& state)
{
    std::vector<TTime> v = times(domainOf(state.range(0)));
    for (auto _ : state)
        for (const TTime& t : v) {
            TTimeFields fields;
            t.split(fields);
            benchmark::DoNotOptimize(fields);
        }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_Split)->Arg(kDomainMusical)->Arg(kDomainSeconds)->Arg(kDomain25fps);

// Peer: the fields split beforehand, printed with the domain's format into a buffer.
void BM_BarePrint(benchmark::State& state)
{
    const TTimeDomain domain = domainOf(state.range(0));
    std::vector<TTimeFields> fields;
    // Splitting happens before the timed loop, so the figure holds the printing alone.
    for (const TTime& t : times(domain)) {
        fields.emplace_back();
        t.split(fields.back());
    }
    const char* format = domain.getInfo().format;
    for (auto _ : state)
        for (const TTimeFields& f : fields) {
            char buffer[96];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            // The arguments must match the domain's format, a string first and then the five
            // fields, since a format known only at run time gets no check from the compiler.
            // snprintf cuts the text at the buffer's size.
            std::snprintf(buffer, sizeof buffer, format, "", f.field[0], f.field[1], f.field[2], f.field[3], f.field[4]);
#pragma GCC diagnostic pop
            benchmark::DoNotOptimize(buffer);
        }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_BarePrint)->Arg(kDomainMusical)->Arg(kDomainSeconds)->Arg(kDomain25fps);

// The values are built before the timing and released after it, and a single CmStr takes all the
// texts. Only getText() is measured.
void BM_GetText(benchmark::State& state)
{
    std::vector<TTimeValue*> values;
    for (const TTime& t : times(domainOf(state.range(0))))
        values.push_back(new TTimeValue(t, false));
    CmStr text;
    for (auto _ : state)
        for (const TTimeValue* value : values) {
            value->getText(text);
            benchmark::DoNotOptimize(text.text());
        }
    state.SetItemsProcessed(state.iterations() * kValues);
    for (TTimeValue* value : values)
        value->release();
}
BENCHMARK(BM_GetText)->Arg(kDomainMusical)->Arg(kDomainSeconds)->Arg(kDomain25fps);

void BM_SetText(benchmark::State& state)
{
    std::vector<TTime> v = times(domainOf(state.range(0)));
    // front() is valid because times() returns kValues elements, never an empty vector. The one
    // value is reused for making the texts and for parsing them.
    TTimeValue value(v.front().getDomain(), false);
    std::vector<std::string> texts;
    CmStr text;
    for (const TTime& t : v) {
        value.setTime(t);
        value.getText(text);
        // Copied into a string of its own, because the next getText() overwrites the CmStr. The
        // parser is thus fed exactly what getText() writes for these times.
        texts.emplace_back(text.text());
    }
    for (auto _ : state)
        for (const std::string& typed : texts) {
            value.setText(typed.c_str());
            // Reads the parsed result back, so the work of setText() has a visible use.
            benchmark::DoNotOptimize(value.getRawValue());
        }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_SetText)->Arg(kDomainMusical)->Arg(kDomainSeconds)->Arg(kDomain25fps);

} // namespace
} // namespace lumetra

int main(int argc, char** argv)
{
    // Must run before the benchmarks, which create time values and ask the transport for its
    // musical domain.
    lumetra::registerTransportValues();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
