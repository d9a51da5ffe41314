/*
 * Registers the symbol class on every call, while a function-local static keeps the palette to one
 * added symbol.
 */
#include "score/symbols/TimeSignature.h"

#include "foundation/object/FClass.h"

namespace lumetra {

void registerTimeSignSymbol()
{
    registerClass<ScTimeSignSymbol>(ScSymbol::classRecord(), nullptr);
    static const bool added = [] {
        ScSymbolPalette::instance().addSymbol(new ScTimeSignSymbol());
        return true;
    }();
    (void)added;
}

} // namespace lumetra
