/*
 * Drives a whole AppModel against fake screens, cameras, audio devices and an in-memory NDI
 * network, and checks how sources, mixer channels and settings are restored, saved and reported. A
 * typical test fills the fakes and the saved records, builds the model, calls refreshDevices and
 * then reads the library, the mixer, the settings or the message log. Fakes that go in through the
 * ports have to be in place before the build. Work that the model posts or delays runs only when
 * the test runs the queue, after moving the fake clock where a delay is involved, so results are
 * read after such a settling step. Many checks compare exact log text or exact list order, so
 * rewording a message or reordering a restore shows up here.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "AppModelFixture.h"
#include "WaitUntil.h"
#include "app/LayoutStore.h"
#include "app/NDIController.h"
#include "audio/AudioMixerEngine.h"
#include "audio/SystemAudioChannel.h"
#include "platform/virtualcam/FakeVirtualCameraBackend.h"
#include "scene/SourcesStore.h"
#include "sources/CameraSource.h"
#include "sources/LoopingVideoSource.h"
#include "sources/NDISender.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

using test::AppModelFixture;
// Has to equal the logged line character for character, because logCount compares whole lines and
// not parts of them.
constexpr std::string_view kNoPermission =
    "Screen Recording permission not granted — display/window/app capture unavailable.";

// Fills only the fields common to all kinds; a test adds the field its kind is matched by, such as
// displayID or ndiName. Leaving that field empty is how some tests make a record that cannot be
// restored.
SavedSource record(std::string id, SavedSource::Kind kind, std::string name = "Saved") {
    SavedSource saved;
    saved.id = std::move(id);
    saved.kind = kind;
    saved.name = std::move(name);
    return saved;
}

// The owner goes into the application's first field, which is what a record's windowOwnerBundleID
// is matched against. The size and the on-screen flag are the same for every window, so tests tell
// windows apart by id, title and owner.
CaptureWindow window(std::uint32_t id, std::string title, std::string owner) {
    CaptureWindow w;
    w.windowID = id;
    w.title = std::move(title);
    w.width = w.height = 400;
    w.isOnScreen = true;
    w.owningApplication = CaptureApplication{std::move(owner), "Editor", 42};
    return w;
}

class ModelDevices : public testing::Test {
  protected:
    // Connects the NDI manager before the fixture builds, since the model takes its ports at that
    // point. It can be called again after f.model is reset, which gives a new model over the same
    // settings and fakes.
    AppModel& build() {
        f.ports.ndi = &network.manager;
        return f.build();
    }
    // Runs the queue inside the wait, because a start is finished by work that this thread has to
    // run; waiting without runDue would leave the ids in startingIDs. A failed ASSERT here returns
    // from this helper only, and the test body goes on.
    void settleStarts() {
        ASSERT_TRUE(test::waitUntil([&] {
            f.queue.runDue();
            return f.model->library().startingIDs().empty();
        }));
    }
    // The change is posted from the server's thread, then settles for a moment.
    void settleDeviceChange() {
        // The first run takes in the posted notice, the clock then passes the settling delay, and
        // the second run does the work that has become due. Without the first run there would be
        // no delayed work for the clock to reach.
        f.queue.runDue();
        f.clock.advance(0.2);
        f.queue.runDue();
    }
    // Counts over the log since the model was built, so a test that refreshes twice expects the
    // sum of both.
    std::size_t logCount(std::string_view line) const {
        const auto& log = f.model->messageLog().lines();
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), line));
    }
    // Keeps the library's order, so the comparisons check the order of restored sources as well as
    // their presence.
    std::vector<std::string> sourceIDs() const {
        std::vector<std::string> ids;
        for (const auto& source : f.model->library().sources()) ids.push_back(source->id());
        return ids;
    }
    std::vector<std::string> savedIDs() const {
        std::vector<std::string> ids;
        for (const auto& saved : f.model->sourcesStore().saved()) ids.push_back(saved.id);
        return ids;
    }

    // Declared before the fixture so that it is destroyed after it: the fixture's ports hold a
    // pointer to network.manager, and the model may still use it while shutting down.
    test::TestNdiNetwork network;
    AppModelFixture f;
};

// Mixes records that can be restored with ones that cannot: a display and an application without
// screen access, an NDI record without a network name and a camera that is not plugged in. The
// skipped ones must neither reach the library nor lose their saved record.
TEST_F(ModelDevices, WithoutAnXServerCamerasAndNetworkSourcesComeBackAndScreenSourcesWait) {
    f.screens.accessible = false;
    f.cameras.addCamera("usb-1", "Desk Camera", {});
    auto& model = build();
    auto camera = record("camera:usb-1", SavedSource::Kind::camera, "Desk Camera");
    camera.cameraUniqueID = "usb-1";
    auto display = record("display:1", SavedSource::Kind::display);
    display.displayID = 1;
    auto app = record("app:editor", SavedSource::Kind::application);
    app.appBundleID = "editor";
    auto ndi = record("ndi:HOST (Cam)", SavedSource::Kind::ndi, "Cam");
    ndi.ndiName = "HOST (Cam)";
    auto unnamedNdi = record("ndi:", SavedSource::Kind::ndi);  // no network name
    auto absentCamera = record("camera:gone", SavedSource::Kind::camera);
    absentCamera.cameraUniqueID = "gone";
    auto black = record("still:black", SavedSource::Kind::black, "Black");
    test::TempDir dir;
    // The file only has to exist for the clip to be restored; its content is not a playable movie,
    // and the source is still expected in the library.
    std::ofstream(dir / "intro.mov") << "not a movie yet";
    auto clip = record("clip:intro", SavedSource::Kind::clip, "Intro");
    clip.filePath = (dir / "intro.mov").string();
    // Only the end is set, so the restored clip must show a start of 0 beside the end of 4.5.
    clip.trimEnd = 4.5;
    auto shape = record("shape:plain", SavedSource::Kind::shape, "Rectangle");  // default shape
    // The camera is listed twice on purpose. Upserting an id that is already stored replaces the
    // record in place, so ten upserts leave nine records with the camera still first.
    for (const auto& saved :
         {camera, display, app, ndi, unnamedNdi, camera, absentCamera, black, clip, shape})
        model.sourcesStore().upsert(saved);

    model.refreshDevices();
    settleStarts();
    EXPECT_EQ(sourceIDs(), (std::vector<std::string>{"camera:usb-1", "ndi:HOST (Cam)",
                                                     "still:black", "clip:intro", "shape:plain"}));
    // Restoring the black still also makes it the layouts' mute source, without a separate call.
    EXPECT_EQ(model.layouts().muteSourceID(), "still:black");
    const auto* restoredClip =
        dynamic_cast<LoopingVideoSource*>(model.library().sources()[3].get());
    ASSERT_TRUE(restoredClip);
    EXPECT_EQ(restoredClip->trimStart(), 0);
    EXPECT_EQ(restoredClip->trimEnd(), 4.5);
    EXPECT_FALSE(model.devices().hasScreenRecordingPermission());
    EXPECT_TRUE(model.devices().screenTargets().displays.empty());
    EXPECT_EQ(logCount(kNoPermission), 1u);
    ASSERT_EQ(model.devices().availableCameras().size(), 1u);
    // Skipped records stay as they were.
    EXPECT_EQ(savedIDs(), (std::vector<std::string>{"camera:usb-1", "display:1", "app:editor",
                                                    "ndi:HOST (Cam)", "ndi:", "camera:gone",
                                                    "still:black", "clip:intro", "shape:plain"}));

    // A second refresh must recognise the five sources it already restored. One more log line is
    // allowed, the repeated permission message; a source added again would raise the source count
    // or the line count.
    const auto logged = model.messageLog().lines().size();
    model.refreshDevices();
    settleStarts();
    EXPECT_EQ(model.library().sources().size(), 5u);
    EXPECT_EQ(logCount(kNoPermission), 2u);
    EXPECT_EQ(model.messageLog().lines().size(),
              logged + 1);  // the permission line only: nothing new added
}

// Displays are matched by id and applications by bundle id, but windows by title and owner
// together, because a window's id changes when it is opened again.
TEST_F(ModelDevices, ScreenSourcesAreMatchedByTheirSavedTarget) {
    f.screens.content.displays = {CaptureDisplay{7, 0, 0, 1920, 1080}};
    f.screens.content.applications = {CaptureApplication{"editor", "Editor", 42}};
    f.screens.content.windows = {window(900, "Notes", "editor"), window(901, "Draft", "editor")};
    auto& model = build();
    auto display = record("display:7", SavedSource::Kind::display);
    display.displayID = 7;
    // The window came back under another id: restored, and its record follows it.
    auto moved = record("window:500", SavedSource::Kind::window, "Notes");
    moved.windowTitle = "Notes";
    moved.windowOwnerBundleID = "editor";
    // The owner matches both open windows but the title matches neither "Notes" nor "Draft", so
    // owner alone must not be enough.
    auto renamed = record("window:501", SavedSource::Kind::window, "Old title");
    renamed.windowTitle = "Old title";
    renamed.windowOwnerBundleID = "editor";
    auto ownerless = record("window:502", SavedSource::Kind::window, "Draft");
    ownerless.windowTitle = "Draft";  // the window has an owner, the record none
    auto app = record("app:editor", SavedSource::Kind::application);
    app.appBundleID = "editor";
    for (const auto& saved : {display, moved, renamed, ownerless, app})
        model.sourcesStore().upsert(saved);

    model.refreshDevices();
    settleStarts();
    EXPECT_EQ(sourceIDs(), (std::vector<std::string>{"display:7", "window:900", "app:editor"}));
    EXPECT_EQ(model.messageLog().lines().back(), "Screen targets: 1 displays, 2 windows, 1 apps.");
    // The record of window:500 is replaced by one for window:900, which lands at the end of the
    // store. The two unmatched windows, 501 and 502, keep their records and places for a later
    // refresh.
    EXPECT_EQ(savedIDs(), (std::vector<std::string>{"display:7", "window:501", "window:502",
                                                    "app:editor", "window:900"}));
    // The rewritten record now points at window:900, which is already in the library, so this
    // refresh must add neither a source nor a record: still 3 and 5.
    model.refreshDevices();
    EXPECT_EQ(model.library().sources().size(), 3u);
    EXPECT_EQ(model.sourcesStore().saved().size(), 5u);
}

// With the application listed but no display, the target is known and yet no source is made for
// it. When the enumeration then fails, the list from the last good one stays, so the count remains
// 1 and is not cleared by the error.
TEST_F(ModelDevices, AnApplicationNeedsADisplayAndAFailedEnumerationKeepsTheTargets) {
    f.screens.content.applications = {CaptureApplication{"editor", "Editor", 42}};
    auto& model = build();
    auto app = record("app:editor", SavedSource::Kind::application);
    app.appBundleID = "editor";
    model.sourcesStore().upsert(app);
    model.refreshDevices();
    EXPECT_TRUE(model.library().sources().empty());
    ASSERT_EQ(model.devices().screenTargets().applications.size(), 1u);

    f.screens.contentError = CaptureError{"The X server went away."};
    model.refreshDevices();
    EXPECT_EQ(model.messageLog().lines().back(),
              "Screen capture enumeration failed: The X server went away.");
    EXPECT_EQ(model.devices().screenTargets().applications.size(), 1u);
}

// The saved UID applies while the mixer has no output, which gives the headset. Once the speakers
// have been chosen, a further refresh must not put the headset back.
TEST_F(ModelDevices, TheSavedProgramOutputIsRestoredOnlyWhenNoneIsChosen) {
    f.audio.backend.outputs = {{1, "Speakers", "speakers", 48000},
                               {2, "Headset", "headset", 48000}};
    f.settings.setString("Quillmarrow.programOutputUID", "headset");
    auto& model = build();
    model.refreshDevices();
    ASSERT_TRUE(model.audioMixer().programOutput());
    EXPECT_EQ(model.audioMixer().programOutput()->uid, "headset");
    EXPECT_EQ(model.devices().audioOutputDevices().size(), 2u);

    model.audioMixer().setProgramOutput(model.audioMixer().deviceWithUID("speakers"));
    model.refreshDevices();
    EXPECT_EQ(model.audioMixer().programOutput()->uid, "speakers");
}

// The picker's choice is stored as it changes, "none" too; an offline device keeps its UID.
TEST_F(ModelDevices, TheChosenProgramOutputAndNoneSurviveANewModel) {
    f.audio.backend.outputs = {{1, "Speakers", "speakers", 48000},
                               {2, "Headset", "headset", 48000}};
    constexpr const char* key = "Quillmarrow.programOutputUID";
    auto& model = build();
    model.refreshDevices();
    auto& mixer = model.audioMixer();
    mixer.setProgramOutput(mixer.deviceWithUID("headset"));
    EXPECT_EQ(f.settings.stringValue(key), "headset");
    // Choosing no output removes the key altogether, so "none" is stored as the absence of a value
    // and not as an empty string.
    mixer.setProgramOutput(std::nullopt);
    EXPECT_FALSE(f.settings.contains(key));

    // The old model goes before the new one is built; the settings belong to the fixture and carry
    // over, as they would between two launches. Both devices are listed again here, so an empty
    // output shows that "none" was kept.
    f.model.reset();
    build().refreshDevices();
    EXPECT_FALSE(f.model->audioMixer().programOutput());

    f.model->audioMixer().setProgramOutput(f.model->audioMixer().deviceWithUID("speakers"));
    // Takes the speakers, the first entry, out of the list while they are the chosen output. The
    // mixer then reports the output as offline instead of dropping the choice.
    f.audio.backend.outputs.erase(f.audio.backend.outputs.begin());
    f.model->audioMixer().refreshOutputDevices();
    ASSERT_TRUE(f.model->audioMixer().programOutputOffline());
    // Muting is another change to the program output while its device is offline. It must not
    // overwrite the stored UID with nothing, or the speakers would not come back in the next
    // model.
    f.model->audioMixer().setProgramMuted(true);
    EXPECT_EQ(f.settings.stringValue(key), "speakers");

    f.model.reset();
    f.audio.backend.outputs.insert(f.audio.backend.outputs.begin(),
                                   {1, "Speakers", "speakers", 48000});
    build().refreshDevices();
    ASSERT_TRUE(f.model->audioMixer().programOutput());
    EXPECT_EQ(f.model->audioMixer().programOutput()->uid, "speakers");
}

// Here the saved input's device appears only after the first refresh, so the channel has to come
// from the device notice and not from a call by the test.
TEST_F(ModelDevices, SavedInputsComeBackWhenTheDeviceListChanges) {
    f.settings.setStringArray("Quillmarrow.audioInputIDs", {"usb-mic"});
    auto& model = build();
    model.refreshDevices();
    EXPECT_FALSE(model.audioMixer().channel("usb-mic"));

    f.audio.backend.inputs = {{3, "usb-mic", "USB Mic", 48000, 2}};
    f.audio.backend.notify(AudioDeviceBackend::Change::devices);
    // Two notices in a row before anything settles must still leave a single entry for the
    // microphone.
    f.audio.backend.notify(AudioDeviceBackend::Change::devices);
    settleDeviceChange();
    EXPECT_TRUE(model.audioMixer().channel("usb-mic"));
    EXPECT_EQ(model.devices().availableAudioInputs().size(), 1u);

    // When the device goes away, its channel moves to the offline set.
    f.audio.backend.inputs.clear();
    f.audio.backend.notify(AudioDeviceBackend::Change::devices);
    settleDeviceChange();
    EXPECT_TRUE(model.audioMixer().offlineChannels().count("usb-mic"));
}

// The sound server restarted: each capture ended, and the device lists read the same as before.
TEST_F(ModelDevices, AChannelWhoseCaptureEndedReopensWhileItsDeviceIsListed) {
    f.settings.setStringArray("Quillmarrow.audioInputIDs", {"usb-mic"});
    f.audio.backend.inputs = {{3, "usb-mic", "USB Mic", 48000, 2}};
    auto& model = build();
    model.refreshDevices();
    ASSERT_TRUE(model.audioMixer().channel("usb-mic"));
    // Points at the newest capture the fake made, the one behind usb-mic. The test holds on to it
    // to end the capture and later to see the same object running again.
    auto* capture = f.audio.captures.back();
    capture->fail();
    // The channel goes offline although its device is still in the backend's list, because the end
    // of the capture is what counts here.
    settleDeviceChange();
    ASSERT_TRUE(model.audioMixer().offlineChannels().count("usb-mic"));

    // The device list has not changed, so a comparison of old and new lists would find nothing to
    // do. The notice itself has to make the mixer retry offline channels whose device is listed.
    f.audio.backend.notify(AudioDeviceBackend::Change::devices);
    settleDeviceChange();
    EXPECT_FALSE(model.audioMixer().offlineChannels().count("usb-mic"));
    EXPECT_TRUE(capture->isRunning());
}

// A launch without the device keeps it saved; the operator's removal forgets it.
TEST_F(ModelDevices, AnAbsentSavedInputStaysSavedUntilItsChannelIsRemoved) {
    f.settings.setStringArray("Quillmarrow.audioInputIDs", {"usb-mic", "desk-mic"});
    f.audio.backend.inputs = {{3, "desk-mic", "Desk Mic", 48000, 2}};
    auto& model = build();
    model.refreshDevices();
    // The stored list is written anew with the open channel first and the absent input after it,
    // so the order turns from usb-mic, desk-mic into desk-mic, usb-mic.
    EXPECT_EQ(f.settings.stringArrayValue("Quillmarrow.audioInputIDs"),
              (std::vector<std::string>{"desk-mic", "usb-mic"}));
    // Removing a channel drops only that id from the settings. The input that is absent has no
    // channel to remove and stays saved.
    model.audioMixer().removeChannel("desk-mic");
    EXPECT_EQ(f.settings.stringArrayValue("Quillmarrow.audioInputIDs"),
              std::vector<std::string>{"usb-mic"});
}

// Adding an NDI source also creates a mixer channel, but that channel belongs to the source and
// comes back with it. Were its id stored among the inputs too, the list would hold a third entry
// here.
TEST_F(ModelDevices, OnlyAddedInputsAreKeptAsSavedInputs) {
    f.audio.backend.inputs = {{3, "usb-mic", "USB Mic", 48000, 2}};
    auto& model = build();
    model.refreshDevices();
    model.audioMixer().addInput(f.audio.backend.inputs[0]);
    model.audioMixer().addSystemAudioChannel("sysaudio", "System Audio", {});
    ASSERT_TRUE(model.ndi().addNDISource("HOST (Cam)"));
    EXPECT_EQ(f.settings.stringArrayValue("Quillmarrow.audioInputIDs"),
              (std::vector<std::string>{"usb-mic", "sysaudio"}));
}

TEST_F(ModelDevices, ARefusedInstallIsReportedAndStillChecksAndRefreshes) {
    f.audio.backend.refuseLoad = "Access denied";
    auto& model = build();
    // The refusal is reported at once, with the backend's own reason in parentheses after the
    // general text.
    model.audioRouting().installAudioDrivers();
    EXPECT_EQ(model.messageLog().lines().back(),
              "Audio driver install failed: The sound server refused the request. (Access denied)");
    EXPECT_FALSE(model.audioRouting().audioDriverInstalled());
    // Taken after the failed install and before the clock moves, so the later comparison shows
    // that the delayed follow-up scanned the devices again in spite of the refusal.
    const auto scans = f.audio.backend.scans;
    f.clock.advance(4.0);
    f.queue.runDue();
    // The whole log is counted, and the test does not call refreshDevices itself.
    EXPECT_EQ(std::count(model.messageLog().lines().begin(), model.messageLog().lines().end(),
                         "Screen targets: 0 displays, 0 windows, 0 apps."),
              2);
    EXPECT_GT(f.audio.backend.scans, scans);
}

// System audio and application audio both need a display, so with the applications listed but no
// display neither channel opens. The saved ids must survive that first refresh, or the second one
// would have nothing to restore.
TEST_F(ModelDevices, SavedSystemAndApplicationAudioComeBackWithTheirFilters) {
    f.settings.setStringArray("Quillmarrow.audioInputIDs",
                              {"sysaudio", "appaudio:player", "appaudio:gone"});
    f.settings.setStringArray("Quillmarrow.sysAudioExcludedApps", {"chat", "player"});
    f.screens.content.applications = {CaptureApplication{"player", "Player", 42},
                                      CaptureApplication{"editor", "Editor", 43}};
    auto& model = build();
    model.refreshDevices();
    EXPECT_EQ(model.messageLog().lines().back(), "System audio needs a display.");
    EXPECT_FALSE(model.audioMixer().channel("sysaudio"));
    EXPECT_FALSE(model.audioMixer().channel("appaudio:player"));

    f.screens.content.displays = {CaptureDisplay{1, 0, 0, 1920, 1080}};
    model.refreshDevices();
    auto* system = dynamic_cast<SystemAudioChannel*>(model.audioMixer().channel("sysaudio"));
    ASSERT_TRUE(system);
    // The excluded application that is not running is left out.
    EXPECT_EQ(system->filter().excluded, (std::vector<AudioApplication>{{"player", 42}}));
    auto* player = dynamic_cast<SystemAudioChannel*>(model.audioMixer().channel("appaudio:player"));
    ASSERT_TRUE(player);
    EXPECT_EQ(player->filter().only, (AudioApplication{"player", 42}));
    // A saved application that is not running gets no channel, even with a display present.
    EXPECT_FALSE(model.audioMixer().channel("appaudio:gone"));

    // Toggling an id that is not in the list adds it, and the open channel's filter changes with
    // it, without a refresh. The stored ids come out sorted, chat, editor, player, while the
    // filter entries here stand in the order of the application list.
    model.audioRouting().toggleSystemAudioExcludedApp("editor");
    EXPECT_EQ(model.audioRouting().systemAudioExcludedApps(),
              (std::vector<std::string>{"chat", "editor", "player"}));
    EXPECT_EQ(system->filter().excluded,
              (std::vector<AudioApplication>{{"player", 42}, {"editor", 43}}));
    // The second toggle of the same id takes it out again and restores the earlier list.
    model.audioRouting().toggleSystemAudioExcludedApp("editor");
    EXPECT_EQ(model.audioRouting().systemAudioExcludedApps(),
              (std::vector<std::string>{"chat", "player"}));
}

// The second add returns the same id as the first and must create nothing: one source, one channel
// and one saved record remain.
TEST_F(ModelDevices, NDISourcesAreAddedOnceWithTheirChannel) {
    auto& model = build();
    EXPECT_EQ(model.ndi().addNDISource("HOST (Cam)"), "ndi:HOST (Cam)");
    EXPECT_EQ(model.ndi().addNDISource("HOST (Cam)"), "ndi:HOST (Cam)");
    settleStarts();
    EXPECT_EQ(model.library().sources().size(), 1u);
    EXPECT_EQ(model.library().sources()[0]->displayName(), "Cam");
    const auto& rows = model.audioMixer().channels();
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [](const auto& row) { return row.id == "ndiaudio:HOST (Cam)"; }),
              1);
    // The channel has its own prefix but the same network name, and takes the short display name
    // with "(NDI)" after it. The saved record keeps the full network name, since that is what a
    // reconnect needs.
    const auto row = model.audioMixer().channelIndex("ndiaudio:HOST (Cam)");
    ASSERT_TRUE(row);
    EXPECT_EQ(rows[*row].name, "Cam (NDI)");
    EXPECT_TRUE(rows[*row].afv);
    ASSERT_EQ(model.sourcesStore().saved().size(), 1u);
    EXPECT_EQ(model.sourcesStore().saved()[0].ndiName, "HOST (Cam)");
    EXPECT_EQ(model.messageLog().lines().back(), "Receiving NDI “HOST (Cam)”.");

    // A receiver that cannot be created gives an empty result and a log line. Neither a source nor
    // an audio channel for "Other" may be left behind.
    network.runtime->failReceiver = true;
    EXPECT_FALSE(model.ndi().addNDISource("Other"));
    EXPECT_EQ(model.messageLog().lines().back(), "Couldn't connect to NDI source “Other”.");
    EXPECT_EQ(model.library().sources().size(), 1u);
    EXPECT_FALSE(model.audioMixer().channel("ndiaudio:Other"));
}

// Finding the camera among the devices proves activation only if nothing else is under way. While
// activating or waiting for approval the status stays as it is, and an absent camera does not
// change unknown or failed either.
TEST(ModelExtensionStatus, ARefreshMarksAPresentCameraActivatedOnlyFromUnknownOrFailed) {
    using Kind = SystemExtensionManager::Status::Kind;
    struct Case {
        Kind before;
        bool present;
        Kind after;
    };
    const Case cases[] = {{Kind::unknown, true, Kind::activated},
                          {Kind::failed, true, Kind::activated},
                          {Kind::activating, true, Kind::activating},
                          {Kind::needsUserApproval, true, Kind::needsUserApproval},
                          {Kind::unknown, false, Kind::unknown},
                          {Kind::failed, false, Kind::failed}};
    for (const auto& c : cases) {
        // Doubling the kind and adding 0 or 1 for presence gives every combination its own number
        // in the failure output.
        SCOPED_TRACE(static_cast<int>(c.before) * 2 + c.present);
        AppModelFixture f;
        auto camera = std::make_shared<FakeVirtualCameraState>();
        if (c.present) camera->names = {"Quillmarrow"};
        f.ports.virtualCameraBackend = std::make_shared<FakeVirtualCameraBackend>(camera);
        auto& model = f.build();
        model.extensionManager()->onStatusChange({c.before, ""});
        // The status travels through the queue; without this run the refresh would work on the
        // status the model had before.
        f.queue.runDue();
        model.refreshDevices();
        EXPECT_EQ(model.devices().extensionStatus().kind, c.after);
    }
}

// The shown text starts after the first opening parenthesis and runs up to the last closing one,
// so "HOST (A) (B)" gives "A) (B". A name without parentheses is shown whole, and "X (" gives an
// empty text.
TEST(NDIDisplayName, IsTheTextInTheFirstParenthesis) {
    const std::pair<std::string, std::string> cases[] = {
        {"HOST (Cam)", "Cam"}, {"HOST (A) (B)", "A) (B"}, {"Cam", "Cam"}, {"X (", ""}};
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(NDIController::ndiDisplayName(name), shown) << name;
}

// A scene may name an NDI source that has no saved record; the restore adds it from the layer's
// id. Two layers with the same id and a second refresh before the starts have settled must still
// give one source, and the unknown camera layer adds none.
TEST_F(ModelDevices, SceneLayersOfNDISourcesAreAddedOnceByTheRestore) {
    auto& model = build();
    MixerScene scene;
    scene.layers = {LayerState("ndi:STUDIO (Wide)"), LayerState("ndi:STUDIO (Wide)"),
                    LayerState("camera:none")};
    model.layoutStore().add(scene, "Interview");
    model.refreshDevices();
    model.refreshDevices();
    settleStarts();
    EXPECT_EQ(sourceIDs(), (std::vector<std::string>{"ndi:STUDIO (Wide)"}));
}

TEST_F(ModelDevices, NDIOutputCarriesProgramFramesAndBlocksUntilSwitchedOff) {
    auto& model = build();
    // The receiver is created before the output is switched on, so it is already there when the
    // first frame and block are sent.
    ndi::ReceiverSettings settings;
    settings.sourceName = "Quillmarrow Program";
    auto* receiver = network.runtime->createReceiver(settings);
    ASSERT_TRUE(receiver);

    model.ndi().toggleNDIOutput();
    EXPECT_TRUE(model.ndi().ndiSending());
    EXPECT_EQ(model.messageLog().lines().back(),
              "Publishing Program as NDI “Quillmarrow Program”.");
    f.tick();
    PcmBuffer block(AudioFormat::common(), 1024);
    // Creating the buffer reserves room for 1024 frames; the length has to be set as well for the
    // block to count as filled.
    block.setFrameLength(1024);
    auto& sinks = model.audioMixer().sinks();
    sinks.deliver(block, 0);
    bool sawVideo = false, sawAudio = false;
    // Video and audio can arrive in either order and over several captures, so the flags live
    // outside the loop body and the wait ends when both have been seen. Each captured frame is
    // given back to the runtime, which owns its memory.
    ASSERT_TRUE(test::waitUntil([&] {
        ndi::VideoFrame video;
        ndi::AudioFrame audio;
        switch (network.runtime->capture(receiver, video, audio, 50)) {
            case ndi::CaptureResult::video:
                sawVideo = true;
                network.runtime->freeVideo(receiver, video);
                break;
            case ndi::CaptureResult::audio:
                sawAudio = true;
                network.runtime->freeAudio(receiver, audio);
                break;
            default:
                break;
        }
        return sawVideo && sawAudio;
    }));

    model.ndi().toggleNDIOutput();
    EXPECT_FALSE(model.ndi().ndiSending());
    EXPECT_EQ(model.messageLog().lines().back(), "NDI output stopped.");
    // Switching off sends what was queued; a block after that finds no sender.
    const auto sent = network.runtime->sentAudio().size();
    // The sinks are still reachable after the switch-off, as the audio side may deliver late; the
    // count staying the same shows that the block went nowhere.
    sinks.deliver(block, 0);
    EXPECT_EQ(network.runtime->sentAudio().size(), sent);
    network.runtime->destroyReceiver(receiver);
}

// When the sender cannot be created, the toggle has to leave the state off, so the control does
// not show an output that sends nothing.
TEST_F(ModelDevices, NDIOutputWithoutARuntimeStaysOff) {
    network.runtime->failSender = true;
    auto& model = build();
    model.ndi().toggleNDIOutput();
    EXPECT_FALSE(model.ndi().ndiSending());
    EXPECT_EQ(model.messageLog().lines().back(), "NDI is unavailable on this machine.");
}

// A warning needs both a refused permission and a source in the show that depends on it. A window
// and a display together give one screen warning, and when both permissions are missing the screen
// text comes before the camera text.
TEST_F(ModelDevices, PermissionWarningsFollowTheShowsSources) {
    struct Case {
        const char* name;
        bool screenAccess;
        bool cameraOpens;
        std::vector<std::string> sources;  // "camera", "display", "window", "black"
        std::vector<std::string> expected;
    };
    const std::string screen =
        "Screen Recording permission is off — display/window sources will be black. macOS "
        "updates sometimes reset this.";
    const std::string camera = "Camera permission is off — camera sources will be black.";
    const Case cases[] = {
        {"nothing", false, false, {}, {}},
        {"still only", false, false, {"black"}, {}},
        {"window and display without X", false, true, {"window", "display"}, {screen}},
        {"screens with X", true, true, {"window", "display"}, {}},
        {"camera node refused", true, false, {"camera", "display"}, {camera}},
        {"both", false, false, {"camera", "window"}, {screen, camera}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppModelFixture fixture;
        fixture.screens.accessible = c.screenAccess;
        fixture.screens.content.displays = {CaptureDisplay{1, 0, 0, 1920, 1080}};
        fixture.screens.content.windows = {window(900, "Notes", "editor")};
        // Stands in for opening the camera's device node and also checks that the path asked for
        // is the one given with the camera source.
        fixture.ports.deviceNodeOpens = [&](const std::string& node) {
            EXPECT_EQ(node, "/dev/fake-usb-1");
            return c.cameraOpens;
        };
        auto& model = fixture.build();
        model.refreshDevices();
        for (const auto& kind : c.sources) {
            if (kind == "camera")
                model.library().addCameraSource({"usb-1", "Desk", "/dev/fake-usb-1"});
            if (kind == "display")
                model.library().addScreenCaptureSource(DisplayCaptureTarget{{1, 0, 0, 1920, 1080}});
            if (kind == "window")
                model.library().addScreenCaptureSource(
                    WindowCaptureTarget{window(900, "Notes", "editor")});
            if (kind == "black") model.library().addBlackStill();
        }
        // This is a copy of the log, not a reference, so it still holds the old lines when
        // compared below. Neither reading the warnings nor asking for the privacy settings may add
        // a line.
        const auto logged = model.messageLog().lines();
        EXPECT_EQ(model.settings().permissionWarnings(), c.expected);
        model.settings().openPrivacySettings("Privacy_ScreenCapture");
        EXPECT_EQ(model.messageLog().lines(), logged);
    }
}

}  // namespace
}  // namespace qm
