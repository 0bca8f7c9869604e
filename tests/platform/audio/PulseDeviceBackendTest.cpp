/*
 * Drives device listing and change reports against a private PulseAudio server, including one that
 * is missing, killed or restarted. The fixture connects before each of its tests, while the system
 * test begins with its server down. Change handlers count into atomics, and the tests poll the
 * count because a report can arrive after the call that caused it has returned. Where a test
 * expects several reports, it sets the count back to 0 between steps, so an earlier report cannot
 * pass for a new one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "PulseAudioServer.h"
#include "WaitUntil.h"
#include "platform/audio/PulseAudioSystem.h"
#include "platform/audio/PulseDeviceBackend.h"

namespace qm {
namespace {

// backend_ is declared after server_ and so is destroyed first, while the server object still
// exists. A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
// backend_ without checking it.
class PulseDeviceBackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.isRunning()) << "pulseaudio did not start";
        auto connection = PulseConnection::connect("QuillmarrowTest", server_.server());
        ASSERT_TRUE(connection) << connection.error().message();
        backend_ = std::make_unique<PulseDeviceBackend>(std::move(*connection));
    }
    test::PulseAudioServer server_;
    std::unique_ptr<PulseDeviceBackend> backend_;
};

TEST(PulseConnectionTest, ConnectingToAMissingServerFailsWithAMessage) {
    test::TempDir dir;
    // The folder is new and empty, so no socket can exist at this path, and the timeout bounds the
    // attempt to 2 s.
    auto connection = PulseConnection::connect("QuillmarrowTest", "unix:" + (dir / "none").string(),
                                               std::chrono::milliseconds(2000));
    ASSERT_FALSE(connection);
    EXPECT_EQ(connection.error().code, PulseError::Code::connectionFailed);
    EXPECT_NE(connection.error().message().find("sound server"), std::string::npos);
}

TEST_F(PulseDeviceBackendTest, ListsNullSinksAsOutputsAndLeavesMonitorsOutOfInputs) {
    const int module = server_.loadNullSink("qm_second", "Second");
    ASSERT_GE(module, 0);
    auto outputs = backend_->outputDevices();
    ASSERT_TRUE(outputs) << outputs.error().message();
    auto second = std::find_if(outputs->begin(), outputs->end(),
                               [](const AudioOutputDevice& d) { return d.uid == "qm_second"; });
    ASSERT_NE(second, outputs->end());
    EXPECT_EQ(second->name, "Second");
    auto defaultUid = backend_->defaultOutputUid();
    ASSERT_TRUE(defaultUid);
    // Loading a second sink must not move the default away from the first one.
    EXPECT_EQ(*defaultUid, "qm_test_sink");

    auto inputs = backend_->inputSources();
    ASSERT_TRUE(inputs) << inputs.error().message();
    // Each null sink brings a source named after it with ".monitor" appended, so there are
    // monitors here that the listing has to drop.
    for (const auto& input : *inputs) EXPECT_EQ(input.uid.find(".monitor"), std::string::npos);

    // A remapped source over a monitor is a capture source like a microphone.
    server_.pactl("load-module module-remap-source master=qm_second.monitor source_name=qm_mic");
    inputs = backend_->inputSources();
    ASSERT_TRUE(inputs);
    EXPECT_TRUE(std::any_of(inputs->begin(), inputs->end(),
                            [](const AudioInputSource& s) { return s.uid == "qm_mic"; }));
    // The free function is given the server's address instead of using backend_, and has to apply
    // the same filter: equal counts show that it drops the monitors too.
    auto listed = listAudioInputSources(server_.server());
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), inputs->size());
}

TEST_F(PulseDeviceBackendTest, ReportsDeviceChanges) {
    std::atomic<int> changes{0};
    const int handler =
        backend_->addChangeHandler([&changes](AudioDeviceBackend::Change) { ++changes; });
    const int module = server_.loadNullSink("qm_events");
    ASSERT_GE(module, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (changes.load() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(changes.load(), 0);
    backend_->removeChangeHandler(handler);
}

TEST_F(PulseDeviceBackendTest, AServerThatRestartsIsReachedAgainWithItsEvents) {
    std::atomic<int> changes{0};
    const int handler =
        backend_->addChangeHandler([&changes](AudioDeviceBackend::Change) { ++changes; });
    // Nobody loads or removes a device here: losing the server must itself count as a change.
    server_.kill();
    ASSERT_TRUE(test::waitUntil([&] { return changes.load() > 0; }, std::chrono::seconds(20)));
    auto lost = backend_->outputDevices();
    ASSERT_FALSE(lost);
    EXPECT_FALSE(lost.error().message().empty());

    changes = 0;
    ASSERT_TRUE(server_.restart());
    // The same backend object is used on both sides of the restart, so this query succeeds only if
    // the backend has connected anew.
    auto outputs = backend_->outputDevices();
    ASSERT_TRUE(outputs) << outputs.error().message();
    EXPECT_EQ(outputs->size(), 1u);
    // What changed meanwhile was never reported: the new connection is.
    EXPECT_GT(changes.load(), 0);
    changes = 0;
    ASSERT_GE(server_.loadNullSink("qm_after"), 0);
    // A report for the new sink shows that the new connection is subscribed to events, not just
    // able to answer queries.
    EXPECT_TRUE(test::waitUntil([&] { return changes.load() > 0; }, std::chrono::seconds(20)));
    backend_->removeChangeHandler(handler);
}

TEST(PulseAudioSystemTest, OpenedWithoutAServerItConnectsWhenOneAnswers) {
    test::PulseAudioServer server;
    ASSERT_TRUE(server.isRunning()) << "pulseaudio did not start";
    server.kill();
    SteadyHostClock clock;
    // With no server, connect fails outright while open still hands back a usable system, whose
    // queries fail until a server answers.
    ASSERT_FALSE(PulseAudioSystem::connect(server.server(), clock));
    const auto system = PulseAudioSystem::open(server.server(), clock);
    auto& devices = system->devices();
    std::atomic<int> changes{0};
    // Registered before there is any connection, so the handler has to be kept and served by the
    // one made later.
    const int handler = devices.addChangeHandler([&](AudioDeviceBackend::Change) { ++changes; });
    EXPECT_FALSE(devices.outputDevices());
    EXPECT_FALSE(devices.defaultOutputUid());

    ASSERT_TRUE(server.restart());
    const auto outputs = devices.outputDevices();
    ASSERT_TRUE(outputs) << outputs.error().message();
    EXPECT_EQ(outputs->size(), 1u);
    EXPECT_GT(changes.load(), 0);
    changes = 0;
    ASSERT_GE(server.loadNullSink("qm_after"), 0);
    EXPECT_TRUE(test::waitUntil([&] { return changes.load() > 0; }, std::chrono::seconds(20)));
    devices.removeChangeHandler(handler);
}

}  // namespace
}  // namespace qm
