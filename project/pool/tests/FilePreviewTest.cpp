// The file dialogs' preview: the size text's bound at 1 MB, the description of audio files,
// the panel's answers to new selections (audio, a folder, a file it cannot read, a text too
// long for the panel), OK dropping the player, and the named form the search pane keeps.
#include "project/pool/PFilePreview.h"

#include "audio/clips/tests/ClipTestSupport.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/text/CmString.h"
#include "model/PPool.h"
#include "model/PPreviewer.h"
#include "platform/dialogs/FileDialogs.h"
#include "project/pool/PAudioPreviewController.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UTextView.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::Ref;

// Gives the tests a scheme, a temporary folder for sound files, and helpers that speak to the
// preview as a file dialog does, by message.
class FilePreviewTest : public testing::WindowTest {
protected:
    void SetUp() override
    {
        test::startFormats();
        scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UScheme::initSchemes();
    }
    void TearDown() override
    {
        // Delivers the messages still queued while the scheme they may need for drawing is in
        // place.
        FMessenger::getMessenger()->dispatch();
        UScheme::resetSchemes();
    }
    // Writes a short sound file and returns its path. The samples are interleaved, so a stereo
    // file of 4410 frames takes 8820 of them. Rate and width are left at the shape's defaults,
    // which the tests read back as 44.100 kHz and 16 bits.
    std::string wave(const std::string& name, int32_t channels, int64_t frames = 4410)
    {
        test::AudioShape shape;
        shape.channels = channels;
        shape.samples = std::vector<int16_t>(size_t(frames * channels), 100);
        test::writeAudio(folder / name, shape);
        return folder / name;
    }
    // Sends what a file dialog sends when the selection changes. A null path leaves the
    // "SelectedPath" entry out altogether, which is how the view sees an empty selection.
    static void select(PFilePreviewView* view, FPath* path)
    {
        FMessage message("FileSelector");
        // The last argument is 1 for the string made here with new and 0 for the path below, which
        // still belongs to the caller's Ref.
        message.setObject("Type", new CmString("NewSelectedPath"), 1);
        if (path)
            message.setObject("SelectedPath", path, 0);
        EXPECT_TRUE(view->handleMessage(&message));
    }
    static void send(PFilePreviewView* view, const char* type)
    {
        FMessage message("FileSelector");
        message.setObject("Type", new CmString(type), 1);
        EXPECT_TRUE(view->handleMessage(&message));
    }
    // Returns the text between the first two line breaks, where the preview puts rate, width and
    // channels. With no line break at all, npos + 1 wraps to 0 and the whole text comes back, so a
    // one-line error message shows up in a failed comparison.
    static std::string secondLine(const std::string& text)
    {
        const size_t first = text.find('\n');
        const size_t second = text.find('\n', first + 1);
        return text.substr(first + 1, second - first - 1);
    }

    testing::TempFolder folder;
    // Not a counted reference: the scheme slots keep the object alive until TearDown resets them.
    UScheme* scheme = nullptr;
};

TEST(FilePreviewSizeTest, KilobytesUpToOneMegabyteThenMegabytes)
{
    struct Case {
        int64_t bytes;
        const char* text;
    };
    // Kilobytes are rounded to the nearest: 511 bytes are just under half and give 0, 512 give 1.
    // The switch to megabytes comes only above 1048576 bytes, so exactly 1 MB still reads "1024
    // KB". There is no larger unit: 5 × 2^30 bytes are 5120 MB.
    for (const Case c : {Case{0, "0 KB"}, Case{511, "0 KB"}, Case{512, "1 KB"}, Case{1048575, "1024 KB"},
                         Case{1048576, "1024 KB"}, Case{1048577, "1.0 MB"}, Case{int64_t(5) << 30, "5120.0 MB"}}) {
        SCOPED_TRACE(c.bytes);
        CmStr text;
        PFilePreview::formatSize(c.bytes, text);
        EXPECT_STREQ(text.text(), c.text);
    }
}

