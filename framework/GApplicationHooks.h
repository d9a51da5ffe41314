#pragma once
// What the framework needs of the application and the desktop before those exist: where
// performed actions are offered (the front panel, the front document window, the command
// targets, the application), which processor is current and which is global, the list of
// open documents, and the window that shows a model. The window server, the command
// manager and the application install their own hooks; until then the default keeps one
// global processor, a document list and settable receivers, which tests drive.

#include <cstdint>
#include <vector>

namespace lumetra {

class CmObject;
class GActionProcessorBase;
class GDocument;

class GApplicationHooks {
public:
    GApplicationHooks() = default;
    GApplicationHooks(const GApplicationHooks&) = delete;
    GApplicationHooks& operator=(const GApplicationHooks&) = delete;
    // Releases the global processor.
    virtual ~GApplicationHooks();

    // The hooks in use: the default ones unless others were installed.
    static GApplicationHooks& get();
    // Installs hooks (not owned); null goes back to the default ones.
    static void install(GApplicationHooks* hooks);
    // Tests: empties the default hooks (processors, documents, receivers) and reinstalls
    // them.
    static void reset();

    // The action route. Null for a plane without a window.
    virtual CmObject* getFrontPanel() const { return frontPanel_; }
    virtual CmObject* getFrontDocumentWindow() const { return frontDocumentWindow_; }
    virtual int32_t countCommandTargets() const { return int32_t(commandTargets_.size()); }
    virtual CmObject* getCommandTarget(int32_t index) const;
    // The application object: last in the route and the receiver of "UpdateEditMenus".
    virtual CmObject* getApplication() const { return application_; }
    // The application's mode word; 1 means every window keeps its own Edit menu.
    virtual int32_t getModeWord() const { return modeWord_; }

    // The processor that Undo and Redo act on, and the one the application keeps for
    // everything else; neither is retained by the caller. The default makes the global
    // processor on first use.
    virtual GActionProcessorBase* getGlobalActionProcessor();
    virtual GActionProcessorBase* getActionProcessor();
    // Null means the global processor. A change of the current processor updates the
    // edit menus.
    virtual void setActionProcessor(GActionProcessorBase* processor);
    // True while the global processor exists and is this one (no processor is made).
    virtual bool isGlobalActionProcessor(const GActionProcessorBase* processor) const;
    // True when this processor is current (no processor is made).
    virtual bool isCurrentActionProcessor(const GActionProcessorBase* processor) const;

    // The open documents, in order of opening; not retained.
    virtual void addDocument(GDocument* document);
    virtual void removeDocument(GDocument* document);
    virtual int32_t countDocuments() const { return int32_t(documents_.size()); }
    virtual GDocument* getDocument(int32_t index) const;

    // The first window of any plane that shows the model, and its closing.
    virtual CmObject* findWindowForModel(CmObject* model) const;
    virtual void closeWindow(CmObject* window);
    // Draws every window but a modal dialog again, for a setting that changes what all of
    // them show (the time format's subframes); nothing without a desktop.
    virtual void redrawWindows();

    // The default route's receivers; none is retained.
    void setFrontPanel(CmObject* panel) { frontPanel_ = panel; }
    void setFrontDocumentWindow(CmObject* window) { frontDocumentWindow_ = window; }
    void addCommandTarget(CmObject* target) { commandTargets_.push_back(target); }
    void removeCommandTarget(CmObject* target);
    void setApplication(CmObject* application) { application_ = application; }
    void setModeWord(int32_t mode) { modeWord_ = mode; }

private:
    CmObject* frontPanel_ = nullptr;
    CmObject* frontDocumentWindow_ = nullptr;
    std::vector<CmObject*> commandTargets_;
    CmObject* application_ = nullptr;
    int32_t modeWord_ = 0;
    GActionProcessorBase* global_ = nullptr;
    GActionProcessorBase* current_ = nullptr;
    std::vector<GDocument*> documents_;
};

} // namespace lumetra
