/*
 * Turns CPU pictures into GL textures and hands back the texture already made when a key shows the
 * same picture again. Both public entry points end in texture(), which under `lock_` either
 * returns the entry's current slot or moves on to the next slot and fills it. A slot's fence ties
 * the two paths together: the upload sets it, and a later hit makes the GPU wait on it. Textures
 * are given up through the context, together with their fences.
 */
#include "platform/gpu/TextureUploadCache.h"

#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuPixelBuffer.h"

namespace qm {

namespace {

void allocate(GLuint texture, GLenum format, int width, int height) {
    allocateTextureStorage(texture, format == GL_RED ? GL_R8 : GL_RGBA8, format, width, height);
    // Swizzle is state of the texture object, so setting it once here covers each later upload
    // into the same storage. glTexParameteri acts on the bound texture, so the call above must
    // leave `texture` bound.
    if (format == GL_RGBA) {
        // The bytes are B, G, R, A: swap red and blue when sampling.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_BLUE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
    }
}

}  // namespace

TextureUploadCache::~TextureUploadCache() {
    for (auto& [key, entry] : entries_) {
        for (Slot& slot : entry.textures) context_.deleteTextureLater(slot.texture, slot.uploaded);
    }
}

GpuTexture TextureUploadCache::bgraTexture(const std::string& key, const PixelBufferRef& picture) {
    if (!picture) return {};
    // This path leaves entries_ and uploads_ alone: the key plays no part for a GPU-backed buffer.
    if (auto gpu = std::dynamic_pointer_cast<GpuPixelBuffer>(picture)) {
        context_.makeCurrent();
        gpu->waitOnGpu();
        return gpu->texture();
    }
    GpuTexture uploaded = texture(key, picture, picture->data(), picture->width(),
                                  picture->height(), picture->bytesPerRow(), GL_RGBA);
    // texture() does not set the flag on a hit or on an upload, so it is set here each time.
    uploaded.opaque = picture->opaque();
    return uploaded;
}

GpuTexture TextureUploadCache::r8Texture(const std::string& key, std::shared_ptr<const void> owner,
                                         const std::uint8_t* bytes, int width, int height,
                                         std::size_t bytesPerRow) {
    if (!owner || !bytes) return {};
    return texture(key, std::move(owner), bytes, width, height, bytesPerRow, GL_RED);
}

GpuTexture TextureUploadCache::texture(const std::string& key, std::shared_ptr<const void> picture,
                                       const std::uint8_t* bytes, int width, int height,
                                       std::size_t bytesPerRow, GLenum format) {
    if (width <= 0 || height <= 0) return {};
    std::lock_guard guard(lock_);
    context_.makeCurrent();
    Entry& entry = entries_[key];
    // Pictures are compared by pointer, not by bytes or size: one changed in place under the same
    // object is not uploaded again. A new entry has texture 0 and so falls through to the upload.
    if (Slot& shown = entry.textures[entry.current];
        shown.texture && shown.picture == picture && shown.format == format) {
        // Uploaded maybe on another thread's context: the GPU waits for it there.
        if (shown.uploaded) glWaitSync(shown.uploaded, 0, GL_TIMEOUT_IGNORED);
        return GpuTexture{shown.texture, shown.width, shown.height, shown.picture};
    }
    // Only the shown picture is held: producers' pools stay as free as with one texture.
    entry.textures[entry.current].picture.reset();
    // With three slots the first upload goes to slot 1, then 2, 0 and 1 again.
    entry.current = (entry.current + 1) % kTexturesPerKey;
    Slot& slot = entry.textures[entry.current];
    if (!slot.texture) glGenTextures(1, &slot.texture);
    if (slot.width != width || slot.height != height || slot.format != format) {
        allocate(slot.texture, format, width, height);
        slot.width = width;
        slot.height = height;
        slot.format = format;
    }
    const int bytesPerPixel = format == GL_RED ? 1 : 4;
    glBindTexture(GL_TEXTURE_2D, slot.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL counts the row length in pixels: a BGRA row of 1924 bytes gives 481, even if only 480 are
    // shown.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(bytesPerRow / bytesPerPixel));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, bytes);
    // Back to GL's defaults, since this state belongs to the context and would skew other uploads
    // made on it.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (slot.uploaded) glDeleteSync(slot.uploaded);
    slot.uploaded = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    slot.picture = std::move(picture);
    ++uploads_;
    return GpuTexture{slot.texture, slot.width, slot.height, slot.picture};
}

void TextureUploadCache::forget(const std::string& key) {
    std::lock_guard guard(lock_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    // No context is made current here; the deletion is left to context_. Erasing the entry then
    // drops its picture, and the key's next use starts afresh.
    for (Slot& slot : it->second.textures) context_.deleteTextureLater(slot.texture, slot.uploaded);
    entries_.erase(it);
}

std::size_t TextureUploadCache::uploadCount() const {
    std::lock_guard guard(lock_);
    return uploads_;
}

}  // namespace qm
