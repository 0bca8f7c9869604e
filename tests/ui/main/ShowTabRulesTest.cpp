/*
 * Checks the plain functions behind the Show tab without building a widget: the media search, its
 * no-match text, which source Preview highlights, and the capture quality of a source. Sources are
 * minimal objects that carry just an id and a name.
 */
#include <gtest/gtest.h>

#include "scene/BaseSource.h"
#include "sources/CaptureQuality.h"
#include "ui/main/ShowTabRules.h"

namespace qm {
namespace {

// Start and stop do nothing, which is enough for rules that read ids and names. The kind is still
// even for "clip:2", so the kind plays no part in the expected results.
class NamedSource final : public BaseSource {
  public:
    NamedSource(std::string id, std::string name)
        : BaseSource(std::move(id), std::move(name), SourceKind::still) {}
    tl::expected<void, SourceError> start() override { return {}; }
    void stop() override {}
};

std::vector<std::string> ids(const std::vector<std::shared_ptr<BaseSource>>& sources) {
    std::vector<std::string> out;
    for (const auto& s : sources) out.push_back(s->id());
    return out;
}

TEST(ShowTabRules, MediaFilter) {
    const std::vector<std::shared_ptr<BaseSource>> media = {
        std::make_shared<NamedSource>("still:1", "Logo Bug"),
        std::make_shared<NamedSource>("clip:2", "Intro Sting"),
        std::make_shared<NamedSource>("still:3", "Backdrop")};
    // Only still:3 has a library name; the other two are matched by their display names.
    const std::map<std::string, std::string> names = {{"still:3", "Sponsor Logo"}};
    struct Case {
        const char* search;
        std::vector<std::string> kept;
    };
    // The search is trimmed, ignores case and matches anywhere in the name: " sting\t" becomes
    // "sting" and finds "Intro Sting", and "ponso" finds "Sponsor Logo". A blank search keeps
    // everything, in the original order.
    const Case cases[] = {
        {"", {"still:1", "clip:2", "still:3"}},
        {"   ", {"still:1", "clip:2", "still:3"}},
        {"LOGO", {"still:1", "still:3"}},
        {" sting\t", {"clip:2"}},
        {"ponso", {"still:3"}},
        {"backdrop", {}},  // the library name wins over the display name
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(ids(filteredMedia(media, names, QString::fromUtf8(c.search))), c.kept);
    }
    // The message quotes the search as typed, blanks included, although the matching trims it.
    EXPECT_EQ(noMediaMatchText("  logo "), "No media matches “  logo ”.");
}

TEST(ShowTabRules, HighlightAndQuality) {
    MixerScene preview;
    EXPECT_EQ(previewHighlight(preview), std::nullopt);
    // With two layers the first one is highlighted, not the last added.
    preview.layers = {LayerState("camera:a"), LayerState("display:1")};
    EXPECT_EQ(previewHighlight(preview), "camera:a");
    const std::map<std::string, CaptureQuality> qualities = {{"camera:a", CaptureQuality::hd720}};
    EXPECT_EQ(captureQualityFor(qualities, "camera:a"), CaptureQuality::hd720);
    // A source without an entry falls back to 1080.
    EXPECT_EQ(captureQualityFor(qualities, "camera:b"), CaptureQuality::hd1080);
}

}  // namespace
}  // namespace qm
