#include "project/trackpanels/ScoreSkinFonts.h"

#include "foundation/object/FInitializer.h"
#include "score/data/ScTextAttrib.h"
#include "ui/skin/UFontDesc.h"

#include <cstring>

namespace lumetra {

namespace {

class SkinFontTable : public ScFontTable {
public:
    int32_t count() const override { return countFontDescs(); }
    const char* nameAt(int32_t index) const override
    {
        const UFontDesc* desc = index >= 0 ? fontDescAt(index) : nullptr;
        return desc ? desc->descriptionName.text() : nullptr;
    }
    int32_t indexOf(const char* name) const override
    {
        const UFontDesc* desc = name ? findFontDescExact(name) : nullptr;
        if (!desc)
            return -1;
        for (int32_t i = 0; i < countFontDescs(); ++i)
            if (fontDescAt(i) == desc)
                return i;
        return -1;
    }
    int32_t defaultIndex() const override
    {
        const UFontDesc* desc = getDefaultFontDesc();
        for (int32_t i = 0; desc && i < countFontDescs(); ++i)
            if (fontDescAt(i) == desc)
                return i;
        return 0;
    }
};

bool startScoreFonts()
{
    static const SkinFontTable table;
    setScoreFontTable(&table);
    initDefaultScoreFont();
    return true;
}

} // namespace

void installScoreSkinFonts()
{
    static FInitializer start(&startScoreFonts, "ScFontDesc");
}

} // namespace lumetra
