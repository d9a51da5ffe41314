// Document bytes through the text buffer's record: a read never crashes, keeps a used
// length within the capacity, and what it accepted writes back and reads again the same.
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/texteditor/TextEditorRegistration.h"
#include "ui/texteditor/UTextEditorWindow.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (lumetra::registerTextEditor(), true);
    (void)registered;
    using namespace lumetra;
    uint8_t none = 0;
    FMemoryStream stream(size ? const_cast<uint8_t*>(data) : &none, int64_t(size));
    FBinaryArchive archive(&stream, false);
    UTextEditorBuffer buffer;
    if (!buffer.read(archive))
        return 0;
    if (buffer.getLength() > buffer.getCapacity())
        std::abort();
    FMemoryStream out;
    {
        FBinaryArchive writer(&out, true);
        if (!buffer.write(writer))
            std::abort();
    }
    out.rewind();
    FBinaryArchive reader(&out, false);
    UTextEditorBuffer again;
    if (!again.read(reader) || again.getLength() != buffer.getLength() ||
        again.getSelection() != buffer.getSelection() || !again.equals(buffer))
        std::abort();
    return 0;
}
