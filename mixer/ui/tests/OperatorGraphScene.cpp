/*
 * Builds a small graph for window tests by adding an instance of each template, placing it, wiring
 * the pins and ordering the chain, after which show() can put a view of it into a window.
 */
#include "mixer/ui/tests/OperatorGraphScene.h"

#include "devices/audio/AOpSurround.h"
#include "devices/audio/AOperatorContainer.h"
#include "mixer/ui/AOperatorViews.h"

namespace lumetra::testing {

OperatorGraphScene::OperatorGraphScene() : container(new AOperatorContainer())
{
    const char* names[] = {"Alpha", "Beta", "Gamma"};
    for (int i = 0; i < 3; ++i) {
        templates_.push_back(new AOpSurround(names[i]));
        // addOperator() returns the operator that is wired and placed; the template is kept
        // separately for the destructor.
        ops[i] = container->addOperator(templates_.back(), nullptr);
        ops[i]->setViewPosition(places[i].x, places[i].y);
    }
    container->connectNodes(ops[0], 0, ops[1], 0);
    container->connectNodes(ops[1], 3, ops[2], 1);
    container->orderChain();
}

OperatorGraphScene::~OperatorGraphScene()
{
    container->release();
    // Instances go back through their templates: these last.
    for (AOperator* op : templates_)
        op->release();
}

void OperatorGraphScene::show(UView* window)
{
    window->addChild(new AOperatorContainerView(URect(0, 0, window->getWidth(), window->getHeight()), container));
}

} // namespace lumetra::testing
