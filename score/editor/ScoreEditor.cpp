#include "score/editor/ScoreEditor.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "editors/midi/MMidiEditorContructor.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "score/editor/ScoreEditorRegistration.h"
#include "foundation/object/FInitializer.h"
#include "framework/GActionProcessor.h"
#include "framework/GFilteredActionProcessor.h"
#include "midi/data/MMidiCommands.h"
#include "midi/data/MMidiEvent.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "model/commands/MCommand.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/elements/Note.h"
#include "score/layout/AutoLayout.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/ui/ScoreMenu.h"
#include "ui/controls/UScrollView.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

constexpr int32_t kScrollBarMetric = 6;
constexpr int32_t kScrollBarWidth = 16;
constexpr int32_t kScrollViewStyle = 16;

int32_t scrollBarWidth()
{
    UScheme* scheme = UScheme::getCurrentScheme();
    const int32_t metric = scheme ? scheme->getMetric(kScrollBarMetric) : 0;
    return metric > 0 ? metric : kScrollBarWidth;
}

MContext* contextAt(const CmContainer& items, int32_t index)
{
    return index < items.getCount() ? dynamic_cast<MContext*>(items.at(index)) : nullptr;
}

// The score views of the desktop, front window first.
void collectScoreViews(CmLinkedList& views)
{
    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->collectViews("UScoreView", views);
}

// The pitch moves of the selection: "Navigate" "Add Up"/"Add Down" by an octave, "Nudge"
// "Top"/"Bottom" by a step.
struct PitchMove {
    const char* category;
    const char* name;
    int32_t steps;
};
constexpr PitchMove kPitchMoves[] = {
    {"Navigate", "Add Up", 12},
    {"Navigate", "Add Down", -12},
    {"Nudge", "Top", 1},
    {"Nudge", "Bottom", -1},
};

constexpr const char* kAutoLayoutAction = "auto layout";

const PitchMove* pitchMoveOf(GAction* action)
{
    for (const PitchMove& move : kPitchMoves)
        if (action->getCategory().compare(move.category) == 0 && action->getName().compare(move.name) == 0)
            return &move;
    return nullptr;
}

// Moves every selected note of the score by the steps, as one undoable step; false when
// nothing is selected.
bool moveSelectedNotes(ScoreFrame& frame, int32_t steps, const char* description)
{
    Score* score = frame.getScore();
    if (!score)
        return false;
    auto* macro = new MMacroCommand();
    int32_t moved = 0;
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            if (e->getKind() != kElNote || !e->isSelected())
                continue;
            ScEventRef* ref = e->getEventRef();
            auto* note = ref ? dynamic_cast<MMidiNote*>(ref->getEvent()) : nullptr;
            MDataNode* node = ref && ref->getContext() ? ref->getContext()->getNode() : nullptr;
            if (!note || !node)
                continue;
            const int32_t pitch = std::clamp(note->getKey() + steps, 0, 127);
            if (pitch == note->getKey())
                continue;
            macro->addCommand(new MMidiPitchCommand(note, node, pitch));
            ++moved;
        }
    if (moved == 0) {
        macro->release();
        return false;
    }
    return frame.performCommand(macro, description);
}

} // namespace

// --- ScStatusValues --------------------------------------------------------------------------

ScStatusValues::ScStatusValues(MContext* first) : first_(first)
{
    if (first_)
        first_->retain();
}

ScStatusValues::~ScStatusValues()
{
    if (first_)
        first_->release();
}

bool ScStatusValues::getContentTitle(CmStr& text)
{
    text = ScoreWindow::kContentTitle;
    return true;
}

// --- ScoreEditController ---------------------------------------------------------------------

ScoreEditController::ScoreEditController(const CmContainer& items, ScStatusValues* status)
    : items_(0, 4), status_(status)
{
    items_.setOwnershipMode(CmContainer::kModeShared);
    for (int32_t i = 0; i < items.getCount(); ++i)
        items_.add(items.at(i));
    if (status_)
        status_->retain();
}

ScoreEditController::~ScoreEditController()
{
    if (ScoreMenu* menu = ScoreMenu::current())
        menu->removeDependent(this);
    if (status_)
        status_->release();
}

