// A plug-in's user interface in the host: its own view (UPlugView) with the calls that reach
// the plug-in, the read-only file system over its resources, the dialog around a described
// interface, runPlugInDialog and createPlugInView. The plug-ins are the fakes of
// FakePlugin.h, written over the face helpers.
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UKnob.h"
#include "ui/controls/UPlugView.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/UPlugDescriptionClient.h"
#include "ui/skin/UPlugDialog.h"
#include "ui/skin/UPlugFileSys.h"
#include "ui/skin/tests/FakePlugin.h"
#include "ui/skin/tests/SkinFolder.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Journal = std::vector<std::string>;

// Copies the four edges in order, so a rect in the plug-in interface's type can be compared with a
// URect.
URect toRect(const UPlugRect& r) { return URect(r.left, r.top, r.right, r.bottom); }

// Sizes are left, top, width and height, so Custom reaches from (20,4) to (40,20). The knob is
// tied to its value by the name Gain, which the tests publish. Both view elements are custom: the
// tests expect the plug-in to make the first and the next client the second.
const char* const kKnobSkin = "<skin><resources><filmstrip name='Strip' path='strip.bmp' framecount='5'/></resources>"
                              "<templates><template name='Plug' size='0,0,60,40'>"
                              "<knob name='Gain' size='4,4,10,8' bitmap='Strip'/>"
                              "<view name='Custom' size='20,4,20,16' title='Meter'/>"
                              "<view name='Elsewhere' size='20,24,10,10' title='Other'/></template></templates></skin>";

// Binary mode keeps the bytes as they are on disk, without newline translation. A file that does
// not open gives an empty string, not an error, so the caller has to check for that.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A next client that makes a plain view for any custom element the plug-in does not make.
class NextViews : public UDescriptionClient {
public:
    // Answers null for any name, so a value found in a built control cannot have come from this
    // client.
    UValue* getValue(const char*) override { return nullptr; }
    // Hands out a new view that belongs to the caller; the count tells the test how many elements
    // fell through to this client.
    UView* createCustomView(UIElement*, UIDescription*) override
    {
        ++made;
        return new UView(URect(0, 0, 10, 10), "from next");
    }
    // Only counts, because the test keeps this object on the stack and release must not delete it.
    // A count of 0 at the end means that each retain was matched.
    void retain() override { ++users; }
    void release() override { --users; }
    int made = 0;
    int users = 0;
};

class PlugDialogs : public WindowTest {
protected:
    // Runs the registered initializers once for the suite, before the first fixture is made.
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    // Leaves neither deferred messages nor skin templates to the next test, since both sit in
    // process-wide objects.
    void TearDown() override
    {
        FDependencies::getTable().flushDeferred(nullptr);
        UIWizard::resetForTests();
    }
};

// --- UPlugView ---------------------------------------------------------------------------

