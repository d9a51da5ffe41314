#pragma once
// The floating panels of the score window. A builder (a CreateScorePanel subclass) knows one
// kind of panel: its content, its controller, its title and style; openPanel turns it into a
// ScorePanel attached to the front score window, at most one of a number there. Where each
// panel stood, how large it was and whether it was open live in one process-wide list of
// records (IDString), kept in the settings store under "Scores"/"Panel State" and written
// into the score window's layout; panels open when their score window closed come back with
// the next score view.

#include "foundation/text/CmString.h"
#include "ui/controls/UDialog.h"
#include "ui/draw/UGeometry.h"

#include <cstdint>

namespace lumetra {

class CmArray;
class FAttributes;
class ScoreFrame;
class ScorePanel;

// One panel's record: the builder's class name (the text), the panel number, whether it
// counts as open, and its top-left corner and size.
class IDString : public CmString {
    LUMETRA_DECLARE_CLASS(IDString, CmString)
public:
    IDString() = default;
    IDString(const char* builderClass, int16_t number);
    CmObject* clone() const override { return new IDString(*this); }

    // The text; number int16; size x, y and position x, y int32; open int16.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "Name", "Id", "Size h", "Size v", "Pos h", "Pos v"; a loaded record is open. Loading
    // fails without a name or a number.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    int16_t number = 0;
    int16_t open = 1;
    UPoint position{50, 50};
    UPoint size{0, 0};
};

class CreateScorePanel : public CmObject {
    LUMETRA_DECLARE_CLASS(CreateScorePanel, CmObject)
public:
    CreateScorePanel() = default;
    CreateScorePanel(ScoreFrame* context, const char* title, int16_t number)
        : context_(context), title_(title), number_(number)
    {
    }
    CreateScorePanel(const CreateScorePanel&) = default;

    // The content view served by the controller; null gives up.
    virtual UView* createContent(CmObject* controller) = 0;
    // The controller that serves the content (the panel owns it); null for none.
    virtual CmObject* createController() = 0;
    // The skin description of the content; null for none.
    virtual const char* getDescriptionName() const { return nullptr; }
    // Hands the controller to the panel and gives the panel its final title.
    virtual void attachToPanel(ScorePanel& panel, CmObject* controller);
    // A window title in place of the plain title; null keeps it.
    virtual const char* getPanelTitle() const { return nullptr; }
    // Style bits beside the panel's own.
    virtual uint32_t getPanelStyle() const { return 0; }

    // The open panel of the number on the front score window, or a new one shown; null when
    // the content cannot be built. With restoreState the number's record is made when there
    // is none, and takes the given position.
    ScorePanel* openPanel(bool restoreState, const UPoint* position = nullptr);

    ScoreFrame* getContext() const { return context_; }
    void setContext(ScoreFrame* frame) { context_ = frame; }
    const CmStr& getTitle() const { return title_; }
    int16_t getNumber() const { return number_; }

protected:
    void setTitle(const char* title) { title_ = title; }
    void setNumber(int16_t number) { number_ = number; }

private:
    ScoreFrame* context_ = nullptr; // not owned
    CmStr title_;
    int16_t number_ = 0;
};

class ScorePanel : public UPanel {
    LUMETRA_DECLARE_CLASS(ScorePanel, UPanel)
public:
    static constexpr uint32_t kPanelStyle = 0x200020D2;
    static constexpr int32_t kFrameAt = 100;
    static constexpr int32_t kMinSize = 10, kMaxSize = 10000;

    // Attached to the front document window; named "<title> <number>".
    ScorePanel(const URect& frame, const char* title, int16_t number, uint32_t style);
    ScorePanel(const ScorePanel&) = delete;
    // The controller goes to the run loop's late release.
    ~ScorePanel() override;
    CmObject* clone() const override { return nullptr; }

    // The first show moves the panel to its record's position.
    bool show() override;
    // The record takes the panel's position and size and the reopen flag as its open field.
    void close() override;

    int16_t getNumber() const { return number_; }
    // Owned from now on.
    void setController(CmObject* controller);
    CmObject* getController() const { return controller_; }

private:
    int16_t number_;
    CmObject* controller_ = nullptr;
    bool placed_ = false;
};

// The section and key of the records in the settings store.
inline constexpr const char* kScorePanelSection = "Scores";
inline constexpr const char* kScorePanelStateKey = "Panel State";
inline constexpr const char* kScorePanelMember = "String";

// The records, from the settings store (made and stored there when it has none).
CmArray& scorePanelStates();
// The number's first record; null.
IDString* findScorePanelState(int16_t number);
// The panel of the number attached to the front score window; null.
ScorePanel* findOpenScorePanel(int16_t number);
// With the score setup's option 0x800 and the panel open: closes it on the run loop's next idle
// pass (the Apply that asks runs inside the panel), true.
bool closeScorePanelAfterApply(int16_t number);
// Closes the window when the run loop's idle pass does its late releases, never inside the
// caller; a window closed by then is left alone. Without a run loop it closes at once.
void closeWindowLater(UWindow* window);
// 0 while a score window lives, 1 while it closes: a panel closing takes it as its open field.
void setScorePanelsReopen(int16_t flag);
int16_t scorePanelsReopen();
// Every record marked open becomes its builder (by class name; only builders are taken) on
// the frame, and its panel is opened.
void reopenScorePanels(ScoreFrame* context);
// The open records as members "String" of a window layout; loading replaces every record.
void saveScorePanelStates(FAttributes& attributes);
void loadScorePanelStates(FAttributes& attributes);
// The start-up hook: the records in the settings store, owned there.
bool initScorePanelStates();

void registerScorePanelClasses();

} // namespace lumetra
