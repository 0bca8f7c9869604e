#include <gtest/gtest.h>

#include "AppModelFixture.h"
#include "WaitUntil.h"
#include "app/LayoutStore.h"
#include "app/RTSPCredentials.h"
#include "base/AppPaths.h"
#include "platform/ndi/LoopbackNdiRuntime.h"
#include "render/CompositorEngine.h"
#include "scene/SourcesStore.h"
#include "sources/NDIManager.h"
#include "sources/NDIReceiver.h"
#include "sources/NDIVideoSource.h"
#include "sources/RTSPSource.h"
#include "sources/ShapeSource.h"
#include "sources/Text3DSource.h"
#include "sources/TextSource.h"
#include "sources/WebBrowserSource.h"
#include "sources/rtsp/RTSPUrl.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

using test::AppModelFixture;

// Nothing listens on port 1 of the loopback address: RTSP sources here never reach a camera.
constexpr char kClosedCamera[] = "127.0.0.1:1/cam";

class GeneratedSources : public testing::Test {
  protected:
    void SetUp() override { test::ensureGuiApplication(); }
    AppModel& build() { return f.build(); }
    const SavedSource* saved(const std::string& id) {
        for (const auto& record : f.model->sourcesStore().saved())
            if (record.id == id) return &record;
        return nullptr;
    }
    std::size_t logLinesWith(const std::string& text) {
        const auto& log = f.model->messageLog().lines();
        return std::count_if(log.begin(), log.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }
    void settleStarts() {
        ASSERT_TRUE(test::waitUntil([&] {
            f.queue.runDue();
            return f.model->library().startingIDs().empty();
        }));
    }
    AppModelFixture f;
};

TEST(RTSPCredentials, ThePasswordIsSplitOffAndPutBack) {
    struct Case {
        std::string url, stored, password;
    };
    const std::vector<Case> cases{
        {"rtsp://127.0.0.1/cam", "rtsp://127.0.0.1/cam", ""},
        {"RTSP://Viewer@Cam.local/A", "RTSP://Viewer@Cam.local/A", ""},
        {"rtsp://u:secret@127.0.0.1:8554/cam", "rtsp://u@127.0.0.1:8554/cam", "secret"},
        {"rtsp://u:p:q%40@h/x?y=1", "rtsp://u@h/x?y=1", "p:q%40"},
        {"rtsp://:pw@h", "rtsp://@h", "pw"},
        {"rtsp://h/a@b:c", "rtsp://h/a@b:c", ""},
        {"rtsp://u:a@b@h/", "rtsp://u@h/", "a@b"},
        {"not a url", "not a url", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto split = splitRTSPPassword(c.url);
        EXPECT_EQ(split.storedURL, c.stored);
        EXPECT_EQ(split.password, c.password);
        EXPECT_EQ(withRTSPPassword(split.storedURL, split.password), c.url);
    }
}

// Every password below holds "cret", which nothing else in the saved files does.
const std::vector<std::string> kAwkwardPasswords{"Se/cret",   "Se?cret", "Se#cret",
                                                 "Se@cret",   "Se:cret", "Se%cret",
                                                 "Se%41cret", "Sécret✓", "/?#@:%cret"};

TEST(RTSPCredentials, EveryCharacterOfAPasswordStaysOutOfTheStoredURL) {
    for (const auto& password : kAwkwardPasswords) {
        SCOPED_TRACE(password);
        const auto split =
            splitRTSPPassword("rtsp://viewer:" + password + "@127.0.0.1:8554/cam/1?channel=2");
        EXPECT_EQ(split.storedURL, "rtsp://viewer@127.0.0.1:8554/cam/1?channel=2");
        EXPECT_EQ(split.password, password);
        EXPECT_EQ(split.queryCredentials, "");
        // The camera client reads back the same user, password and camera.
        const auto url = RTSPUrl::parse(withRTSPCredentials(split.storedURL, split));
        EXPECT_EQ(url.host, "127.0.0.1");
        EXPECT_EQ(url.port, 8554);
        EXPECT_EQ(url.requestURL, "rtsp://127.0.0.1:8554/cam/1?channel=2");
        EXPECT_EQ(url.username, "viewer");
        EXPECT_EQ(url.password, password == "Se%41cret" ? "SeAcret" : password);
    }
}

TEST(RTSPCredentials, CredentialsInTheQueryAreTakenOutAndPutBackLast) {
    struct Case {
        std::string url, stored, password, query, connect;
    };
    const std::vector<Case> cases{
        {"rtsp://h:554/live?channel=1&user=admin&password=a@b/c?d", "rtsp://h:554/live?channel=1",
         "", "user=admin&password=a@b/c?d",
         "rtsp://h:554/live?channel=1&user=admin&password=a@b/c?d"},
        {"rtsp://h/live?PWD=x&channel=1#f", "rtsp://h/live?channel=1#f", "", "PWD=x",
         "rtsp://h/live?channel=1&PWD=x#f"},
        {"rtsp://h?pwd=x", "rtsp://h", "", "pwd=x", "rtsp://h?pwd=x"},
        {"rtsp://me:p@ss?@h/a?x=1&password=q", "rtsp://me@h/a?x=1", "p@ss?", "password=q",
         "rtsp://me:p%40ss%3F@h/a?x=1&password=q"},
        {"rtsp://h/a?username=u&userid=7", "rtsp://h/a?username=u&userid=7", "", "",
         "rtsp://h/a?username=u&userid=7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto split = splitRTSPPassword(c.url);
        EXPECT_EQ(split.storedURL, c.stored);
        EXPECT_EQ(split.password, c.password);
        EXPECT_EQ(split.queryCredentials, c.query);
        EXPECT_EQ(withRTSPCredentials(split.storedURL, split), c.connect);
    }
}

TEST_F(GeneratedSources, RTSPSecretsReachNoSavedFile) {
    auto& model = build();
    std::vector<std::string> urls;
    for (const auto& password : kAwkwardPasswords)
        urls.push_back("rtsp://viewer:" + password + "@127.0.0.1:1/cam" +
                       std::to_string(urls.size()));
    urls.push_back("rtsp://127.0.0.1:1/q?channel=1&user=cretuser&password=Q/?@:%cret&pwd=Écret");
    MixerScene layout;
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        const auto id = model.library().addRTSPSource(url, "");
        ASSERT_TRUE(id);
        EXPECT_EQ(id->find("cret"), std::string::npos);
        EXPECT_EQ(model.library().sourceWithID(*id)->displayName(), "127.0.0.1");
        model.switcher().addLayer(LayerState(*id));
        layout.layers.push_back(LayerState(*id));
    }
    model.layoutStore().add(layout, "Cameras");
    model.sessions().saveSession();
    model.flushSaves();  // the files are written off the main thread
    for (const std::filesystem::path& file :
         {applicationSupportFile("session.json"), model.sourcesStore().fileURL(),
          model.layoutStore().fileURL()}) {
        SCOPED_TRACE(file.string());
        const auto text = test::readFile(file);
        EXPECT_NE(text.find("rtsp://viewer@127.0.0.1:1/cam8"), std::string::npos);
        EXPECT_NE(text.find("rtsp://127.0.0.1:1/q?channel=1"), std::string::npos);
        EXPECT_EQ(text.find("cret"), std::string::npos);
    }
    for (const auto& line : model.messageLog().lines())
        EXPECT_EQ(line.find("cret"), std::string::npos);
    settleStarts();
    f.model.reset();

    // Back from the keychain, each camera is given its secrets again.
    auto& restored = build();
    for (const auto& record : restored.sourcesStore().saved())
        restored.library().restoreSavedSource(record);
    const auto query = std::dynamic_pointer_cast<RTSPSource>(
        restored.library().sourceWithID("rtsp:rtsp://127.0.0.1:1/q?channel=1"));
    ASSERT_TRUE(query);
    EXPECT_EQ(query->urlString(),
              "rtsp://127.0.0.1:1/q?channel=1&user=cretuser&password=Q/?@:%cret&pwd=Écret");
    const auto camera = std::dynamic_pointer_cast<RTSPSource>(
        restored.library().sourceWithID("rtsp:rtsp://viewer@127.0.0.1:1/cam3"));
    ASSERT_TRUE(camera);
    EXPECT_EQ(RTSPUrl::parse(camera->urlString()).password, "Se@cret");
    settleStarts();
    restored.library().removeSource(query);
    EXPECT_FALSE(*f.keychain.read(kRTSPQueryCredentialsService, query->id()));
}

TEST_F(GeneratedSources, RTSPAddsTable) {
    auto& model = build();
    const std::string camera = std::string("127.0.0.1:1/cam");
    struct Case {
        std::string url, name;
        std::optional<std::string> id;
        std::string shownName;
    };
    const std::vector<Case> cases{
        {"  RTSP://" + camera + "\n", "", "rtsp:RTSP://" + camera, "127.0.0.1"},
        {"rtsp://viewer:secret@" + camera, "  Door ", "rtsp:rtsp://viewer@" + camera, "Door"},
        {"rtsp://127.0.0.1\x01:1/cam", " \t", "rtsp:rtsp://127.0.0.1\x01:1/cam", "RTSP Camera"},
        {"http://" + camera, "Web", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto id = model.library().addRTSPSource(c.url, c.name);
        EXPECT_EQ(id, c.id);
        if (!id) continue;
        const auto source =
            std::dynamic_pointer_cast<RTSPSource>(model.library().sourceWithID(*id));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->displayName(), c.shownName);
        ASSERT_TRUE(saved(*id));
        EXPECT_EQ(saved(*id)->kind, SavedSource::Kind::rtsp);
        EXPECT_EQ(saved(*id)->name, c.shownName);
        EXPECT_EQ(saved(*id)->rtspURL, id->substr(5));
        EXPECT_EQ(logLinesWith("Added RTSP source “" + c.shownName + "”"), 1u);
    }
    EXPECT_EQ(model.messageLog().lines().back(), "RTSP: the URL must start with rtsp://");

    // The password is in the keychain and in the running source only.
    const std::string secretID = "rtsp:rtsp://viewer@" + camera;
    EXPECT_EQ(model.library().sourceWithID(secretID)->displayName(), "Door");
    EXPECT_EQ(
        std::dynamic_pointer_cast<RTSPSource>(model.library().sourceWithID(secretID))->urlString(),
        "rtsp://viewer:secret@" + camera);
    EXPECT_EQ(*f.keychain.read(kRTSPPasswordService, secretID), "secret");
    for (const auto& line : model.messageLog().lines())
        EXPECT_EQ(line.find("secret"), std::string::npos);

    // Added twice: one source, no second line.
    const auto sources = model.library().sources().size();
    const auto lines = model.messageLog().lines().size();
    EXPECT_EQ(model.library().addRTSPSource("rtsp://viewer:secret@" + camera, "Other"), secretID);
    EXPECT_EQ(model.library().sources().size(), sources);
    EXPECT_EQ(model.messageLog().lines().size(), lines);

    // Removing the camera forgets its password.
    settleStarts();
    model.library().removeSource(model.library().sourceWithID(secretID));
    EXPECT_FALSE(*f.keychain.read(kRTSPPasswordService, secretID));
}

TEST_F(GeneratedSources, ShapesAreNamedAfterTheirKindAndSavedOnEveryChange) {
    auto& model = build();
    const auto id = model.library().addShapeSource(ShapeType::star);
    EXPECT_TRUE(id.starts_with("shape:"));
    EXPECT_TRUE(Uuid::parse(id.substr(6)));
    const auto shape = model.library().shapeSourceWithID(id);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->displayName(), "Star");
    EXPECT_TRUE(shape->latestFrame());
    ASSERT_TRUE(saved(id));
    EXPECT_EQ(saved(id)->name, "Star");
    EXPECT_EQ(saved(id)->shapeConfig->get<ShapeConfig>(), shape->config());
    EXPECT_FALSE(model.library().textSourceWithID(id));

    auto heart = shape->config();
    heart.shape = ShapeType::heart;
    shape->setConfig(heart);
    EXPECT_EQ(saved(id)->name, "Heart");
    EXPECT_EQ(saved(id)->shapeConfig->get<ShapeConfig>().shape, ShapeType::heart);
    settleStarts();
}

TEST_F(GeneratedSources, TextNamesFollowTheText) {
    auto& model = build();
    const auto id = model.library().addTextSource();
    EXPECT_TRUE(id.starts_with("text:"));
    const auto text = model.library().textSourceWithID(id);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->displayName(), "Text");
    EXPECT_EQ(saved(id)->name, "Text");
    EXPECT_EQ(saved(id)->textConfig->get<TextConfig>(), TextConfig{});
    EXPECT_FALSE(model.library().mediaNames().count(id));

