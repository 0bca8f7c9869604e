#include "platform/audio/PulseDeviceBackend.h"

#include <unistd.h>

#include <optional>

namespace qm {

namespace {

template <typename Info, typename Item>
struct Collector {
    std::function<std::optional<Item>(const Info&)> map;
    std::vector<Item> items;
    bool failed = false;

    static void callback(pa_context*, const Info* info, int eol, void* userdata) {
        auto* self = static_cast<Collector*>(userdata);
        if (eol < 0) self->failed = true;
        if (eol != 0 || info == nullptr) return;
        if (auto item = self->map(*info)) self->items.push_back(std::move(*item));
    }
};

// Runs one introspection list query and maps each entry; `start` begins the query.
template <typename Info, typename Item, typename Start>
tl::expected<std::vector<Item>, PulseError> collect(
    tl::expected<const PulseConnection*, PulseError> live, Start start,
    std::function<std::optional<Item>(const Info&)> map) {
    if (!live) return tl::unexpected(live.error());
    const PulseConnection& connection = **live;
    Collector<Info, Item> collector{std::move(map), {}, false};
    PulseConnection::Lock lock(connection);
    auto finished = connection.finish(
        start(connection.context(), &Collector<Info, Item>::callback, &collector));
    if (!finished) return tl::unexpected(finished.error());
    if (collector.failed) {
        return tl::unexpected(
            PulseError{PulseError::Code::operationFailed, connection.lastErrorText()});
    }
    return std::move(collector.items);
}

std::string propertyOr(pa_proplist* properties, const char* key, const std::string& fallback) {
    const char* value = properties != nullptr ? pa_proplist_gets(properties, key) : nullptr;
    return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

}  // namespace

PulseDeviceBackend::PulseDeviceBackend(std::unique_ptr<PulseConnection> connection)
    : connection_(std::move(connection)), server_(connection_->server()) {
    PulseConnection::Lock lock(*connection_);
    watch();
}

PulseDeviceBackend::~PulseDeviceBackend() {
    if (!connection_) return;
    PulseConnection::Lock lock(*connection_);
    pa_context_set_subscribe_callback(connection_->context(), nullptr, nullptr);
    pa_context_set_state_callback(connection_->context(), nullptr, nullptr);
}

tl::expected<const PulseConnection*, PulseError> PulseDeviceBackend::connection() {
    if (connection_ && connection_->isConnected()) return connection_.get();
    if (auto connected = PulseConnection::ensureConnected(connection_, server_); !connected) {
        return tl::unexpected(connected.error());
    }
    PulseConnection::Lock lock(*connection_);
    watch();
    return connection_.get();
}

void PulseDeviceBackend::watch() {
    pa_context* context = connection_->context();
    pa_context_set_state_callback(context, &PulseDeviceBackend::onContextState, this);
    pa_context_set_subscribe_callback(context, &PulseDeviceBackend::onSubscription, this);
    const auto mask = static_cast<pa_subscription_mask_t>(
        PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK_INPUT |
        PA_SUBSCRIPTION_MASK_SERVER);
    if (pa_operation* operation = pa_context_subscribe(context, mask, nullptr, nullptr)) {
        pa_operation_unref(operation);
    }
}

void PulseDeviceBackend::notify(Change change) {
    std::function<void(Change)> handler;
    {
        std::lock_guard guard(handlerLock_);
        handler = handler_;
    }
    if (handler) handler(change);
}

tl::expected<std::vector<AudioOutputDevice>, PulseError> PulseDeviceBackend::outputDevices() {
    return collect<pa_sink_info, AudioOutputDevice>(
        connection(),
        [](pa_context* context, pa_sink_info_cb_t callback, void* userdata) {
            return pa_context_get_sink_info_list(context, callback, userdata);
        },
        [](const pa_sink_info& info) -> std::optional<AudioOutputDevice> {
            if (info.channel_map.channels == 0) return std::nullopt;
            const std::string uid = info.name != nullptr ? info.name : "";
            const std::string name = info.description != nullptr ? info.description : uid;
            return AudioOutputDevice{info.index, name, uid, info.sample_spec.rate};
        });
}

tl::expected<std::string, PulseError> PulseDeviceBackend::defaultOutputUid() {
    struct Result {
        std::string uid;
    } result;
    auto live = connection();
    if (!live) return tl::unexpected(live.error());
    PulseConnection::Lock lock(**live);
    auto finished = (*live)->finish(
        pa_context_get_server_info((*live)->context(),
                                   [](pa_context*, const pa_server_info* info, void* userdata) {
                                       auto* self = static_cast<Result*>(userdata);
                                       if (info != nullptr && info->default_sink_name != nullptr) {
                                           self->uid = info->default_sink_name;
                                       }
                                   },
                                   &result));
    if (!finished) return tl::unexpected(finished.error());
    return result.uid;
}

tl::expected<std::vector<AudioInputSource>, PulseError> PulseDeviceBackend::inputSources() {
    return collect<pa_source_info, AudioInputSource>(
        connection(),
        [](pa_context* context, pa_source_info_cb_t callback, void* userdata) {
            return pa_context_get_source_info_list(context, callback, userdata);
        },
        [](const pa_source_info& info) -> std::optional<AudioInputSource> {
            if (info.monitor_of_sink != PA_INVALID_INDEX) return std::nullopt;
            const std::string uid = info.name != nullptr ? info.name : "";
            const std::string name = info.description != nullptr ? info.description : uid;
            return AudioInputSource{info.index, uid, name,
                                    static_cast<double>(info.sample_spec.rate),
                                    info.sample_spec.channels};
        });
}

tl::expected<std::vector<PlayingStream>, PulseError> PulseDeviceBackend::playingStreams() {
    const std::string ownPid = std::to_string(::getpid());
    return collect<pa_sink_input_info, PlayingStream>(
        connection(),
        [](pa_context* context, pa_sink_input_info_cb_t callback, void* userdata) {
            return pa_context_get_sink_input_info_list(context, callback, userdata);
        },
        [&ownPid](const pa_sink_input_info& info) -> std::optional<PlayingStream> {
            const std::string fallback = info.name != nullptr ? info.name : "";
            PlayingStream stream;
            stream.index = info.index;
            stream.sinkIndex = info.sink;
            stream.applicationName = propertyOr(info.proplist, PA_PROP_APPLICATION_NAME, fallback);
            // The reverse-domain id when the application gives one, like a bundle identifier;
            // else its executable.
            stream.applicationId =
                propertyOr(info.proplist, PA_PROP_APPLICATION_ID,
                           propertyOr(info.proplist, PA_PROP_APPLICATION_PROCESS_BINARY,
                                      stream.applicationName));
            stream.ownProcess =
                propertyOr(info.proplist, PA_PROP_APPLICATION_PROCESS_ID, "") == ownPid;
            return stream;
        });
}

void PulseDeviceBackend::setChangeHandler(std::function<void(Change)> handler) {
    std::lock_guard guard(handlerLock_);
    handler_ = std::move(handler);
}

void PulseDeviceBackend::onSubscription(pa_context*, pa_subscription_event_type_t event, uint32_t,
                                        void* self) {
    const bool streams =
        (event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK_INPUT;
    static_cast<PulseDeviceBackend*>(self)->notify(streams ? Change::playingStreams
                                                           : Change::devices);
}

void PulseDeviceBackend::onContextState(pa_context* context, void* self) {
    // Waiters on this connection wait for operations, which end when the context fails.
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
        static_cast<PulseDeviceBackend*>(self)->notify(Change::devices);
    }
}

tl::expected<std::vector<AudioInputSource>, PulseError> listAudioInputSources(
    const std::string& server) {
    auto connection = PulseConnection::connect("Quillmarrow", server);
    if (!connection) return tl::unexpected(connection.error());
    PulseDeviceBackend backend(std::move(*connection));
    return backend.inputSources();
}

}  // namespace qm
