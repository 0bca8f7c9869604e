/*
 * Draws pictures on the GPU through the one shared context and compares the bytes read back with
 * those uploaded. A picture goes from a PixelBuffer through the texture upload cache into a
 * texture, copyOnGpu draws that into a pool buffer, and the buffer's pixels are then waited for or
 * read back in the background. The context and its cache outlive each test, so every test that
 * uploads uses a texture key of its own and counts uploads from a starting value. A thread must
 * make the context current before it issues GL calls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "WaitUntil.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuPixelBufferPool.h"
#include "platform/gpu/ShaderProgram.h"
#include "platform/gpu/TextureUploadCache.h"

namespace qm {
namespace {

// One triangle covers the viewport without a vertex buffer: its corners come from gl_VertexID, and
// its long edge x + y = 2 just touches the clip corner (1, 1). It must be drawn with exactly three
// vertices starting at 0.
constexpr const char* kFullScreenVertex = R"(#version 330 core
void main() {
    vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
    gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0);
})";

// texelFetch reads by whole pixel without filtering, so the bytes come out unchanged. Pixel centre
// 0.5 truncates to texel 0. Input and target must have the same size, as nothing is scaled.
constexpr const char* kSampleFragment = R"(#version 330 core
uniform sampler2D picture;
out vec4 color;
void main() { color = texelFetch(picture, ivec2(gl_FragCoord.xy), 0); })";

// Draws `input` into `target` pixel for pixel, as a GPU user of the context would.
void copyOnGpu(GpuContext& context, const ShaderProgram& program, const GpuTexture& input,
               GpuPixelBuffer& target) {
    context.makeCurrent();
    // Framebuffers and vertex arrays are not shared between GL contexts, unlike textures, so both
    // are asked for per thread.
    glBindFramebuffer(GL_FRAMEBUFFER, context.threadFramebuffer());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.textureId(),
                           0);
    glViewport(0, 0, target.width(), target.height());
    program.use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, input.id);
    // The core profile draws nothing without a bound vertex array, even though this shader reads
    // no attributes.
    glBindVertexArray(context.threadVertexArray());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Must follow the draw call, so that a later wait on the target covers this draw. The list
    // names the texture the draw sampled.
    target.markRendered({input});
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Each channel runs differently over the picture, so swapped channels, flipped rows or a shifted
// column all show up. At width 37 the first channel reaches 36 * 7 = 252 and does not wrap. Each
// call returns a new buffer, even for equal pixels.
PixelBufferRef gradient(int width, int height) {
    auto picture = PixelBuffer::create(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = picture->row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(x * 7);
            p[1] = static_cast<std::uint8_t>(y * 5);
            p[2] = static_cast<std::uint8_t>(x + y);
            p[3] = 255;
        }
    }
    return picture;
}

// A gradient drawn on the GPU into a buffer of a pool of its own, and the picture drawn from.
struct GradientOnGpu {
    std::shared_ptr<GpuPixelBufferPool> pool;
    // Null when the pool or its buffer could not be had; tests assert on it before they read.
    GpuPixelBufferRef target;
    PixelBufferRef source;
};

// Leaves the context current on the calling thread and the upload in the shared cache under
// `textureKey`.
GradientOnGpu drawGradientOnGpu(int width, int height, const std::string& textureKey) {
    GpuContext& context = GpuContext::shared();
    context.makeCurrent();
    auto program = ShaderProgram::buildOrDie("copy_vertex", kFullScreenVertex, "copy_fragment",
                                             kSampleFragment);
    // Unit 0 is the one copyOnGpu binds the input texture to.
    program.bindSampler("picture", 0);
    GradientOnGpu drawn{GpuPixelBufferPool::create(context, width, height, 1), nullptr,
                        gradient(width, height)};
    if (!drawn.pool || !(drawn.target = drawn.pool->takeBuffer())) return drawn;
    copyOnGpu(context, program, context.textureCache().bgraTexture(textureKey, drawn.source),
              *drawn.target);
    return drawn;
}

TEST(GpuContextTest, UploadsDrawsAndReadsBackBgraWithRowZeroAtTheTop) {
    EXPECT_FALSE(GpuContext::shared().description().empty());
    const auto drawn = drawGradientOnGpu(37, 11, "test.gradient");
    ASSERT_TRUE(drawn.target);
    const auto& target = drawn.target;
    const auto& source = drawn.source;

    // Read on another thread: it waits on the fence in its own context.
    std::thread reader([&] { target->waitUntilReady(); });
    reader.join();
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 37; ++x) {
            ASSERT_EQ(0, std::memcmp(target->row(y) + x * 4, source->row(y) + x * 4, 4))
                << "pixel " << x << "," << y;
        }
    }
}

TEST(GpuContextTest, ReadBackLaterFillsTheCpuSideOnTheReadBackThreadWithoutAWait) {
    const auto drawn = drawGradientOnGpu(23, 9, "test.later");
    ASSERT_TRUE(drawn.target);
    const auto& target = drawn.target;
    const auto& source = drawn.source;
    // Drawing alone brings nothing to the CPU side; a read back has to be asked for.
    EXPECT_FALSE(target->isReady());
    target->readBackLater();
    // Asking twice must do no harm: the pixels are still compared below.
    target->readBackLater();
    // Only polls isReady, since waitUntilReady here could do the work on this thread and hide a
    // read back that never ran.
    ASSERT_TRUE(test::waitUntil([&] { return target->isReady(); }));
    for (int y = 0; y < 9; ++y) {
        ASSERT_EQ(0, std::memcmp(target->row(y), source->row(y), 23 * 4)) << "row " << y;
    }
    GpuContext::shared().textureCache().forget("test.later");
}

// A reader's context must not free objects that a draw on another thread may still sample.
TEST(GpuContextTest, QueuedDeletionsRunOnlyWhereTheDrawingThreadAsksForThem) {
    auto& context = GpuContext::shared();
    // Empties the queue of what earlier tests left, so only the deletion queued below is still to
    // run.
    context.runDeletions();
    std::atomic<bool> ran{false};
    // Not atomic: it is written before `ran` is set and read after `ran` has been seen true.
    std::thread::id ranOn;
    context.deleteLater([&] {
        ranOn = std::this_thread::get_id();
        ran = true;
    });
    // A draw, a background read back and a wait in another thread's context follow; none of them
    // may run the queue.
    const auto drawn = drawGradientOnGpu(8, 4, "test.deletions");
    ASSERT_TRUE(drawn.target);
    drawn.target->readBackLater();
    ASSERT_TRUE(test::waitUntil([&] { return drawn.target->isReady(); }));
    std::thread([&] {
        context.makeCurrent();
        drawn.target->waitUntilReady();
    }).join();
    EXPECT_FALSE(ran);
    context.runDeletions();
    EXPECT_TRUE(ran);
    EXPECT_EQ(std::this_thread::get_id(), ranOn);
    context.textureCache().forget("test.deletions");
}

TEST(GpuContextTest, UploadsAgainOnlyWhenTheKeyShowsAnotherPicture) {
    auto& cache = GpuContext::shared().textureCache();
    auto first = gradient(8, 8);
    const auto before = cache.uploadCount();
    cache.bgraTexture("test.reupload", first);
    cache.bgraTexture("test.reupload", first);
    EXPECT_EQ(before + 1, cache.uploadCount());
    // Equal pixels in a new buffer still count as another picture. `first` is still alive, so the
    // new buffer cannot have its address.
    cache.bgraTexture("test.reupload", gradient(8, 8));
    EXPECT_EQ(before + 2, cache.uploadCount());
    cache.forget("test.reupload");
}

// A new picture is written into a texture the draws of the last pictures do not sample, so the
// upload need not wait for them; every draw still shows the picture it was given.
TEST(GpuContextTest, NewPicturesOfAKeyGoRoundTexturesTheLastDrawsDoNotSample) {
    GpuContext& context = GpuContext::shared();
    context.makeCurrent();
    auto program = ShaderProgram::buildOrDie("copy_vertex", kFullScreenVertex, "copy_fragment",
                                             kSampleFragment);
    program.bindSampler("picture", 0);
    auto& cache = context.textureCache();
    // One more than the textures of a key, so the last picture has to reuse one.
    constexpr int kPictures = TextureUploadCache::kTexturesPerKey + 1;
    auto pool = GpuPixelBufferPool::create(context, 6, 5, kPictures);
    ASSERT_TRUE(pool);
    std::vector<PixelBufferRef> pictures;
    std::vector<GpuPixelBufferRef> targets;
    std::vector<GLuint> textures;
    for (int i = 0; i < kPictures; ++i) {
        auto picture = PixelBuffer::create(6, 5);
        picture->fill(static_cast<std::uint8_t>(40 * i), 7, 200, 255);
        const GpuTexture texture = cache.bgraTexture("test.ring", picture);
        // Asking again for the same picture must not move on to the next texture.
        EXPECT_EQ(texture.id, cache.bgraTexture("test.ring", picture).id)
            << "same picture, i " << i;
        auto target = pool->takeBuffer();
        ASSERT_TRUE(target);
        copyOnGpu(context, program, texture, *target);
        pictures.push_back(picture);
        targets.push_back(target);
        textures.push_back(texture.id);
    }
    for (int i = 1; i < kPictures - 1; ++i) {
        // The texture of picture i - 1 must differ from those of the next two pictures.
        EXPECT_NE(textures[i - 1], textures[i]);
        EXPECT_NE(textures[i + 1], textures[i - 1]);
    }
    for (int i = 0; i < kPictures; ++i) {
        // Waiting starts only after all the draws are issued, so an upload that overwrote a
        // texture still being sampled would show in an earlier target.
        targets[i]->waitUntilReady();
        EXPECT_EQ(0, std::memcmp(targets[i]->row(2), pictures[i]->row(2), 6 * 4)) << "i " << i;
    }
    // Only the newest picture is held, so a producer's pool gets the others back.
    for (int i = 0; i < kPictures; ++i) {
        // The vector holds one reference to each picture, and the cache adds a second to the
        // newest.
        EXPECT_EQ(i + 1 == kPictures ? 2 : 1, pictures[i].use_count()) << "i " << i;
    }
    cache.forget("test.ring");
}

TEST(GpuContextTest, PoolRecyclesReleasedBuffersAndStopsAtItsCapacity) {
    auto pool = GpuPixelBufferPool::create(GpuContext::shared(), 4, 4, 1);
    ASSERT_TRUE(pool);
    auto first = pool->takeBuffer();
    // Kept only to compare addresses; the buffer itself is released on the next line.
    auto* address = first.get();
    first.reset();
    // The buffer taken here is a temporary that goes back at the end of the statement, so the loop
    // below starts with a full pool.
    EXPECT_EQ(address, pool->takeBuffer().get());

    std::vector<GpuPixelBufferRef> held;
    for (int i = 0; i < pool->capacity(); ++i) held.push_back(pool->takeBuffer());
    EXPECT_TRUE(held.back());
    EXPECT_FALSE(pool->takeBuffer());
    // A zero width gives no pool at all, not a pool of empty buffers.
    EXPECT_FALSE(GpuPixelBufferPool::create(GpuContext::shared(), 0, 4, 1));
}

TEST(GpuContextTest, ShaderErrorsComeBackAsValues) {
    GpuContext::shared().makeCurrent();
    auto broken = ShaderProgram::build("copy_vertex", kFullScreenVertex, "broken_fragment",
                                       "#version 330 core\nvoid main() { nonsense; }");
    ASSERT_FALSE(broken);
    // The error text names the shader that failed, so a caller can tell which of the two sources
    // is broken.
    EXPECT_NE(std::string::npos, broken.error().find("broken_fragment"));
}

}  // namespace
}  // namespace qm
