/*
 * Takes a texture name from the current context, so one must be bound, and queues its deletion.
 */
#include "platform/gpu/OwnedTexture.h"

#include "platform/gpu/GpuContext.h"

namespace qm {

OwnedTexture::OwnedTexture(GpuContext& context) : context_(context) { glGenTextures(1, &id_); }

OwnedTexture::~OwnedTexture() { context_.deleteTextureLater(id_); }

}  // namespace qm
