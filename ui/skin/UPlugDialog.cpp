/*
 * Builds view trees from plug-in descriptions or skin templates and runs them in modal dialogs.
 * createPlugInView reads a description from the plug-in and hands it to buildPlugInView, which
 * runPlugInDialog also uses for a text given directly; runComponentWindow goes through the shared
 * wizard instead. In each case a view controller client links the tree to the plug-in's
 * controller. The two run functions lend the dialog a result byte on their own stack, make the
 * client its owner and turn the byte into their answer.
 */
#include "ui/skin/UPlugDialog.h"

#include "foundation/object/FClass.h"
#include "ui/controls/UPlugView.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIDescriptionParser.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/UPlugDescriptionClient.h"
#include "ui/skin/UPlugFileSys.h"
#include "ui/skin/UPlugInterfaces.h"

#include <cstring>
#include <memory>
#include <vector>

namespace lumetra {

namespace {

// These two stand in when the dialog has no scheme to ask for its metrics.
constexpr int32_t kDefaultMargin = 8;
constexpr int32_t kDefaultButtonHeight = 24;

// A queried face, released when it goes.
template <class Face>
struct Queried {
    Face* face = nullptr;
    // A failed query, or a null object, leaves the face null, so users test the face and the
    // destructor releases only what was obtained.
    Queried(CmUnknownInterface* object, const uint8_t* iid)
    {
        void* found = nullptr;
        if (object && object->queryInterface(iid, &found) == kCmResultOk)
            face = static_cast<Face*>(found);
    }
    ~Queried()
    {
        if (face)
            face->release();
    }
    Queried(const Queried&) = delete;
    Queried& operator=(const Queried&) = delete;
};

} // namespace

// --- UPlugDialog ---------------------------------------------------------------------------

UPlugDialog::UPlugDialog(UView* view, uint8_t* result, const char* helpTopic)
    : UModalDialog(URect(200, 200, 350, 400), kStyle, nullptr), result_(result)
{
    UScheme* scheme = getScheme();
    const int32_t m = scheme ? scheme->getMetric(0) : kDefaultMargin;
    const int32_t b = scheme ? scheme->getMetric(1) : kDefaultButtonHeight;
    int32_t width = 0;
    int32_t height = 0;
    if (view) {
        URect frame = view->getFrame();
        width = frame.getWidth();
        height = frame.getHeight();
        view->setFrame(URect(m, m, m + width, m + height), false);
        addChild(view);
    }
    // One margin lies on each side, and four share the height with the button row. With margin 8,
    // button height 24 and a view of 300 by 200, the size is 316 by 256.
    setSize(UPoint(2 * m + width, b + 4 * m + height));
    addOkCancelButtons();
    if (helpTopic && *helpTopic)
        addHelpButton(helpTopic);
}

void UPlugDialog::update(CmObject* sender, int32_t hint)
{
    // Only values drive the dialog; the class check must come first because the cast below is
    // unchecked.
    if (!sender || !sender->isA("UValue"))
        return;
    const int32_t tag = static_cast<UValue*>(sender)->getTag();
    if (tag == kOkTag || tag == kCancelTag) {
        // The byte is written before close, so it is already set when runModal returns to the
        // function that owns it.
        if (result_)
            *result_ = tag == kOkTag ? 1 : 0;
        close();
    } else if (tag == kHelpTag) {
        UModalDialog::update(sender, hint);
    }
}

// --- Building a plug-in's description ------------------------------------------------------

bool readPlugInDescription(UPlugDescriptionProvider* provider, const char* key, CmStr& viewName, std::string& text)
{
    if (!provider)
        return false;
    char name[UPlugDescriptionProvider::kViewNameSize] = {};
    int32_t size = 0;
    // The reported size is checked before it is used for an allocation: zero, negative and
    // oversized answers all end here.
    if (provider->getDescription(key, name, nullptr, &size) != kCmResultOk || size <= 0 ||
        size > kMaxPlugDescriptionSize)
        return false;
    // The plug-in fills the block; the terminators are the host's, inside both buffers.
    std::vector<char> data(size_t(size) + 1, 0);
    // Goes in as the room available and comes back as the count delivered, which may be smaller
    // but not larger than the size first reported.
    int32_t got = size;
    if (provider->getDescription(key, name, data.data(), &got) != kCmResultOk || got <= 0 || got > size)
        return false;
    // The second call may have filled the name to its last byte, so the end is set again before
    // the name is measured.
    name[sizeof name - 1] = 0;
    viewName = CmStr(name, int32_t(strnlen(name, sizeof name)));
    // The text stops at the first zero or at the delivered count. If 100 bytes were announced, 80
    // delivered and byte 60 is zero, the text has 60 characters.
    text.assign(data.data(), strnlen(data.data(), size_t(got)));
    return true;
}

UView* buildPlugInView(CmUnknownInterface* object, const char* viewName, const std::string& text,
                       UPlugValueOwner* controller, FModuleBase* module, UDescriptionClient* next,
                       UPlugDescriptionClient** made)
{
    if (made)
        *made = nullptr;
    UIDescriptionParser parser(text.data(), int32_t(text.size()));
    if (!parser.parse(nullptr))
        return nullptr;
    UIDescription* description = parser.takeDescription();
    if (!description)
        return nullptr;
    UIWizard wizard;
    wizard.setDescription(description);
    // The description is still used further down, which relies on the wizard holding a reference
    // of its own.
    description->release();

    // The plug-in's bitmaps are read while the tree is built, from the plug-in alone.
    Queried<UPlugResourceProvider> resources(object, kPlugResourceProviderIID);
    // Without an object or a resource interface the face is null, and the file system then opens
    // no file.
    auto* files = new UPlugFileSys(resources.face);
    description->setSource(files, nullptr);
    files->release();

    auto* client = new UPlugViewController(controller);
    client->setModule(module);
    client->setNextClient(next);
    UView* view = wizard.createView(viewName, client);
    // If the caller does not ask for the client, its creation reference goes here and the users in
    // the view tree keep it alive.
    if (made && view)
        *made = client; // the creation reference goes to the caller
    else
        client->release();
    // The file system only borrows the provider, which is released when this function returns, so
    // the description must let go of it first.
    description->setSource(nullptr, nullptr);
    return view;
}

int32_t runPlugInDialog(const char* viewName, const char* description, UPlugValueOwner* controller,
                        const char* helpTopic)
{
    if (!description)
        return 1;
    // Reading one byte past the limit is enough to tell a text that fits from one that is too
    // long: 16777216 characters pass, while a longer text measures 16777217 and is refused.
    const std::string text(description, strnlen(description, size_t(kMaxPlugDescriptionSize) + 1));
    if (text.size() > size_t(kMaxPlugDescriptionSize))
        return 1;
    UPlugViewController* client = nullptr;
    UView* view = buildPlugInView(nullptr, viewName ? viewName : "", text, controller, nullptr, nullptr, &client);
    if (!view)
        return 1;
    uint8_t result = 0;
    // The dialog keeps the client as its owner while it lives.
    auto* dialog = new UPlugDialog(view, &result, helpTopic);
    dialog->setName(viewName); // also the window's title
    dialog->setOwner(client);
    // The reference received from buildPlugInView is given up only after the dialog has the client
    // as its owner.
    client->release();
    dialog->setRunner(dialog);
    dialog->runModal();
    dialog->release();
    // The byte starts at 0 and only OK sets it to 1, so a dialog that ends in some other way
    // counts as cancelled.
    return result == 1 ? 0 : 1;
}

namespace {

// The one place of a component's view in the template being built.
class ComponentViewSlot final : public UDescriptionClient {
public:
    explicit ComponentViewSlot(UPlugViewInterface* view) : view_(view) {}
    UValue* getValue(const char*) override { return nullptr; }
    UView* createCustomView(UIElement* element, UIDescription*) override
    {
        auto* viewElement = dynamic_cast<UIViewElement*>(element);
        // Only the first matching element gets the component's view; a second one of the same name
        // is answered with null.
        if (placed_ || !viewElement || std::strcmp(viewElement->getName().text(), kComponentViewElement) != 0)
            return nullptr;
        placed_ = true;
        return make(getSkinViewRect(viewElement));
    }
    UView* make(const URect& frame)
    {
        view_->addRef(); // the view's own reference for the window; the component keeps its own
        return new UPlugView(frame, kComponentViewElement, view_);
    }
    bool placed() const { return placed_; }

private:
    UPlugViewInterface* view_;
    bool placed_ = false;
};

} // namespace

int32_t runComponentWindow(const char* title, const char* templateName, UPlugViewInterface* view,
                           UPlugValueOwner* owner)
{
    if (!view || !templateName || !*templateName)
        return 1;
    ComponentViewSlot slot(view);
    auto* client = new UPlugViewController(owner);
    client->setNextClient(&slot);
    // The client asks the owner's view factory before the slot, so the slot sees only elements for
    // which the owner makes no view.
    UView* built = UIWizard::instance().createView(templateName, client);
    // The slot lives on this stack: the built tree asks it nothing more.
    client->setNextClient(nullptr);
    if (!built) {
        client->release();
        return 1;
    }
    if (!slot.placed())
        built->addChild(slot.make(built->getBounds()));
    uint8_t result = 0;
    auto* dialog = new UPlugDialog(built, &result, nullptr);
    dialog->setName(title ? title : ""); // also the window's title
    dialog->setOwner(client);
    client->release();
    dialog->setRunner(dialog);
    dialog->runModal();
    dialog->release();
    return result == 1 ? 0 : 1;
}

UView* createPlugInView(CmUnknownInterface* object, const char* key, UDescriptionClient* next)
{
    Queried<UPlugDescriptionProvider> provider(object, kPlugDescriptionProviderIID);
    if (!provider.face)
        return nullptr;
    CmStr viewName;
    std::string text;
    if (!readPlugInDescription(provider.face, key, viewName, text))
        return nullptr;
    UPlugValueOwner* controller = nullptr;
    // A failed call may leave anything in the pointer, so it is cleared; the view is then built
    // without a controller and nothing is released below.
    if (provider.face->getController(key, &controller) != kCmResultOk)
        controller = nullptr;
    UView* view = buildPlugInView(object, viewName.text(), text, controller, nullptr, next, nullptr);
    // The client took its own reference when it was made, so the one from getController can go
    // while the view lives on.
    if (controller)
        controller->release();
    return view;
}

void registerPlugDialogClass()
{
    // The file system's class is registered along with the dialog's, so one call covers both.
    registerClass<UPlugDialog>(UModalDialog::classRecord(), &createDefaultInstance<UPlugDialog>);
    registerPlugFileSysClass();
}

} // namespace lumetra
