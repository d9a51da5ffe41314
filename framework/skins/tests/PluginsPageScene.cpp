/*
 * Puts one component with fixed vendor, web, mail and file texts into a freshly reset component
 * manager and builds the information page for its category in a window. addInfoComponent has to
 * run before buildInfoPage if the page is to list that component.
 */
#include "framework/skins/tests/PluginsPageScene.h"

#include "foundation/misc/FComponentManager.h"
#include "framework/skins/GPluginsView.h"
#include "ui/windows/UView.h"

#include <string>

namespace lumetra::testing {

namespace {

class InfoComponent : public FComponent {
public:
    InfoComponent() : FComponent(kInfoCategory, kInfoName, nullptr, 0, nullptr) {}
    const char* getVendor() const override { return kInfoVendor; }
    const char* getUrl() const override { return kInfoUrl; }
    const char* getEmail() const override { return kInfoMail; }
    void getModuleName(CmStr& out) const override { out = kInfoFile; }
};

} // namespace

void addInfoComponent()
{
    FComponentManager::resetForTesting();
    FComponentManager::addComponent(new InfoComponent);
}

void buildInfoPage(UView* window, GPluginsPreference& page)
{
    page.setCategory(kInfoCategory);
    // The cast is unchecked, so it relies on createEditor returning a view.
    window->addChild(static_cast<UView*>(page.createEditor(0, 0, kInfoWidth, kInfoHeight)));
}

} // namespace lumetra::testing
