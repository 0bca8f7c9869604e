/*
 * Keeps one runtime finder from create until the destructor gives it back; it holds only a
 * reference to the manager's runtime, which must therefore outlive it.
 */
#include "sources/NDIFinder.h"

namespace qm {

std::unique_ptr<NDIFinder> NDIFinder::create(NDIManager& manager) {
    ndi::NdiRuntime* runtime = manager.runtime();
    if (!runtime) return nullptr;
    const ndi::FinderInstance find = runtime->createFinder(ndi::FinderSettings{});
    if (!find) return nullptr;
    return std::unique_ptr<NDIFinder>(new NDIFinder(*runtime, find));
}

NDIFinder::~NDIFinder() { runtime_.destroyFinder(find_); }

std::vector<std::string> NDIFinder::currentSourceNames() { return runtime_.currentSources(find_); }

}  // namespace qm