TEST_F(PlugDialogs, APluginViewPassesItsEventsAndDrawsOnlyThroughTheExtendedView)
{
    // The same calls go to both kinds of plug-in view; the journal then shows which of them need
    // the extended face.
    for (const bool extended : {true, false}) {
        SCOPED_TRACE(extended ? "extended" : "plain");
        auto* plug = new FakePlugView(extended);
        plug->retain(); // the test's, to read the journal after the view is gone
        // The view takes over one reference to the plug-in's view and gives it up when it dies.
        // With the extra retain above, one is left for the test.
        auto* view = new UPlugView(URect(10, 10, 50, 40), "Plug", plug->face());
        EXPECT_EQ(view->getExtendedView() != nullptr, extended);
        EXPECT_TRUE(view->wantsFocus());
        UDocWindow* window = open<UDocWindow>(URect(40, 60, 140, 160), "plug");
        const int32_t receivers = controller->countIdleReceivers();
        // The start value -1 cannot equal a real count, so the check after the removal also fails
        // if onRemoved never ran.
        int32_t receiversAtRemoval = -1;
        plug->onRemoved = [&] { receiversAtRemoval = controller->countIdleReceivers(); };
        window->addChild(view);
        // Attaching the view adds exactly one idle receiver, which is how the idle call below
        // reaches the plug-in.
        EXPECT_EQ(controller->countIdleReceivers(), receivers + 1);
        controller->idle();

        FMessage wheel("Wheel");
        // The distance is set as an integer but reaches the plug-in as a floating-point number,
        // hence wheel -3.000000 in the journal.
        wheel.setInt("Distance", -3);
        EXPECT_TRUE(view->handleMessage(&wheel));
        // A message with another name is left unhandled and adds nothing to the journal.
        FMessage other("Other");
        EXPECT_FALSE(view->handleMessage(&other));
        EXPECT_TRUE(view->onKeyDown(UKeyCode('k', 0, 0)));
        EXPECT_FALSE(view->onKeyDown(UKeyCode('x', 0, 0))) << "refused by the plug-in";
        // The new frame is 60 wide and 20 high. The plug-in hears of it in its own coordinates, as
        // 0,0,60,20, without the offset of 10,10.
        view->setFrame(URect(10, 10, 70, 30), false);
        view->draw(URect(1, 2, 3, 4));
        EXPECT_EQ(view->onMouseDown(UPoint(5, 6)), extended);
        view->activate(true);
        view->activate(false);
        // Keeps the view alive past its removal, so that the idle pass can be tried on a detached
        // view. Both references left after the removal are the test's to release.
        view->retain();
        window->removeChild(view);
        EXPECT_EQ(receiversAtRemoval, receivers) << "the idle pass is left before the plug-in hears of it";
        // Must not reach the plug-in any more: the expected journal holds a single idle entry,
        // from before the removal.
        controller->idle();
        view->release();
        view->release();

        // The journal is compared as a whole, so a missing, extra or misplaced call fails the
        // test. Key x appears although it was refused, since the plug-in is asked before the view
        // answers false.
        Journal expected = {"attached window", "idle", "wheel -3.000000", "key k", "key x", "size 0,0,60,20"};
        if (extended)
            expected.insert(expected.end(), {"draw 1,2,3,4", "mouse 5,6", "activated", "deactivated"});
        // Comes last for both kinds, so nothing may reach the plug-in after its removal.
        expected.push_back("removed");
        EXPECT_EQ(plug->journal, expected);
        EXPECT_EQ(plug->getRetainCount(), 1) << "the view released the plug-in's view and its extended face";
        plug->face()->release();
    }
}

// --- UPlugFileSys ------------------------------------------------------------------------

