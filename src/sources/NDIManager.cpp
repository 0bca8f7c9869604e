/*
 * Initialises the runtime it is handed and records the outcome once; the runtime accessor gives
 * out the pointer only after success, so callers need no more than a null test.
 */
#include "sources/NDIManager.h"

#include "base/Log.h"
#include "platform/ndi/LoadedNdiRuntime.h"
#include "sources/SourceLog.h"

namespace qm {

NDIManager& NDIManager::shared() {
    static NDIManager manager(ndi::LoadedNdiRuntime::open());
    return manager;
}

NDIManager::NDIManager(std::shared_ptr<ndi::NdiRuntime> runtime) : runtime_(std::move(runtime)) {
    available_ = runtime_ && runtime_->initialize();
    if (!available_) {
        logSourceWarning("NDIlib_initialize failed (unsupported CPU?)");
        return;
    }
    qCInfo(lcSources).noquote() << "NDI ready:" << QString::fromStdString(runtime_->version());
}

}  // namespace qm
