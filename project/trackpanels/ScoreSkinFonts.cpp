/*
 * Makes the skin's font descriptions available to the score code through an adapter that holds no
 * data of its own, so each lookup reads the skin's table as it is then.
 */
#include "project/trackpanels/ScoreSkinFonts.h"

#include "foundation/object/FInitializer.h"
#include "score/data/ScTextAttrib.h"
#include "ui/skin/UFontDesc.h"

#include <algorithm>

namespace lumetra {

namespace {

// The description's number in the skin's table; -1 when it is not there.
int32_t numberOf(const UFontDesc* desc)
{
    // Compares addresses, not names; a null description skips the loop and gives -1.
    for (int32_t i = 0; desc && i < countFontDescs(); ++i)
        if (fontDescAt(i) == desc)
            return i;
    return -1;
}

class SkinFontTable : public ScFontTable {
public:
    int32_t count() const override { return countFontDescs(); }
    const char* nameAt(int32_t index) const override
    {
        // A negative index never reaches fontDescAt(), and no description means a null name.
        const UFontDesc* desc = index >= 0 ? fontDescAt(index) : nullptr;
        return desc ? desc->descriptionName.text() : nullptr;
    }
    int32_t indexOf(const char* name) const override { return numberOf(findFontDescExact(name)); }
    // A default font that is not in the table (-1) becomes number 0.
    int32_t defaultIndex() const override { return std::max<int32_t>(numberOf(getDefaultFontDesc()), 0); }
};

bool startScoreFonts()
{
    // Static because setScoreFontTable() is given its address. The table goes in before the
    // default font, which is taken from it.
    static const SkinFontTable table;
    setScoreFontTable(&table);
    initDefaultScoreFont();
    return true;
}

} // namespace

void installScoreSkinFonts()
{
    // Being a local static, the initializer is constructed on the first call only.
    static FInitializer start(&startScoreFonts, "ScFontDesc");
}

} // namespace lumetra