TEST_F(PlugDialogs, TheResourceFileSystemReadsOnlyWhatThePluginDelivers)
{
    auto* object = new FakePlugObject;
    object->files["/pic.bmp"] = "BM-bytes";
    UPlugFileSys files(object->resources());
    FPath pic("pic.bmp", "/", kPathFile);
    FPath missing("none.png", "/", kPathFile);

    // Mode 1 opens alone but not joined with 16, so an extra bit is enough for a refusal. A
    // refused mode gives a null stream.
    const struct {
        int32_t mode;
        bool opens;
    } modes[] = {{1, true}, {4, true}, {kOpenForReading, true}, {kOpenForWriting, false}, {8, false}, {1 | 16, false}};
    for (const auto& row : modes) {
        FStream* stream = files.openFile(&pic, row.mode);
        EXPECT_EQ(stream != nullptr, row.opens) << "mode " << row.mode;
        if (stream) {
            EXPECT_EQ(files.getStreamSize(stream), 8);
            // One byte more than is read, all zero, so the eight bytes end in a terminator for the
            // string comparison.
            char bytes[9] = {};
            EXPECT_EQ(stream->read(bytes, 8), 8);
            EXPECT_STREQ(bytes, "BM-bytes");
            EXPECT_TRUE(files.closeFile(stream));
        }
    }
    EXPECT_EQ(files.openFile(&missing, 1), nullptr);
    // A true answer from exists does not promise that the file opens: the same path gave a null
    // stream just above and has size 0 below.
    EXPECT_TRUE(files.exists(&missing)) << "every name exists";
    EXPECT_EQ(files.getFileSize(&pic), 8);
    EXPECT_EQ(files.getFileSize(&missing), 0);
    // A stream that this file system did not open is refused and reported as size 0. It lives on
    // the stack, so closeFile must not free it.
    FMemoryStream foreign;
    EXPECT_FALSE(files.closeFile(&foreign));
    EXPECT_EQ(files.getStreamSize(&foreign), 0);
    EXPECT_EQ(object->asked.front(), "/pic.bmp") << "the path's full path names the resource";

    // Sizes are the plug-in's word: the first answer is bounded, the second checked.
    object->files["/big"] = "x";
    FPath big("big", "/", kPathFile);
    // Each lie shifts the true size of 1 byte. The first row thus reports 1 + (kMaxResourceSize -
    // 1), exactly the bound, and opens; the second reports one byte more and is refused. Shifts of
    // -1 and -2 report 0 and -1, which are refused too. In the last two rows the first answer is
    // true and the second is 2 or 0, and neither opens.
    const struct {
        int32_t lie, secondLie;
        bool opens;
    } lies[] = {{UPlugFileSys::kMaxResourceSize - 1, 0, true}, {UPlugFileSys::kMaxResourceSize, 0, false},
                {UPlugFileSys::kMaxResourceSize + 1, 0, false}, {-1, 0, false}, {-2, 0, false},
                {0, 1, false}, {0, -1, false}};
    for (const auto& row : lies) {
        object->resourceLie = row.lie;
        object->secondResourceLie = row.secondLie;
        FStream* stream = files.openFile(&big, 1);
        EXPECT_EQ(stream != nullptr, row.opens) << row.lie << " " << row.secondLie;
        if (stream) {
            // In the row that opens, the first answer was the full bound but the second was 1, so
            // the stream's length follows the second.
            EXPECT_EQ(files.getStreamSize(stream), 1) << "only what the plug-in copied";
            files.closeFile(stream);
        }
    }
    // A stream left open is freed with the file system.
    object->resourceLie = object->secondResourceLie = 0;
    {
        // Gives the second file system a scope of its own, so it is destroyed with its stream
        // still open.
        UPlugFileSys another(object->resources());
        EXPECT_NE(another.openFile(&pic, 1), nullptr);
    }
    // Built without a resource provider, it answers null and 0 for a path that the other one
    // opens.
    UPlugFileSys without;
    EXPECT_EQ(without.openFile(&pic, 1), nullptr);
    EXPECT_EQ(without.getFileSize(&pic), 0);
    object->unknown()->release();
}

// --- UPlugDialog -------------------------------------------------------------------------

class CountingDialog : public UPlugDialog {
public:
    using UPlugDialog::UPlugDialog;
    // Counts the call and then passes it on, so the dialog's real closing still runs.
    void close() override
    {
        ++closes;
        UPlugDialog::close();
    }
    int closes = 0;
};

