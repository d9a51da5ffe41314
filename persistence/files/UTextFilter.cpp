/*
 * Moves text between CmString objects and the stream that UConverter sets on the filter before a
 * call and takes away afterwards. read gathers everything in a local string before touching its
 * target, while write sends the text in one piece. A start-up hook adds one instance to the
 * converter.
 */
#include "persistence/files/UTextFilter.h"

#include <cstring>
#include <string>

#include "foundation/misc/UConverter.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmString.h"
#include "persistence/files/FFileType.h"
#include "persistence/streams/FStream.h"

namespace lumetra {

UTextFilter::UTextFilter() : UFileFilter(fileType(), "CmString") {}

const FFileType* UTextFilter::fileType()
{
    // Kept out of the registry that recognises paths: only the filter needs it.
    static const FFileType type("Text File", "TEXT", "txt", "txt", "text/plain");
    return &type;
}

bool UTextFilter::read(CmObject* target)
{
    FStream* stream = getStream();
    // The class name must match exactly; an object of a derived class is refused.
    if (!stream || !target || std::strcmp(target->getClassName(), "CmString") != 0)
        return false;
    std::string text; // gathered first: appending chunk by chunk to a CmStr copies it each time
    char chunk[kChunkSize + 1];
    int64_t total = 0;
    for (bool more = true; more;) {
        int32_t count = 0;
        while (count < kChunkSize) {
            // Reading single bytes fills each chunk to 255 unless the stream ends, so chunk
            // borders don't depend on how the stream delivers data.
            if (stream->read(chunk + count, 1) != 1) {
                more = false;
                break;
            }
            ++count;
        }
        total += count;
        // Checked before the target changes. Bytes behind a zero count too: 16,777,216 pass, one
        // more fails.
        if (total > kMaxTextBytes)
            return false;
        chunk[count] = 0;
        // With 300 bytes and a single zero at offset 10, the first chunk adds 10 bytes and the
        // second its 45.
        text.append(chunk); // a zero byte ends the chunk's part
    }
    static_cast<CmString*>(target)->getStr().append(text.c_str(), int32_t(text.size()));
    return true;
}

bool UTextFilter::write(CmObject* target)
{
    FStream* stream = getStream();
    if (!stream || !target || std::strcmp(target->getClassName(), "CmString") != 0)
        return false;
    const CmStr& text = static_cast<CmString*>(target)->getStr();
    // An empty text still writes one byte.
    const int64_t length = text.length() + 1;
    return stream->write(text.text(), length) == length;
}

namespace {

bool addTextFilter()
{
    return UConverter::getConverter().addFileFilter(new UTextFilter);
}

} // namespace

void registerTextFilterClasses()
{
    registerClass<UTextFilter>(UFileFilter::classRecord(), &createDefaultInstance<UTextFilter>);
    static FInitializer start(&addTextFilter, "UConverter");
}

} // namespace lumetra
