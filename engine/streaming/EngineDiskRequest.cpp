/*
 * Moves cluster and slot states along as a request starts and completes, and carries the file
 * reference from an open to later requests through the shared refSource.
 */
#include "engine/streaming/EngineDiskRequest.h"

#include "engine/streaming/Cluster.h"
#include "engine/streaming/ClusterPool.h"
#include "engine/streaming/DiskFile.h"

namespace lumetra {

void EngineDiskRequest::onStart()
{
    if (kind == kDiskRead && cluster)
        cluster->state = CLUSTER_READING;
    else if (kind == kDiskWrite && cluster)
        cluster->state = CLUSTER_WRITING;
    // Fetched at the start, not at posting, because the open queued ahead may only just have
    // stored it.
    if (kind != kDiskOpen && refSource)
        fileRef = *refSource;
}

void EngineDiskRequest::onComplete()
{
    switch (kind) {
    case kDiskOpen:
        if (refSource)
            *refSource = fileRef;
        if (file)
            file->state = kDiskFileOpen;
        break;
    case kDiskClose:
        // Zeroed before the slot is marked free for reuse.
        if (refSource)
            *refSource = 0;
        fileRef = 0;
        if (file)
            file->state = kDiskFileFree;
        break;
    case kDiskRead:
        if (cluster && cluster->owner)
            cluster->owner->readCompleted(cluster);
        break;
    case kDiskWrite:
        if (cluster && cluster->owner)
            cluster->owner->writeCompleted(cluster);
        break;
    default:
        break;
    }
}

} // namespace lumetra
