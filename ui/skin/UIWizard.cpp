/*
 * Loads skin descriptions and keeps the views built from them in step with the description in use.
 * A load runs from openSkinSource, which picks a file system and file name, through
 * loadDescription, which parses the file and merges its includes, to setDescription, which swaps
 * the reference. Each wizard has its own description, rebuild list, symbols and listeners; the one
 * made by the first instance() call is also wired into the toolkit through hooks and services.
 * Rebuilding is a separate step: after a swap, registered views still belong to the old
 * description until rebuildViews looks their templates up again by stored name.
 */
#include "ui/skin/UIWizard.h"

#include "ui/skin/UICompiledSkin.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/FVFileSystem.h"
#include "persistence/files/ProgramFileTypes.h"
#include "ui/controls/UBaseView.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/USkinTemplates.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIDescriptionParser.h"
#include "ui/skin/UIViewElement.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UWindow.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {

UTranslatedString kInvalidSkinFile{"Invalid Skin File!"};

// Returning a reference to the pointer lets instance() fill the slot and resetForTests() empty it,
// while exists() can look without making a wizard.
UIWizard*& instanceSlot()
{
    static UIWizard* wizard = nullptr;
    return wizard;
}

// Every wizard alive, the process-wide one and plain ones: a base view that goes leaves
// the rebuild list of whichever built it.
std::vector<UIWizard*>& liveWizards()
{
    // Allocated once and never freed, so a wizard or view destroyed during program exit still
    // finds a usable list; a plain static vector might already be gone by then.
    static auto* wizards = new std::vector<UIWizard*>;
    return *wizards;
}

struct ControlClassEntry {
    std::string name;
    UControlFactory factory;
};

// Built on first use, so a static initialiser in another source file can register a class whatever
// the order in which statics are set up.
std::vector<ControlClassEntry>& controlClasses()
{
    static auto* classes = new std::vector<ControlClassEntry>;
    return *classes;
}

bool lookupSkinColor(const char* name, UColor& out)
{
    return UIWizard::instance().getDescription()->getSchemeColor(name, out);
}

// Tags the translator registers later reach the process-wide wizard.
void addTranslatorTag(const char* tag) { UIWizard::instance().addSymbol(tag); }

// The view does not tell which wizard listed it, so each one is asked; a wizard that does not hold
// the view only clears its registered flag again.
void dropBaseView(UBaseView* view)
{
    for (UIWizard* wizard : liveWizards())
        wizard->unregisterBaseView(view);
}

// One item per pane in list order, the current one ticked and disabled; a choice asks the
// wizard (posted) to rebuild the view from that template.
bool showBaseViewPaneMenu(UBaseView* view, const UPoint& where)
{
    // False means that no menu was shown, either for want of alternatives or because no
    // process-wide wizard is there to carry out a choice.
    UBaseView::Alternatives* panes = view->getAlternatives();
    if (!panes || !UIWizard::exists())
        return false;
    UMenu* menu = new UMenu(tr("No Title"));
    for (UIElement* pane : *panes) {
        // A null or unnamed pane still gets an item, with an empty title, so that item positions
        // keep matching list indexes.
        UMenuItem* item = menu->appendItem(pane && !pane->getName().isEmpty() ? pane->getName().text() : "", 0);
        if (item && pane == view->getCurrentTemplate()) {
            item->setChecked(true);
            item->setEnabled(false);
        }
    }
    const int32_t chosen = menu->popUp(where, -1, nullptr);
    menu->release();
    // With three panes, 0, 1 and 2 are passed on; a negative result changes nothing, yet the menu
    // still counts as shown.
    if (chosen >= 0 && chosen < int32_t(panes->size()))
        view->selectAlternative(chosen, &UIWizard::instance());
    return true;
}

UView* buildTemplateView(const char* name, UDescriptionClient* client)
{
    return UIWizard::instance().createView(name, client, nullptr);
}

bool controlClassOf(const UIElement* element, CmStr& out)
{
    // The kind is tested before the cast, so any other element gives false with the output
    // untouched.
    return element->getKind() == kSkinControl && static_cast<const UIControlElement*>(element)->getControlClass(out);
}

URect controlRectOf(const UIElement* element)
{
    // The view kinds form one run from kSkinView up to but not including kSkinKindCount. An
    // element outside it is not a UIViewElement, so it gets a default rectangle and is not cast.
    return element->getKind() >= kSkinView && element->getKind() < kSkinKindCount
               ? getSkinViewRect(static_cast<const UIViewElement*>(element))
               : URect();
}

