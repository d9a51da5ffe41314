#pragma once
// The skin wizard: the process-wide owner of the current skin description. It opens a skin
// file or archive with its included files, builds view trees from the description's
// templates (UIViewBuilder.cpp), evaluates the conditions that skins test ("variant" and
// "include" elements), rebuilds the base views it made after a reload and tells the skin
// listeners when the skin has changed. Beside it: the skin listener mix-in, the registry
// of control classes that a "control" element names, and the view factory that builds a
// group view's pages from "group" elements.

#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/UGroupView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class FFileSystem;
class FNPath;
class FPath;
class UBaseView;
class UDescriptionClient;
class UIControlElement;
class UIDescription;
class UIElement;
class UIFrameElement;
class UITemplateElement;
class UIViewElement;
class URowColumn;
class UValue;
class UView;

class USkinListener {
public:
    // Registers with the wizard.
    USkinListener();
    USkinListener(const USkinListener&) = delete;
    USkinListener& operator=(const USkinListener&) = delete;
    // Leaves the wizard's list while the wizard exists.
    virtual ~USkinListener();
    virtual void skinChanged() = 0;
};

// A view that a "control" element's "class" names; null makes none.
using UControlFactory = UView* (*)(UIControlElement* element, UDescriptionClient* client);

class UIWizard : public CmObject {
    LUMETRA_DECLARE_CLASS(UIWizard, CmObject)
public:
    // Templates that hold views of templates build at most this deep; a deeper chain, or
    // one that comes back to a template it is building, builds the repeat as a missing
    // template, so that a skin cannot make the builder recurse without end.
    static constexpr int32_t kMaxTemplateChain = 32;
    // Included files are read to this depth (an include of an include is passed over).
    static constexpr int32_t kMaxIncludeDepth = 1;

    UIWizard();
    UIWizard(const UIWizard&) = delete;
    UIWizard& operator=(const UIWizard&) = delete;
    ~UIWizard() override;
    CmObject* clone() const override { return nullptr; }

    // Made on first call; the symbols the translator kept are added then.
    static UIWizard& instance();
    static bool exists();
    // Tests: the instance dropped with its description, symbols, rebuild list and listeners
    // (the control classes stay registered).
    static void resetForTests();

    // --- The description ------------------------------------------------------------------
    // Never null: an empty description is made on first use.
    UIDescription* getDescription();
    // Retains the new description and releases the old; the new one's scheme cursors are
    // read then.
    void setDescription(UIDescription* description);
    // Opens the skin file or archive, reads it with its includes and installs it; false
    // (the current description kept) for a path that is no skin ("Invalid Skin File!") or
    // a skin that does not parse (the error and context texts tell why).
    bool loadSkinFile(const FNPath& path);
    // An XML file: a file system over its folder and the file's name; a resource archive:
    // a file system over the archive and "skin.xml". Null (and the name untouched) for any
    // other type and for a file system that is not usable. One reference for the caller.
    FFileSystem* openSkinSource(const FNPath& path, FPath& xmlName);
    // One description file with its includes (to kMaxIncludeDepth); depth 0 resets the
    // current scheme first. Null when the file does not open or parse; one reference.
    UIDescription* loadDescription(FFileSystem* source, const FPath& xmlName, int32_t depth);
    // Parses a text in memory (no source: no files, includes or translations) and merges it
    // into the current description, or installs it when there is none. A text that does not
    // parse changes nothing.
    void addDescriptionText(const char* text);
    // Reads the current description's file again, installs it and rebuilds the registered
    // base views; false (nothing changed) without a source or when it no longer parses.
    bool reloadDescription();
    // The last parse's reader message and its "Line %d" text (empty after a success).
    const std::string& getErrorText() const { return errorText_; }
    const std::string& getContextText() const { return contextText_; }