TEST_F(PlugDialogs, TheDialogFramesTheViewAndClosesOnOkAndCancelOnly)
{
    UScheme* scheme = UScheme::getCurrentScheme();
    // The metrics come from the current scheme, with 8 and 24 as the values when there is none, so
    // the expected sizes below hold either way.
    const int32_t m = scheme ? scheme->getMetric(0) : 8;
    const int32_t b = scheme ? scheme->getMetric(1) : 24;
    // Starts at 7, which is neither answer, so a tag that leaves the result alone can be told from
    // one that writes 0 or 1.
    uint8_t result = 7;
    // The content starts at (30,40) and is 100 x 60. The dialog keeps that size but moves it to
    // (m,m). With m = 8 and b = 24 the dialog is 2 x 8 + 100 = 116 wide and 24 + 4 x 8 + 60 = 116
    // high.
    auto* dialog = new CountingDialog(new UView(URect(30, 40, 130, 100), "content"), &result, nullptr);
    EXPECT_EQ(dialog->getStyle(), UPlugDialog::kStyle | lumetra::UModalDialog::kStyleAdded);
    UView* content = dialog->getFirstChild();
    ASSERT_NE(content, nullptr);
    EXPECT_STREQ(content->getName().text(), "content");
    EXPECT_EQ(content->getFrame(), URect(m, m, m + 100, m + 60));
    EXPECT_EQ(dialog->getWidth(), 2 * m + 100);
    EXPECT_EQ(dialog->getHeight(), b + 4 * m + 60);
    EXPECT_EQ(dialog->getChildCount(), 3) << "the view, OK and Cancel";

    // The rows run in order on one dialog, and closes is a running total: tag 1 makes it 1 and tag
    // -1 makes it 2. Tag 2 and tag -2 show that the exact value counts, not just its sign.
    const struct {
        int32_t tag;
        uint8_t result;
        int closes;
    } tags[] = {{0, 7, 0}, {2, 7, 0}, {-2, 7, 0}, {1, 1, 1}, {-1, 0, 2}};
    for (const auto& row : tags) {
        UIntValue value(0, 1);
        value.setTag(row.tag);
        // Calls update directly, with no modal loop running. The dialog has to outlive both
        // closes, as the test goes on using it and releases it itself.
        dialog->update(&value, 0);
        EXPECT_EQ(result, row.result) << "tag " << row.tag;
        EXPECT_EQ(dialog->closes, row.closes) << "tag " << row.tag;
    }
    // A sender that is not a value has no tag to read and must leave the dialog open.
    CmObject notAValue;
    dialog->update(&notAValue, 0);
    EXPECT_EQ(dialog->closes, 2);
    dialog->release();

    // A help button only for a topic (and only while online help exists).
    UWindow::setOnlineHelp([](const char*) {});
    // A null topic and an empty one both count as no topic and leave three children; a real topic
    // adds the help button as the fourth.
    for (const char* topic : {static_cast<const char*>(nullptr), "", "plug-in"}) {
        auto* helped = new UPlugDialog(new UView(URect(0, 0, 200, 40), "content"), nullptr, topic);
        EXPECT_EQ(helped->getChildCount(), topic && *topic ? 4 : 3) << (topic ? topic : "none");
        helped->release();
    }
    // The help hook is process-wide, so it is taken away again before other tests count their
    // buttons.
    UWindow::setOnlineHelp(nullptr);
}

TEST_F(PlugDialogs, RunPlugInDialogAnswersZeroOnlyAfterOk)
{
    SkinFolder skin;
    auto* plugin = new FakeController;
    plugin->publish("Gain", 1)->setMax(4);
    // The answer 1 stands for Escape as well as for an unknown template, a description cut inside
    // a tag and a null description, so a caller cannot tell a cancel from a failure.
    const struct {
        const char* view;
        const char* text;
        int key; // 0: no key pressed (nothing is shown)
        int32_t result;
    } rows[] = {
        {"Plug", kKnobSkin, ui::kKeyReturn, 0},
        {"Plug", kKnobSkin, ui::kKeyEscape, 1},
        {"Missing", kKnobSkin, 0, 1},
        {"Plug", "<skin><templates><template name='Plug'", 0, 1},
        {"Plug", nullptr, 0, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.view);
        // The key is queued before the call, because runPlugInDialog does not return until the
        // dialog has closed.
        if (row.key)
            host.hold(200).key(row.key);
        EXPECT_EQ(runPlugInDialog(row.view, row.text, plugin->owner(), nullptr), row.result);
        EXPECT_FALSE(controller->isModalLoopRunning());
        EXPECT_EQ(plugin->getRetainCount(), 1) << "the dialog's controller went with it";
    }
    plugin->getUnknown()->release();
}

// --- createPlugInView ----------------------------------------------------------------------

