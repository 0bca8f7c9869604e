/*
 * Opens an EGL display without a window, checks that the driver offers OpenGL 3.3, and lazily
 * gives each thread that asks a context sharing objects with one parent context. Construction runs
 * in a fixed order: display, configuration, parent context, version check, then the cache and the
 * queue. Later GL work goes through makeCurrent first. Freeing takes its own path: deleteLater
 * only queues a closure under lock_, and runDeletions, called directly or by the first and last
 * CompositorPresence, executes it.
 */
#include "platform/gpu/GpuContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <QtGlobal>
#include <atomic>
#include <cstring>

#include "base/Log.h"
#include "base/SerialQueue.h"
#include "platform/gpu/TextureUploadCache.h"

namespace qm {

namespace {

// Matches whole words in a space-separated list, because one extension name can be the start of
// another. Looking for "EGL_EXT_device" in "EGL_EXT_device_base EGL_EXT_device", the first hit is
// followed by '_' and rejected, the second ends the string and counts. A null list, which a failed
// eglQueryString gives, has no extensions.
bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + length, name)) {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[length] == ' ' || p[length] == '\0';
        if (starts && ends) return true;
    }
    return false;
}

[[noreturn]] void fatal(const char* message) {
    qFatal("OpenGL is required and unavailable on this machine: %s (EGL error 0x%x).", message,
           static_cast<unsigned>(eglGetError()));
    // Keeps the [[noreturn]] promise on every path the compiler can see.
    std::abort();
}

// Tries the surfaceless platform first, then up to eight EGL devices in the order they are listed,
// and returns the first display that also initialises. EGL_NO_DISPLAY means none did; the caller
// decides what that costs.
EGLDisplay openDisplay() {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return EGL_NO_DISPLAY;
    // The extension is checked before use because a non-null address from eglGetProcAddress does
    // not prove that the feature is supported.
    if (hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay display =
            getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
    }
    if (hasExtension(clientExtensions, "EGL_EXT_platform_device")) {
        auto queryDevices =
            reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
        EGLDeviceEXT devices[8];
        EGLint count = 0;
        if (queryDevices && queryDevices(8, devices, &count)) {
            for (EGLint i = 0; i < count; ++i) {
                EGLDisplay display =
                    getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
                if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) {
                    return display;
                }
            }
        }
    }
    return EGL_NO_DISPLAY;
}

// Returns EGL_NO_CONTEXT on failure. A thread's EGL API starts as OpenGL ES, so without the bind
// on this very thread the desktop OpenGL attributes below would be refused.
EGLContext createContext(EGLDisplay display, EGLConfig config, EGLContext share) {
    // The client API is per thread.
    if (!eglBindAPI(EGL_OPENGL_API)) return EGL_NO_CONTEXT;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    return eglCreateContext(display, config, share, attributes);
}

// The calling thread's own context in the shared group, with its container objects.
struct ThreadContext {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint framebuffer = 0;
    GLuint vertexArray = 0;

    // Runs at the end of the owning thread. Framebuffers and vertex arrays are not shared between
    // contexts, so their names mean something only while this context is current; it is bound for
    // the deletes and released before being destroyed.
    ~ThreadContext() {
        if (context == EGL_NO_CONTEXT) return;
        if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
            if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
            if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        eglDestroyContext(display, context);
        eglReleaseThread();
    }
};

thread_local std::unique_ptr<ThreadContext> tThreadContext;
// Lets runDeletions skip the lock when nothing is queued. It is written only under lock_, so it
// stays in step with the list.
std::atomic<bool> gDeletionsPending{false};

}  // namespace

GpuContext& GpuContext::shared() {
    // Never destroyed: thread contexts and pooled buffers may outlive any static order.
    static GpuContext* const instance = new GpuContext();
    return *instance;
}

