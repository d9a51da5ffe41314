// Typed text is outside input: every value kind reads it with relative entry, fractions or
// h:m:s forms and must end inside its range, whatever the bytes.
#include "ui/controls/UValue.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* typed = text.c_str(); // ends at the first zero byte, as a typed text does

    UIntValue integer(-1000, 1000);
    integer.setValue(10);
    integer.setString(typed);
    if (integer.getValue() < -1000 || integer.getValue() > 1000)
        std::abort();

    UFloatValue number(-5.0f, 5.0f);
    number.setString(typed);
    if (!(number.getFloatValue() >= -5.0f && number.getFloatValue() <= 5.0f))
        std::abort();
    number.setPrecision(0);
    CmStr shown;
    number.getString(shown);

    URationalValue fraction;
    fraction.setString(typed);
    if (fraction.getDenominator() == 0)
        std::abort();
    fraction.getString(shown);
    (void)fraction.getValue();

    USecondsValue seconds(size % 3);
    seconds.setString(typed);
    if (seconds.getValue() < 0)
        std::abort();
    seconds.getString(shown);

    const char* items[] = {"a", "b", typed, nullptr};
    UStringListValue list(items);
    list.insertString(typed);
    list.setString(typed);
    return 0;
}