// The application's skin services.
bool serviceLoadSkinFile(const FNPath& path, std::string& error, std::string& context)
{
    UIWizard& wizard = UIWizard::instance();
    const bool loaded = wizard.loadSkinFile(path);
    // Read after the load, because the load is what sets both texts.
    error = wizard.getErrorText();
    context = wizard.getContextText();
    return loaded;
}

void serviceSkinChanged()
{
    UIWizard& wizard = UIWizard::instance();
    // Preloading comes before the notification, so listeners that use the new skin at once run
    // after this step.
    wizard.getDescription()->preloadResources();
    wizard.notifySkinChanged();
}

bool serviceReapply()
{
    UIWizard::instance().rebuildViews();
    return true;
}

bool hasExtension(const FFileType& type, const char* extension)
{
    return std::strcmp(type.getExtension(), extension) == 0;
}

} // namespace

// --- USkinListener ---------------------------------------------------------------------------

USkinListener::USkinListener() { UIWizard::instance().addSkinListener(this); }

USkinListener::~USkinListener()
{
    // Without this check a listener that outlives the wizard would create a new one through
    // instance() merely to leave its empty list.
    if (UIWizard::exists())
        UIWizard::instance().removeSkinListener(this);
}

// --- The wizard ------------------------------------------------------------------------------

UIWizard::UIWizard()
{
    liveWizards().push_back(this);
    UBaseView::setDropHook(&dropBaseView);
    // Answers null while there is no process-wide wizard; an unchecked instance() call would
    // create one just to answer the question.
    UBaseView::setWizardHook([]() -> CmObject* { return UIWizard::exists() ? &UIWizard::instance() : nullptr; });
}

UIWizard::~UIWizard()
{
    // Leaving the list first keeps dropBaseView from reaching a wizard that is being destroyed.
    std::vector<UIWizard*>& wizards = liveWizards();
    wizards.erase(std::remove(wizards.begin(), wizards.end(), this), wizards.end());
    // A message still queued for this wizard would otherwise be delivered to freed memory.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    // The views may outlive the wizard, so they must not go on claiming to be registered with it.
    for (const Registered& entry : rebuildList_)
        entry.view->setBaseFlag(UBaseView::kRegistered, false);
    // The comparison keeps a plain wizard from clearing a current description that belongs to
    // another one. It must precede the release, which may destroy the description.
    if (description_ && UIDescription::getCurrent() == description_)
        UIDescription::setCurrent(nullptr);
    if (description_)
        description_->release();
}

UIWizard& UIWizard::instance()
{
    UIWizard*& wizard = instanceSlot();
    if (!wizard) {
        // The slot is filled before any hook is installed, so a hook that calls instance() gets
        // this wizard and does not start a second one.
        wizard = new UIWizard;
        wizard->addSymbol(UTranslator::host().getSkinTags().c_str());
        UTranslatorHost::setSkinTagSink(&addTranslatorTag);
        UScheme::setSkinColorLookup(&lookupSkinColor);
        UBaseView::setDropHook(&dropBaseView);
        UBaseView::setPaneMenuHook(&showBaseViewPaneMenu);
        setSkinTemplateBuilder(&buildTemplateView);
        setSkinBitmapLookup([](const char* name) -> UBitmap* {
            return UIWizard::exists() ? UIWizard::instance().getDescription()->findBitmap(name) : nullptr;
        });
        USkinControlQuery query;
        query.getControlClass = &controlClassOf;
        query.getRect = &controlRectOf;
        setSkinControlQuery(query);
        // The existing services are read first and only three entries replaced, so the others keep
        // their values.
        USkinServices services = UApplication::getSkinServices();
        services.loadSkinFile = &serviceLoadSkinFile;
        services.skinChanged = &serviceSkinChanged;
        services.reapply = &serviceReapply;
        UApplication::setSkinServices(services);
    }
    return *wizard;
}

bool UIWizard::exists() { return instanceSlot() != nullptr; }

void UIWizard::resetForTests()
{
    UIWizard*& wizard = instanceSlot();
    // The slot is emptied before the delete, so exists() is already false while the destructor
    // runs and the hooks that check it answer null.
    UIWizard* old = wizard;
    wizard = nullptr;
    delete old;
}

UIDescription* UIWizard::getDescription()
{
    if (!description_)
        description_ = new UIDescription;
    return description_;
}

