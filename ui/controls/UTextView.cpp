#include "ui/controls/UTextView.h"

#include <string>

#include "foundation/object/FClass.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

UTextView::UTextView() { font_ = UScheme::getCurrentScheme() ? UScheme::getCurrentScheme()->getFont(0) : UFont(); }

UTextView::UTextView(const URect& frame, const char* name, const char* text) : UDecor(frame, text ? text : name)
{
    if (UScheme* scheme = getScheme())
        font_ = scheme->getFont(0);
}

void UTextView::draw(const URect& area)
{
    UDrawPort port(this);
    port.setFont(font_);
    int32_t metrics[4] = {};
    port.getFontMetrics(metrics);
    const int32_t lineHeight = metrics[0] + metrics[3];
    const std::string text = getName().text();
    int32_t y = metrics[1];
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        port.drawText(text.substr(start, end - start).c_str(), UPoint(0, y));
        y += lineHeight;
        if (end == text.size() || y - metrics[1] > getHeight())
            break;
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    UView::draw(area);
}

void registerTextViewClasses() { registerClass<UTextView>(UDecor::classRecord(), &createDefaultInstance<UTextView>); }

} // namespace lumetra
