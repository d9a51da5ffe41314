// Parsing a generated skin of 1 MB (header, resources, a scheme section applied to the
// current scheme, and templates of nested views with size expressions that refer to their
// siblings), handed over with its templates resolved, against the peer: the XML reader with
// an empty handler over the same text, the same way (from memory, through the reader's
// buffer). The ratio is the skin layer's own cost per byte of XML; the budget is 100 ms for
// the whole skin.
#include "persistence/streams/FMemoryStream.h"
#include "persistence/xml/FXmlReader.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/SkinRegistration.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIDescriptionParser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace lumetra;

std::string makeSkin(size_t targetSize)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<skin>\n<header>\n"
                    "  <info name=\"Skin-Name\" value=\"Generated\"/>\n"
                    "  <bitmap name=\"Preview-Bitmap\" path=\"images\\preview.png\"/>\n</header>\n<scheme>\n";
    const char* colours[] = {"buttonface", "datafieldback", "select", "frame", "windowback", "labelcolor"};
    for (int i = 0; i < 6; ++i)
        s += "  <color name=\"" + std::string(colours[i]) + "\" value=\"#" + std::to_string(102030 + i * 111) + "\"/>\n";
    s += "  <size name=\"margin\" value=\"4\"/>\n  <font name=\"label\" face=\"Geneva\" size=\"10\"/>\n</scheme>\n"
         "<resources>\n";
    for (int i = 0; i < 400; ++i) {
        const std::string n = std::to_string(i);
        s += "  <bitmap name=\"Bitmap" + n + "\" path=\"images\\b" + n + ".png\" mask=\"#FF00FF\" alpha=\"#C0\"/>\n"
             "  <section name=\"Section" + n + "\" path=\"Bitmap" + n + "\" rect=\"0,0,16,16\"/>\n"
             "  <filmstrip name=\"Strip" + n + "\" path=\"strips/s" + n + ".png\" framecount=\"31\" framealign=\"vertical\"/>\n";
    }
    s += "</resources>\n<templates>\n";
    for (int t = 0; s.size() < targetSize; ++t) {
        const std::string n = std::to_string(t);
        s += "  <template name=\"Window" + n + ":Wide\" size=\"0,0,400,300\" title=\"Window " + n + "\">\n"
             "    <font face=\"Geneva\" size=\"10\">\n"
             "      <button name=\"ok\" size=\"10,10,80,20\" title=\"OK\" tip=\"Accept\"/>\n"
             "      <button name=\"cancel\" size=\"ok.right+8,ok.top,ok.width,ok.height\" title=\"Cancel\"/>\n"
             "      <text name=\"label\" size=\"10,cancel.bottom+6,200,16\" title=\"Level\" options=\"transparent\"/>\n"
             "      <slider name=\"level\" size=\"label.left,label.bottom+4,label.width-20,16\" style=\"horizontal\"/>\n"
             "      <valuebox name=\"value\" size=\"level.right+4,level.top,40,level.height\"/>\n"
             "      <knob name=\"pan\" size=\"value.right+4,value.top,24,24\" bitmap=\"Strip1\"/>\n"
             "      <checkbox name=\"mute\" size=\"10,pan.bottom+4,60,16\" title=\"Mute\"/>\n"
             "      <optmenu name=\"mode\" size=\"mute.right+4,mute.top,100,16\"/>\n"
             "      <image name=\"logo\" size=\"mode.right+4,mode.top,32,32\" bitmap=\"Bitmap3\"/>\n"
             "    </font>\n  </template>\n";
    }
    return s + "</templates>\n</skin>\n";
}

const std::string& skinText()
{
    static const std::string text = makeSkin(1 << 20);
    return text;
}

void prepare()
{
    static const bool done = [] {
        registerSkin();
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        return true;
    }();
    (void)done;
}

void BM_ParseSkin(benchmark::State& state)
{
    prepare();
    const std::string& text = skinText();
    for (auto _ : state) {
        UIDescriptionParser parser(text.data(), int32_t(text.size()));
        const bool ok = parser.parse(nullptr);
        UIDescription* description = parser.takeDescription();
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(description);
        description->release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseSkin)->Unit(benchmark::kMillisecond);

// The reader alone: every callback is the base class's, which does nothing.
class EmptyReader : public FXmlReader {
public:
    using FXmlReader::FXmlReader;
};

void BM_ParseSkinPeer_XmlReaderAlone(benchmark::State& state)
{
    prepare();
    const std::string& text = skinText();
    for (auto _ : state) {
        auto* stream = new FMemoryStream(const_cast<char*>(text.data()), int64_t(text.size()));
        EmptyReader reader(stream, true);
        stream->release();
        const bool ok = reader.parse(nullptr);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseSkinPeer_XmlReaderAlone)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