TEST_F(PlugDialogs, CreatePlugInViewBuildsTheDescriptionWithThePluginsBitmaps)
{
    SkinFolder skin;
    auto* object = new FakePlugObject(kKnobSkin);
    object->controller = new FakeController;
    object->controller->publish("Gain", 1)->setMax(4);
    // The plug-in delivers the real bytes of the skin folder's picture under the path the
    // filmstrip asks for. The check below stops the test early if the file could not be read.
    object->files["/strip.bmp"] = fileBytes(skin.skinPath() + "/images/strip.bmp");
    ASSERT_FALSE(object->files["/strip.bmp"].empty());
    NextViews next;

    UView* view = createPlugInView(object->unknown(), "editor", &next);
    ASSERT_NE(view, nullptr);
    // The size is asked before the data and the controller last, each with the key given to
    // createPlugInView.
    EXPECT_EQ(object->keys, (Journal{"size editor", "data editor", "controller editor"}));
    EXPECT_EQ(object->asked, (Journal{"/strip.bmp", "/strip.bmp"})) << "the bitmap came from the plug-in: size, then bytes";
    EXPECT_EQ(view->getFrame(), URect(0, 0, 60, 40));
    std::vector<UView*> children;
    view->getChildren(children);
    ASSERT_EQ(children.size(), 3u);
    auto* knob = dynamic_cast<UKnob*>(children[0]);
    ASSERT_NE(knob, nullptr);
    // The value is the plug-in's, since the next client answers null for any name.
    EXPECT_TRUE(knob->getValue()->isA("UPlugValue"));
    EXPECT_NE(dynamic_cast<UPlugView*>(children[1]), nullptr) << "the plug-in's own view";
    EXPECT_STREQ(children[2]->getName().text(), "from next") << "what the plug-in does not make";
    // Of the two custom elements just one got this far, so the next client is asked only after the
    // plug-in has declined.
    EXPECT_EQ(next.made, 1);
    EXPECT_EQ(next.users, 0) << "the view controller is gone; its values live in the controls";
    // The controls keep the plug-in's values alive, so the view has to go before the reference
    // counts below can be back at 1.
    view->release();
    EXPECT_EQ(object->controller->getRetainCount(), 1);
    EXPECT_EQ(object->getRetainCount(), 1) << "every queried face was released";
    object->unknown()->release();
}

