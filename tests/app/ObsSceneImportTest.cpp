/*
 * Checks how OBS scene collections become sources, mixer channels and layouts. Most tests set up
 * fake devices and media files, build the model, write a collection to a temporary folder, import
 * it, and compare the returned counts and unmapped names with what the model then holds. Others
 * call the source mapping or the summary text directly, and the last group runs the model's import
 * operation with a fake file panel and alert. Devices have to be connected before the model is
 * built, since building also lists them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <cstdlib>
#include <numbers>

#include "AppModelFixture.h"
#include "DamagedJson.h"
#include "app/LayoutStore.h"
#include "app/MediaFolders.h"
#include "app/ObsSceneImport.h"
#include "audio/AudioMixerEngine.h"
#include "scene/SourcesStore.h"
#include "sources/TextSource.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::AppModelFixture;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty, as an empty string is found at every position.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Sets an environment variable for the object's lifetime, or removes it for a null value.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        // Copied into a string at once, because the pointer from getenv may no longer be valid
        // after the setenv or unsetenv below.
        if (const char* old = std::getenv(name)) previous_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnvironment() { previous_ ? ::setenv(name_, previous_->c_str(), 1) : ::unsetenv(name_); }

  private:
    // Kept as a pointer for the destructor, so the name must outlive the object; the tests pass
    // literals.
    const char* name_;
    std::optional<std::string> previous_;
};

// Fixture for imports into a model with fake backends. The media and collection folders are
// temporary and separate from each other.
class OBSImport : public testing::Test {
  protected:
    // Lists the devices right away, so connectDevices must be called earlier for the model to know
    // them. Without it the model has none of the devices the collections name.
    AppModel& build() {
        auto& model = f.build();
        model.refreshDevices();
        return model;
    }
    // What the collections name, listed by the fake backends.
    void connectDevices() {
        f.cameras.addCamera("usb-Acme_Cam", "Acme Cam", {});
        // This id ends in the index suffix that by-id device paths carry, while the other two do
        // not, so both forms of path can be matched.
        f.cameras.addCamera("usb-Side_Cam-video-index0", "Side Cam HD", {});
        f.cameras.addCamera("usb-Desk", "Desk Cam", {});
        f.screens.content.displays = {{1, 0, 0, 1920, 1080}, {2, 1920, 0, 1920, 1080}};
        const CaptureApplication game{"spacegame", "Space Game", 31};
        const CaptureApplication editor{"editor", "Editor", 32};
        f.screens.content.windows = {
            test::listedWindow(101, "Space Game", 800, 600, game),
            test::listedWindow(102, "main.cpp — Editor", 800, 600, editor)};
        f.screens.content.applications = {game, editor};
        f.audio.backend.inputs = {{1, "alsa_input.usb-mic", "USB Mic"},
                                  {2, "alsa_input.pci-analog", "Built-in Audio"}};
        // The default is the second input in the list, so taking the first one instead would be
        // noticed.
        f.audio.backend.defaultInput = "alsa_input.pci-analog";
    }
    // The files the fixtures name under "@MEDIA@", written outside the data folder.
    void writeMedia() {
        QImage image(64, 36, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // The logo is the one real picture. The other files need no valid content, because these
        // tests check the mapping and not the decoding.
        ASSERT_TRUE(image.save(QString::fromStdString((media / "logo.png").string())));
        for (const char* name : {"notes.txt", "intro.mkv", "loop.webm", "intro.mp4", "loop.mov"})
            test::writeFile(media / name, "not decoded here");
        // A folder with a picture's extension, for the case where the extension alone would be
        // misleading.
        fs::create_directories(media / "pictures.png");
    }
    // A fixture of tests/app/data/obs with "@MEDIA@" standing for the media folder.
    fs::path fixture(const std::string& name) {
        return write(test::readFile(test::testDataDir() / "obs" / name));
    }
    fs::path write(const std::string& json) {
        // A new number for each file lets one test write many collections without overwriting any.
        const auto file = collections / ("collection-" + std::to_string(++written) + ".json");
        test::writeFile(file, replaced(json, "@MEDIA@", media.path().string()));
        return file;
    }
    // Uses the model directly, so build() must have run.
    OBSImportResult import(const fs::path& file) {
        return importOBSSceneCollection(file, *f.model);
    }
    const std::vector<MixerScene>& layouts() { return f.model->layoutStore().layouts(); }
    std::vector<std::string> layerSources(const MixerScene& scene) {
        std::vector<std::string> ids;
        for (const auto& layer : scene.layers) ids.push_back(layer.sourceID);
        return ids;
    }
    std::vector<std::int64_t> zOrders(const MixerScene& scene) {
        std::vector<std::int64_t> orders;
        for (const auto& layer : scene.layers) orders.push_back(layer.zOrder);
        return orders;
    }
    std::vector<std::string> sourceIDs() {
        std::vector<std::string> ids;
        for (const auto& source : f.model->library().sources()) ids.push_back(source->id());
        return ids;
    }
    std::string textOf(const std::string& id) {
        const auto text = f.model->library().textSourceWithID(id);
        return text ? text->config().text : "(no text source)";
    }

    AppModelFixture f;
    test::TempDir media;
    test::TempDir collections;
    int written = 0;
};

// An OBS collection of one scene "Main" showing `items` of a colour source "Fill".
std::string oneSceneOf(const std::string& items) {
    // The text is inserted as it is, so a caller can pass several items separated by commas.
    return R"({"sources": [{"id": "color_source_v3", "name": "Fill"},
        {"id": "scene", "name": "Main", "settings": {"items": [)" +
           items + "]}}]}";
}

TEST_F(OBSImport, ItemsBecomeLayersOnA1080pCanvas) {
    struct Case {
        const char* what;
        std::string item;
        Point center;
        Size size;
        float rotation = 0;
        bool hidden = false;
        bool flipHorizontal = false;
    };
    // Positions are divided by 1920 × 1080, and a colour source counts as full canvas before
    // scaling. Position 100, 50 at full size gives the centre (100 + 960) / 1920 and (50 + 540) /
    // 1080. At scale 4 the width is 7680, so the centre is 3840 / 1920 = 2, while the size of 4 is
    // cut to 3. The mirrored item reaches from 1920 back to 960, so its centre is 1440 / 1920 =
    // 0.75 and its size stays positive.
    const Case cases[] = {
        {"bounds 960×540 at the origin",
         R"({"name": "Fill", "bounds_type": 2, "bounds": {"x": 960, "y": 540}})",
         {0.25, 0.25},
         {0.5, 0.5}},
        {"no bounding box, half scale",
         R"({"name": "Fill", "bounds_type": 0, "bounds": {"x": 960, "y": 540},
             "scale": {"x": 0.5, "y": 0.5}})",
         {0.25, 0.25},
         {0.5, 0.5}},
        {"four times the canvas: the size is limited, the centre is not",
         R"({"name": "Fill", "scale": {"x": 4, "y": 4}})",
         {2, 2},
         {3, 3}},
        {"neither bounds nor scale",
         R"({"name": "Fill", "pos": {"x": 100, "y": 50}})",
         {1060.0 / 1920, 590.0 / 1080},
         {1, 1}},
        {"a bounding box of one pixel gives way to the scale",
         R"({"name": "Fill", "bounds_type": 2, "bounds": {"x": 1, "y": 540},
             "scale": {"x": 0.25, "y": 0.25}})",
         {0.125, 0.125},
         {0.25, 0.25}},
        {"rotated a quarter turn",
         R"({"name": "Fill", "rot": 90.0})",
         {0.5, 0.5},
         {1, 1},
         float(std::numbers::pi / 2)},
        {"hidden", R"({"name": "Fill", "visible": false})", {0.5, 0.5}, {1, 1}, 0, true},
        {"mirrored: the box extends left of pos",
         R"({"name": "Fill", "pos": {"x": 1920, "y": 0}, "scale": {"x": -0.5, "y": 0.5}})",
         {0.75, 0.25},
         {0.5, 0.5},
         0,
         false,
         true},
    };
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = import(write(oneSceneOf(c.item)));
        // The cases share one model, so layouts pile up and the newest is read with back(). The
        // black still exists after the first case but is counted again in each import.
        EXPECT_EQ(result, (OBSImportResult{1, 1, {}}));
        ASSERT_EQ(layouts().back().layers.size(), 1u);
        const auto& layer = layouts().back().layers[0];
        EXPECT_EQ(layer.sourceID, "still:black");
        EXPECT_NEAR(layer.center.x, c.center.x, 1e-9);
        EXPECT_NEAR(layer.center.y, c.center.y, 1e-9);
        EXPECT_NEAR(layer.size.width, c.size.width, 1e-9);
        EXPECT_NEAR(layer.size.height, c.size.height, 1e-9);
        // OBS stores degrees and the layer holds radians: 90 becomes π / 2.
        EXPECT_FLOAT_EQ(layer.rotation, c.rotation);
        EXPECT_EQ(layer.hidden, c.hidden);
        EXPECT_EQ(layer.flipHorizontal, c.flipHorizontal);
        EXPECT_FALSE(layer.flipVertical);
        // Everything else keeps the new layer's defaults.
        LayerState expected(layer.sourceID);
        // The fields checked above and the generated id are copied over, so the comparison fails
        // only on a field the import should have left alone.
        expected.id = layer.id;
        expected.center = layer.center;
        expected.size = layer.size;
        expected.rotation = layer.rotation;
        expected.hidden = layer.hidden;
        expected.flipHorizontal = layer.flipHorizontal;
        EXPECT_EQ(layer, expected);
    }
}

// Numbers too large to survive storing would put the layer back in the middle of the canvas once
// the layouts are read again.
TEST_F(OBSImport, AnItemWhoseNumbersAreNotFiniteIsDropped) {
    build();
    // The numbers are finite in the file but not once they are used. A scale of 1e306 times 1920
    // passes the largest double, about 1.8e308, and a rotation of 1e300 does not fit into a float.
    for (const std::string item : {
             R"({"name": "Fill", "scale": {"x": 1e306, "y": 1}})",
             R"({"name": "Fill", "pos": {"x": 1e308, "y": 0}, "scale": {"x": 1e305, "y": 1}})",
             R"({"name": "Fill", "rot": 1e300})",
         }) {
        SCOPED_TRACE(item);
        // The colour source is still imported and counted; the scene has no layer left and
        // therefore gives no layout.
        EXPECT_EQ(import(write(oneSceneOf(item))), (OBSImportResult{0, 1, {}}));
    }
    EXPECT_TRUE(layouts().empty());
    // By position the items are 0 the scene itself, 1 an overflowing scale, 2 a good one, 3 an
    // unknown name, 4 a hidden one and 5 one without a name. Items 2 and 4 remain and keep their
    // positions as z orders, so the stacking matches the collection.
    const auto result = import(write(oneSceneOf(
        R"({"name": "Main"}, {"name": "Fill", "scale": {"x": 1e306, "y": 1}}, {"name": "Fill"},
           {"name": "Unknown"}, {"name": "Fill", "visible": false}, {"pos": {"x": 0, "y": 0}})")));
    EXPECT_EQ(result, (OBSImportResult{1, 1, {}}));
    ASSERT_EQ(layouts().size(), 1u);
    EXPECT_EQ(zOrders(layouts()[0]), (std::vector<std::int64_t>{2, 4})) << "gaps where dropped";
}

// Calls the mapping directly, one source at a time, first with settings that must find something
// and then with settings that must not.
TEST_F(OBSImport, EveryKindFindsWhatTheModelLists) {
    connectDevices();
    writeMedia();
    auto& model = build();
    struct Case {
        const char* kind;
        const char* name;
        std::string settings;
        std::string id;  // a trailing * matches a prefix
    };
    const std::string m = media.path().string();
    // Several rows show a fallback. A camera is found by its device path or id, and by the
    // source's own name when the path matches none, as with /dev/video7. Screens count from 0, so
    // 1 is display:2, and without a number the first display is used. The window text has three
    // parts separated by line breaks; the second is compared with titles, and the third finds the
    // editor by its application name when the title is gone.
    const Case cases[] = {
        {"v4l2_input", "Cam", R"({"device_id": "/dev/fake-usb-Desk"})", "camera:usb-Desk"},
        {"v4l2_input", "Cam", R"({"device_id": "/dev/v4l/by-id/usb-Side_Cam-video-index0"})",
         "camera:usb-Side_Cam-video-index0"},
        {"v4l2_input", "Acme Cam", R"({"device_id": "/dev/video7"})", "camera:usb-Acme_Cam"},
        {"av_capture_input", "Cam", R"({"device": "usb-Desk"})", "camera:usb-Desk"},
        {"macos-avcapture-fast", "Side Cam HD", R"({"device": "0x1"})",
         "camera:usb-Side_Cam-video-index0"},
        {"xshm_input", "Screen", R"({"screen": 1})", "display:2"},
        {"xshm_input", "Screen", R"({})", "display:1"},
        {"pipewire-screen-capture-source", "Screen", R"({"RestoreToken": "x"})", "display:1"},
        {"xcomposite_input", "Game", "{\"capture_window\": \"1\\r\\nSpace Game\\r\\nnone\"}",
         "window:101"},
        {"xcomposite_input", "Editor", "{\"capture_window\": \"2\\r\\ngone\\r\\nEditor\"}",
         "window:102"},
        {"pulse_input_capture", "Mic", R"({"device_id": "default"})", "alsa_input.pci-analog"},
        {"pulse_input_capture", "Mic", R"({})", "alsa_input.pci-analog"},
        {"pulse_input_capture", "Mic", R"({"device_id": "alsa_input.usb-mic"})",
         "alsa_input.usb-mic"},
        {"alsa_input_capture", "Mic", R"({"device_id": "default"})", "alsa_input.pci-analog"},
        {"alsa_input_capture", "Mic", R"({"device_id": "__custom__", "custom_pcm": "default"})",
         "alsa_input.pci-analog"},
        {"pulse_output_capture", "Desktop", R"({"device_id": "default"})", "sysaudio"},
        {"image_source", "Logo", R"({"file": ")" + m + R"(/logo.png"})", "image:*"},
        {"ffmpeg_source", "Intro", R"({"local_file": ")" + m + R"(/intro.mkv"})", "clip:*"},
        {"vlc_source", "Loop", R"({"playlist": [{"value": ")" + m + R"(/loop.webm"}]})", "clip:*"},
        {"browser_source", "Chat", R"({"url": "https://chat.example.com/x"})", "browser:*"},
        {"text_gdiplus_v2", "Title", R"({"text": "Hello"})", "text:*"},
        {"color_source_v2", "Fill", R"({"color": 4278190080})", "still:black"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.settings);
        const auto id = mapOBSSource(c.kind, c.name, Json::parse(c.settings), model);
        ASSERT_TRUE(id);
        // Ids of images, clips, browsers and texts are not known in advance, so the star leaves
        // just the prefix to compare.
        if (c.id.ends_with('*'))
            EXPECT_TRUE(id->starts_with(c.id.substr(0, c.id.size() - 1))) << *id;
        else
            EXPECT_EQ(*id, c.id);
    }
    // Audio sources become mixer channels, so mapping them above must also have created the
    // channels.
    for (const char* channel : {"alsa_input.pci-analog", "alsa_input.usb-mic", "sysaudio"})
        EXPECT_TRUE(model.audioMixer().channel(channel)) << channel;

    struct Refused {
        const char* kind;
        std::string settings;
    };
    // The first row repeats a path that worked above, but the name Nobody matches no camera, so
    // the fallback fails too. Screens 2 and −1 lie outside the two displays, and the window text
    // lacks its third part. Files are refused for a relative path, an unsuitable extension, being
    // a folder or not existing; pages for a scheme other than http, an address without a host, or
    // being marked as local.
    const Refused refused[] = {
        {"v4l2_input", R"({"device_id": "/dev/video7"})"},
        {"xshm_input", R"({"screen": 2})"},
        {"xshm_input", R"({"screen": -1})"},
        {"xcomposite_input", "{\"capture_window\": \"1\\r\\nSpace Game\"}"},
        {"pipewire-window-capture-source", R"({})"},
        {"pulse_input_capture", R"({"device_id": "alsa_input.gone"})"},
        {"alsa_input_capture", R"({"device_id": "hw:1,0"})"},
        {"alsa_input_capture", R"({"device_id": "__custom__", "custom_pcm": "hw:1"})"},
        {"image_source", R"({"file": "logo.png"})"},
        {"image_source", R"({"file": ")" + m + R"(/notes.txt"})"},
        {"image_source", R"({"file": ")" + m + R"(/pictures.png"})"},
        {"image_source", R"({"file": ")" + m + R"(/missing.png"})"},
        {"ffmpeg_source", R"({"local_file": "intro.mkv"})"},
        {"ffmpeg_source", R"({"local_file": ")" + m + R"(/notes.txt"})"},
        {"browser_source", R"js({"url": "javascript:alert(document.cookie)"})js"},
        {"browser_source", R"({"url": "file:///x.html"})"},
        {"browser_source", R"({"url": "https://"})"},
        {"browser_source", R"({"is_local_file": true, "url": "https://example.com"})"},
        {"browser_source", R"({})"},
        {"game_capture", R"({})"},
    };
    // Taken after the good cases, so that a refused source which still left something in the
    // library would show up as a difference.
    const auto before = sourceIDs();
    for (const Refused& c : refused) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.settings);
        EXPECT_FALSE(mapOBSSource(c.kind, "Nobody", Json::parse(c.settings), model));
    }
    EXPECT_EQ(sourceIDs(), before);
    // Counts the entries of a folder. Refused files must leave nothing behind in the model's own
    // media folders.
    const auto filesIn = [](const fs::path& folder) {
        return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    };
    EXPECT_EQ(filesIn(appSupportSubfolder("Images")), 1) << "the logo only";
    EXPECT_EQ(filesIn(clipsFolderURL()), 2) << "the two clips mapped above only";
}

TEST_F(OBSImport, ALinuxCollectionWithItsDevicesPresent) {
    connectDevices();
    writeMedia();
    auto& model = build();
    // The same collection is imported again below without its devices. Here 17 sources map and 9
    // do not, 26 together.
    const auto result = import(fixture("linux-collection.json"));
    EXPECT_EQ(result.layouts, 2);
    EXPECT_EQ(result.sources, 17);
    EXPECT_EQ(result.unmapped,
              (std::vector<std::string>{"Portal Window (window capture)", "Card (audio source)",
                                        "Relative Logo (image_source)", "Notes (image_source)",
                                        "Folder (image_source)", "Relative Clip (ffmpeg_source)",
                                        "Script (browser_source)", "Local Page (browser_source)",
                                        "Local File (browser_source)"}));
    ASSERT_EQ(layouts().size(), 2u);
    const auto& main = layouts()[0];
    EXPECT_EQ(main.name, "OBS: Main");
    ASSERT_EQ(main.layers.size(), 6u);
    // The z orders are the items' positions in the scene, so the jump from 0 to 4 stands for the
    // three dropped items between them.
    EXPECT_EQ(zOrders(main), (std::vector<std::int64_t>{0, 4, 5, 6, 7, 8}))
        << "the nested scene, the group and the audio source are dropped";
    EXPECT_EQ(main.layers[0].sourceID, "camera:usb-Acme_Cam");
    EXPECT_EQ(textOf(main.layers[1].sourceID), "Second caption") << "the later of one name";
    EXPECT_TRUE(main.layers[2].sourceID.starts_with("image:"));
    EXPECT_TRUE(main.layers[3].sourceID.starts_with("browser:"));
    EXPECT_TRUE(main.layers[4].sourceID.ends_with("intro.mkv"));
    EXPECT_TRUE(main.layers[5].sourceID.ends_with("loop.webm"));
    EXPECT_TRUE(main.layers[4].hidden);
    const auto& screens = layouts()[1];
    EXPECT_EQ(screens.name, "OBS: Screens");
    // Screens are matched before windows here only because the scene lists them so; the layers
    // keep the order of the scene's items.
    EXPECT_EQ(layerSources(screens),
              (std::vector<std::string>{"display:2", "window:101", "window:102", "display:1"}));

    // Both captions were added; the audio sources are channels.
    std::size_t texts = 0;
    // Adds 1 for each id with the prefix. Both captions share a name, so the layer shows the later
    // one, yet each is a source of its own.
    for (const auto& id : sourceIDs()) texts += id.starts_with("text:");
    EXPECT_EQ(texts, 2u);
    for (const char* channel : {"alsa_input.pci-analog", "alsa_input.usb-mic", "sysaudio"})
        EXPECT_TRUE(model.audioMixer().channel(channel)) << channel;
    // Cameras that none of the layers use are in the library as well: sources are imported whether
    // or not a scene shows them.
    EXPECT_TRUE(model.library().sourceWithID("camera:usb-Side_Cam-video-index0"));
    EXPECT_TRUE(model.library().sourceWithID("camera:usb-Desk"));
}

// Without connectDevices the 11 sources that need a device move from the mapped to the unmapped
// side: 6 and 20 make the same 26. The files, the texts and the web page still map.
TEST_F(OBSImport, ALinuxCollectionWithoutItsDevicesNamesWhatIsMissing) {
    writeMedia();
    build();
    const auto result = import(fixture("linux-collection.json"));
    EXPECT_EQ(result.layouts, 1) << "Screens shows nothing that is here";
    EXPECT_EQ(result.sources, 6);
    // The comparison includes the order, and the text in brackets is the description of the
    // source's kind.
    EXPECT_EQ(result.unmapped, (std::vector<std::string>{"Cam (v4l2_input)",
                                                         "Side Cam (v4l2_input)",
                                                         "Desk Cam (v4l2_input)",
                                                         "Right Screen (display capture)",
                                                         "Portal Screen (display capture)",
                                                         "Game (window capture)",
                                                         "Editor (window capture)",
                                                         "Portal Window (window capture)",
                                                         "Mic (audio source)",
                                                         "Line In (audio source)",
                                                         "Card (audio source)",
                                                         "Relative Logo (image_source)",
                                                         "Notes (image_source)",
                                                         "Folder (image_source)",
                                                         "Relative Clip (ffmpeg_source)",
                                                         "Script (browser_source)",
                                                         "Local Page (browser_source)",
                                                         "Local File (browser_source)",
                                                         "Desktop Audio (audio source)",
                                                         "Mic/Aux (audio source)"}));
}

TEST_F(OBSImport, TheKindsOfOtherSystemsMapAndColoursShareOneBlackStill) {
    connectDevices();
    writeMedia();
    build();
    const auto result = import(fixture("part-kinds.json"));
    EXPECT_EQ(result.layouts, 1);
    EXPECT_EQ(result.sources, 11);
    // Devices are connected here, so these entries fail because of their own settings or kind and
    // not because the fake backends are empty.
    EXPECT_EQ(result.unmapped,
              (std::vector<std::string>{"Old Cam (av_capture_input)", "Missing (image_source)",
                                        "No Address (browser_source)", "Game (window capture)",
                                        "Screen (display capture)", "Mic (audio source)",
                                        "Capture (game_capture)"}));
    ASSERT_EQ(layouts().size(), 1u);
    const auto ids = layerSources(layouts()[0]);
    ASSERT_EQ(ids.size(), 10u);
    EXPECT_EQ(ids[0], "camera:usb-Acme_Cam") << "by unique id";
    EXPECT_EQ(ids[1], "camera:usb-Desk") << "by the source's own name";
    EXPECT_TRUE(ids[2].starts_with("image:"));
    EXPECT_TRUE(ids[3].ends_with("intro.mp4"));
    EXPECT_TRUE(ids[4].ends_with("loop.mov"));
    EXPECT_TRUE(ids[5].starts_with("browser:"));
    EXPECT_EQ(textOf(ids[6]), "Text") << "an empty text keeps the default";
    EXPECT_EQ(textOf(ids[7]), "Breaking");
    EXPECT_EQ(ids[8], "still:black");
    EXPECT_EQ(ids[9], "still:black");
    // Two layers point to the black still, but the library must hold it once: every colour source
    // maps to the same id.
    const auto all = sourceIDs();
    EXPECT_EQ(std::count(all.begin(), all.end(), "still:black"), 1);
}

TEST_F(OBSImport, ScenesFollowTheSceneOrder) {
    build();
    const auto collection = [](const std::string& order) {
        // Only A, B and C can become layouts. Groups contains a scene and a group, neither of
        // which becomes a layer, one scene has no name, and No Items has nothing to show.
        return R"({"sources": [{"id": "color_source", "name": "Fill"},
            {"id": "scene", "name": "A", "settings": {"items": [{"name": "Fill"}]}},
            {"id": "scene", "name": "B", "settings": {"items": [{"name": "Fill"}]}},
            {"id": "scene", "name": "Groups", "settings": {"items": [{"name": "A"}, {"name": "G"}]}},
            {"id": "scene", "settings": {"items": [{"name": "Fill"}]}},
            {"id": "scene", "name": "No Items", "settings": {}},
            {"id": "scene", "name": "C", "settings": {"items": [{"name": "Fill"}]}}]
            )" +
               order +
               R"(, "groups": [{"id": "group", "name": "G", "settings": {"items": [{"name": "Fill"}]}}]})";
    };
    struct Case {
        const char* order;
        std::vector<std::string> names;
    };
    // An order that is absent or not a list leaves the scenes in file order, while an empty list
    // selects none. Names may repeat and then give a layout each time; unknown names, entries
    // without a name and scenes without layers are passed over.
    const Case cases[] = {
        {"", {"OBS: A", "OBS: B", "OBS: C"}},
        {R"(, "scene_order": [])", {}},
        {R"(, "scene_order": [{"name": "C"}, {"name": "A"}, {"name": "C"}, {}])",
         {"OBS: C", "OBS: A", "OBS: C"}},
        {R"(, "scene_order": [{"name": "X"}, {"name": "Groups"}, {"name": "No Items"}])", {}},
        {R"(, "scene_order": {"name": "B"})", {"OBS: A", "OBS: B", "OBS: C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        // The cases share one model, so the layouts of the previous case are removed first.
        f.model->layoutStore().setLayouts({});
        const auto result = import(write(collection(c.order)));
        EXPECT_EQ(result, (OBSImportResult{int(c.names.size()), 1, {}}));
        std::vector<std::string> names;
        for (const auto& layout : layouts()) names.push_back(layout.name);
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(OBSImport, ADamagedFileAddsNothing) {
    auto& model = build();
    // One source and one layout exist beforehand, so that both store files have content an
    // unwanted write would change.
    model.library().addBlackStill();
    model.layoutStore().add(MixerScene{}, "Kept");
    const auto flushStores = [&] {
        model.sourcesStore().flush();
        model.layoutStore().flush();
    };
    // Brings both files to disk before their bytes are read for comparison.
    flushStores();
    const auto sourcesFile = model.sourcesStore().fileURL();
    const auto layoutsFile = model.layoutStore().fileURL();
    const auto sourcesBytes = test::readFile(sourcesFile);
    const auto layoutsBytes = test::readFile(layoutsFile);
    ASSERT_FALSE(sourcesBytes.empty());
    ASSERT_FALSE(layoutsBytes.empty());
    const auto sourcesBefore = sourceIDs();

    struct Case {
        std::string what;
        fs::path file;
        std::string reason;
    };
    std::vector<Case> cases;
    // Each would add a source and a layout, were it read.
    const std::string scene =
        R"({"id": "scene", "name": "S", "settings": {"items": [{"name": "F"}]}})";
    const std::string colour = R"({"id": "color_source", "name": "F"})";
    for (const auto& damaged : test::damagedJsonFiles()) {
        // The document "null" is valid JSON but no collection, and the depth limit has a reason of
        // its own; the other damaged files are reported as invalid JSON.
        const std::string reason = damaged.name == "too deep" ? "nested deeper than 64 levels"
                                   : damaged.name == "null"   ? "not a scene collection"
                                                              : "not valid JSON";
        cases.push_back({damaged.name, write(damaged.bytes), reason});
    }
    std::string large = R"({"sources": [)" + colour + "," + scene + "]}";
    // Pads a good collection with spaces, which JSON allows at the end. The length, one byte over
    // the limit, is then the only reason to refuse it.
    large.resize(kMaxOBSCollectionBytes + 1, ' ');
    cases.push_back({"32 MiB and one byte", write(large), "larger than 32 MB"});
    cases.push_back(
        {"an array", write("[" + colour + "," + scene + "]"), "not a scene collection"});
    cases.push_back(
        {"sources an object", write(R"({"sources": )" + colour + "}"), "not a scene collection"});
    // The colour and the scene are good, but one wrong entry refuses the whole file instead of
    // being skipped.
    cases.push_back({"a source that is a string",
                     write(R"({"sources": [)" + colour + "," + scene + R"(, "F"]})"),
                     "not a scene collection"});
    cases.push_back({"no sources", write(R"({"scene_order": []})"), "not a scene collection"});
    const auto fifo = collections / "fifo.json";
    // Opening a FIFO for reading normally blocks until there is a writer, and there is none. The
    // import has to notice the file type before it waits, or the test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({"a FIFO", fifo, "not a regular file"});
    fs::create_directories(collections / "folder.json");
    cases.push_back({"a folder", collections / "folder.json", "not a regular file"});
    cases.push_back({"missing", collections / "missing.json", "cannot be read"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = import(c.file);
        const std::string entry = "unreadable file (" + c.reason + ")";
        // The reason is returned as the one unmapped entry, so the summary below shows it without
        // a special case for unreadable files.
        EXPECT_EQ(result, (OBSImportResult{0, 0, {entry}}));
        EXPECT_EQ(obsImportSummary(result),
                  "Imported 0 scenes and 0 sources from OBS (geometry assumes a 1080p OBS canvas "
                  "— nudge as needed).\nCouldn't map: " +
                      entry);
        EXPECT_EQ(sourceIDs(), sourcesBefore);
        // Flushing writes any change that is still pending, so equal bytes afterwards show that
        // the failed import did not even queue one.
        flushStores();
        EXPECT_EQ(test::readFile(sourcesFile), sourcesBytes);
        EXPECT_EQ(test::readFile(layoutsFile), layoutsBytes);
    }
    // Just under the limit is read.
    std::string fits = R"({"sources": [)" + colour + "," + scene + "]}";
    // The same padding to exactly the limit: the length itself is still accepted, so the limit is
    // inclusive.
    fits.resize(kMaxOBSCollectionBytes, ' ');
    EXPECT_EQ(import(write(fits)), (OBSImportResult{1, 1, {}}));
}

TEST(OBSImportSummary, CountsAndUnmappedEntries) {
    const std::string ending = " from OBS (geometry assumes a 1080p OBS canvas — nudge as needed).";
    struct Case {
        OBSImportResult result;
        std::string summary;
    };
    // Scenes and sources choose singular or plural separately: 1 is singular, 0 and 2 are plural.
    // The second line is left out when everything was mapped.
    const Case cases[] = {
        {{2, 1, {"Game (window capture)"}},
         "Imported 2 scenes and 1 source" + ending + "\nCouldn't map: Game (window capture)"},
        {{1, 2, {}}, "Imported 1 scene and 2 sources" + ending},
        {{0, 0, {}}, "Imported 0 scenes and 0 sources" + ending},
        {{1, 1, {"A (x)", "B (y)"}},
         "Imported 1 scene and 1 source" + ending + "\nCouldn't map: A (x), B (y)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        EXPECT_EQ(obsImportSummary(c.result), c.summary);
    }
}

// The limit is an argument: with it 25 entries become the first 20 "and 5 more", without it all
// are listed. With exactly 20 entries both texts are equal, so there is no "and 0 more".
TEST(OBSImportSummary, TheAlertListsTwentyEntriesAndCountsTheRest) {
    OBSImportResult result{0, 0, {}};
    for (int i = 1; i <= 25; ++i) result.unmapped.push_back("S" + std::to_string(i) + " (x)");
    const auto alert = obsImportSummary(result, kOBSAlertUnmappedLimit);
    EXPECT_TRUE(alert.ends_with("S19 (x), S20 (x) and 5 more")) << alert;
    EXPECT_EQ(alert.find("S21"), std::string::npos);
    EXPECT_TRUE(obsImportSummary(result).ends_with("S24 (x), S25 (x)"));
    result.unmapped.resize(20);
    EXPECT_EQ(obsImportSummary(result, kOBSAlertUnmappedLimit), obsImportSummary(result));
}

// Kinds of different systems share one description for windows, displays and audio. Other kinds,
// such as v4l2_input, are returned unchanged.
TEST(OBSSourceKinds, AreDescribedByWhatTheyCapture) {
    const std::pair<const char*, const char*> cases[] = {
        {"window_capture", "window capture"},
        {"pipewire-window-capture-source", "window capture"},
        {"monitor_capture", "display capture"},
        {"display_capture", "display capture"},
        {"pipewire-screen-capture-source", "display capture"},
        {"coreaudio_output_capture", "audio source"},
        {"xshm_input", "display capture"},
        {"xcomposite_input", "window capture"},
        {"pulse_output_capture", "audio source"},
        {"alsa_input_capture", "audio source"},
        {"jack_output_capture", "audio source"},
        {"v4l2_input", "v4l2_input"},
        {"image_source", "image_source"},
    };
    for (const auto& [kind, text] : cases) EXPECT_EQ(describeOBSSourceKind(kind), text) << kind;
}

// Replaces the file panel and the alert with functions that record their arguments. The model is
// not built here, so a test can change the environment first.
class OBSImportOperation : public OBSImport {
  protected:
    void SetUp() override {
        f.ports.openPanel = [this](const OpenPanelRequest& request) {
            requests.push_back(request);
            return chosen;
        };
        f.ports.showAlert = [this](const std::string& title, const std::string& text) {
            alerts.emplace_back(title, text);
        };
    }
    std::vector<OpenPanelRequest> requests;
    // What the fake panel returns; while it is empty the panel counts as cancelled.
    std::vector<fs::path> chosen;
    std::vector<std::pair<std::string, std::string>> alerts;
    test::TempDir home;
};

TEST_F(OBSImportOperation, ThePanelStartsInTheScenesFolderWhenThereIsOne) {
    ScopedEnvironment homeVariable("HOME", home.path().c_str());
    auto& model = build();
    {
        // With this variable removed the configuration folder is .config under HOME, which points
        // to a temporary folder. The inner scope puts the old value back before the second half
        // sets its own.
        ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
        model.importOBSScenes();
        const auto scenes = home / ".config/obs-studio/basic/scenes";
        // The folder is created between two calls: the first request must have no start folder,
        // the second must name it. The panel stays cancelled, so nothing is imported.
        fs::create_directories(scenes);
        model.importOBSScenes();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_FALSE(requests[0].startFolder);
        EXPECT_EQ(requests[1].startFolder, scenes);
        EXPECT_EQ(requests[1].contentKind, "application/json");
        EXPECT_FALSE(requests[1].multipleSelection);
    }
    const auto config = home / "elsewhere";
    ScopedEnvironment configVariable("XDG_CONFIG_HOME", config.c_str());
    // The scenes folder under HOME still exists at this point, yet the request has no start
    // folder: once the variable is set, HOME is no longer searched.
    model.importOBSScenes();
    fs::create_directories(config / "obs-studio/basic/scenes");
    model.importOBSScenes();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_FALSE(requests[2].startFolder);
    EXPECT_EQ(requests[3].startFolder, config / "obs-studio/basic/scenes");
}

TEST_F(OBSImportOperation, ACancelledPanelDoesNothingAndAPickIsLoggedAndShown) {
    auto& model = build();
    // Taken as a baseline, since building the model may already have logged lines or added
    // sources.
    const auto logged = model.messageLog().lines().size();
    const auto sources = sourceIDs();
    model.importOBSScenes();
    EXPECT_EQ(model.messageLog().lines().size(), logged);
    EXPECT_EQ(sourceIDs(), sources);
    EXPECT_TRUE(layouts().empty());
    EXPECT_TRUE(alerts.empty());

    std::string collection = R"({"sources": [{"id": "color_source", "name": "Fill"})";
    // None of these 25 windows can be found, as no devices are connected, and 25 is more than the
    // 20 entries the alert shows. The tags in the names must come through unchanged.
    for (int i = 1; i <= 25; ++i)
        collection += R"(, {"id": "window_capture", "name": "<b>W)" + std::to_string(i) + "</b>\"}";
    collection +=
        R"(, {"id": "scene", "name": "Main", "settings": {"items": [{"name": "Fill"}]}}]})";
    chosen = {write(collection)};
    model.importOBSScenes();
    ASSERT_EQ(model.messageLog().lines().size(), logged + 1);
    const auto& line = model.messageLog().lines().back();
    EXPECT_TRUE(line.starts_with("Imported 1 scene and 1 source from OBS")) << line;
    // The log line has no limit and runs to the last entry, unlike the alert.
    EXPECT_TRUE(line.ends_with("<b>W24</b> (window capture), <b>W25</b> (window capture)")) << line;
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].first, "OBS import");
    // Builds the expected alert from the log line: the entries from W1 up to the comma before W21,
    // then the count of the remaining 5. The closing tag in the search text keeps W1 from matching
    // W10.
    EXPECT_EQ(alerts[0].second,
              obsImportSummary({1, 1, {}}) + "\nCouldn't map: " +
                  line.substr(line.find("<b>W1</b>"),
                              line.find(", <b>W21</b>") - line.find("<b>W1</b>")) +
                  " and 5 more");
    ASSERT_EQ(layouts().size(), 1u);
    EXPECT_EQ(layouts()[0].name, "OBS: Main");
}

}  // namespace
}  // namespace qm
