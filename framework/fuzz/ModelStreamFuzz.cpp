// A model's stored form is outside input once a document comes from elsewhere: reading
// any bytes must end in a name no longer than the stored limit, or a clean refusal that
// leaves the old name.
#include "framework/FrameworkRegistration.h"
#include "framework/GModel.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerFramework(), true);
    (void)registered;
    FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
    FBinaryArchive archive(&stream, false);
    GModel model("before");
    if (model.read(archive)) {
        if (std::strlen(model.getName().text()) > size_t(CmStr::kMaxStoredLength))
            std::abort();
    } else if (std::strcmp(model.getName().text(), "before") != 0) {
        std::abort();
    }
    return 0;
}