// Runs inside the initialisation of the static in shared(), so nothing called from here may call
// shared() again; the cache is handed the context by reference instead.
GpuContext::GpuContext() {
    EGLDisplay display = openDisplay();
    if (display == EGL_NO_DISPLAY) fatal("no EGL display without a window system");
    display_ = display;

    EGLConfig config = EGL_NO_CONFIG_KHR;
    // With this extension contexts need no configuration and EGL_NO_CONFIG_KHR stays in place.
    // Otherwise one that can render OpenGL is chosen, and every later context uses the same one.
    if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context")) {
        const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT, EGL_NONE};
        EGLint count = 0;
        // eglChooseConfig also succeeds when nothing matches, so the count has to be checked as
        // well.
        if (!eglChooseConfig(display, wanted, &config, 1, &count) || count < 1) {
            fatal("no EGL configuration for OpenGL");
        }
    }
    config_ = config;

    EGLContext share = createContext(display, config, EGL_NO_CONTEXT);
    if (share == EGL_NO_CONTEXT) fatal("no OpenGL 3.3 core context");
    shareContext_ = share;

    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, share)) {
        fatal("the OpenGL context cannot be made current without a surface");
    }
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    auto text = [](GLenum name) {
        // glGetString may return null, from which a std::string must not be built.
        const auto* s = reinterpret_cast<const char*>(glGetString(name));
        return std::string(s ? s : "?");
    };
    description_ = text(GL_VENDOR) + " " + text(GL_RENDERER) + ", " + text(GL_VERSION);
    // Unbinds the parent, so this thread later gets a context of its own from makeCurrent like any
    // other.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // Version 3.2 gives 32 and is refused; 3.3 gives 33 and 4.6 gives 46, and both pass.
    if (major * 10 + minor < 33) fatal("the driver offers less than OpenGL 3.3");
    qCInfo(lcRender) << "GPU:" << description_.c_str();

    textureCache_ = std::make_unique<TextureUploadCache>(*this);
    readBackQueue_ = std::make_unique<SerialQueue>("Quillmarrow.Readback");
}

void GpuContext::readBackLater(std::function<void()> work) {
    // The context is bound inside the job because a binding belongs to a thread, and the job runs
    // on the queue's thread, not the caller's.
    readBackQueue_->async([this, work = std::move(work)] {
        makeCurrent();
        work();
    });
}

void GpuContext::makeCurrent() {
    if (!tThreadContext) {
        auto thread = std::make_unique<ThreadContext>();
        thread->display = display_;
        thread->context = createContext(display_, config_, shareContext_);
        if (thread->context == EGL_NO_CONTEXT) fatal("no OpenGL context for a drawing thread");
        // Stored only once the context exists, so a set tThreadContext always holds a usable one.
        tThreadContext = std::move(thread);
    }
    // Compares with what EGL has bound, not with a remembered flag, so the thread's context is
    // restored even if other code bound a different one.
    if (eglGetCurrentContext() != tThreadContext->context) {
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, tThreadContext->context)) {
            fatal("the OpenGL context cannot be made current");
        }
    }
}

GLuint GpuContext::threadFramebuffer() {
    makeCurrent();
    // Made on first use and then reused for the thread's life, so attachments and bindings left on
    // it are seen by its next user.
    if (!tThreadContext->framebuffer) glGenFramebuffers(1, &tThreadContext->framebuffer);
    return tThreadContext->framebuffer;
}

GLuint GpuContext::threadVertexArray() {
    makeCurrent();
    if (!tThreadContext->vertexArray) glGenVertexArrays(1, &tThreadContext->vertexArray);
    return tThreadContext->vertexArray;
}

void GpuContext::deleteLater(std::function<void()> glWork) {
    std::lock_guard guard(lock_);
    deletions_.push_back(std::move(glWork));
    // Set after the push and under the same lock, so a cleared flag cannot hide an entry already
    // in the list.
    gDeletionsPending.store(true, std::memory_order_release);
}

void GpuContext::deleteTextureLater(GLuint texture, GLsync fence) {
    // Either handle may be absent; with neither there is nothing to queue.
    if (!texture && !fence) return;
    deleteLater([texture, fence] {
        if (texture) glDeleteTextures(1, &texture);
        if (fence) glDeleteSync(fence);
    });
}

// The context is made current even when the list is empty, so callers can rely on it afterwards.
void GpuContext::runDeletions() {
    makeCurrent();
    if (!gDeletionsPending.load(std::memory_order_acquire)) return;
    std::vector<std::function<void()>> work;
    {
        std::lock_guard guard(lock_);
        // Swapping the list out lets the closures run without lock_. One that drops the last
        // reference to another GPU object calls deleteLater again, which would deadlock on a held
        // lock; that new entry waits for the next run.
        work.swap(deletions_);
        gDeletionsPending.store(false, std::memory_order_release);
    }
    for (auto& item : work) item();
}

GpuContext::CompositorPresence::CompositorPresence(GpuContext& context) : context_(context) {
    bool alone = false;
    {
        std::lock_guard guard(context_.lock_);
        // The old count is tested: going from 0 to 1 makes this the first, from 1 to 2 does not.
        // The deletions run after the lock is released because runDeletions takes it too.
        alone = context_.compositors_++ == 0;
    }
    if (alone) context_.runDeletions();
}

GpuContext::CompositorPresence::~CompositorPresence() {
    bool last = false;
    {
        std::lock_guard guard(context_.lock_);
        // Here the new count is tested, so only the step from 1 to 0 runs the deletions.
        last = --context_.compositors_ == 0;
    }
    if (last) context_.runDeletions();
}

}  // namespace qm
