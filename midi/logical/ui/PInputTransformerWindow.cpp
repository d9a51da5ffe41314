#include "midi/logical/ui/PInputTransformerWindow.h"

#include "editors/midieditors/functions/MMidiTrackEdits.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/logical/LeInputTransformer.h"
#include "midi/logical/LogicalPreset.h"
#include "midi/logical/ui/PLogicalEditLists.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PMidiChannel.h"
#include "model/MRoot.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "persistence/streams/FMemoryStream.h"
#include "framework/presets/UPresetView.h"
#include "foundation/presets/FPresetPool.h"
#include "ui/windows/UDesktop.h"

#include <string>
#include <vector>

namespace lumetra {

namespace {

UTranslatedString kTitle{"Input Transformer: "};
UTranslatedString kModule{"Module"};
UTranslatedString kActive{"Active"};
UTranslatedString kInit{"Init"};
UTranslatedString kMode{"Mode"};
UTranslatedString kComment{" Comment"};

constexpr uint32_t kStyle = 0x420D2;
constexpr int32_t kSwitchWidth = 110;
constexpr int32_t kButtonWidth = 90;
constexpr int32_t kLabelWidth = 80;
constexpr int32_t kListsTop = 64;
constexpr int32_t kFilterHeight = 150;
constexpr int32_t kActionHeight = 110;

std::vector<PInputTransformerWindow*> gOpen;

int32_t openForSelection(CmObject* root, bool execute)
{
    MMidiTrackEvent* track = firstSelectedMidiTrack(dynamic_cast<MRoot*>(root));
    MMidiTrack* midi = track ? track->getMidiTrack() : nullptr;
    PMidiChannel* channel = midi ? midi->getChannel() : nullptr;
    InputTransformer* transformer = channel ? channel->getInputTransformer() : nullptr;
    if (!transformer || !transformer->getEngine())
        return -1;
    if (execute)
        PInputTransformerWindow::open(transformer, track->getName());
    return 1;
}

} // namespace

PInputTransformerWindow::PInputTransformerWindow(InputTransformer* transformer, const char* text)
    : UPanel(URect(0, 0, kWidth, kHeight), kStyle, (std::string(kTitle.getText()) + (text ? text : "")).c_str()),
      transformer_(transformer)
{
    gOpen.push_back(this);
    LeInputTransformer* engine = modules();
    UScheme& scheme = controlScheme(*this);
    const int32_t s = scheme.getMetric(0);
    const int32_t h = scheme.getMetric(3);
    const int32_t b = scheme.getMetric(1);
    // A row of "Module n" switches, a row of their "Active" switches.
    for (int32_t i = 0; i < LeInputTransformer::kModules; ++i) {
        const int32_t left = s + i * (kSwitchWidth + s);
        std::string number(" ");
        number += std::to_string(i + 1);
        UValue* selected = engine->getValue(LeInputTransformer::kSelectedTag + i);
        UValue* active = engine->getValue(LeInputTransformer::kActiveTag + i);
        auto* show = new UCheckBox(URect(left, s, left + kSwitchWidth, s + h), selected,
                                   (std::string(kModule.getText()) + number).c_str());
        auto* on = new UCheckBox(URect(left, 2 * s + h, left + kSwitchWidth, 2 * s + 2 * h), active,
                                 (std::string(kActive.getText()) + number).c_str());
        controls_[LeInputTransformer::kSelectedTag + i] = show;
        controls_[LeInputTransformer::kActiveTag + i] = on;
        addChild(show);
        addChild(on);
        selected->addDependent(this);
    }
    const int32_t right = s + LeInputTransformer::kModules * (kSwitchWidth + s);
    auto* mode = new UOptionMenu(URect(right, s, right + 2 * kSwitchWidth, s + h), 0x2011,
                                 engine->getValue(LeInputTransformer::kModeTag), kMode.getText(), kLabelWidth / 2);
    controls_[LeInputTransformer::kModeTag] = mode;
    addChild(mode);
    // The push button's value is the transformer's: its press empties the shown module.
    UView* init = controlScheme(*this).createControl(0, URect(right, 2 * s + h, right + kButtonWidth, 2 * s + h + b), 0,
                                                     engine->getValue(LeInputTransformer::kInitTag), kInit.getText());
    if (auto* button = dynamic_cast<UControl*>(init)) {
        controls_[LeInputTransformer::kInitTag] = button;
        addChild(button);
    } else if (init) {
        init->release();
    }
    engine->getValue(LeInputTransformer::kInitTag)->addDependent(this);
    const int32_t commentTop = kListsTop + kFilterHeight + kActionHeight + 3 * s;
    addChild(new ULabel(URect(s, commentTop, s + kLabelWidth, commentTop + h), kComment.getText(), 0, 0));
    auto* comment = new UTextEdit(URect(s + kLabelWidth, commentTop, kWidth / 2, commentTop + h), 0,
                                  engine->getValue(LeInputTransformer::kInfoTag), nullptr, 0);
    controls_[LeInputTransformer::kInfoTag] = comment;
    addChild(comment);
    if (FPresetList* stored = storedPresets()) {
        presetList_ = new UPresetListValue(this, stored, static_cast<UPresetHandler*>(this));
        presetList_->setOwner(this, LeInputTransformer::kPresetTag);
        const UPresetView::Layout layout = UPresetView::layout(s, b, h, true);
        // Bottom right, inside the window's frame.
        const int32_t left = kWidth - s - layout.width;
        const int32_t top = kHeight - s - layout.height;
        presetView_ = new UPresetView(URect(left, top, left + layout.width, top + layout.height), presetList_, true);
        addChild(presetView_);
    }
    buildLists();
    setPosition(UPoint(0, 0));
}

FPresetList* PInputTransformerWindow::storedPresets()
{
    // Held for the process, as the pool holds its lists.
    static FPresetList* list = FPresetPool::getFileList(kPresetListName, true);
    return list;
}

FStream* PInputTransformerWindow::createPresetData() const
{
    auto* stream = new FMemoryStream;
    LeInputTransformer* engine = modules();
    if (logicalPreset* shown = engine ? engine->getModule(engine->getCurrent()) : nullptr)
        leWritePresetData(*shown, *stream);
    return stream;
}

bool PInputTransformerWindow::applyPresetData(FShared* data)
{
    auto* stream = dynamic_cast<FStream*>(data);
    LeInputTransformer* engine = modules();
    logicalPreset* shown = engine ? engine->getModule(engine->getCurrent()) : nullptr;
    if (!stream || !stream->isA("FMemoryStream") || !shown)
        return false;
    stream->rewind();
    shown->closeEditors();
    const bool ok = leReadPresetDataInto(*shown, *stream);
    // A module always serves live input, whatever the stored preset served.
    shown->context.liveInput = 1;
    shown->distributeContext();
    shown->normalizeBrackets();
    shown->updateKindHint();
    engine->getValue(LeInputTransformer::kModeTag)->setValue(shown->function->getValue());
    engine->publish();
    buildLists();
    return ok;
}

FShared* PInputTransformerWindow::createPreset(CmObject*) { return createPresetData(); }

void PInputTransformerWindow::applyPreset(CmObject*, FShared* object) { applyPresetData(object); }

PInputTransformerWindow::~PInputTransformerWindow()
{
    std::erase(gOpen, this);
    if (presetList_) {
        presetList_->setOwner(nullptr, LeInputTransformer::kPresetTag);
        presetList_->release();
    }
    if (LeInputTransformer* engine = modules()) {
        for (int32_t i = 0; i < LeInputTransformer::kModules; ++i)
            engine->getValue(LeInputTransformer::kSelectedTag + i)->removeDependent(this);
        engine->getValue(LeInputTransformer::kInitTag)->removeDependent(this);
        if (logicalPreset* shown = engine->getModule(engine->getCurrent()))
            shown->closeEditors();
    }
}

LeInputTransformer* PInputTransformerWindow::modules() const
{
    return transformer_ ? dynamic_cast<LeInputTransformer*>(transformer_->getEngine()) : nullptr;
}

UControl* PInputTransformerWindow::controlOf(int32_t tag) const
{
    return tag >= 0 && tag < int32_t(std::size(controls_)) ? controls_[tag] : nullptr;
}

void PInputTransformerWindow::buildLists()
{
    LeInputTransformer* engine = modules();
    if (!engine)
        return;
    URect filterFrame(controlScheme(*this).getMetric(0), kListsTop, kWidth - controlScheme(*this).getMetric(0),
                      kListsTop + kFilterHeight);
    URect actionFrame(filterFrame.left, filterFrame.bottom + controlScheme(*this).getMetric(0), filterFrame.right,
                      filterFrame.bottom + controlScheme(*this).getMetric(0) + kActionHeight);
    for (UView** view : {reinterpret_cast<UView**>(&filter_), reinterpret_cast<UView**>(&actions_)}) {
        if (*view && removeChild(*view))
            (*view)->release();
        *view = nullptr;
    }
    shown_ = engine->getCurrent();
    logicalPreset* module = engine->getModule(shown_);
    filter_ = new PLogicalEditFilterListView(filterFrame, module);
    actions_ = new PLogicalEditActionListView(actionFrame, module);
    addChild(filter_);
    addChild(actions_);
    // Edits in the lists reach the input thread.
    filter_->addDependent(this);
    actions_->addDependent(this);
}

void PInputTransformerWindow::update(CmObject* sender, int32_t hint)
{
    LeInputTransformer* engine = modules();
    if (engine && sender && (sender == filter_ || sender == actions_)) {
        engine->publish();
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    if (engine && value && value->getOwner() == engine) {
        const int32_t tag = value->getTag();
        if (tag == LeInputTransformer::kInitTag || engine->getCurrent() != shown_)
            buildLists();
        return;
    }
    UPanel::update(sender, hint);
}

PInputTransformerWindow* PInputTransformerWindow::findFor(const InputTransformer* transformer)
{
    for (PInputTransformerWindow* window : gOpen)
        if (window->transformer_ == transformer)
            return window;
    return nullptr;
}

PInputTransformerWindow* PInputTransformerWindow::open(InputTransformer* transformer, const char* text)
{
    if (!transformer || !dynamic_cast<LeInputTransformer*>(transformer->getEngine()))
        return nullptr;
    if (PInputTransformerWindow* open = findFor(transformer)) {
        open->bringToFront();
        return open;
    }
    auto* window = new PInputTransformerWindow(transformer, text);
    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->attachWindow(window);
    window->show();
    // The window holds its own reference until it closes.
    return window;
}

void installInputTransformerOpener()
{
    PMidiSetup::setInputTransformerOpener(&openForSelection);
    InputTransformer::setWindowOpener(
        [](InputTransformer* transformer, const char* text) { return PInputTransformerWindow::open(transformer, text) != nullptr; });
    // A transformer that goes takes its window with it.
    LeInputTransformer::setWindowCloser([](CmObject* owner) {
        if (PInputTransformerWindow* window = PInputTransformerWindow::findFor(dynamic_cast<InputTransformer*>(owner)))
            window->close();
    });
}

void registerInputTransformerWindowClasses()
{
    registerClass<PInputTransformerWindow>(UPanel::classRecord(), &createDefaultInstance<PInputTransformerWindow>);
    installInputTransformerOpener();
}

} // namespace lumetra
