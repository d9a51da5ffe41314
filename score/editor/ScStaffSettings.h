#pragma once
// The staff settings panel's controllers: one holder of a common controller, which owns the
// working copy of the current staff's settings, applies it and connects the staff presets,
// and four pages (main, options, polyphonic, tablature) that edit that copy through values
// the skin binds by name. Nothing reaches the score before "OK".
//
// Main thread only.

#include "foundation/presets/FPresetPointer.h"
#include "score/ui/ScorePanels.h"
#include "score/model/VoiceInfo.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UDialogController.h"
#include "ui/windows/UView.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumetra {

class PMidiNoteValue;
class ScStatusValues;
class ScoreFrame;
class Score;
class UMatrixView;
class Voice;

// The display quantize lengths, in ticks at 480 a quarter: "64 " 30 ... " 4T" 320.
class ScQuantizeLengthValue : public UStringListValue {
public:
    static inline constinit FTypeNames typeNames{"ScQuantizeLengthValue", &UStringListValue::typeNames};
    static const FClass* classRecord() { return typeNames.classInfo(); }
    const FClass* getClassInfo() const override { return typeNames.classInfo(); }
    const char* getClassName() const override { return typeNames.name; }
    bool isTypeOf(const char* name) const override { return typeNames.isTypeOf(name); }
    bool isA(const char* name) const override { return typeNames.isTypeOf(name) || UStringListValue::isA(name); }

    static constexpr int32_t kLengths = 10;
    static const int16_t kTicks[kLengths];

    ScQuantizeLengthValue();
    // Selects the entry of that count, silently; a count no entry has leaves the choice.
    void showTicks(int32_t ticks);
    int16_t getTicks() const;
};

// What every page shares: a table of values by name and tag, each owned by the page, and
// the reload the common controller's change asks for.
class ScStaffPageController : public UDialogController {
    LUMETRA_DECLARE_CLASS(ScStaffPageController, UDialogController)
public:
    ScStaffPageController(const char* name, class ScStaffCommonController* common);
    ~ScStaffPageController() override;

    // The value of the name, or, without a name, of the tag; none.
    UValue* getValue(const char* name, int32_t tag) const;
    UValue* findValue(const char* name, uint32_t selector) override;
    // A change of one of the page's values is applied and propagated; the common
    // controller's change reloads every control.
    void update(CmObject* sender, int32_t hint) override;
    virtual void reload() = 0;

    VoiceData& settings() const;
    ScStaffCommonController* getCommon() const { return common_; }
    // The value's number, as a control would change it: applied and propagated.
    void choose(int32_t tag, int32_t value);

protected:
    // The page takes its own reference and becomes the value's owner under the tag.
    template <typename V> V* bind(const char* name, int32_t tag, V* value)
    {
        addValue(name, tag, value);
        return value;
    }
    // Applies a change of the tagged value to the working copy; false when nothing is to be
    // propagated.
    virtual bool change(int32_t tag, UValue& value) = 0;
    // Shows a number without telling the page.
    static void show(UValue* value, int32_t number);

private:
    void addValue(const char* name, int32_t tag, UValue* value);
    struct Binding {
        std::string name;
        int32_t tag;
        UValue* value; // counted
    };
    std::vector<Binding> values_;
    ScStaffCommonController* common_; // outlives the page
    bool detached_ = false;
    friend class ScStaffSettingsHolder;
};

// The working copy and its paths: loaded from the score's current staff, propagated to the
// object the preset pointer points at, written back as one undo step by "OK".
class ScStaffCommonController : public UDialogController, private CmObjectEndWatch {
    LUMETRA_DECLARE_CLASS(ScStaffCommonController, UDialogController)
public:
    static constexpr const char* kPanelTitle = "Staff Settings - ";

    // Follows the frame's status values (when there are any) and loads the current staff.
    ScStaffCommonController(ScoreFrame* frame, ScStatusValues* status);
    ~ScStaffCommonController() override;

    // "OK" (or tag 1) and "Cancel" (or tag -1); none for another name.
    UValue* getValue(const char* name, int32_t tag) const;
    UValue* findValue(const char* name, uint32_t selector) override;
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    UView* verifyView(UView* view, UIElement* element) override;
    void update(CmObject* sender, int32_t hint) override;
    // While following (an open panel), every idle pass loads a new current staff.
    bool handleMessage(FMessage* message) override;
    void followIdle(bool on);

    VoiceInfo& working() { return info_; }
    VoiceData& settings() { return info_.settings; }
    Score* currentScore() const;
    FPresetPointer& presetPointer() { return preset_; }
    int16_t rememberedSplit() const { return split_; }
    UView* getHelpButton() const { return help_; }
    UValue* okValue() const { return ok_; }

