// Untrusted bytes as the stored body of a fade-in, a fade-out and a crossfade: they come
// from project files. A body must read or fail, never crash; a missing fade file is only
// a placeholder, and a fade that read stores again without failing.
#include "audio/fades/FadeModelsRegistration.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/MFade.h"
#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerFadeModels(), true);
    (void)registered;
    for (int kind = 0; kind < 3; ++kind) {
        std::vector<uint8_t> bytes(data, data + size);
        auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
        CmObject* object = kind == 0 ? static_cast<CmObject*>(new MFadeIn)
                           : kind == 1 ? static_cast<CmObject*>(new MFadeOut)
                                       : static_cast<CmObject*>(new MCrossFade);
        bool ok = false;
        {
            FBinaryArchive archive(stream, false);
            ok = object->read(archive);
        }
        stream->release();
        if (auto* fade = dynamic_cast<MFade*>(object)) {
            (void)fade->getLength();
            if ((fade->getFlags() & MFade::kPlaceholder) && fade->getFile())
                std::abort(); // a placeholder is never handed out
        }
        if (ok) {
            auto* out = new FMemoryStream;
            {
                FBinaryArchive archive(out, true);
                (void)object->write(archive);
            }
            out->release();
        }
        object->release();
    }
    FArchive::releaseKeptObjects();
    return 0;
}