TEST_F(FilePreviewTest, DescribesAnAudioFileByTypeRateWidthChannelsLengthAndSize)
{
    PFilePreview preview;
    struct Case {
        int32_t channels;
        const char* line;
    };
    // One and two channels have names; from three on, the number is shown.
    for (const Case c : {Case{1, "44.100 kHz - 16 bits Mono"}, Case{2, "44.100 kHz - 16 bits Stereo"},
                         Case{3, "44.100 kHz - 16 bits 3 channels"}}) {
        SCOPED_TRACE(c.channels);
        const std::string file = wave("take" + std::to_string(c.channels) + ".wav", c.channels);
        Ref<FNPath> path(test::nativePath(file));
        Ref<PAudioClip> clip(new PAudioClip(path.get()));
        CmStr text;
        ASSERT_TRUE(preview.getFileInfo(clip.get(), text));
        const std::string shown = text.text();
        EXPECT_EQ(secondLine(shown), c.line) << shown;
        CmStr size;
        // The expected size comes from the real file through the same formatter, so the test does
        // not depend on the length of the file's header.
        PFilePreview::formatSize(int64_t(std::filesystem::file_size(file)), size);
        EXPECT_NE(shown.find(std::string(" - ") + size.text()), std::string::npos) << shown;
        EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 2) << "no info string: three lines";
    }
    // Nothing to describe: the invalid text, or none with flag 8; a missing file is invalid.
    CmStr text;
    EXPECT_TRUE(preview.getFileInfo(nullptr, text));
    EXPECT_STREQ(text.text(), "Invalid or not supported file!");
    PFilePreview quiet(PFilePreview::kInfoPanel | PFilePreview::kNoMissingText);
    // The text still holds the message from the call before, so the preview must clear it and not
    // merely leave it alone.
    EXPECT_TRUE(quiet.getFileInfo(nullptr, text));
    EXPECT_STREQ(text.text(), "");
    Ref<FNPath> gone(test::nativePath(folder / "gone.wav"));
    Ref<PAudioClip> missing(new PAudioClip(gone.get()));
    // The flag silences only the case of no clip. A clip whose file is gone still gets the
    // message.
    EXPECT_TRUE(quiet.getFileInfo(missing.get(), text));
    EXPECT_STREQ(text.text(), "Invalid or not supported file!");
}

TEST_F(FilePreviewTest, NewSelectionsFillThePanelAndHandTheControllerItsClip)
{
    PFilePreview preview;
    PFilePreviewView* view = preview.getView();
    EXPECT_EQ(preview.getView(), view) << "made once";
    const int32_t m1 = scheme->getMetric(1);
    // The sizes follow the scheme's metric 1: the panel is 5 pixels lower than the view, and the
    // controls start 5 pixels to the right of its 290.
    EXPECT_EQ(view->getFrame(), URect(0, 0, 380, 3 * m1 + 10));
    ASSERT_NE(view->getInfoPanel(), nullptr);
    EXPECT_EQ(view->getInfoPanel()->getFrame(), URect(0, 0, 290, 3 * m1 + 5));
    ASSERT_NE(view->getControls(), nullptr);
    EXPECT_EQ(view->getControls()->getFrame().left, 295);
    PAudioPreviewController* controller = preview.getController();
    ASSERT_NE(controller, nullptr);
    EXPECT_STREQ(controller->getSectionName().text(), "PFilePreview");

    Ref<FNPath> audio(test::nativePath(wave("take.wav", 2)));
    // Selecting a file does two things, checked in turn: it fills the panel's text and gives the
    // controller a clip of that same file.
    select(view, audio.get());
    EXPECT_EQ(secondLine(view->getShownText()), "44.100 kHz - 16 bits Stereo");
    ASSERT_NE(controller->getClip(), nullptr);
    EXPECT_TRUE(controller->getClip()->getFile(0)->isEqual(audio.get()));

    testing::writeFile(folder / "notes.txt", "not audio");
    Ref<FNPath> text(test::nativePath(folder / "notes.txt"));
    // Comes after a playable file on purpose: the old clip must leave both the controller and the
    // view, or the player would go on with a file that is no longer selected.
    select(view, text.get());
    EXPECT_STREQ(view->getShownText(), "Invalid or not supported file!");
    EXPECT_EQ(controller->getClip(), nullptr) << "playback stops";
    EXPECT_EQ(view->getMedia(), nullptr);

    Ref<FNPath> there(test::nativePath(folder.path(), kPathFolder));
    // The panel still shows the error message at this point, so an empty text proves that it was
    // cleared.
    select(view, there.get());
    EXPECT_STREQ(view->getShownText(), "") << "a folder clears the text";
    select(view, nullptr);
    EXPECT_STREQ(view->getShownText(), "");

    // A type the view does not know is still accepted as handled, but it must not drop the player
    // as "OkClicked" does.
    send(view, "SomethingElse");
    EXPECT_NE(preview.getController(), nullptr);
    send(view, "OkClicked");
    EXPECT_EQ(preview.getController(), nullptr) << "OK lets the player go";
    // The controller is gone by now, so the selection has to work without one.
    select(view, audio.get());
    EXPECT_EQ(secondLine(view->getShownText()), "44.100 kHz - 16 bits Stereo") << "the panel still describes";
    FMessage other("Other");
    // Only messages named "FileSelector" belong to the view; others are refused so that someone
    // else can take them.
    EXPECT_FALSE(view->handleMessage(&other));
}

