// Remote descriptions come from other users: any bytes must be refused or read, never crash
// or read past the text. What is read writes out in a form that, once read again, is stable
// (the writer does not escape quotes or '<' in names, so the first rewrite may differ).
#include <cstdlib>
#include <string>
#include <string_view>

#include "devices/remote/DevicesRemoteRegistration.h"
#include "devices/remote/PUniRemote.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static bool registered = (registerDevicesRemote(), true);
    (void)registered;
    static PUniRemote* remote = new PUniRemote("Fuzz");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!remote->readDescriptionText(text))
        return 0;
    if (!remote->readDescriptionText(remote->describe()))
        return 0;
    const std::string settled = remote->describe();
    if (!remote->readDescriptionText(settled) || remote->describe() != settled)
        std::abort();
    return 0;
}
