// A compiled skin cache is read from disk, where an older program, a crash or a user may
// have left anything: every input must give a description or null, never crash, leak or
// allocate more than the input can hold.
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/SkinRegistration.h"
#include "ui/skin/UICompiledSkin.h"
#include "ui/skin/UIDescription.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static bool ready = [] {
        registerSkin();
        FInitializer::runAll();
        // The seeds are written for this language.
        UTranslator::instance().resetForTesting("us");
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        return true;
    }();
    (void)ready;
    std::vector<uint8_t> bytes(data, data + size);
    for (bool headerOnly : {true, false}) {
        auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
        UICompiledSkinReader state(stream);
        if (UIDescription* description = readCompiledSkin(state, headerOnly))
            description->release();
        stream->release();
    }
    return 0;
}