TEST_F(FilePreviewTest, ATextTallerThanThePanelScrollsAndStartsAtTheTopForEachSelection)
{
    // A low panel: 3 × 4 + 10 - 5 = 17 pixels, less than three lines of text.
    scheme->setMetric(1, 4);
    // Made after the metric is lowered, because the panel takes its height from it when the view
    // is built.
    PFilePreview preview(PFilePreview::kInfoPanel);
    PFilePreviewView* view = preview.getView();
    EXPECT_EQ(view->getControls(), nullptr) << "no player";
    Ref<FNPath> first(test::nativePath(wave("a.wav", 1)));
    select(view, first.get());
    UScrollView* scroll = view->getScrollView();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->getParent(), view->getInfoPanel());
    EXPECT_EQ(secondLine(view->getShownText()), "44.100 kHz - 16 bits Mono");
    EXPECT_EQ(scroll->getFrame().left, scheme->getMetric(0));
    // Moves away from the top first, otherwise the check for position 0 below would pass even if
    // nothing reset it.
    scroll->setVScrollPosition(2);
    Ref<FNPath> second(test::nativePath(wave("b.wav", 2)));
    select(view, second.get());
    EXPECT_EQ(view->getScrollView(), scroll) << "the same scroll view";
    EXPECT_EQ(secondLine(view->getShownText()), "44.100 kHz - 16 bits Stereo");
    // Without a scroll value there is nothing scrolled, which counts as the top.
    EXPECT_EQ(scroll->getVScrollValue() ? scroll->getVScrollValue()->getValue() : 0, 0) << "back at the top";

    // A short text takes the plain view again, without the scroll view.
    Ref<FNPath> gone(test::nativePath(folder / "gone.wav"));
    select(view, gone.get());
    // The scroll view is taken out of the panel but not destroyed, which this read through the old
    // pointer depends on.
    EXPECT_EQ(scroll->getParent(), nullptr);
    ASSERT_NE(view->getPlainText(), nullptr);
    EXPECT_EQ(view->getPlainText()->getParent(), view->getInfoPanel());
}

TEST_F(FilePreviewTest, TheNamedPreviewIsAPlayerWithItsOwnSettingsSection)
{
    // Made from a name, the preview has only the controller part and no info panel; the name
    // becomes the section the player keeps its settings under.
    PFilePreview named("Media Search View");
    EXPECT_EQ(named.getFlags(), PFilePreview::kController);
    ASSERT_NE(named.getController(), nullptr);
    EXPECT_STREQ(named.getController()->getSectionName().text(), "Media Search View");
    // The view returned by createView is the caller's to release, which the Ref does.
    Ref<UView> controls(named.createView(URect(0, 0, 20, 24)));
    EXPECT_NE(controls.get(), nullptr);

    Ref<FNPath> path(test::nativePath(wave("take.wav", 2)));
    Ref<PAudioClip> clip(new PAudioClip(path.get()));
    named.setFile(clip.get());
    EXPECT_EQ(named.getController()->getClip(), clip.get());
    // The result says whether something is playing afterwards: true on starting the clip, false
    // when null stops it.
    EXPECT_TRUE(named.togglePlay(clip.get()));
    EXPECT_TRUE(named.getController()->getPreviewer()->isPlaying());
    EXPECT_FALSE(named.togglePlay(nullptr)) << "none stops";
    EXPECT_FALSE(named.getController()->getPreviewer()->isPlaying());
    // Takes a path instead of a clip, and starts again after the stop above.
    EXPECT_TRUE(named.play(path.get()));
    EXPECT_TRUE(named.getController()->getPreviewer()->isPlaying());

    // Without a controller there is nothing to play with: both calls answer false and no control
    // view is made.
    PFilePreview panelOnly(PFilePreview::kInfoPanel);
    EXPECT_FALSE(panelOnly.play(path.get()));
    EXPECT_FALSE(panelOnly.togglePlay(clip.get()));
    EXPECT_EQ(panelOnly.createView(URect(0, 0, 20, 20)), nullptr);
}

TEST_F(FilePreviewTest, ThePoolsImportChoosersShowAPreviewBesideTheirList)
{
    dialogs::ScriptedDialogs files;
    dialogs::setBackend(&files);
    struct Case {
        const char* name;
        bool hooked;
    };
    for (const Case c : {Case{"with the hook", true}, Case{"without it", false}}) {
        SCOPED_TRACE(c.name);
        // Also removes the hook installed by the case before; without this the second case would
        // still show a preview.
        PPool::resetForTesting();
        if (c.hooked)
            installFilePreviewHook();
        Ref<PPool> pool(new PPool(nullptr));
        // Queues the answer before the dialog is asked for, so the import returns false at once
        // without a user.
        files.cancel();
        EXPECT_FALSE(pool->importAudioFiles());
        // Must hold before back() is used on the list below.
        ASSERT_FALSE(files.requests().empty());
        // The preview lived for the dialog only: its address is all that is left to see.
        EXPECT_EQ(files.requests().back().addedView != nullptr, c.hooked);
        EXPECT_EQ(files.requests().back().title, "Import Audio");
    }
    // Leaves the pool with the hook installed, whatever the last case did.
    PPool::resetForTesting();
    installFilePreviewHook();
    // The scripted dialogs live on this function's stack, so the backend must let go of them
    // before it returns.
    dialogs::setBackend(nullptr);
}

}} // namespace
} // namespace lumetra
