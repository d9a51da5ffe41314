/*
 * Produces the same editor picture in two ways, so that the results can be compared.
 * runEditorScene shows a real editor window over a buffer, while paintEditorScene puts a
 * hand-painted text view and a separate scroll bar into a plain document window of the same frame
 * and style. Both end in capture, which repaints the window and returns its content from the
 * screen. A UController must exist, since settle runs its loop.
 */
#include "ui/texteditor/tests/TextEditorScene.h"

#include <string>

#include "platform/textobject/TextObject.h"
#include "ui/controls/UScrollBar.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/texteditor/UTextEditorWindow.h"
#include "ui/windows/UController.h"

namespace lumetra::testing {

namespace {

const URect kFrame(120, 120, 420, 320);

void settle()
{
    UController* controller = UController::getController();
    for (int i = 0; i < 12; ++i)
        controller->runOnce();
}

// The order matters: the window is marked for repainting, the loop gets its rounds to paint it,
// and the server is flushed before the screen is read.
raster::PixelMap capture(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen, UWindow* window)
{
    window->invalidateAll();
    settle();
    server.flush();
    return contentOf(screen(), window);
}

// The text, the selection's span and nothing else, from the editor's rules: 5-pixel
// margins, lines one font height apart, text at the baseline below the ascent.
class TextPainting : public UView {
public:
    explicit TextPainting(const URect& frame) : UView(frame, "text") {}
    void draw(const URect&) override
    {
        UDrawPort port(this);
        const UFont font(1, 12, 0, 0, 1.0f);
        port.setFont(font);
        int32_t metrics[4];
        port.getFontMetrics(metrics);
        const int32_t height = metrics[0], ascent = metrics[1];
        port.setBrush(UBrush(UColor::kWhite));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        const std::string first = kEditorLines[0];
        // Both edges are measured from the start of the line and moved by the left margin of 5, as
        // the editor's draw does with kMargin.
        const int32_t x0 = 5 + measureTextWidth(font, first.substr(0, kSelectionStart).c_str());
        const int32_t x1 = 5 + measureTextWidth(font, first.substr(0, kSelectionEnd).c_str());
        port.setBrush(UBrush(UColor::kLightBlue));
        port.fillRect(URect(x0, 5, x1, 5 + height));
        port.setFont(font);
        // Drawn after the selection's fill, so that the text lies on top of it. The second
        // baseline is at 5 + height + ascent.
        for (int line = 0; line < 2; ++line)
            port.drawText(kEditorLines[line], UPoint(5, 5 + line * height + ascent));
    }
};

} // namespace

raster::PixelMap runEditorScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    auto* buffer = new UTextEditorBuffer();
    // A new buffer has the count 0. This reference keeps it alive until the release at the end,
    // when the window has already been let go.
    buffer->retain();
    const std::string text = std::string(kEditorLines[0]) + "\r" + kEditorLines[1];
    buffer->append(text.data(), uint32_t(text.size()));
    auto* window = new UTextEditorWindow(kFrame, "Notepad", buffer);
    window->show();
    settle();
    UTextEditorView* view = window->getEditorView();
    UController::getController()->setFocusView(view);
    // Set on the text object, because the view's setSelection takes a single offset. The text
    // object exists only once the window is shown, so this has to follow show and settle.
    view->getTextObject()->setSelection(kSelectionStart, kSelectionEnd);
    raster::PixelMap shown = capture(server, screen, window);
    window->hide();
    window->release();
    buffer->release();
    return shown;
}

raster::PixelMap paintEditorScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    auto* window = new UDocWindow(kFrame, UTextEditorWindow::kStyle, "Notepad");
    window->setBackgroundColor(UBrush(UColor::kWhite));
    // The bar alone, at the right edge over the whole height, with nothing to scroll.
    auto* value = new UScrollValue();
    auto* bar = new UScrollBar(URect(0, 0, 0, window->getHeight()), UScrollBar::kVertical, value);
    const int32_t barWidth = bar->getWidth();
    bar->setFrame(URect(window->getWidth() - barWidth, 0, window->getWidth(), window->getHeight()), false);
    // The text gets the width left of the bar, as in the editor's getTextRect.
    window->addChild(new TextPainting(URect(0, 0, window->getWidth() - barWidth, window->getHeight())));
    window->addChild(bar);
    window->show();
    value->setMax(0);
    value->setViewSize(1);
    raster::PixelMap painted = capture(server, screen, window);
    window->hide();
    window->release();
    // The scene's own reference to the value is given up last, after the window whose bar uses it.
    value->release();
    return painted;
}

} // namespace lumetra::testing
