/*
 * Answers from one process-wide hooks object: get() returns the installed one, or a default object
 * made on first use. The global processor is created when first asked for and owned here, while a
 * null `current_` stands for "the global one is current". Document, window and target lists hold
 * bare pointers, so whoever adds an entry must remove it before the object goes away.
 */
#include "framework/GApplicationHooks.h"

#include "framework/GActionProcessor.h"
#include "ui/windows/UDesktop.h"

#include <algorithm>

namespace lumetra {

namespace {
GApplicationHooks*& installed()
{
    static GApplicationHooks* hooks = nullptr;
    return hooks;
}

GApplicationHooks& defaultHooks()
{
    // Never destroyed: processors may still be released during exit.
    static GApplicationHooks* hooks = new GApplicationHooks;
    return *hooks;
}
} // namespace

GApplicationHooks::~GApplicationHooks()
{
    if (GActionProcessorBase* global = global_) {
        // Both pointers are cleared before the release, so code that runs during it finds no
        // processor that is on its way out.
        global_ = nullptr;
        current_ = nullptr;
        global->release();
    }
}

GApplicationHooks& GApplicationHooks::get()
{
    GApplicationHooks* hooks = installed();
    return hooks ? *hooks : defaultHooks();
}

void GApplicationHooks::install(GApplicationHooks* hooks) { installed() = hooks; }

void GApplicationHooks::reset()
{
    // An installed object is only forgotten, not emptied; the fields cleared below are those of
    // the default object.
    installed() = nullptr;
    GApplicationHooks& hooks = defaultHooks();
    hooks.frontPanel_ = nullptr;
    hooks.frontDocumentWindow_ = nullptr;
    hooks.commandTargets_.clear();
    hooks.application_ = nullptr;
    hooks.modeWord_ = 0;
    hooks.documents_.clear();
    hooks.current_ = nullptr;
    if (GActionProcessorBase* global = hooks.global_) {
        hooks.global_ = nullptr;
        global->release();
    }
}

CmObject* GApplicationHooks::getCommandTarget(int32_t index) const
{
    // The range test comes before the cast: -1 as size_t would be a huge index.
    return index >= 0 && index < countCommandTargets() ? commandTargets_[size_t(index)] : nullptr;
}

void GApplicationHooks::removeCommandTarget(CmObject* target)
{
    auto it = std::find(commandTargets_.begin(), commandTargets_.end(), target);
    if (it != commandTargets_.end())
        commandTargets_.erase(it);
}

GActionProcessorBase* GApplicationHooks::getGlobalActionProcessor()
{
    if (!global_)
        global_ = new GActionProcessor;
    return global_;
}

GActionProcessorBase* GApplicationHooks::getActionProcessor()
{
    return current_ ? current_ : getGlobalActionProcessor();
}

void GApplicationHooks::setActionProcessor(GActionProcessorBase* processor)
{
    GActionProcessorBase* next = processor ? processor : getGlobalActionProcessor();
    // Without a current processor this compares with the global one, so setting null twice updates
    // the menus at most once.
    if (next == getActionProcessor())
        return;
    // The global processor is stored as null, which keeps getActionProcessor() and
    // isCurrentActionProcessor() in agreement with a global processor that is made later.
    current_ = next == global_ ? nullptr : next;
    next->updateEditMenus();
}

bool GApplicationHooks::isGlobalActionProcessor(const GActionProcessorBase* processor) const
{
    return processor && processor == global_;
}

bool GApplicationHooks::isCurrentActionProcessor(const GActionProcessorBase* processor) const
{
    // Before the global processor exists and with none current, the comparison is with null and
    // the answer is false.
    return processor && processor == (current_ ? current_ : global_);
}

void GApplicationHooks::addDocument(GDocument* document)
{
    if (document)
        documents_.push_back(document);
}

void GApplicationHooks::removeDocument(GDocument* document)
{
    auto it = std::find(documents_.begin(), documents_.end(), document);
    if (it != documents_.end())
        documents_.erase(it);
}

GDocument* GApplicationHooks::getDocument(int32_t index) const
{
    return index >= 0 && index < countDocuments() ? documents_[size_t(index)] : nullptr;
}

CmObject* GApplicationHooks::findWindowForModel(CmObject*) const { return nullptr; }
void GApplicationHooks::closeWindow(CmObject*) {}

void GApplicationHooks::redrawWindows()
{
    UDesktop* desktop = UDesktop::getDesktop();
    if (!desktop)
        return;
    for (int32_t plane = 0; plane < UDesktop::kPlaneCount; ++plane)
        if (plane != UDesktop::kModalPlane)
            for (UWindow* window : desktop->getWindows(plane))
                window->invalidateAll();
}

} // namespace lumetra
