/*
 * Gathers the registration functions of the control classes into one table and runs it on request.
 * The table is built on the first call and names two lower tables, control values and windows,
 * whose classes have to be registered before its own. The functions themselves live with their
 * classes; the includes bring in the declarations whose addresses are taken below. Adding a
 * control class therefore means adding its header here and its function to the list.
 */
#include "ui/controls/ControlsRegistration.h"
#include "ui/controls/UNewLayoutDialog.h"
#include "ui/controls/UWindowManagerPanel.h"
#include "ui/controls/ULinkView.h"
#include "ui/controls/UPlugView.h"

#include "ui/controls/ControlValuesRegistration.h"
#include "ui/windows/WindowsRegistration.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UAlertDialog.h"
#include "ui/controls/UFileDialog.h"
#include "ui/controls/UCommonDialog.h"
#include "ui/controls/UFormLayouter.h"
#include "ui/controls/UProgressDialog.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UOptionToggle.h"
#include "ui/controls/UKnob.h"
#include "ui/controls/UPopupSlider.h"
#include "ui/controls/USlider.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UPathSelectorView.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UComboBox.h"
#include "ui/controls/UTextSwitch.h"
#include "ui/controls/UUpDownBox.h"
#include "ui/controls/UTextEditCell.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScaleView.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UScrollBar.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UViewMatrix.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/controls/URationalValueBox.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/UTransform.h"
#include "ui/controls/UColorSelector.h"
#include "ui/controls/UColorValue.h"
#include "ui/controls/UBitmapScale.h"
#include "ui/controls/UJoyPad.h"
#include "ui/controls/UAnimation.h"
#include "ui/controls/UImage.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UValue.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/UGroupView.h"
#include "ui/controls/UExpandableView.h"
#include "ui/controls/UMultiPane.h"
#include "ui/controls/UHelpButton.h"
#include "ui/controls/UOnlineHelp.h"
#include "ui/controls/UTextView.h"
#include "ui/controls/UToolBar.h"
#include "ui/controls/UProgressBar.h"
#include "ui/controls/UIconView.h"
#include "ui/controls/UAnimatedBitmap.h"
#include "ui/controls/UAnimationExecutor.h"
#include "ui/controls/UImageOptions.h"
#include "ui/controls/UBitmapFrame.h"
#include "ui/controls/UBitmapScrollBar.h"
#include "ui/controls/UPasswordDisplay.h"
#include "ui/controls/UTitleBar.h"
#include "ui/controls/UMenuButton.h"
#include "ui/controls/UTimeEstimator.h"

namespace lumetra {

// Declared by hand, while the other functions in the list come from headers. The definition has to
// keep this name, the lumetra namespace and the empty parameter list; a change to any of them
// still compiles here and shows up only when the program is linked. It must also stay outside an
// unnamed namespace, because it refers to a function with external linkage.
void registerHostListWindowScreen();

// Returns the same table on each call, since it is a local static. Construction waits for the
// first call, so another file's static initialiser may ask for the table without depending on the
// order in which files are initialised. The language also lets just one thread build it while
// others wait. A higher layer can name this table as a prerequisite by taking the address of the
// result, the way this one does with the two below it.
RegistrationTable& controlsRegistrationTable()
{
    // The first list holds the addresses of the two lower tables; calling their functions here
    // builds them before this table is complete, and as statics they keep those addresses until
    // the program ends. The second list is the table's own functions. Where one entry's class
    // derives from another's, keep the base first: registerAlertClasses, for example, hands on
    // UModalDialog's class record as the base of UAlert, and it stands after
    // registerDialogClasses. An entry left out still compiles, but its classes are then not
    // registered by this table.
    static RegistrationTable table("controls", {&controlValuesRegistrationTable(), &windowsRegistrationTable()},
                                   {
                                       &registerScaleClasses,
                                       &registerScaleViewClasses,
                                       &registerScrollValueClasses,
                                       &registerControlClasses,
                                       &registerDecorClasses,
                                       &registerTextDisplayClasses,
                                       &registerOptionToggleClasses,
                                       &registerOptionMenuClasses,
                                       &registerSwitchClasses,
                                       &registerTextEditCellClasses,
                                       &registerTextEditClasses,
                                       &registerComboBoxClasses,
                                       &registerPathSelectorClass,
                                       &registerTextSwitchClasses,
                                       &registerTextButtonClasses,
                                       &registerUpDownBoxClasses,
                                       &registerDialogClasses,
                                       &registerAlertClasses,
                                       &registerFileDialogClasses,
                                       &registerProgressDialogClasses,
                                       &registerCommonDialogClasses,
                                       &registerFormLayouterClasses,
                                       &registerSliderClasses,
                                       &registerPopupSliderClasses,
                                       &registerKnobClasses,
                                       &registerValueBoxClasses,
                                       &registerRationalValueBoxClasses,
                                       &registerTransformClasses,
                                       &registerCheckBoxClasses,
                                       &registerRadioGroupClasses,
                                       &registerColorValueClasses,
                                       &registerColorSelectorClasses,
                                       &registerJoyPadClasses,
                                       &registerBitmapScaleClasses,
                                       &registerAnimationClasses,
                                       &registerImageClasses,
                                       &registerScrollBarClasses,
                                       &registerScrollViewClasses,
                                       &registerMatrixDefClasses,
                                       &registerMatrixViewClasses,
                                       &registerStringListClasses,
                                       &registerViewMatrixClasses,
                                       &registerHostListWindowScreen,
                                       &registerRowColumnClasses,
                                       &registerLinkViewClass,
                                       &registerPlugViewClass,
                                       &registerExpandableViewClasses,
                                       &registerMultiPaneClasses,
                                       &registerGroupClasses,
                                       &registerHelpButtonClasses,
                                       &registerOnlineHelpClass,
                                       &registerTextViewClasses,
                                       &registerToolBarClasses,
                                       &registerProgressBarClasses,
                                       &registerIconViewClasses,
                                       &registerAnimatedBitmapClasses,
                                       &registerAnimationExecutorClasses,
                                       &registerImageOptionViews,
                                       &registerBitmapFrameClasses,
                                       &registerBitmapScrollBarClasses,
                                       &registerPasswordDisplayClasses,
                                       &registerTitleBarClasses,
                                       &registerMenuButtonClasses,
                                       &registerTimeEstimatorClasses,
                                       &registerNewLayoutDialog,
                                       &registerWindowManagerPanel,
                                   });
    // A reference, not a copy, because tables that depend on this one name it by address.
    return table;
}

// One call is enough to bring up the control layer: the run covers windows and control values,
// which in turn name messaging, before the entries listed above.
void registerControls() { controlsRegistrationTable().run(); }

} // namespace lumetra
