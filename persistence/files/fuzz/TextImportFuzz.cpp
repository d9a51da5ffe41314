// Outside bytes (a dropped or pasted text file) imported as a string through the
// converter and the text filter: the result never holds more than the bytes given, and
// exporting it again writes its text and one zero byte.
#include "foundation/misc/UConverter.h"
#include "foundation/text/CmString.h"
#include "persistence/PersistenceRegistration.h"
#include "persistence/files/UTextFilter.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerPersistence(), UConverter::getConverter().addFileFilter(new UTextFilter));
    (void)registered;
    auto* source = new FMemoryStream;
    source->setFileType(*UTextFilter::fileType());
    if (size)
        source->write(data, int64_t(size));
    source->rewind();
    CmObject* object = UConverter::getConverter().importObject(*source, "CmString");
    source->release();
    if (!object)
        std::abort(); // anything up to 16 MiB is text
    auto* text = static_cast<CmString*>(object);
    const size_t length = std::strlen(text->text());
    if (length > size || size_t(text->getStr().length()) != length)
        std::abort();
    auto* copy = new FMemoryStream;
    copy->setFileType(*UTextFilter::fileType());
    if (!UConverter::getConverter().exportObject(text, *copy) || copy->getSize() != int64_t(length) + 1 ||
        std::memcmp(copy->getBuffer(), text->text(), length + 1) != 0)
        std::abort();
    copy->release();
    object->release();
    return 0;
}
