/*
 * Provides the track view for MIDI tracks and the factories for it and its track controls. Time
 * scale changes arrive through three overrides, all of which end in updateMusicalTimeFlag, which
 * copies the scale's kind of time into a flag of the shared MIDI setup. registerComponents makes
 * both factories known under "MMidiTrackEvent".
 */
#include "editors/midi/PMidiTrackView.h"

#include "editors/midi/PMidiPartImage.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "midi/setup/PMidiSetup.h"
#include "model/MContext.h"
#include "model/MTrackEvent.h"
#include "transport/TTimeDomain.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"

namespace lumetra {

PMidiTrackView::PMidiTrackView(MTrackEvent* track, MEditContext* context) : PTrackView(track, context)
{
    setViewerFlag(kMidiTrackViewFlag, true);
    ownedObjects();
    setEventImage(new PMidiPartImage(this));
}

void PMidiTrackView::updateMusicalTimeFlag()
{
    PTimeScale* scale = getTimeScale();
    if (!scale)
        return;
    PMidiSetup& setup = PMidiSetup::get();
    const bool musical = scale->getDomain().getId() == kDomainMusical;
    const int32_t flags = setup.getEditFlags();
    // Changes only the one bit and keeps the other edit flags. The setup is shared, so the view
    // that updates last decides.
    setup.setEditFlags(musical ? flags | PMidiSetup::kEditSnap : flags & ~PMidiSetup::kEditSnap);
}

bool PMidiTrackView::setTimeScale(PTimeScale* scale)
{
    // The base class goes first so that getTimeScale below returns the new scale.
    const bool done = PTrackView::setTimeScale(scale);
    updateMusicalTimeFlag();
    return done;
}

void PMidiTrackView::update(CmObject* sender, int32_t hint)
{
    // The flag is updated before the base class reacts, so whatever that triggers sees the new
    // state.
    if (sender && sender == getTimeScale())
        updateMusicalTimeFlag();
    PTrackView::update(sender, hint);
}

bool PMidiTrackView::onDisplayFormatChanged()
{
    PTrackView::onDisplayFormatChanged();
    updateMusicalTimeFlag();
    return true;
}

CmObject* PMidiTrackView::createMidiTrackView(CmObject* track, CmObject* context)
{
    // The class checks are what make the static casts below valid; a null or foreign object gives
    // no view.
    if (!track || !track->isA("MTrackEvent") || !context || !context->isA("MEditContext"))
        return nullptr;
    return new PMidiTrackView(static_cast<MTrackEvent*>(track), static_cast<MEditContext*>(context));
}

CmObject* PMidiTrackView::createMidiTrackControls(CmObject* object, CmObject*)
{
    if (!object || !object->isA("MTrackEvent"))
        return nullptr;
    UView* panel = PTrackControls::createPanel(static_cast<MTrackEvent*>(object), kControlsTemplate);
    if (!panel)
        return nullptr;
    auto* controls = new PTrackControls(panel);
    UColor background(kDefaultBackgroundRGB);
    // Kept apart from background so that the default colour survives when the skin defines none.
    UColor fromSkin;
    if (UIWizard::instance().getDescription()->getSchemeColor(kBackgroundColour, fromSkin))
        background = fromSkin;
    controls->setBackgroundBrush(UBrush(background));
    return controls;
}

bool PMidiTrackView::registerComponents()
{
    FComponentManager::registerViewComponent("MMidiTrackEvent", "Track View", "Midi Track View",
                                             &PMidiTrackView::createMidiTrackView);
    FComponentManager::registerViewComponent("MMidiTrackEvent", "Track Control View", "Midi Track Controls",
                                             &PMidiTrackView::createMidiTrackControls);
    return true;
}

void registerMidiTrackViewClasses()
{
    registerClass<PMidiTrackView>(PTrackView::classRecord(), &createDefaultInstance<PMidiTrackView>);
    // Runs the registration once, however often this function is called.
    static FInitializer start(&PMidiTrackView::registerComponents, "PMidiTrackView");
}

} // namespace lumetra
