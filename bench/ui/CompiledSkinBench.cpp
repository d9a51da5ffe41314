// A generated skin of 1 MB of XML read whole from its compiled cache against its peer, the
// same skin parsed from its XML with its templates resolved, both from memory, so that
// each side times its reader alone. The ratio is what the cache saves a full load.
#include "foundation/text/UTranslator.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/SkinRegistration.h"
#include "ui/skin/UICompiledSkin.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIDescriptionParser.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

using namespace lumetra;

// Resources of every bitmap kind, a scheme, and windows of rows of controls placed by
// size expressions.
std::string generatedSkin(size_t targetSize)
{
    // The text grows in three parts: a fixed head with the scheme, a fixed number of resources,
    // and then as many templates as the target size needs.
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<skin><header>"
                    "<info name=\"Skin-Name\" value=\"Cached\"/><info name=\"Application\" value=\"Lumetra\"/>"
                    "</header><scheme><size name=\"margin\" value=\"6\"/><color name=\"frame\" color=\"#203040\"/>"
                    "</scheme><resources>\n";
    // Each section cuts its piece from the Face of the same number, named in its path. The
    // templates below refer to Face1, Knob2, Knob3, Part4 and Knob5, so the count must stay above
    // 5 for those names to exist.
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        s += "<bitmap name=\"Face" + n + "\" path=\"faces/f" + n + ".png\" alpha=\"#A0\"/>"
             "<filmstrip name=\"Knob" + n + "\" path=\"knobs/k" + n + ".png\" framecount=\"64\"/>"
             "<section name=\"Part" + n + "\" path=\"Face" + n + "\" rect=\"2,2,18,18\"/>\n";
    }
    s += "</resources><templates>\n";
    // The size is tested before a template is added, so the result overshoots the target by less
    // than one template plus the closing tags. The number keeps the template names distinct.
    for (int t = 0; s.size() < targetSize; ++t) {
        const std::string n = std::to_string(t);
        // The size expressions name controls written earlier in the same template: pan leans on
        // gain, solo on mute, level on solo and caption on level. Keep that order when adding
        // controls, so that each reference points backwards.
        s += "<template name=\"Channel" + n + "\" size=\"0,0,120,400\" title=\"Channel " + n + "\" background=\"Face1\">"
             "<row width=\"10\" height=\"4\" margin=\"2\">"
             "<knob name=\"gain\" size=\"4,4,32,32\" bitmap=\"Knob2\" defaultval=\"64\" tip=\"Gain\"/>"
             "<knob name=\"pan\" size=\"gain.right+4,gain.top,32,32\" bitmap=\"Knob3\"/>"
             "<text name=\"name\" size=\"4,gain.bottom+4,112,16\" style=\"border\" bgcolor=\"#FFFFFF\"/>"
             "</row><slider name=\"fader\" size=\"40,80,24,200\" style=\"vertical\" handle=\"Part4\"/>"
             "<switch name=\"mute\" size=\"4,290,30,18\" style=\"onoff\" bitmap=\"Knob5\" title=\"M\"/>"
             "<switch name=\"solo\" size=\"mute.right+4,mute.top,30,18\" style=\"onoff\" title=\"S\"/>"
             "<valuebox name=\"level\" size=\"4,solo.bottom+4,60,16\" defaultval=\"0\"/>"
             "<label name=\"caption\" size=\"level.right+4,level.top,48,16\" title=\"dB\"/></template>\n";
    }
    return s + "</templates></skin>\n";
}

// The same skin in both forms. The cache is written from the description parsed out of this very
// XML, so the two benchmarks load equal content.
struct Prepared {
    std::string xml;
    std::string cache;
};

// Built once, by whichever benchmark asks first, and shared from then on. Both call it ahead of
// their timed loop, so neither generation nor compiling is measured.
const Prepared& prepared()
{
    static const Prepared data = [] {
        registerSkin();
        UTranslator::instance().resetForTesting("us");
        // One scheme fills all three places. The reference held here is given up as soon as
        // setSchemes() has been handed the object.
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        Prepared p;
        // 1 << 20 is 1,048,576 bytes, which fits the 32-bit length the parser takes.
        p.xml = generatedSkin(1 << 20);
        UIDescriptionParser parser(p.xml.data(), int32_t(p.xml.size()));
        // Without a parsed skin and a written cache there is nothing to compare, so a failure of
        // either ends the whole run.
        if (!parser.parse(nullptr))
            std::abort();
        UIDescription* description = parser.takeDescription();
        auto* out = new FMemoryStream;
        if (!writeCompiledSkin(out, description))
            std::abort();
        // The bytes are copied out before the stream is released, because the buffer belongs to
        // the stream.
        p.cache.assign(reinterpret_cast<const char*>(out->getBuffer()), size_t(out->getSize()));
        out->release();
        description->release();
        return p;
    }();
    return data;
}

void BM_LoadFromCompiledCache(benchmark::State& state)
{
    const Prepared& p = prepared();
    // The shared data is const, so the stream gets a writable copy. It is made once, outside the
    // timing, and outlives each stream opened on it.
    std::string bytes = p.cache;
    for (auto _ : state) {
        auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
        UICompiledSkinReader reader(stream);
        UIDescription* description = readCompiledSkin(reader, false);
        // SkipWithError() marks the run as failed but doesn't leave the loop body. The lines below
        // still run with a null description, hence the check before its release.
        if (!description)
            state.SkipWithError("the cache did not read");
        benchmark::DoNotOptimize(description);
        if (description)
            description->release();
        stream->release();
    }
    // Both sizes are reported, so the load times can be read against the bytes each side had to
    // process.
    state.counters["cache_bytes"] = double(p.cache.size());
    state.counters["xml_bytes"] = double(p.xml.size());
}
BENCHMARK(BM_LoadFromCompiledCache)->Unit(benchmark::kMillisecond);

void BM_PeerParseXml(benchmark::State& state)
{
    const Prepared& p = prepared();
    for (auto _ : state) {
        // A new parser for each pass, so its construction counts towards the time, as the stream
        // and reader do on the cache side.
        UIDescriptionParser parser(p.xml.data(), int32_t(p.xml.size()));
        // The description is taken only after a successful parse, and from then on this loop must
        // release it.
        UIDescription* description = parser.parse(nullptr) ? parser.takeDescription() : nullptr;
        if (!description)
            state.SkipWithError("the XML did not parse");
        benchmark::DoNotOptimize(description);
        if (description)
            description->release();
    }
    state.counters["xml_bytes"] = double(p.xml.size());
}
BENCHMARK(BM_PeerParseXml)->Unit(benchmark::kMillisecond);

} // namespace

// The stock main is enough here, because prepared() does the registration itself.
BENCHMARK_MAIN();