void UIWizard::setDescription(UIDescription* description)
{
    if (description == description_)
        return;
    // The new reference is taken before the old one is dropped, so the new description survives
    // even if the old one was what kept it alive.
    if (description)
        description->retain();
    if (description_)
        description_->release();
    description_ = description;
    // The process-wide wizard's skin is the one the editors find their bitmaps in; a
    // plug-in's own wizard keeps its description to itself.
    if (this == instanceSlot())
        UIDescription::setCurrent(description);
    if (description && description->hasSchemeEntries())
        description->loadSchemeCursors();
}

// --- Loading ---------------------------------------------------------------------------------

FFileSystem* UIWizard::openSkinSource(const FNPath& path, FPath& xmlName)
{
    FNPath file(path);
    const FFileType& type = file.getFileType();
    FVFileSystem* source = nullptr;
    if (hasExtension(type, "xml")) {
        FNPath folder(file);
        // For a file blue.xml in a folder skins, the file system covers skins and the name becomes
        // blue.xml, so includes are looked up beside the main file.
        folder.ascend();
        source = new FVFileSystem(&folder, true);
        xmlName = FPath(file.getName(), "/", kPathFile);
    } else if (hasExtension(type, "brf")) {
        source = new FVFileSystem(&file, true);
        xmlName = FPath("skin.xml", "/", kPathFile);
    } else {
        return nullptr;
    }
    if (!source->isValid()) {
        source->release();
        return nullptr;
    }
    return source;
}

bool UIWizard::loadSkinFile(const FNPath& path)
{
    FPath xmlName;
    FFileSystem* source = openSkinSource(path, xmlName);
    if (!source) {
        // No parser ran, so there is no line to quote, and the context is cleared so that it does
        // not show an earlier load's line.
        errorText_ = kInvalidSkinFile.getText();
        contextText_.clear();
        return false;
    }
    UIDescription* description = loadDescription(source, xmlName, 0);
    source->release();
    if (!description)
        return false;
    // The skin manager reads the header from the cache next time; a cache that cannot be
    // written costs only that parse.
    FNPath file(path);
    if (hasExtension(file.getFileType(), "xml"))
        saveCompiledSkin(file, description);
    // The load handed over one reference and setDescription adds the wizard's own; the release
    // below gives back the first, leaving one.
    setDescription(description);
    description->release();
    return true;
}

void UIWizard::setParseTexts(const UIDescriptionParser& parser)
{
    errorText_ = parser.getStatus() == 0 ? "" : parser.getErrorText();
    CmStr line;
    if (parser.getStatus() != 0)
        parser.getLineText(line);
    contextText_ = line.text();
}

UIDescription* UIWizard::loadDescription(FFileSystem* source, const FPath& xmlName, int32_t depth)
{
    // With a limit of 1, the main file at depth 0 and its includes at depth 1 are read, while an
    // include's own includes arrive at depth 2 and give null.
    if (!source || depth > kMaxIncludeDepth)
        return nullptr;
    // openFile takes a pointer to a modifiable path, so it works on a copy, and that same copy is
    // recorded as the description's path.
    FPath name(xmlName);
    FStream* stream = source->openFile(&name, kOpenForReading);
    if (!stream)
        return nullptr;
    // Only the main file resets the scheme; an include must not do it again halfway through the
    // load.
    if (depth == 0)
        if (UScheme* scheme = UScheme::getCurrentScheme())
            resetScheme(scheme);
    UIDescription* description = nullptr;
    {
        UIDescriptionParser parser(stream);
        if (parser.parse(nullptr))
            description = parser.takeDescription();
        if (description) {
            description->setSource(source, &name);
            std::vector<FPath> includes;
            description->collectIncludes(includes);
            // Includes open in the same source as the main file and are merged in the order
            // collected. Translations are loaded afterwards, once the merged description is
            // complete.
            for (const FPath& include : includes)
                description->merge(loadDescription(source, include, depth + 1));
            description->loadTranslations();
        }
        source->closeFile(stream);
        // After the includes, so that the texts are the including file's.
        setParseTexts(parser);
    }
    return description;
}

void UIWizard::addDescriptionText(const char* text)
{
    if (!text)
        return;
    UIDescriptionParser parser(text, int32_t(std::strlen(text)));
    if (!parser.parse(nullptr))
        return;
    UIDescription* parsed = parser.takeDescription();
    if (!parsed)
        return;
    if (description_) {
        description_->merge(parsed);
    } else {
        // Installing adds a reference of the wizard's own, so the one from the parser is given
        // back below.
        setDescription(parsed);
        parsed->release();
    }
}