    // --- Views (UIViewBuilder.cpp) --------------------------------------------------------
    // The template's view tree for the client (the existing base view rebuilt in place);
    // null for an unknown template. The caller holds the view's reference.
    UView* createView(const char* templateName, UDescriptionClient* client, UBaseView* existing = nullptr);
    // The group's page: its single view element's view, else a plain view of its children;
    // null for an unknown or empty group.
    UView* createGroupView(const char* groupName, UDescriptionClient* client);
    UBaseView* buildView(UITemplateElement* element, UDescriptionClient* client, UBaseView* existing);
    void buildChildren(UView* parent, UIElement* element, UDescriptionClient* client);
    URowColumn* buildRowColumn(UView* parent, UIFrameElement* element, UDescriptionClient* client);
    // The element's view, added to the parent when there is one; null when none is made.
    UView* createControl(UView* parent, UIViewElement* element, UDescriptionClient* client);
    // Rebuilds the base view from the template in place, keeping its window's position.
    bool changeTemplate(UBaseView* view, UIElement* element);
    // Every registered base view rebuilt from the current description's template of its
    // name (or the first alternative when that is gone), or left as it is, forgetting its
    // template, when the description has no such templates any more.
    void rebuildViews();
    bool isRegistered(const UBaseView* view) const;
    int32_t countRegisteredViews() const { return int32_t(rebuildList_.size()); }
    void unregisterBaseView(UBaseView* view);
    void dropPanel(UBaseView* view) { unregisterBaseView(view); }
    // "ChangeTemplate" (object "BaseView", integer "Selection") and "ReloadDescription".
    bool handleMessage(FMessage* message) override;
    void update(CmObject*, int32_t) override {}

    // --- Conditions -----------------------------------------------------------------------
    // Appended unless the symbols already contain the word.
    void addSymbol(const char* word);
    // A substring test on the symbols.
    bool hasSymbol(const char* word) const;
    // Words left to right: "NOT", "AND", "OR" alone and case-sensitive; any other word is
    // true when the client answers it or it is a symbol.
    bool checkCondition(const char* text, UDescriptionClient* client) const;

    // --- Listeners ------------------------------------------------------------------------
    void addSkinListener(USkinListener* listener);
    // The first occurrence.
    void removeSkinListener(USkinListener* listener);
    // Front to back.
    void notifySkinChanged();

    // --- Control classes ------------------------------------------------------------------
    // Appended: the first registered of a name wins.
    static void registerControlClass(const char* name, UControlFactory factory);
    // The factory of the first class whose name equals the text exactly; null when none.
    static UControlFactory findControlClass(const char* name);
    static void resetControlClassesForTests();

private:
    // The view's parse texts; the parser is the reader whose status and line they tell.
    void setParseTexts(const class UIDescriptionParser& parser);
    // A "view" element's template, or null when the chain forbids it.
    UView* buildViewElement(UIViewElement* element, UDescriptionClient* client, const URect& rect);
    UView* makeControl(UIViewElement* element, UDescriptionClient* client, const URect& rect, UValue* value);
    UView* makeBitmapSwitch(UIViewElement* element, UDescriptionClient* client, const URect& rect, UValue* value);
    UView* makeRadioGroup(UIViewElement* element, UDescriptionClient* client, const URect& rect, UValue* value);
    void finishControl(UView*& view, UView* parent, UIViewElement* element, UDescriptionClient* client);

    // A registered view with the names of the template it was built from last: a reload
    // releases the old description, and with it the elements the views still point to,
    // before the views are rebuilt by these names.
    struct Registered {
        UBaseView* view;
        std::string name;
        std::string baseName;
    };
    std::vector<Registered>::iterator findRegistered(const UBaseView* view);
    void rememberTemplate(UBaseView* view, const UIElement* element);

    UIDescription* description_ = nullptr;
    std::vector<Registered> rebuildList_;
    std::string errorText_;
    std::string contextText_;
    std::string symbols_;
    std::vector<USkinListener*> listeners_;
    // The templates and groups being built, outermost first.
    std::vector<const UIElement*> building_;
};

// Builds a group view's pages from the process-wide skin's "group" elements; the page's
// views ask the client given here first, then the group entry.
class USkinGroupFactory : public UViewFactory {
    LUMETRA_DECLARE_CLASS(USkinGroupFactory, UViewFactory)
public:
    USkinGroupFactory() : UViewFactory(nullptr, 1) {}
    explicit USkinGroupFactory(UDescriptionClient* client) : UViewFactory(client, 1) {}
    ~USkinGroupFactory() override;

    // The entry's client joins the list (an earlier entry's leaves it).
    void setGroupEntry(UGroup* entry) override;
    UView* createView(const char* name, CmObject* context = nullptr) override;
};

void registerWizardClasses();

} // namespace lumetra
