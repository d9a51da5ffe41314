// Untrusted bytes as an XML object file: reading, resolving every placeholder and writing
// the tree again must end cleanly, whatever the nesting, references and classes.
#include "persistence/PersistenceRegistration.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/attributes/fuzz/FuzzWalk.h"
#include "persistence/streams/FMemoryStream.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"

namespace {

// An object that resolves the members its tree names, so that files can build chains and
// cycles of references.
class Linked : public lumetra::FShared {
    LUMETRA_DECLARE_CLASS(Linked, lumetra::FShared)
public:
    bool saveAttributes(lumetra::FAttributes& tree) override { return tree.setInt("v", value); }
    bool loadAttributes(lumetra::FAttributes& tree) override
    {
        value = tree.getInt("v");
        // A stream or sub-tree comes with a reference of the caller's; anything else is lent.
        if (lumetra::CmObject* next = tree.getObject("next"))
            if (next->isA("FMemoryStream") || next->isA("FAttributes"))
                next->release();
        (void)tree.getObject("other", "Linked");
        return value >= 0;
    }
    int64_t value = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        lumetra::registerPersistence();
        lumetra::registerClass<Linked>(lumetra::FShared::classRecord(), &lumetra::createDefaultInstance<Linked>);
        return true;
    }();
    (void)registered;
    static const lumetra::FClassAllowList allowed{"Linked", "Attributes", "FAttributes"};
    const bool roots = size > 0 && (data[0] & 1);
    auto* stream = new lumetra::FMemoryStream;
    if (size > 1)
        stream->write(data + 1, int64_t(size - 1));
    stream->rewind();
    {
        lumetra::FXmlArchive archive(stream, false);
        archive.setClassFilter(&allowed);
        auto* tree = new lumetra::FAttributes();
        if (roots) {
            archive.readElement("Doc");
            Linked target;
            archive.restoreRoot("a", &target);
            (void)archive.getRootReference("b");
        } else {
            archive.parseElement("Doc", *tree);
            lumetra::fuzzing::walkTree(*tree);
            tree->rewindAll();
            auto* out = new lumetra::FMemoryStream;
            {
                lumetra::FXmlArchive writer(out, true);
                writer.writeElement("Doc", *tree);
            }
            out->release();
        }
        tree->release();
    }
    stream->release();
    return 0;
}