UView* ScoreEditController::createView(const URect& rect) { return createFrame(rect); }

UView* ScoreEditController::createFrame(const URect& rect)
{
    auto* frame = new GEditFrame(rect, this);
    editFrame_ = frame;
    buildPane(URect(0, 0, rect.getWidth(), rect.getHeight()));
    return frame;
}

void ScoreEditController::buildPane(const URect& rect)
{
    const int32_t m = scrollBarWidth();
    const int32_t w = rect.getWidth(), h = rect.getHeight();
    pane_ = new UView(rect, nullptr);
    pane_->setSizeMode(kFollowAllEdges);
    view_ = new UScoreView(URect(0, 0, w - m, h - m), items_, status_, true);
    // The scroll view's own bars scroll the placed score both ways.
    auto* scroll = new UScrollView(URect(0, 0, w, h), kEditScrollFlags | UScrollView::kHorizontalBar, view_,
                                   kScrollViewStyle);
    scroll->setVScrollLimits(16, 0);
    scroll->setSizeMode(kFollowAllEdges);
    pane_->addChild(scroll);
    editFrame_->addChild(pane_);
}

bool ScoreEditController::getContentTitle(CmStr& text)
{
    text = ScoreWindow::kContentTitle;
    return true;
}

void ScoreEditController::update(CmObject* sender, int32_t hint) { GEditUnitController::update(sender, hint); }

void ScoreEditController::setEditorSolo(bool on)
{
    solo_ = on;
    if (UMenu* menu = ScoreMenu::getMenu())
        menu->setEnabled(!on);
}

bool ScoreEditController::handleMessage(FMessage* message)
{
    if (message && message->is("Before Close")) {
        if (solo_) {
            if (ScoreFrame* frame = view_ ? view_->getScoreFrame() : nullptr)
                if (MRoot* root = frame->currentRoot()) {
                    std::vector<MEditContext*> parts;
                    for (int32_t i = 0; i < frame->getParts().getCount(); ++i)
                        if (auto* context = dynamic_cast<MEditContext*>(frame->getParts().at(i)))
                            parts.push_back(context);
                    root->setEditorSolo(false, parts);
                }
            if (UMenu* menu = ScoreMenu::getMenu())
                menu->setEnabled(true);
        }
        setMessageAnswer(message, 1);
        return true;
    }
    if (message && (message->isID(kActionPerform) || message->isID(kActionQuery))) {
        CmObject* object = message->getObject("Action");
        auto* action = object && object->isA("GAction") ? static_cast<GAction*>(object) : nullptr;
        const PitchMove* move = action ? pitchMoveOf(action) : nullptr;
        ScoreFrame* frame = view_ ? view_->getScoreFrame() : nullptr;
        if (move && frame) {
            const bool done = message->isID(kActionQuery) || moveSelectedNotes(*frame, move->steps, "Transpose");
            setMessageAnswer(message, done ? 1 : 0);
            return done;
        }
        // Auto layout works on pages: the item is there only in page mode.
        if (action && frame && action->getCategory().compare("Scores") == 0 &&
            action->getName().compare(kAutoLayoutAction) == 0) {
            Score* score = frame->getScore();
            const bool pages = score && score->pageMode();
            const bool done = pages && (message->isID(kActionQuery) || autoLayoutFromDialog(*score));
            if (done && message->isID(kActionPerform) && view_)
                view_->scoreRebuilt();
            setMessageAnswer(message, done ? 1 : 0);
            return done;
        }
    }
    return GEditUnitController::handleMessage(message);
}

// --- ScorePartFilter -------------------------------------------------------------------------

ScorePartFilter::ScorePartFilter(const CmContainer& parts) : parts_(0, 4)
{
    for (int32_t i = 0; i < parts.getCount(); ++i)
        parts_.add(parts.at(i));
}

// --- MScoreEditorConstructor -----------------------------------------------------------------

