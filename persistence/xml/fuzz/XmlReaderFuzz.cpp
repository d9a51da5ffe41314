// Untrusted bytes through the XML reader: any input must end the parse with a status, never
// a crash, whatever the nesting. The first byte chooses the reader's shape.
#include "persistence/PersistenceRegistration.h"
#include "persistence/streams/FMemoryStream.h"
#include "persistence/xml/FXmlReader.h"

namespace {

// Parses the content of every element recursively, as subclasses do, and touches every
// value it is handed.
class RecursiveReader : public lumetra::FXmlReader {
public:
    using FXmlReader::FXmlReader;
    bool recurse = false;
    uint32_t sum = 0;

    bool startElement(const char* name, const lumetra::CmArray& attributes, bool isEmpty, void* context) override
    {
        sum += static_cast<uint8_t>(name[0]);
        for (int32_t i = 0; i < attributes.getCount(); ++i)
            sum += static_cast<uint32_t>(static_cast<lumetra::FXmlAttribute*>(attributes.at(i))->value.length());
        return !recurse || isEmpty || parse(context);
    }
    void characters(const char* text, int32_t length, void*) override
    {
        if (length > 0)
            sum += static_cast<uint8_t>(text[length - 1]);
    }
    void comment(const char* text, void*, bool) override { sum += static_cast<uint8_t>(text[0]); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (lumetra::registerPersistence(), true);
    (void)registered;
    uint8_t shape = size ? data[0] : 0;
    auto* stream = new lumetra::FMemoryStream;
    if (size > 1)
        stream->write(data + 1, int64_t(size - 1));
    stream->rewind();
    {
        RecursiveReader reader(stream, (shape & 1) == 0);
        reader.recurse = (shape & 2) != 0;
        reader.setOptions((shape & 4) ? lumetra::FXmlReader::kReportComments : 0);
        reader.parse(nullptr);
        lumetra::CmStr line;
        reader.getLineText(line);
        (void)reader.getErrorText();
        (void)reader.getCurrentElementName();
    }
    stream->release();
    return 0;
}