    // The score's current staff, unless it is the one loaded already; true when loaded.
    bool loadCurrentStaff();
    // The working copy goes to the preset pointer's object, which announces the change.
    void propagate();
    // "OK": the working copy written to the staff as one undo step "Staff Settings", the
    // staves made again with the same staff current; false without a staff.
    bool apply();
    // The panel's title for the loaded staff; the setter is given while the panel is open.
    std::string panelTitle() const;
    void setTitleSink(std::function<void(const std::string&)> sink) { titleSink_ = std::move(sink); }
    // Asked after "OK"; the panel closes after applying when the score setup says so.
    void setCloseSink(std::function<void()> sink) { closeSink_ = std::move(sink); }
    void frameGone();

private:
    void announce();
    void retitle();
    // The panel may outlive its window (released late): the frame and status values going
    // first leave the controller without a staff.
    void objectEnded(const CmObject* object) override;

    VoiceInfo info_;
    FPresetPointer preset_;
    int16_t split_ = 0;
    UView* help_ = nullptr; // a view of the panel
    UValue* ok_ = nullptr;
    UValue* cancel_ = nullptr;
    ScoreFrame* frame_ = nullptr;
    ScStatusValues* status_ = nullptr; // followed, not counted
    Voice* loaded_ = nullptr;
    int16_t loadedTrack_ = -1;
    bool followingIdle_ = false;
    std::function<void(const std::string&)> titleSink_;
    std::function<void()> closeSink_;
};

class ScStaffMainController : public ScStaffPageController {
    LUMETRA_DECLARE_CLASS(ScStaffMainController, ScStaffPageController)
public:
    static constexpr int32_t kClefs = 17;
    static constexpr int32_t kKeys = 15;
    static constexpr int32_t kInstruments = 16;
    static const int16_t kClefCodes[kClefs];
    static const int16_t kKeyCodes[kKeys];
    struct Instrument {
        const char* name;
        int16_t semitones;
    };
    static const Instrument kInstrumentTable[kInstruments];
    // The position of a stored code; the last position for a code the table lacks.
    static int32_t clefPosition(int16_t code);
    static int32_t keyPosition(int16_t code);

    explicit ScStaffMainController(ScStaffCommonController* common);
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    UDescriptionClient* pageClient(const char* name) const;
    void* lookup(const char* name) override;
    void reload() override;
    void setPages(std::vector<ScStaffPageController*> pages) { pages_ = std::move(pages); }

protected:
    bool change(int32_t tag, UValue& value) override;

private:
    UIntValue* clef_;
    UIntValue* key_;
    UValue* lower_;
    UValue* dev_;
    UValue* adapt_;
    ScQuantizeLengthValue* noteQuant_;
    ScQuantizeLengthValue* restQuant_;
    UStringListValue* staffMode_;
    PMidiNoteValue* split_;
    UIntValue* semitones_;
    UStringListValue* instrument_;
    std::vector<ScStaffPageController*> pages_; // the holder's
};

class ScStaffOptionsController : public ScStaffPageController {
    LUMETRA_DECLARE_CLASS(ScStaffOptionsController, ScStaffPageController)
public:
    explicit ScStaffOptionsController(ScStaffCommonController* common);
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    void reload() override;

protected:
    bool change(int32_t tag, UValue& value) override;
};

class ScStaffPolyController : public ScStaffPageController {
    LUMETRA_DECLARE_CLASS(ScStaffPolyController, ScStaffPageController)
public:
    explicit ScStaffPolyController(ScStaffCommonController* common);
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    void reload() override;

    // The voice list's clicks; each answers false (nothing changed) while the staff is not
    // polyphonic. A voice switched on takes the lowest channel no voice uses, and stays off
    // when all sixteen are taken.
    bool switchVoice(int32_t voice);
    bool setVoiceChannel(int32_t voice, int32_t channel);
    bool toggleVoiceFlag(int32_t voice, uint8_t bit);
    // 0 "Down", 1 "Up", 2 "Auto", in bits 6 and 7.
    bool setStemDirection(int32_t voice, int32_t direction);
    bool isPolyphonic() const;

protected:
    bool change(int32_t tag, UValue& value) override;

private:
    UStringListValue* presets_;
    UStringListValue* mode_;
    PMidiNoteValue* split_;
};

class ScStaffTabController : public ScStaffPageController {
    LUMETRA_DECLARE_CLASS(ScStaffTabController, ScStaffPageController)
public:
    static constexpr int32_t kStrings = 6;
    static const uint8_t kTunings[2][kStrings];
    explicit ScStaffTabController(ScStaffCommonController* common);
    void reload() override;
    // The number of strings from string 1 up to the first without a pitch.
    static int16_t countStrings(const StaffInstrumentAttrib& instrument);

protected:
    bool change(int32_t tag, UValue& value) override;

private:
    PMidiNoteValue* strings_[kStrings];
};

// The five controllers of one panel, made in the order common, main, options, polyphonic,
// tablature and taken down in the reverse one.
class ScStaffSettingsHolder : public FShared {
    LUMETRA_DECLARE_CLASS(ScStaffSettingsHolder, FShared)
public:
    static constexpr const char* kPageDescription = "Staff Settings Zell";
    static constexpr const char* kCommonDescription = "Staff Common";

    ScStaffSettingsHolder(ScoreFrame* frame, ScStatusValues* status);
    ~ScStaffSettingsHolder() override;
    CmObject* clone() const override { return nullptr; }

