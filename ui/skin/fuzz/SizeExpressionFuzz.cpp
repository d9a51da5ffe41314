// Size expressions come from skins: any text, and views whose expressions refer to each
// other in any pattern, must evaluate or fail without overflow, and resolving must end.
// The input is up to eight lines: the expressions of the views "a" to "h" of one template,
// the later ones nested one level below the first.
#include "ui/skin/SkinRegistration.h"
#include "ui/skin/UIViewElement.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerSkin(), true);
    (void)registered;
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    UITemplateElement tmpl;
    tmpl.setName("T");
    UIElement* parent = &tmpl;
    size_t at = 0;
    for (char name = 'a'; name <= 'h' && at <= text.size(); ++name) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        auto* view = new UIViewElement;
        const char own[2] = {name, 0};
        view->setName(own);
        view->sizeExpression = text.substr(at, end - at).c_str();
        parent->addChild(view);
        if (name == 'd')
            parent = view; // the rest nest below
        at = end + 1;
    }
    auto* first = static_cast<UIViewElement*>(tmpl.getChild(0));
    first->evaluateSize(0);
    tmpl.resolve();
    return 0;
}
