// Whatever a skin's text holds, building each of its templates and groups for a client that
// answers nothing must end (templates may name each other) and never crash.
#include "ui/controls/UDescriptionClient.h"
#include "ui/draw/UIEventCollection.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/fuzz/SkinFuzzSetup.h"
#include "ui/windows/UView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace lumetra;

// Makes every view cope with a null value. One instance on the stack serves all the builds, and
// each view is released before it goes out of scope.
class SilentClient : public UDescriptionClient {
public:
    UValue* getValue(const char*) override { return nullptr; }
};

// The kind only decides which names are kept, not where the walk goes, so a template nested in a
// group is still found. Below depth 64 elements are ignored.
void collectNames(UIElement* element, int32_t kind, std::vector<std::string>& out, int32_t depth)
{
    if (depth > 64)
        return;
    for (UIElement* child : element->getChildren()) {
        if (child->getKind() == kind)
            out.emplace_back(child->getName().text());
        collectNames(child, kind, out, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    prepareSkinFuzzing();
    const std::string text(reinterpret_cast<const char*>(data), size);
    UIWizard& wizard = UIWizard::instance();
    wizard.addDescriptionText(text.c_str());
    UIElement* templates = wizard.getDescription()->getRoot()->getTemplates();
    std::vector<std::string> names, groups;
    // Two walks of the same tree keep templates and groups apart, because each list is built
    // through a different wizard call.
    collectNames(templates, kSkinTemplate, names, 0);
    collectNames(templates, kSkinGroup, groups, 0);
    SilentClient client;
    // A name that occurs twice is built twice. A null view is an accepted outcome, for instance
    // when the wizard can't build the name.
    for (const std::string& name : names)
        if (UView* view = wizard.createView(name.c_str(), &client))
            view->release();
    for (const std::string& name : groups)
        if (UView* view = wizard.createGroupView(name.c_str(), &client))
            view->release();
    // Both singletons outlive this call, so they are reset to keep one input's skin and events
    // from affecting the next.
    UIEventCollection::instance().reset();
    UIWizard::resetForTests();
    return 0;
}