bool MScoreEditorConstructor::openEditor(const CmContainer& contexts, CmLinkedList& windows)
{
    CmArray collected(0, 4);
    collected.setOwnershipMode(CmContainer::kModeShared);
    collectContexts(contexts, collected);
    MContext* first = contextAt(collected, 0);
    if (!first)
        return false;
    // Only the first score view the desktop finds is compared.
    CmLinkedList views;
    collectScoreViews(views);
    if (auto* view = views.isEmpty() ? nullptr : dynamic_cast<UScoreView*>(views.at(0))) {
        ScoreFrame* frame = view->getScoreFrame();
        if (frame && frame->currentRoot() == first->getRoot()) {
            views.removeAll();
            UWindow* window = view->getWindow();
            if (window)
                window->bringToFront();
            frame->setParts(collected);
            if (window)
                windows.add(window);
            UController::deliverPostedMessages();
            return false;
        }
    }
    views.removeAll();

    auto* window = new ScoreWindow(URect(ScoreWindow::kLeft, ScoreWindow::kTop, ScoreWindow::kRight, ScoreWindow::kBottom),
                                   ScoreWindow::kStyle);
    window->setContentTitle(ScoreWindow::kContentTitle);
    window->setBackgroundColor(UBrush(ScoreWindow::kBackgroundColour));

    auto* status = new ScStatusValues(first);
    auto* controller = new ScoreEditController(collected, status);
    if (ScoreMenu* menu = ScoreMenu::current())
        menu->addDependent(controller);
    status->addUnit(controller);
    controller->release();
    window->setOwner(status);

    const URect local(0, 0, window->getFrame().getWidth(), window->getFrame().getHeight());
    if (UView* content = status->createContentView(local)) {
        content->setSizeMode(ScoreEditController::kFollowAllEdges);
        window->addChild(content);
    }
    if (MRoot* root = first->getRoot(); root && root->getActionProcessor())
        status->setActionProcessor(new GFilteredActionProcessor(root->getActionProcessor(), new ScorePartFilter(collected)));
    status->release();
    windows.add(window);
    return true;
}

bool MScoreEditorConstructor::startup()
{
    MMidiEditorContructor::registerEditor(new MScoreEditorConstructor(), kEditorName, false);
    return true;
}

// --- The free functions -----------------------------------------------------------------------

ScoreFrame* getScoreFrameOfWindow(UWindow* window)
{
    UWindowOwner* owner = window ? window->getOwner() : nullptr;
    auto* status = owner ? dynamic_cast<GEditController*>(owner->getOwnerObject()) : nullptr;
    auto* unit = status ? dynamic_cast<ScoreEditController*>(status->getUnit(0)) : nullptr;
    UScoreView* view = unit ? unit->getScoreView() : nullptr;
    return view ? view->getScoreFrame() : nullptr;
}

MRoot* getWindowRoot(UWindow* window)
{
    ScoreFrame* frame = getScoreFrameOfWindow(window);
    return frame ? frame->currentRoot() : nullptr;
}

const CmArray* getWindowParts(UWindow* window)
{
    ScoreFrame* frame = getScoreFrameOfWindow(window);
    return frame ? &frame->getParts() : nullptr;
}

void broadcastToScoreFrames(FMessage* message)
{
    CmLinkedList views;
    collectScoreViews(views);
    for (int32_t i = 0; i < views.getCount(); ++i)
        if (auto* view = dynamic_cast<UScoreView*>(views.at(i)); view && view->getScoreFrame())
            view->getScoreFrame()->handleMessage(message);
    views.removeAll();
}

void initScoreEditorModule() {}

void registerScoreEditorClasses()
{
    registerClass<ScoreWindow>(UDocWindow::classRecord(), &createDefaultInstance<ScoreWindow>);
    registerClass<ScStatusValues>(GEditController::classRecord(), nullptr);
    registerClass<ScoreEditController>(GEditUnitController::classRecord(), nullptr);
    registerClass<MScoreEditorConstructor>(MEventEditorConstructor::classRecord(),
                                           &createDefaultInstance<MScoreEditorConstructor>);
}

void registerScoreEditorHook()
{
    static FInitializer start(&MScoreEditorConstructor::startup, ScoreEditController::kClassName, "PListEditController");
}

} // namespace lumetra