TEST_F(PlugDialogs, CreatePlugInViewTrustsNoSizeThePluginReports)
{
    const std::string small = "<skin><templates><template name='Plug' size='0,0,20,10'/></templates></skin>";
    // The true length of the text, from which the rows below work out their false second answers.
    const int32_t n = int32_t(small.size());
    constexpr int32_t kAsIs = FakePlugObject::kAsIs;
    // The first answer is held against the limit and the second against the first: n + 1 would run
    // past what was announced and is refused. The closing tags of templates and skin take 19
    // characters, so n - 20 also drops the bracket that ends the template's tag. The limit itself
    // is allowed, and there the true second answer decides how much text is read.
    const struct {
        const char* what;
        int32_t reported, second;
        bool fails;
        bool builds;
    } rows[] = {
        {"as reported", kAsIs, kAsIs, false, true},
        {"an error", kAsIs, kAsIs, true, false},
        {"size 0", 0, kAsIs, false, false},
        {"a negative size", -5, kAsIs, false, false},
        {"a second answer above the first", kAsIs, n + 1, false, false},
        {"a second answer of 0", kAsIs, 0, false, false},
        {"a shorter second answer", kAsIs, n - 20, false, false}, // the text is cut inside the template
        {"16 MiB less one", kMaxPlugDescriptionSize - 1, kAsIs, false, true},
        {"16 MiB", kMaxPlugDescriptionSize, kAsIs, false, true},
        {"16 MiB and one", kMaxPlugDescriptionSize + 1, kAsIs, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto* object = new FakePlugObject(small);
        object->reportedSize = row.reported;
        object->secondSize = row.second;
        object->failDescription = row.fails;
        UView* view = createPlugInView(object->unknown(), "k", nullptr);
        EXPECT_EQ(view != nullptr, row.builds);
        if (view)
            view->release();
        // Holds for the rows that fail as well, so an early return must also give back the faces
        // it queried.
        EXPECT_EQ(object->getRetainCount(), 1);
        object->unknown()->release();
    }

    // A view name that fills its 128 bytes without a terminator is cut inside them.
    auto* object = new FakePlugObject(
        "<skin><templates><template name='" + std::string(127, 'V') + "' size='0,0,9,9'/></templates></skin>");
    // No terminator is left in the array. The template's name is 127 letters long, so it is found
    // only if the last of the 128 bytes is given up for the end of the string.
    std::memset(object->viewName, 'V', sizeof object->viewName);
    UView* view = createPlugInView(object->unknown(), "k", nullptr);
    ASSERT_NE(view, nullptr);
    view->release();
    object->unknown()->release();

    // No description provider: no view.
    FakePlugView notAProvider;
    // This object lacks the provider interface, so the query fails and the answer is null, as it
    // is for a null object.
    EXPECT_EQ(createPlugInView(notAProvider.getUnknown(), "k", nullptr), nullptr);
    EXPECT_EQ(createPlugInView(nullptr, "k", nullptr), nullptr);
}

// --- A component's window and its view host ------------------------------------------------

TEST_F(PlugDialogs, AComponentWindowShowsTheViewInTheNamedTemplateAndAnswersZeroOnlyAfterOk)
{
    // Filter Options has an element named Component View to mark the place for the view; Bare has
    // none, which tests the other placement.
    UIWizard::instance().addDescriptionText(
        "<skin><templates><template name='Filter Options' size='0,0,120,80'>"
        "<view name='Component View' size='10,12,100,50'/></template>"
        "<template name='Bare' size='0,0,60,30'/></templates></skin>");
    auto* owner = new FakeController;
    // In Filter Options the view takes the marked rect: 10,12 with size 100 x 50 ends at (110,62).
    // In Bare it fills the whole template, 60 x 30. An unknown name and an empty one show nothing,
    // so the frame stays at its default.
    const struct {
        const char* templateName;
        int key; // 0: nothing is shown
        int32_t result;
        URect frame; // the component's view in the built template
    } rows[] = {
        {"Filter Options", ui::kKeyReturn, 0, URect(10, 12, 110, 62)},
        {"Filter Options", ui::kKeyEscape, 1, URect(10, 12, 110, 62)},
        {"Bare", ui::kKeyReturn, 0, URect(0, 0, 60, 30)},
        {"Missing", 0, 1, URect()},
        {"", 0, 1, URect()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.templateName);
        auto* plug = new FakePlugView;
        URect shownFrame;
        std::string title;
        // Frame and title are read when the plug-in's view is being removed, because the call
        // below blocks and the window is gone once it returns. If nothing was shown, both keep
        // their start values.
        plug->onRemoved = [&] {
            if (UPlugViewHost* viewHost = UPlugViewHost::findFor(plug->face()))
                if (UPlugView* shown = viewHost->getShownView())
                    shownFrame = shown->getFrame();
            const auto windows = host.listWindows();
            if (!windows.empty())
                title = windows.front().title;
        };
        UPlugViewHostInterface* viewHost = UPlugViewHost::create();
        // Ties the host to the view before the window runs, so that findFor can get from the
        // plug-in's face to the view on screen.
        viewHost->setView(plug->face());
        if (row.key)
            host.hold(200).key(row.key);
        EXPECT_EQ(runComponentWindow("Text Project", row.templateName, plug->face(), owner->owner()), row.result);
        EXPECT_FALSE(controller->isModalLoopRunning());
        const bool shown = row.key != 0;
        // The journal tells whether a window was really attached, which the result cannot: 1 can
        // also mean a cancelled window.
        const bool attached =
            std::find(plug->journal.begin(), plug->journal.end(), "attached window") != plug->journal.end();
        EXPECT_EQ(attached, shown);
        EXPECT_EQ(shownFrame, row.frame);
        EXPECT_EQ(title, shown ? "Text Project" : "");
        // The host is still alive here, so a count of 1 also means that it holds no counted
        // reference to the view at this point.
        EXPECT_EQ(plug->getRetainCount(), 1) << "the window's reference to the view went with it";
        EXPECT_EQ(owner->getRetainCount(), 1);
        viewHost->release();
        plug->face()->release();
    }
    // Bare exists, so the answer 1 comes from the missing view and not from the template.
    EXPECT_EQ(runComponentWindow("Text Project", "Bare", nullptr, nullptr), 1) << "no view";
    owner->getUnknown()->release();
}

TEST_F(PlugDialogs, AViewHostReachesItsViewOnlyWhileTheViewIsShown)
{
    auto* plug = new FakePlugView;
    UPlugViewHostInterface* viewHost = UPlugViewHost::create();
    void* face = nullptr;
    // The query answers the same pointer and adds a reference, which the release below gives back.
    ASSERT_EQ(viewHost->queryInterface(kPlugViewHostIID, &face), 0);
    EXPECT_EQ(face, viewHost);
    viewHost->release();
    ASSERT_EQ(viewHost->setView(plug->face()), 0);
    // Filled with known numbers, so a failed getViewBounds that wrote to it would show.
    UPlugRect bounds{1, 2, 3, 4};
    EXPECT_EQ(viewHost->invalidate(nullptr), 1) << "not shown yet";
    EXPECT_EQ(viewHost->resizeView(10, 10), 1);
    EXPECT_EQ(viewHost->getViewBounds(&bounds), 1);
    EXPECT_EQ(bounds.right, 3) << "left untouched";

    // The UPlugView below gives up one reference when it dies; without this one it would use up
    // the test's own.
    plug->face()->addRef(); // the host view's
    // Making the UPlugView is enough to count as shown for the host; no window is needed. Its
    // frame of 40 x 20 at (5,5) is reported as 0,0,40,20.
    auto* view = new UPlugView(URect(5, 5, 45, 25), "Plug", plug->face());
    EXPECT_NE(view->getViewHost(), nullptr);
    ASSERT_EQ(viewHost->getViewBounds(&bounds), 0);
    EXPECT_EQ(toRect(bounds), URect(0, 0, 40, 20));
    EXPECT_EQ(viewHost->invalidate(nullptr), 0);
    const UPlugRect part{2, 2, 8, 8};
    EXPECT_EQ(viewHost->invalidate(&part), 0);
    // Sizes from 1 to 10000 either way; one past either bound is refused.
    const struct {
        int32_t width, height, result;
    } sizes[] = {{1, 1, 0}, {10000, 10000, 0}, {0, 5, 2}, {5, 0, 2}, {10001, 5, 2}, {5, 10001, 2}, {-1, 5, 2}, {30, 15, 0}};
    for (const auto& size : sizes)
        EXPECT_EQ(viewHost->resizeView(size.width, size.height), size.result) << size.width << " x " << size.height;
    ASSERT_EQ(viewHost->getViewBounds(&bounds), 0);
    EXPECT_EQ(toRect(bounds), URect(0, 0, 30, 15));
    EXPECT_EQ(plug->journal.back(), "size 0,0,30,15") << "the view hears of its new size";

    // A second host for the view takes it over; a host made after the view was shown finds it.
    UPlugViewHostInterface* second = UPlugViewHost::create();
    // The view has one host at a time, so from here on the first answers 1 as if nothing were
    // shown.
    second->setView(plug->face());
    EXPECT_EQ(viewHost->invalidate(nullptr), 1);
    EXPECT_EQ(second->invalidate(nullptr), 0);
    // The view does not fall back to the first host when the second goes; that one has to call
    // setView again.
    second->release();
    EXPECT_EQ(view->getViewHost(), nullptr) << "the host that went is forgotten";
    viewHost->setView(plug->face());
    EXPECT_EQ(viewHost->invalidate(nullptr), 0);

    // The host outlives the view and has to notice that it is gone, or the calls below would reach
    // a deleted object.
    view->release();
    EXPECT_EQ(viewHost->invalidate(nullptr), 1) << "the view on screen went";
    EXPECT_EQ(viewHost->getViewBounds(&bounds), 1);
    viewHost->release();
    EXPECT_EQ(plug->getRetainCount(), 1);
    plug->face()->release();
}

}} // namespace
} // namespace lumetra::testing
