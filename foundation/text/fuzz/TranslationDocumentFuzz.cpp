// Untrusted bytes as a translation document, as a skin may merge one in: the parse must end
// with a result, never a crash, whatever the nesting or the lengths. The first byte picks
// the active language.
#include "foundation/FoundationRegistration.h"
#include "foundation/text/UTranslator.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (lumetra::registerFoundation(), true);
    (void)registered;
    static const char* const kCodes[] = {"us", "de", "fr", "jp"};
    // A translator of its own, so that every run frees what it read.
    lumetra::UTranslator translator;
    translator.resetForTesting(kCodes[size ? data[0] % 4 : 0]);
    std::string document(reinterpret_cast<const char*>(data), size);
    if (size)
        document.erase(0, 1);
    translator.addTranslations(document.data(), static_cast<int32_t>(document.size()));
    (void)translator.translate("Yes");
    (void)translator.findEnglish("Ja");
    return 0;
}