    struct Case {
        std::string text, mediaName, savedName;
    };
    const std::string fifty = std::string(40, 'x') + "0123456789";
    const std::vector<Case> cases{
        {"   \n ", "Text", ""},
        {"", "Text", "Text"},
        {fifty, std::string(40, 'x'), fifty},
        {"  Breaking\nnews ", "Breaking\nnews", "Breaking\nnews"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto config = text->config();
        config.text = c.text;
        text->setConfig(config);
        EXPECT_EQ(model.library().mediaNames().at(id), c.mediaName);
        EXPECT_EQ(model.library().displayNameForSource(id), c.mediaName);
        EXPECT_EQ(saved(id)->name, c.savedName);
        EXPECT_EQ(saved(id)->textConfig->get<TextConfig>().text, c.text);
    }

    const auto text3DID = model.library().addText3DSource();
    EXPECT_TRUE(text3DID.starts_with("text3d:"));
    const auto text3D = model.library().text3DSourceWithID(text3DID);
    ASSERT_TRUE(text3D);
    EXPECT_EQ(saved(text3DID)->name, "3D TEXT");
    auto config = text3D->config();
    config.text = " ";
    text3D->setConfig(config);
    EXPECT_EQ(model.library().mediaNames().at(text3DID), "3D Text");
    EXPECT_EQ(saved(text3DID)->name, "");
    config.text = "";
    text3D->setConfig(config);
    EXPECT_EQ(saved(text3DID)->name, "3D Text");
    settleStarts();
}

TEST_F(GeneratedSources, SavedGeneratedSourcesComeBackWithTheirSettings) {
    std::string shapeID, textID, rtspID;
    {
        auto& model = build();
        shapeID = model.library().addShapeSource(ShapeType::circle);
        textID = model.library().addTextSource();
        auto config = model.library().textSourceWithID(textID)->config();
        config.text = std::string(50, 'y');
        model.library().textSourceWithID(textID)->setConfig(config);
        rtspID = *model.library().addRTSPSource(std::string("rtsp://u:pw@") + kClosedCamera, "");
        settleStarts();
        f.model.reset();
    }
    auto& model = build();
    for (const auto& record : model.sourcesStore().saved()) {
        SCOPED_TRACE(record.id);
        EXPECT_TRUE(model.library().restoreSavedSource(record));
    }
    EXPECT_EQ(model.library().shapeSourceWithID(shapeID)->config().shape, ShapeType::circle);
    EXPECT_EQ(model.library().textSourceWithID(textID)->config().text, std::string(50, 'y'));
    EXPECT_EQ(model.library().mediaNames().at(textID), std::string(40, 'y'));
    EXPECT_EQ(
        std::dynamic_pointer_cast<RTSPSource>(model.library().sourceWithID(rtspID))->urlString(),
        std::string("rtsp://u:pw@") + kClosedCamera);

    SavedSource damaged;
    damaged.id = "text:damaged";
    damaged.kind = SavedSource::Kind::text;
    damaged.textConfig = Json::array({1});
    SavedSource blank = damaged;
    blank.id = "text:blank";
    TextConfig blankText;
    blankText.text = "  ";
    blank.textConfig = Json(blankText);
    SavedSource noURL;
    noURL.id = "rtsp:none";
    noURL.kind = SavedSource::Kind::rtsp;
    SavedSource camera;
    camera.id = "camera:x";
    camera.kind = SavedSource::Kind::camera;
    EXPECT_FALSE(model.library().restoreSavedSource(damaged));
    EXPECT_TRUE(model.library().restoreSavedSource(blank));
    EXPECT_FALSE(model.library().mediaNames().count("text:blank"));
    EXPECT_FALSE(model.library().restoreSavedSource(noURL));
    EXPECT_FALSE(model.library().restoreSavedSource(camera));
    settleStarts();
}

TEST(BrowserDisplayName, TheHostOfTheAddressElseBrowser) {
    struct Case {
        const char* address;
        const char* name;
    };
    const Case cases[] = {
        {"example.com/news", "example.com"},
        {"https://Live.Example.org:8443/a?b=c", "live.example.org"},
        {"http://127.0.0.1:9/", "127.0.0.1"},
        {"rtmp://host.local/app", "host.local"},
        {"", "Browser"},
        {"exa mple.com", "Browser"},
        {"https://", "Browser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(SourceLibrary::browserDisplayName(c.address), c.name);
    }
}

// The pages are never loaded here (the model's main queue is not run), so no page host starts.
TEST_F(GeneratedSources, BrowserPagesAreNamedByTheirHostSavedAndRestoredWithTheirAddress) {
    std::string id;
    {
        auto& model = build();
        id = model.library().addBrowserSource(" 127.0.0.1:9/start ");
        ASSERT_EQ(id.size(), std::string("browser:").size() + 36);
        EXPECT_TRUE(id.starts_with("browser:"));
        EXPECT_EQ(id.substr(8), Uuid::parse(id.substr(8))->toString()) << "upper case";
        const auto browser = model.library().browserSourceWithID(id);
        ASSERT_TRUE(browser);
        EXPECT_EQ(browser->kind(), SourceKind::browser);
        EXPECT_EQ(browser->urlString(), " 127.0.0.1:9/start ") << "kept as given";
        EXPECT_FALSE(model.library().browserSourceWithID(model.library().addTextSource()));
        EXPECT_FALSE(model.library().isSourceParked(id)) << "a web page is never parked";
        EXPECT_EQ(model.library().mediaNames().at(id), "Browser")
            << "the spaces keep it from parsing";
        ASSERT_TRUE(saved(id));
        EXPECT_EQ(saved(id)->kind, SavedSource::Kind::browser);
        EXPECT_EQ(saved(id)->name, "Browser");
        EXPECT_EQ(saved(id)->browserURL, " 127.0.0.1:9/start ");

        browser->navigate("localhost:9/next");  // as typed in its address field
        EXPECT_EQ(saved(id)->browserURL, "https://localhost:9/next");
        EXPECT_EQ(saved(id)->name, "localhost");
        EXPECT_EQ(model.library().mediaNames().at(id), "localhost");
        f.model.reset();
    }
    auto& model = build();
    SavedSource withoutAddress;
    withoutAddress.id = "browser:default";
    withoutAddress.kind = SavedSource::Kind::browser;
    withoutAddress.name = "Start";
    for (const SavedSource& record : {*saved(id), withoutAddress}) {
        SCOPED_TRACE(record.id);
        EXPECT_TRUE(model.library().restoreSavedSource(record));
        EXPECT_FALSE(model.library().restoreSavedSource(record)) << "once";
        EXPECT_EQ(model.library().mediaNames().at(record.id), record.name);
    }
    EXPECT_EQ(model.library().browserSourceWithID(id)->urlString(), "https://localhost:9/next");
    const auto restored = model.library().browserSourceWithID("browser:default");
    EXPECT_EQ(restored->urlString(), SourceLibrary::kDefaultBrowserPage);
    restored->navigate("http://127.0.0.1:9/chosen");
    EXPECT_EQ(saved("browser:default")->browserURL, "http://127.0.0.1:9/chosen");
    EXPECT_EQ(model.library().mediaNames().at("browser:default"), "127.0.0.1");
}

// What parking does per class, through the model: network sources close off air and open on
// their next wake; generated stills do nothing and are never shown parked.
TEST_F(GeneratedSources, NetworkSourcesParkByClosingAndWakeByOpeningAgain) {
    auto& model = build();
    auto ndiRuntime = std::make_shared<ndi::LoopbackNdiRuntime>();
    NDIManager ndi(ndiRuntime);
    auto ndiSource = std::make_shared<NDIVideoSource>(
        "ndi:HOST (Cam)", "Cam",
        std::shared_ptr<NDIReceiver>(NDIReceiver::create(ndi, "HOST (Cam)")));
    model.library().registerSource(ndiSource);
    const auto rtsp = model.library().sourceWithID(
        *model.library().addRTSPSource(std::string("rtsp://") + kClosedCamera, ""));
    const auto shape =
        model.library().sourceWithID(model.library().addShapeSource(ShapeType::square));
    settleStarts();

    for (const auto& source : {std::shared_ptr<BaseSource>(ndiSource), rtsp}) {
        SCOPED_TRACE(source->id());
        ASSERT_TRUE(source->isRunning());
        EXPECT_TRUE(model.library().isSourceParked(source->id()));  // not on air
        model.library().parkSource(*source);
        EXPECT_FALSE(source->isRunning());
        model.library().wakeSource(source);
        settleStarts();
        EXPECT_TRUE(source->isRunning());
    }
    model.library().parkSource(*shape);
    EXPECT_TRUE(shape->latestFrame());
    EXPECT_FALSE(model.library().isSourceParked(shape->id()));
    model.library().removeSource(ndiSource);
}

}  // namespace
}  // namespace qm
