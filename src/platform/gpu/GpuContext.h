#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gpu/Gl.h"

namespace qm {

class SerialQueue;
class TextureUploadCache;

// The one set of GPU objects of the process: an EGL display without any window system
// (surfaceless Mesa, else the EGL device platform) and an OpenGL 3.3 core context per thread that
// draws, all in one share group, so textures, buffers, programs and fences made on one thread
// can be used on another. Container objects (framebuffers, vertex arrays) are per thread; the
// context hands out one of each per thread.
//
// A missing display, context or GL version is fatal, with a clear message: nothing of the
// picture path can run without it.
//
// Threads: any. `makeCurrent` binds the calling thread's own context (made on first use and
// destroyed when the thread ends). The deletion list is guarded by `lock_`; the texture upload
// cache has a lock of its own.
class GpuContext {
  public:
    static GpuContext& shared();

    GpuContext(const GpuContext&) = delete;
    GpuContext& operator=(const GpuContext&) = delete;

    // Makes the calling thread's context current. Cheap when it is already current.
    void makeCurrent();

    // A framebuffer and an empty vertex array of the calling thread's context (made current).
    GLuint threadFramebuffer();
    GLuint threadVertexArray();

    // GL work that frees objects, run by the next `makeCurrent` on any thread. Used by objects
    // whose last reference may drop on a thread that never draws.
    void deleteLater(std::function<void()> glWork);
    void deleteTextureLater(GLuint texture, GLsync fence = nullptr);

    TextureUploadCache& textureCache() { return *textureCache_; }

    // Runs `work` (typically a pixel buffer's read-back) on the one read-back thread
    // "Quillmarrow.Readback", in order, with that thread's context current.
    void readBackLater(std::function<void()> work);

    // "vendor renderer, version" of the driver, for the log and benchmarks.
    const std::string& description() const { return description_; }

    // The EGL objects, for code that needs EGL itself.
    void* eglDisplay() const { return display_; }
    void* eglShareContext() const { return shareContext_; }
    void* eglConfig() const { return config_; }

    // Makes the calling thread's context current and deletes what other threads queued. Only
    // the compositing thread calls it, between its draws: the software driver can crash when one
    // context deletes objects while another one draws.
    void runDeletions();
    // Held by each compositor for its whole life. While none exists nothing draws, so the thread
    // that makes the first or ends the last deletes what is queued: otherwise a compositor that
    // never draws, or the last one to go, would leave its canvases' memory held until another
    // one draws.
    class CompositorPresence {
      public:
        explicit CompositorPresence(GpuContext& context);
        ~CompositorPresence();
        CompositorPresence(const CompositorPresence&) = delete;
        CompositorPresence& operator=(const CompositorPresence&) = delete;

      private:
        GpuContext& context_;
    };

  private:
    GpuContext();

    void* display_ = nullptr;       // EGLDisplay
    void* config_ = nullptr;        // EGLConfig, or EGL_NO_CONFIG_KHR
    void* shareContext_ = nullptr;  // EGLContext never made current; parent of the share group
    std::string description_;
    std::unique_ptr<TextureUploadCache> textureCache_;

    std::mutex lock_;
    std::vector<std::function<void()>> deletions_;  // guarded by lock_
    int compositors_ = 0;                           // guarded by lock_
    std::unique_ptr<SerialQueue> readBackQueue_;    // made with the context
};

}  // namespace qm