    ScStaffCommonController* common() const { return common_; }
    ScStaffMainController* main() const { return main_; }
    ScStaffOptionsController* options() const { return options_; }
    ScStaffPolyController* poly() const { return poly_; }
    ScStaffTabController* tab() const { return tab_; }

    // The page area from "Staff Settings Zell" and "Staff Common" below it in one root view
    // (the caller's reference); a skin without a description builds an empty view there.
    UView* buildContent();

private:
    ScStaffCommonController* common_;
    ScStaffMainController* main_;
    ScStaffOptionsController* options_;
    ScStaffPolyController* poly_;
    ScStaffTabController* tab_;
};

// The polyphonic page's table of the eight voices.
class ScVoiceListDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(ScVoiceListDef, UMatrixDef)
public:
    enum Column : int32_t { kNum, kOn, kChan, kCue, kShow, kCenter, kReduce, kStem, kColumns };
    static const char* const kColumnTitles[kColumns];
    explicit ScVoiceListDef(ScStaffPolyController* page) : page_(page) {}
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    // The cell's text; a check mark column answers "x" or "".
    std::string cellText(int32_t column, int32_t row) const;
    // A click on a cell with a menu's choice already made (-1: none); false when nothing
    // changed.
    bool click(int32_t column, int32_t row, int32_t choice);

private:
    ScStaffPolyController* page_; // outlives the table
};

class ScVoiceListView : public UView {
    LUMETRA_DECLARE_CLASS(ScVoiceListView, UView)
public:
    ScVoiceListView(const URect& frame, ScStaffPolyController* page, UValue* presets);
    ~ScVoiceListView() override;
    void draw(const URect& update) override;
    void update(CmObject* sender, int32_t hint) override;
    UMatrixView* getMatrix() const { return matrix_; }
    ScVoiceListDef* getDefinition() const { return definition_; }

private:
    ScStaffPolyController* page_;
    UValue* presets_; // followed
    ScVoiceListDef* definition_;
    UMatrixView* matrix_;
};

// A view drawn from three values, redrawn when any of them changes.
class ScValuePreview : public UView {
    LUMETRA_DECLARE_CLASS(ScValuePreview, UView)
public:
    ScValuePreview(const URect& frame, const char* name, UValue* a, UValue* b, UValue* c);
    ~ScValuePreview() override;
    void update(CmObject* sender, int32_t hint) override;

protected:
    UValue* values_[3]; // followed; null once gone
};

// The clef and key the main page shows, drawn on a short staff with the loaded staff's first
// clef and key elements; empty without a loaded staff.
class ScKeyClefPreview : public ScValuePreview {
    LUMETRA_DECLARE_CLASS(ScKeyClefPreview, ScValuePreview)
public:
    ScKeyClefPreview(const URect& frame, ScStaffMainController* page);
    void draw(const URect& update) override;

private:
    ScStaffMainController* page_; // outlives the view
};

// The fixed stem positions over a five-line staff, empty while "FixedStems" is off.
class ScFixedStemPreview : public ScValuePreview {
    LUMETRA_DECLARE_CLASS(ScFixedStemPreview, ScValuePreview)
public:
    static constexpr int32_t kUnit = 2; // pixels a score unit
    ScFixedStemPreview(const URect& frame, UValue* on, UValue* up, UValue* down);
    void draw(const URect& update) override;
};

// The staff settings panel, score panel number 6: builds a holder and its content and keeps
// the holder, which the panel owns from then on.
class CreateStaffSettingsPanel : public CreateScorePanel {
    LUMETRA_DECLARE_CLASS(CreateStaffSettingsPanel, CreateScorePanel)
public:
    static constexpr int16_t kNumber = 6;
    static constexpr uint32_t kStyle = 0x60000;
    explicit CreateStaffSettingsPanel(ScoreFrame* frame = nullptr) : CreateScorePanel(frame, "Staff Settings", kNumber) {}
    CreateStaffSettingsPanel(const CreateStaffSettingsPanel& other);
    ~CreateStaffSettingsPanel() override;
    CmObject* clone() const override { return new CreateStaffSettingsPanel(*this); }

    UView* createContent(CmObject* controller) override;
    CmObject* createController() override { return nullptr; }
    const char* getDescriptionName() const override { return nullptr; }
    void attachToPanel(ScorePanel& panel, CmObject* controller) override;
    const char* getPanelTitle() const override { return nullptr; }
    uint32_t getPanelStyle() const override { return kStyle; }
    ScStaffSettingsHolder* getHolder() const { return holder_; }

private:
    ScStaffSettingsHolder* holder_ = nullptr; // counted
};

// Opens the staff settings panel on the frame's front window with the track of `staff` as
// the current staff (an open panel follows it); false when no panel opened. The score
// window's opener for its header double-click and MIDI > Scores > "Staff Settings...".
bool openStaffSettings(ScoreFrame& frame, Voice& staff);

void registerStaffSettingsControllers();

} // namespace lumetra
