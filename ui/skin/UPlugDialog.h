#pragma once
// A plug-in's described user interface on screen: UPlugDialog is the modal dialog around
// one view built from a plug-in's description, runPlugInDialog builds and runs one, and
// createPlugInView builds the described interface a plug-in object offers as a view tree.

#include "ui/controls/UDialog.h"

#include <cstdint>
#include <string>

namespace lumetra {

class CmStr;
class CmUnknownInterface;
class FModuleBase;
class UDescriptionClient;
class UPlugDescriptionClient;
class UPlugDescriptionProvider;
class UPlugValueOwner;
class UPlugViewInterface;

// A description a plug-in reports as larger than this is refused: the size is its word.
inline constexpr int32_t kMaxPlugDescriptionSize = int32_t(16) << 20;

class UPlugDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(UPlugDialog, UModalDialog)
public:
    static constexpr uint32_t kStyle = 0x2000;

    // The class factory's dialog: no server window, no view.
    UPlugDialog() = default;
    // The view moves to (m, m) and is added (the dialog takes over its reference); the
    // content is sized around it with room for the OK and Cancel buttons, and a help
    // button is added for a topic. The result byte is written when the dialog ends.
    UPlugDialog(UView* view, uint8_t* result, const char* helpTopic);

    // OK (tag 1) writes 1 and closes, Cancel (tag -1) writes 0 and closes; the help button
    // shows its topic; any other value does nothing.
    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    uint8_t* result_ = nullptr;
};

// Builds the view named in the description over the controller and runs it in a dialog of
// that name: 0 after OK, 1 after Cancel or when nothing could be built.
int32_t runPlugInDialog(const char* viewName, const char* description, UPlugValueOwner* controller,
                        const char* helpTopic);

// The view element of a template that a component's own view takes the place of.
inline constexpr const char* kComponentViewElement = "Component View";

// A window built from the program's skin template of that name around a component's own
// view, run as a modal dialog with the title: the view takes the place of the template's
// element kComponentViewElement (or covers the whole template without one), the window is
// sized to the built view, and the owner's values, conditions and views answer the
// template's controls. The host adds its own reference to the view. 0 after OK; 1 after
// Cancel, for no view, or when the skin has no such template or it builds nothing.
int32_t runComponentWindow(const char* title, const char* templateName, UPlugViewInterface* view,
                           UPlugValueOwner* owner);

// The described interface of a plug-in object for the key, as a view tree that asks the
// next client for what the plug-in does not answer; null when the object offers none or
// the description builds nothing. The caller holds the view's reference.
UView* createPlugInView(CmUnknownInterface* object, const char* key, UDescriptionClient* next);

// The description for the key: its size asked first, then the bytes; both answers are
// checked and both texts are cut at their buffers' ends. False when the plug-in reports an
// error, no size or one above kMaxPlugDescriptionSize.
bool readPlugInDescription(UPlugDescriptionProvider* provider, const char* key, CmStr& viewName, std::string& text);
// The view named in the description text, built by a skin builder of its own over a view
// controller of the controller (with the module and the next client) and with the object's
// resources as the description's files while it is built; null when the text does not
// parse or names no such view. With a view, `made` receives the view controller with its
// creation reference; otherwise null.
UView* buildPlugInView(CmUnknownInterface* object, const char* viewName, const std::string& text,
                       UPlugValueOwner* controller, FModuleBase* module, UDescriptionClient* next,
                       UPlugDescriptionClient** made);

void registerPlugDialogClass();

} // namespace lumetra
