// Untrusted bytes as typed time text and as a stored time value. The first byte picks the
// value kind's domain and flags, the second whether the rest is a stored value or a text;
// parsing, showing, shortening and the length and domain values must end cleanly.
#include "foundation/object/FArchive.h"
#include "foundation/text/CmStr.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "transport/TGTransport.h"
#include "transport/values/TDiffTimeValue.h"
#include "transport/values/TTimeDomainValue.h"
#include "transport/values/TTimeValue.h"
#include "transport/values/ValuesRegistration.h"

#include <string>

namespace {

void show(lumetra::TTimeValue& value)
{
    lumetra::CmStr text;
    value.getText(text);
    value.getDisplayText(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerTransportValues(), true);
    (void)registered;
    static const FClassAllowList none{};
    if (size < 2)
        return 0;
    const int32_t listIndex = data[0] % TTimeDomainValue::kEntryCount;
    const uint32_t flags = static_cast<uint32_t>(data[0] >> 4) << 16 & ~TTimeValue::kFollowsDisplayDomain;
    gTimeValueFlags.store(data[1] & 1);
    gTransport().setStartTime(TTime(gSecondsDomain, (data[1] & 2) ? 3600.0 : 0.0));
    TTimeDomain domain = TTimeDomainValue::domainOfIndex(listIndex);
    TTimeValue value(domain, (data[1] & 4) != 0);
    value.setFlagBits(flags, true);
    if (data[1] & 8) {
        auto* stream = new FMemoryStream;
        stream->write(data + 2, int64_t(size - 2));
        stream->rewind();
        {
            FBinaryArchive archive(stream, false);
            archive.setClassFilter(&none);
            value.read(archive);
        }
        stream->release();
        show(value);
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    value.setText(text.c_str());
    show(value);
    TDiffTimeValue length(domain, 0.0, 0.0);
    length.setString(text.c_str());
    CmStr shown;
    length.getString(shown);
    length.getDisplayText(shown);
    TTimeDomainValue choice;
    choice.setString(text.c_str());
    choice.getString(shown);
    return 0;
}
