/*
 * Keeps a single factory pointer, set through setFactory, with which create builds a root's model,
 * or gives null while none is installed.
 */
#include "model/MTrackListModel.h"

namespace lumetra {

namespace {
MTrackListModel::Factory& installedFactory()
{
    static MTrackListModel::Factory factory = nullptr;
    return factory;
}
} // namespace

void MTrackListModel::setFactory(Factory factory) { installedFactory() = factory; }

MTrackListModel* MTrackListModel::create(MRoot* root)
{
    Factory factory = installedFactory();
    return factory ? factory(root) : nullptr;
}

} // namespace lumetra
