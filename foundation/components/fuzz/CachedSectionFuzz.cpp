// Restores a module from a settings section built from the input: the keys a cached
// module section holds, with values taken from the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/components/ComponentsRegistration.h"
#include "foundation/components/FComponentScanner.h"
#include "foundation/components/FModule.h"
#include "foundation/settings/FDefaults.h"
#include "persistence/files/FPath.h"

using namespace lumetra;

namespace {

// The order matters: the first five keys belong to the whole module, and those from index 5 on
// belong to a class and get a "Class NN - " prefix below.
const char* const kKeys[] = {"Vendor", "Url", "Email", "Flags", "NumClasses", "CID", "Cardinality", "Category", "Name"};

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    // Reading past the end yields zero, so an input cut off in the middle of an entry still
    // produces a complete one.
    uint8_t byte() { return at < size ? data[at++] : 0; }
    std::string text()
    {
        const size_t length = byte() * 2u; // up to 510 bytes: longer than any field
        std::string out;
        while (out.size() < length && more())
            out.push_back(char(byte()));
        return out;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerComponents(), true);
    (void)registered;
    FDefaults section("Components/Fuzz.bundle", 1);
    Reader in{data, size};
    while (in.more()) {
        const uint8_t selector = in.byte();
        // The remainder picks the key and the top bit picks the value's type, independently, so
        // keys also get values of the wrong type. Selector 0x85 is 133, remainder 7, "Category";
        // with a next byte of 14 the entry is "Class 02 - Category", stored as an integer.
        const char* key = kKeys[selector % 9];
        std::string name = key;
        if (selector % 9 >= 5) {
            char prefix[32];
            std::snprintf(prefix, sizeof prefix, "Class %02i - ", int(in.byte() % 12));
            name = std::string(prefix) + key;
        }
        if (selector & 0x80) {
            int32_t value = int32_t(uint32_t(in.byte()) << 24 | uint32_t(in.byte()) << 16 | uint32_t(in.byte()) << 8 | in.byte());
            section.setInt(name.c_str(), value);
        } else {
            section.setString(name.c_str(), in.text().c_str());
        }
    }
    // Nothing needs to exist at this path: the section alone supplies what is restored.
    FNPath path("/nonexistent/Components/Fuzz.bundle", kPathPackage);
    auto* module = new FModule(&path);
    FComponentScanner::instance().registerFromCache(&section, module);
    FComponentManager::resetForTesting();
    module->release();
    return 0;
}
