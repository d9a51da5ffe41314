// Views that draw text set the font they mean, so that none shows its text in the font (and
// colour) of whatever view drew on the port before it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/editing/eventimage/PAudioEventImage.h"
#include "audio/editing/views/PAudioPartViewer.h"
#include "audio/editing/views/tests/AudioPartEditorScene.h"
#include "audio/processing/views/PConvolutionView.h"
#include "editors/mastertrack/PSignatureView.h"
#include "framework/editors/EditorDrawing.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeInformer.h"
#include "framework/trees/GTreeListScrollView.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "score/editor/ScStaffSettings.h"
#include "transport/TGTransport.h"
#include "ui/controls/UTextLines.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UFont.h"
#include "ui/panels/UProgressionDisplay.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/tests/ViewTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "model/MModelServices.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Notes each font set as "setFont", so that the font a text was drawn in can be told apart
// from the one a view drawn before left behind.
class FontLog : public RecordingDevice {
public:
    // Size alone decides which entry is logged: 37 counts as the font left before, any other size
    // as the view's own. A view under test must therefore not use 37 itself, and the colour is not
    // compared.
    void setFont(const UFont& font) override
    {
        font_ = font;
        calls.push_back(font.size == kLeftSize ? "setFont left" : "setFont own");
    }
    // Hands out the stored font itself, so a change made through this reference adds no entry to
    // the log; only setFont does.
    UFont& getFont() override { return font_; }
    void setPen(const UPen& pen) override { pen_ = pen; }
    UPen& getPen() override { return pen_; }
    void setBrush(const UBrush& brush) override { brush_ = brush; }
    UBrush& getBrush() override { return brush_; }
    static constexpr int32_t kLeftSize = 37;

private:
    UFont font_;
    UPen pen_;
    UBrush brush_;
};

// A shown window without a server window that draws on the font log.
class FontWindow : public UWindow {
public:
    FontWindow() : UWindow(URect(0, 0, 500, 300), "fonts"), device(new FontLog)
    {
        // The flag is set directly instead of showing the window, and isShown answers from it
        // alone, so no window server is involved.
        flags_ |= kVisible;
        setScreenDevice(device);
    }
    // Gives back the reference that came with the new in the constructor.
    ~FontWindow() override { device->release(); }
    bool isShown() const override { return flags_ & kVisible; }
    FontLog* device;
};

class TextFonts : public WindowTest {
protected:
    // The transport is shared by the whole process, so each test starts by resetting it; the
    // destructor does the same for the layout flag and the model services.
    TextFonts() { TGTransport::resetForTesting(); }
    ~TextFonts() override
    {
        UWindowManager::setLayoutInProgress(false);
        MModelServices::resetForTesting();
    }
};

TEST_F(TextFonts, EveryTextIsDrawnInTheFontItsViewSetsNotTheOneLeftBefore)
{
    // The font a view drawn before leaves in the port: large and red.
    UFont left(UFont::kSerifFont, FontLog::kLeftSize);
    left.setColor(UColor(UColor::kRed));
    struct Case {
        const char* what;
        std::function<void(FontWindow&)> draw;
    };
    MRoot* root = new MRoot(nullptr, "Fonts");
    // The sync point case captures the scene by reference, so it has to be declared before the
    // cases and outlive the loop that runs them.
    AudioPartEditorScene scene;
    const Case cases[] = {
        {"the progression display's grid labels",
         [](FontWindow& window) {
             auto* display = new UProgressionDisplay(URect(0, 0, 256, 200));
             window.addChild(display);
             // Drawing is called directly with the view's own bounds, so the case needs no event
             // loop and no invalid area.
             display->draw(display->getBounds());
         }},
        {"the tree list's rows",
         [](FontWindow& window) {
             auto* tree = new GTree("root");
             auto* informer = new GTreeInformer(tree);
             tree->addEntry(tree->getRoot(), "Folder");
             auto* list = new GTreeListView(URect(0, 0, 200, 100), informer);
             window.addChild(list);
             list->draw(list->getBounds());
             // The case drops its own reference only after the draw, so the tree is there while
             // the list asks the informer for its rows.
             tree->release();
         }},
        {"the voice list's headings",
         [](FontWindow& window) {
             auto* voices = new ScVoiceListView(URect(0, 0, 400, 200), nullptr, nullptr);
             window.addChild(voices);
             voices->draw(voices->getBounds());
         }},
        {"the signature view's signatures",
         [root](FontWindow& window) {
             auto* signatures = new PSignatureView(URect(0, 0, 400, 30), root);
             window.addChild(signatures);
             signatures->draw(signatures->getBounds());
         }},
        {"the audio event's sync point",
         [&scene](FontWindow& window) {
             auto* image = dynamic_cast<PAudioEventImage*>(scene.viewer()->getEventImage());
             // A failed assertion leaves only this lambda. The loop goes on, and the case then
             // also fails the count of texts below.
             ASSERT_NE(image, nullptr);
             PFadeGeometry geometry;
             geometry.event = scene.events[1];
             geometry.context = scene.partContext();
             // Reaches 10000 to either side of zero, so that clipping does not hide the sync point
             // wherever the geometry puts it.
             const URect rect(-10000, 0, 10000, 35);
             geometry.clipRect = rect;
             image->drawSyncPoint(geometry, *window.device, rect);
         }},
        {"a feedback label",
         [](FontWindow& window) {
             // No view is involved here: the label goes straight to the device, and its font is
             // the one feedbackFont gives for the window.
             drawFeedbackLabel(*window.device, URect(0, 0, 60, 14), "1.500", feedbackFont(window));
         }},
        {"wrapped text lines",
         [](FontWindow& window) {
             // The font is given at construction, so this checks that draw really sets it on the
             // port instead of relying on the one in force.
             UTextLines lines("one two three", URect(0, 0, 100, 50), UFont(UFont::kSansSerifFont, 10));
             lines.draw(*window.device, 0);
         }},
        {"the impulse view without a clip",
         [](FontWindow& window) {
             auto* impulse = new PClipInterpView(URect(0, 0, 200, 80));
             window.addChild(impulse);
             impulse->drawWaveform(*window.device, impulse->getBounds(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new window and with it an empty log, so neither a font nor a text of
        // one case can count for the next.
        FontWindow window;
        // Must come before the draw: it logs "setFont left", which is what a text then carries if
        // the view sets no font.
        window.device->setFont(left);
        c.draw(window);
        // The font in force at each text: the last one set before it.
        std::string font;
        int32_t texts = 0;
        // Replays the log in order. "setFont left", "setFont own", "drawText" passes, since the
        // text follows the view's own font; "setFont left", "drawText" fails. Both tests match the
        // beginning of the entry, because entries carry more after the name of the call.
        for (const std::string& call : window.device->calls) {
            if (call.rfind("setFont", 0) == 0) {
                font = call;
            } else if (call.rfind("drawText", 0) == 0) {
                ++texts;
                EXPECT_EQ(font, "setFont own") << call;
            }
        }
        // Without this, a case that drew nothing would pass, as the loop above would have had no
        // text to check.
        EXPECT_GT(texts, 0) << "the case draws text";
    }
    // Released after the loop, when the window holding the signature view built on this root is
    // gone.
    root->release();
}

}} // namespace
} // namespace lumetra::testing
