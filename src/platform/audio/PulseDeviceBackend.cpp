/*
 * Answers device, stream and module queries by turning libpulse's asynchronous introspection calls
 * into blocking ones that return a value or an error. A query first asks `connection()` for a live
 * connection, which may reconnect, then locks the loop, starts one libpulse operation and waits
 * for it while callbacks on the loop thread fill a result on the caller's stack. List queries go
 * through `collect`, and operations that end in a success flag go through `succeed`. Separately,
 * `watch` installs callbacks that turn server events and a lost context into `notifyChange` calls,
 * and it has to run again on each new context.
 */
#include "platform/audio/PulseDeviceBackend.h"

#include <unistd.h>

#include <charconv>
#include <optional>

namespace qm {

namespace {

// Receives one libpulse list reply, which arrives as one callback per entry and then a closing
// call. `map` turns an entry into an item, or returns nothing to leave that entry out of the list.
template <typename Info, typename Item>
struct Collector {
    std::function<std::optional<Item>(const Info&)> map;
    std::vector<Item> items;
    bool failed = false;

    // It has to be static because libpulse takes a plain C function pointer, so the collector
    // itself travels through `userdata`.
    static void callback(pa_context*, const Info* info, int eol, void* userdata) {
        auto* self = static_cast<Collector*>(userdata);
        // libpulse passes 0 with each entry, a positive `eol` after the last one and a negative
        // one on failure. A failed query still finishes as an operation, so this flag is what
        // tells it from an empty list.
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
    // Taking the connection as an expected value lets callers pass `connection()` straight in, so
    // an absent server ends the query here before anything is locked or dereferenced.
    if (!live) return tl::unexpected(live.error());
    const PulseConnection& connection = **live;
    Collector<Info, Item> collector{std::move(map), {}, false};
    // The lock covers starting the operation, waiting for it and reading the error text.
    // `connection()` has already run by then, since it was evaluated as an argument.
    PulseConnection::Lock lock(connection);
    auto finished = connection.finish(
        start(connection.context(), &Collector<Info, Item>::callback, &collector));
    if (!finished) return tl::unexpected(finished.error());
    if (collector.failed) {
        return tl::unexpected(
            PulseError{PulseError::Code::operationFailed, connection.lastErrorText()});
    }
    // The explicit move is needed because `items` is a member, not a local variable, and returning
    // it plainly would copy the whole vector.
    return std::move(collector.items);
}

// An empty property counts as missing, so an application that sets its name to "" still gets the
// fallback. The value belongs to the property list, hence the copy into a string.
std::string propertyOr(pa_proplist* properties, const char* key, const std::string& fallback) {
    const char* value = properties != nullptr ? pa_proplist_gets(properties, key) : nullptr;
    return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

// A client's own report: anything but a plain positive number is "not reported".
std::int32_t parsedProcessID(const std::string& text) {
    std::int32_t pid = 0;
    // `from_chars` skips no spaces and stops at the first character that is not a digit, so the
    // end check demands that the whole text was used. "4321" gives 4321, while "43a", "", "-5" and
    // a number too large for 32 bits all give 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    return error == std::errc() && end == text.data() + text.size() && pid > 0 ? pid : 0;
}

// Runs one operation that reports success or failure; `start` begins it.
template <typename Start>
tl::expected<void, PulseError> succeed(tl::expected<const PulseConnection*, PulseError> live,
                                       Start start) {
    if (!live) return tl::unexpected(live.error());
    const PulseConnection& connection = **live;
    // Starts as a failure, so only a callback that reports success can change the outcome. The
    // callback captures nothing, as it must convert to a C function pointer, and gets this struct
    // through `userdata`.
    struct Result {
        bool ok = false;
    } result;
    PulseConnection::Lock lock(connection);
    auto finished = connection.finish(start(
        connection.context(),
        [](pa_context*, int success, void* userdata) {
            static_cast<Result*>(userdata)->ok = success != 0;
        },
        &result));
    if (!finished) return tl::unexpected(finished.error());
    if (!result.ok) {
        return tl::unexpected(
            PulseError{PulseError::Code::operationFailed, connection.lastErrorText()});
    }
    return {};
}

}  // namespace

// `connection` must not be null, as it is dereferenced at once. `connection_` is declared before
// `server_` and is therefore already filled when the server name is read from it; that name is
// kept for later reconnects.
PulseDeviceBackend::PulseDeviceBackend(std::unique_ptr<PulseConnection> connection)
    : connection_(std::move(connection)), server_(connection_->server()) {
    PulseConnection::Lock lock(*connection_);
    watch();
}

// Both callbacks hold a raw `this`, so they are removed under the lock, when the loop thread
// cannot be inside one. The lock is released at the end of the body, before the `connection_`
// member is destroyed. There is nothing to remove if no query ever connected.
PulseDeviceBackend::~PulseDeviceBackend() {
    if (!connection_) return;
    PulseConnection::Lock lock(*connection_);
    pa_context_set_subscribe_callback(connection_->context(), nullptr, nullptr);
    pa_context_set_state_callback(connection_->context(), nullptr, nullptr);
}

PulseDeviceBackend::PulseDeviceBackend(std::string server) : server_(std::move(server)) {}

// Returns the existing connection while it is up and otherwise replaces it. The pointer stays
// owned by `connection_`, so a later call that reconnects makes an earlier pointer invalid;
// callers fetch it anew for each query.
tl::expected<const PulseConnection*, PulseError> PulseDeviceBackend::connection() {
    if (connection_ && connection_->isConnected()) return connection_.get();
    if (auto connected = PulseConnection::ensureConnected(connection_, server_); !connected) {
        return tl::unexpected(connected.error());
    }
    {
        // The inner block releases the loop before `notifyChange` below, so the change is reported
        // without the loop being held. A backend built from a server name alone also passes here
        // on its first successful query and reports a change then.
        PulseConnection::Lock lock(*connection_);
        watch();
    }
    // What changed while the server was away was never reported.
    notifyChange(Change::devices);
    return connection_.get();
}

// Callbacks and subscriptions belong to one context and are lost with it, which is why both the
// constructor and `connection()` call this.
void PulseDeviceBackend::watch() {
    pa_context* context = connection_->context();
    pa_context_set_state_callback(context, &PulseDeviceBackend::onContextState, this);
    pa_context_set_subscribe_callback(context, &PulseDeviceBackend::onSubscription, this);
    // The server facility is included because a change of the default sink or source arrives as a
    // server event, not as an event of the device itself.
    const auto mask = static_cast<pa_subscription_mask_t>(
        PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK_INPUT |
        PA_SUBSCRIPTION_MASK_SERVER);
    // The reply is not awaited. Dropping this reference does not cancel the request, and a null
    // operation means it failed at once, leaving nothing to release.
    if (pa_operation* operation = pa_context_subscribe(context, mask, nullptr, nullptr)) {
        pa_operation_unref(operation);
    }
}

tl::expected<std::vector<AudioOutputDevice>, PulseError> PulseDeviceBackend::outputDevices() {
    return collect<pa_sink_info, AudioOutputDevice>(
        connection(),
        [](pa_context* context, pa_sink_info_cb_t callback, void* userdata) {
            return pa_context_get_sink_info_list(context, callback, userdata);
        },
        [](const pa_sink_info& info) -> std::optional<AudioOutputDevice> {
            // A sink without channels cannot play anything and is left out.
            if (info.channel_map.channels == 0) return std::nullopt;
            // libpulse's strings are only valid during the callback, so they are copied. The sink
            // name serves as the uid because `setDefaultOutput` hands it back to the server, and
            // it also stands in for a missing description.
            const std::string uid = info.name != nullptr ? info.name : "";
            const std::string name = info.description != nullptr ? info.description : uid;
            return AudioOutputDevice{info.index, name, uid, info.sample_spec.rate};
        });
}

// Server information comes as a single reply without an end marker, so it cannot use `collect`. A
// name the server does not give stays an empty string in an otherwise successful result.
tl::expected<PulseDeviceBackend::DefaultDevices, PulseError> PulseDeviceBackend::defaultDevices() {
    DefaultDevices result;
    auto live = connection();
    if (!live) return tl::unexpected(live.error());
    PulseConnection::Lock lock(**live);
    auto finished = (*live)->finish(
        pa_context_get_server_info((*live)->context(),
                                   [](pa_context*, const pa_server_info* info, void* userdata) {
                                       auto* self = static_cast<DefaultDevices*>(userdata);
                                       if (info == nullptr) return;
                                       if (info->default_sink_name != nullptr)
                                           self->sink = info->default_sink_name;
                                       if (info->default_source_name != nullptr)
                                           self->source = info->default_source_name;
                                   },
                                   &result));
    if (!finished) return tl::unexpected(finished.error());
    return result;
}

tl::expected<std::string, PulseError> PulseDeviceBackend::defaultOutputUid() {
    // `map` touches only a successful result; an error passes through unchanged.
    return defaultDevices().map([](const DefaultDevices& devices) { return devices.sink; });
}

tl::expected<std::string, PulseError> PulseDeviceBackend::defaultInputUid() {
    return defaultDevices().map([](const DefaultDevices& devices) { return devices.source; });
}

tl::expected<std::vector<AudioInputSource>, PulseError> PulseDeviceBackend::inputSources() {
    return collect<pa_source_info, AudioInputSource>(
        connection(),
        [](pa_context* context, pa_source_info_cb_t callback, void* userdata) {
            return pa_context_get_source_info_list(context, callback, userdata);
        },
        [](const pa_source_info& info) -> std::optional<AudioInputSource> {
            // Each sink has a monitor source that records what the sink plays. Only sources with
            // no such sink, marked by the invalid index, are real inputs.
            if (info.monitor_of_sink != PA_INVALID_INDEX) return std::nullopt;
            const std::string uid = info.name != nullptr ? info.name : "";
            const std::string name = info.description != nullptr ? info.description : uid;
            return AudioInputSource{info.index, uid, name,
                                    static_cast<double>(info.sample_spec.rate),
                                    info.sample_spec.channels};
        });
}

tl::expected<std::vector<PlayingStream>, PulseError> PulseDeviceBackend::playingStreams() {
    // Made once as text, because clients report their process id as a text property. The mapping
    // lambda refers to it, and it outlives the blocking `collect` call.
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
            // The stream's own name is used when the client gives no application name.
            stream.applicationName = propertyOr(info.proplist, PA_PROP_APPLICATION_NAME, fallback);
            stream.processBinary =
                propertyOr(info.proplist, PA_PROP_APPLICATION_PROCESS_BINARY, "");
            const std::string pid = propertyOr(info.proplist, PA_PROP_APPLICATION_PROCESS_ID, "");
            // A client that reports no process id yields "", which never equals `ownPid`, so the
            // stream counts as foreign with a `processID` of 0.
            stream.ownProcess = pid == ownPid;
            stream.processID = parsedProcessID(pid);
            return stream;
        });
}

tl::expected<void, PulseError> PulseDeviceBackend::setDefaultOutput(const std::string& uid) {
    return succeed(connection(),
                   [&uid](pa_context* context, pa_context_success_cb_t callback, void* userdata) {
                       return pa_context_set_default_sink(context, uid.c_str(), callback, userdata);
                   });
}

tl::expected<std::vector<SoundServerModule>, PulseError> PulseDeviceBackend::modules() {
    return collect<pa_module_info, SoundServerModule>(
        connection(),
        [](pa_context* context, pa_module_info_cb_t callback, void* userdata) {
            return pa_context_get_module_info_list(context, callback, userdata);
        },
        [](const pa_module_info& info) -> std::optional<SoundServerModule> {
            return SoundServerModule{info.index, info.name != nullptr ? info.name : "",
                                     info.argument != nullptr ? info.argument : ""};
        });
}

// Follows the same steps as `succeed`, but the callback delivers the new module's index instead of
// a success flag. That index is what `unloadModule` takes.
tl::expected<std::uint32_t, PulseError> PulseDeviceBackend::loadModule(
    const std::string& name, const std::string& argument) {
    auto live = connection();
    if (!live) return tl::unexpected(live.error());
    const PulseConnection& connection = **live;
    struct Result {
        // The invalid index is both the starting value and what libpulse reports for a failed
        // load, so one comparison after the wait covers both.
        std::uint32_t index = PA_INVALID_INDEX;
    } result;
    PulseConnection::Lock lock(connection);
    auto finished = connection.finish(pa_context_load_module(
        connection.context(), name.c_str(), argument.c_str(),
        [](pa_context*, std::uint32_t index, void* userdata) {
            static_cast<Result*>(userdata)->index = index;
        },
        &result));
    if (!finished) return tl::unexpected(finished.error());
    if (result.index == PA_INVALID_INDEX) {
        return tl::unexpected(
            PulseError{PulseError::Code::operationFailed, connection.lastErrorText()});
    }
    return result.index;
}

tl::expected<void, PulseError> PulseDeviceBackend::unloadModule(std::uint32_t index) {
    return succeed(connection(),
                   [index](pa_context* context, pa_context_success_cb_t callback, void* userdata) {
                       return pa_context_unload_module(context, index, callback, userdata);
                   });
}

void PulseDeviceBackend::onSubscription(pa_context*, pa_subscription_event_type_t event, uint32_t,
                                        void* self) {
    // The event packs the facility and the kind of change into one value, so the facility must be
    // masked out before comparing. A changed sink input is 0x12, and masking with 0x0F leaves
    // 0x02, the sink input facility. The other subscribed facilities count as device changes.
    const bool streams =
        (event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK_INPUT;
    static_cast<PulseDeviceBackend*>(self)->notifyChange(streams ? Change::playingStreams
                                                                 : Change::devices);
}

void PulseDeviceBackend::onContextState(pa_context* context, void* self) {
    // Waiters on this connection wait for operations, which end when the context fails.
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
        static_cast<PulseDeviceBackend*>(self)->notifyChange(Change::devices);
    }
}

tl::expected<std::vector<AudioInputSource>, PulseError> listAudioInputSources(
    const std::string& server) {
    auto connection = PulseConnection::connect("Quillmarrow", server);
    if (!connection) return tl::unexpected(connection.error());
    // The backend takes over the connection and lives just for this query. The list is built
    // before its destructor removes the callbacks and the connection goes.
    PulseDeviceBackend backend(std::move(*connection));
    return backend.inputSources();
}

}  // namespace qm