bool UIWizard::reloadDescription()
{
    if (!description_ || !description_->getSource() || !description_->getPath())
        return false;
    FFileSystem* source = description_->getSource();
    // The source gets an extra reference and the path is copied, so reading the file does not
    // depend on the old description's hold on either.
    source->retain();
    const FPath path(*description_->getPath());
    UIDescription* reloaded = loadDescription(source, path, 0);
    source->release();
    if (!reloaded)
        return false;
    // The swap must come before rebuildViews, which looks templates up in the installed
    // description.
    setDescription(reloaded);
    reloaded->release();
    rebuildViews();
    return true;
}

// --- Rebuilding ------------------------------------------------------------------------------

bool UIWizard::changeTemplate(UBaseView* view, UIElement* element)
{
    if (!view || !element || element->getKind() != kSkinTemplate)
        return false;
    // A panel in a window of its own leaves it while it is rebuilt (the new template may
    // change its size and style) and gets a new one of the same kind at the same place.
    const int32_t mode = view->getWindowMode();
    UWindow* window = mode != 0 ? view->getWindow() : nullptr;
    UPoint position;
    // The position is saved and the view detached before buildView runs; the window opened
    // afterwards is a different one, so the position has to be set again.
    if (window) {
        position = window->getPosition();
        window->setOwner(nullptr);
        view->openWindow(UBaseView::kNoWindow, true);
    }
    buildView(static_cast<UITemplateElement*>(element), view->getController(), view);
    if (window) {
        view->openWindow(mode, false);
        if (UWindow* again = view->getWindow())
            again->setPosition(position);
    }
    return true;
}

std::vector<UIWizard::Registered>::iterator UIWizard::findRegistered(const UBaseView* view)
{
    return std::find_if(rebuildList_.begin(), rebuildList_.end(),
                        [view](const Registered& entry) { return entry.view == view; });
}

void UIWizard::rememberTemplate(UBaseView* view, const UIElement* element)
{
    auto found = findRegistered(view);
    if (found == rebuildList_.end())
        return;
    // A null element stores two empty names, which is how a view forgets its template.
    found->name = element ? element->getName().text() : "";
    found->baseName = element ? element->getBaseName().text() : "";
}

void UIWizard::rebuildViews()
{
    // A rebuild may destroy views (and so shorten the list): walk a copy, checking each.
    const std::vector<Registered> views = rebuildList_;
    for (const Registered& entry : views) {
        // The copied entry also holds its own strings, so the names stay valid if rebuilding
        // changes or removes the original entry. A view without a current template or alternatives
        // has nothing to rebuild.
        UBaseView* view = entry.view;
        if (findRegistered(view) == rebuildList_.end() || !view->getCurrentTemplate() || !view->getAlternatives())
            continue;
        auto* alternatives = new UBaseView::Alternatives(getDescription()->findTemplates(entry.baseName.c_str()));
        // The old list points into the released description.
        view->setCurrentTemplate(nullptr);
        if (alternatives->empty()) {
            // The empty list never reaches the view, so it is deleted here. With its template
            // cleared, the view is also passed over by later rebuilds until it is given one again.
            delete alternatives;
            view->setAlternatives(nullptr);
            rememberTemplate(view, nullptr);
            continue;
        }
        view->setAlternatives(alternatives);
        // The exact name is tried first. If a view was built from template B of A, B and C and the
        // new description has only A and C, the lookup fails and A is used.
        UIElement* element = getDescription()->findViewDescription(entry.name.c_str());
        changeTemplate(view, element ? element : alternatives->front());
    }
}

bool UIWizard::isRegistered(const UBaseView* view) const
{
    return std::any_of(rebuildList_.begin(), rebuildList_.end(),
                       [view](const Registered& entry) { return entry.view == view; });
}

void UIWizard::unregisterBaseView(UBaseView* view)
{
    auto found = findRegistered(view);
    if (found != rebuildList_.end())
        rebuildList_.erase(found);
    // The flag is cleared even when the view was not in this list; a null view matches no entry
    // and is skipped.
    if (view)
        view->setBaseFlag(UBaseView::kRegistered, false);
}

bool UIWizard::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->is("ChangeTemplate")) {
        CmObject* object = message->getObject("BaseView");
        // The type is checked by name before the cast; a missing or different object leaves the
        // message unhandled.
        if (!object || !object->isA("UBaseView"))
            return false;
        auto* view = static_cast<UBaseView*>(object);
        const int32_t selection = message->getInt("Selection");
        // The sender checks the index; one outside the list is passed over all the same.
        if (UBaseView::Alternatives* list = view->getAlternatives())
            if (selection >= 0 && selection < int32_t(list->size()))
                changeTemplate(view, (*list)[size_t(selection)]);
        return true;
    }
    if (message->is("ReloadDescription")) {
        // The message counts as handled even when the reload fails, in which case the installed
        // description stays.
        reloadDescription();
        return true;
    }
    return CmObject::handleMessage(message);
}

