#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/PixelBuffer.h"
#include "platform/gpu/GpuTexture.h"

namespace qm {

class GpuContext;

// Textures of CPU pictures, by key (a source's frames, a source's person mask). A key is
// uploaded again only when it shows a different picture object than last time; GPU-backed
// buffers give their own texture without an upload. The entry keeps a reference to the picture
// it shows, so a producer's pool cannot refill that picture while the texture stands for it.
//
// A key's pictures go round a few textures: a new picture is written into a texture that the
// draws of the last pictures do not sample, so the upload never waits for those draws to finish
// (the software driver otherwise stalls the uploading thread until they are rasterised).
//
// BGRA bytes go up as GL_RGBA (the fast path on llvmpipe) and the texture swizzles red and
// blue, so every colour texture samples in true channel order.
//
// Threads: any thread of the share group; every call takes `lock_` and makes the caller's
// context current.
class TextureUploadCache {
  public:
    explicit TextureUploadCache(GpuContext& context) : context_(context) {}
    ~TextureUploadCache();
    TextureUploadCache(const TextureUploadCache&) = delete;
    TextureUploadCache& operator=(const TextureUploadCache&) = delete;

    // Null texture for a null picture.
    GpuTexture bgraTexture(const std::string& key, const PixelBufferRef& picture);
    // An 8-bit single-channel picture (sampled as .r); `owner` identifies the picture and keeps
    // its bytes alive.
    GpuTexture r8Texture(const std::string& key, std::shared_ptr<const void> owner,
                         const std::uint8_t* bytes, int width, int height, std::size_t bytesPerRow);
    void forget(const std::string& key);

    // Uploads done so far, for tests and benchmarks.
    std::size_t uploadCount() const;

    static constexpr std::size_t kTexturesPerKey = 3;

  private:
    struct Slot {
        GLuint texture = 0;
        GLenum format = 0;
        int width = 0;
        int height = 0;
        std::shared_ptr<const void> picture;
        GLsync uploaded = nullptr;
    };
    struct Entry {
        std::array<Slot, kTexturesPerKey> textures;
        std::size_t current = 0;
    };
    GpuTexture texture(const std::string& key, std::shared_ptr<const void> picture,
                       const std::uint8_t* bytes, int width, int height, std::size_t bytesPerRow,
                       GLenum format);

    GpuContext& context_;
    mutable std::mutex lock_;
    std::unordered_map<std::string, Entry> entries_;  // guarded by lock_
    std::size_t uploads_ = 0;                         // guarded by lock_
};

}  // namespace qm
