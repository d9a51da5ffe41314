// Untrusted bytes as a score settings set: the sets travel inside projects received from
// others. The first byte picks the set and the form: even bytes the binary form of set
// (byte / 2) % 12, odd bytes its attribute tree as XML.
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "score/data/ScTextAttrib.h"
#include "score/model/Score.h"
#include "score/settings/ScSettingsSets.h"
#include "score/settings/ScoreSettingsRegistration.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

lumetra::CmObject* makeSet(int kind)
{
    using namespace lumetra;
    switch (kind) {
    case 0: return new ScoreSetup();
    case 1: return new ScFeatures();
    case 2: return new ScStatusSet();
    case 3: return new ScSetSwitches();
    case 4: return new ScHWHStyleSet();
    case 5: return new ScChordSet();
    case 6: return new ScChordFontSet();
    case 7: return new ScAccSet();
    case 8: return new ScBeamSet();
    case 9: {
        auto* set = new ScTextSet();
        set->initDefaults();
        return set;
    }
    case 10: return new ScSpacingSet();
    default: return new ScFontDescSaver();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerScoreSettings(), setScoreUnit(16), true);
    (void)registered;
    if (size < 1)
        return 0;
    const bool tree = (data[0] & 1) != 0;
    const int kind = (data[0] >> 1) % 12;
    std::vector<uint8_t> bytes(data + 1, data + size);
    CmObject* set = makeSet(kind);
    FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    if (tree) {
        FXmlArchive archive(&stream, false);
        static const FClassAllowList allowed{"ScFontDesc", "ScNamedFontDesc"};
        archive.setClassFilter(&allowed);
        if (archive.readElement("t"))
            (void)archive.restoreRoot("r", set);
    } else {
        FBinaryArchive archive(&stream, false);
        static const FClassAllowList allowed{"ScFontDesc", "ScNamedFontDesc"};
        archive.setClassFilter(&allowed);
        (void)archive.readContents(set);
    }
    // Whatever was read, the text set answers ten fonts.
    if (kind == 9 && static_cast<ScTextSet*>(set)->getList().getCount() != ScTextSet::kEntries)
        __builtin_trap();
    set->release();
    namedFontSets().removeAll();
    return 0;
}