// --- Conditions ------------------------------------------------------------------------------

void UIWizard::addSymbol(const char* word)
{
    if (word && *word && !hasSymbol(word))
        symbols_ += word;
}

bool UIWizard::hasSymbol(const char* word) const
{
    return word && symbols_.find(word) != std::string::npos;
}

// There is no precedence: A OR B AND C means (A OR B) AND C, so with A true and B and C false the
// result is false. Null or blank text gives false.
bool UIWizard::checkCondition(const char* text, UDescriptionClient* client) const
{
    enum { kNone, kAnd, kOr } op = kNone;
    bool result = false;
    bool negate = false;
    std::string word;
    const char* p = text ? text : "";
    // The terminating zero ends the last word too.
    for (size_t i = 0;; ++i) {
        const char c = p[i];
        if (c != 0 && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            word += c;
            continue;
        }
        // NOT flips a flag, so two in a row cancel out. An operator is only remembered here and
        // takes effect at the next ordinary word.
        if (word == "NOT")
            negate = !negate;
        else if (word == "AND")
            op = kAnd;
        else if (word == "OR")
            op = kOr;
        else if (!word.empty()) {
            // The client is asked first and the symbols only if it does not answer true. A null
            // client leaves just the symbols.
            bool value = (client && client->testCondition(word.c_str())) || hasSymbol(word.c_str());
            if (negate)
                value = !value;
            // For A AND NOT B with A true and B false, A sets the result to true, B is negated to
            // true, and true AND true stays true. Without an operator the word replaces the
            // result, so A B yields B alone.
            result = op == kNone ? value : op == kAnd ? (result && value) : (result || value);
            negate = false;
            op = kNone;
        }
        word.clear();
        if (c == 0)
            break;
    }
    return result;
}

// --- Listeners -------------------------------------------------------------------------------

void UIWizard::addSkinListener(USkinListener* listener)
{
    // Duplicates are not filtered out: a listener added twice is told twice and has to be removed
    // twice.
    if (listener)
        listeners_.push_back(listener);
}

void UIWizard::removeSkinListener(USkinListener* listener)
{
    auto found = std::find(listeners_.begin(), listeners_.end(), listener);
    if (found != listeners_.end())
        listeners_.erase(found);
}

void UIWizard::notifySkinChanged()
{
    // A listener may leave the list while it is told: walk by index over what is there.
    for (size_t i = 0; i < listeners_.size(); ++i)
        listeners_[i]->skinChanged();
}

// --- Control classes -------------------------------------------------------------------------

void UIWizard::registerControlClass(const char* name, UControlFactory factory)
{
    if (name && factory)
        controlClasses().push_back({name, factory});
}

UControlFactory UIWizard::findControlClass(const char* name)
{
    if (!name)
        return nullptr;
    for (const ControlClassEntry& entry : controlClasses())
        if (entry.name == name)
            return entry.factory;
    return nullptr;
}

void UIWizard::resetControlClassesForTests() { controlClasses().clear(); }

// --- USkinGroupFactory -----------------------------------------------------------------------

USkinGroupFactory::~USkinGroupFactory()
{
    // The entry is read here, so it must stay alive until the factory is destroyed or
    // setGroupEntry replaces it.
    if (entry_ && clients_)
        clients_->removeClient(entry_->getClient());
}

void USkinGroupFactory::setGroupEntry(UGroup* entry)
{
    // The old client leaves before the new one joins, so setting the same entry again does not
    // list its client twice. A null entry only removes.
    if (entry_ && clients_)
        clients_->removeClient(entry_->getClient());
    entry_ = entry;
    if (entry_ && clients_)
        clients_->addClient(entry_->getClient());
}

UView* USkinGroupFactory::createView(const char* name, CmObject*)
{
    // The page comes from the process-wide wizard even if the factory's client belongs to a view
    // that another wizard built; the context argument is not used.
    return UIWizard::instance().createGroupView(name, clients_);
}

void registerWizardClasses()
{
    // Each class is registered with its parent's record and a function that makes a default
    // instance.
    registerClass<UIWizard>(CmObject::classRecord(), &createDefaultInstance<UIWizard>);
    registerClass<USkinGroupFactory>(UViewFactory::classRecord(), &createDefaultInstance<USkinGroupFactory>);
}

} // namespace lumetra
