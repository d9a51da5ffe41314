// "Score Custom Palettes" is a file a user may copy from elsewhere: any bytes must either be
// refused or leave a custom palette of symbol descriptions and a word list of word entries
// only, whose words can be picked by every index without harm, and which write back.
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "score/data/ScSymbolPalette.h"
#include "score/data/ScoreDataRegistration.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerScoreData(), true);
    (void)registered;

    auto* palette = new ScSymbolPalette();
    FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
    {
        FXmlArchive archive(&stream, false);
        auto* tree = new FAttributes();
        if (archive.parseElement(ScSymbolPalette::kRootTag, *tree))
            palette->loadAttributes(*tree);
        tree->release();
    }
    for (int32_t i = 0; i < palette->userPalette().getCount(); ++i)
        if (!dynamic_cast<ScSymbolDesc*>(palette->userPalette().at(i)))
            std::abort();
    const int32_t words = palette->userText().getCount();
    for (int32_t i = 0; i < words; ++i)
        if (!dynamic_cast<ScWordPaletteEntry*>(palette->userText().at(i)))
            std::abort();
    for (int32_t i = 0; i <= words; ++i) {
        palette->pick(ScSymbolPalette::kWordTag | uint32_t(i));
        if ((palette->getCurrentWord() != nullptr) != (i < words))
            std::abort();
    }
    auto* out = new FAttributes();
    palette->saveAttributes(*out);
    out->release();
    palette->release();
    return 0;
}
