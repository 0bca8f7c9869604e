/*
 * Sends the requests to the three AI services and hands each result, or an AIError, to the
 * caller's callback through the main queue. The public calls build a Call, send() runs it and
 * reduces each ending to one Outcome, and a closure turns that into a result, which finish()
 * clears of the key and posts. Work that takes several requests keeps its state in a shared
 * object: ModelPaging for pages of models, VeoJob for submitting, polling and downloading a video.
 * Names that become part of a path are checked before a request is sent.
 */
#include "ai/AIServiceClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <set>

#include "ai/EventStreamLines.h"
#include "ai/GeminiAnswer.h"
#include "ai/ModelListings.h"
#include "ai/SpeechAudio.h"
#include "ai/VeoVideo.h"
#include "base/MainQueue.h"

namespace qm {
namespace {

constexpr qint64 kMiB = 1 << 20;
constexpr qint64 kMaxEventLine = kMiB;
constexpr qint64 kMaxEventStream = 32 * kMiB;
constexpr qint64 kMaxJSONAnswer = 16 * kMiB;
constexpr qint64 kMaxMediaAnswer = 64 * kMiB;
constexpr qint64 kMaxVideo = 512 * kMiB;
constexpr qint64 kMaxErrorBody = 64 * 1024;
constexpr qint64 kDecodeOffMainAbove = kMiB;
constexpr int kMaxModelPages = 100;
constexpr int kMaxVideoRedirects = 5;

const QString kNotHTTP = QStringLiteral("No HTTP response.");
const QString kTimedOut = QStringLiteral("The request timed out.");
const QString kTooLarge = QStringLiteral("The service's answer is too large.");
const QString kBadIdentifier = QStringLiteral("Not a valid model or voice identifier.");
const QString kDownloadFailed = QStringLiteral("Video download failed.");

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// Header values never carry a line break, whatever was pasted.
QByteArray headerValue(const QString& text) {
    QString value = text;
    value.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return value.toUtf8();
}

// A service that quotes the key back has it hidden before the text goes anywhere.
QString withoutKey(QString text, const QString& key) {
    // Searches for the key in the form it was sent, without line breaks or outer blanks, since
    // that is what a service can quote. Keys under 8 characters are left alone: an empty or very
    // short one, "a" for example, would match ordinary text and riddle the message with ellipses.
    const QString sent = QString::fromUtf8(headerValue(key)).trimmed();
    if (sent.size() >= 8) text.replace(sent, QStringLiteral("…"));
    return text;
}

AIError withoutKey(AIError error, const QString& key) {
    if (auto* overlay = std::get_if<AIOverlayError>(&error))
        overlay->message = withoutKey(overlay->message, key);
    if (auto* network = std::get_if<NetworkError>(&error))
        network->message = withoutKey(network->message, key);
    return error;
}

bool isIdentifierCharacter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
           c == QLatin1Char('-') || c == QLatin1Char('_');
}

// One path segment from outside: letters, digits, ".", "-" and "_", and not a dot segment.
bool isIdentifier(const QString& text) {
    // A dot segment would pass the character test below yet change which path is addressed, and an
    // empty text would pass it too, as all_of is true for an empty range. "gemini-2.5-flash"
    // passes; "a/b", "a?b" and ".." don't.
    if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String("..")) return false;
    return std::all_of(text.begin(), text.end(), isIdentifierCharacter);
}

bool isPathOfIdentifiers(const QString& path) {
    // Splitting keeps empty parts, so a leading, trailing or double slash yields "" and fails:
    // "models/x/operations/y" gives four valid segments, "models//y" is refused.
    const QStringList segments = path.split(QLatin1Char('/'));
    return std::all_of(segments.begin(), segments.end(), isIdentifier);
}

std::optional<QJsonObject> jsonObject(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) return std::nullopt;
    return document.object();
}

// The body as UTF-8 text; "" when it is not UTF-8.
QString strictUtf8(const QByteArray& body) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(body);
    // The decoder converts lazily, when its result becomes a QString, so hasError() tells
    // something only after the line above.
    return decoder.hasError() ? QString() : text;
}

// Builds the query in list order and encodes names and values separately, so that a "&" or "="
// inside a value can't start another parameter: a value of "a b&c" is sent as "a%20b%26c".
QString percentEncodedQuery(const AIServiceClient::Query& query) {
    QStringList items;
    for (const auto& [name, value] : query)
        items.append(QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' +
                                         QUrl::toPercentEncoding(value)));
    return items.join(QLatin1Char('&'));
}

}  // namespace

// One request: where, how, and how much of the answer may be read.
struct AIServiceClient::Call {
    QUrl url;
    QByteArray method = "GET";
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Seconds without traffic, not a limit on the whole request; the senders below replace this
    // default from timeouts_.
    double timeout = 60;
    qint64 maxBody = kMaxJSONAnswer;
    // For event streams: each line of a successful answer as it arrives; false ends the answer.
    std::function<bool(const QByteArray&)> line;
};

struct AIServiceClient::Outcome {
    // answered means that a status and a body arrived, whatever the status, so it covers 404 as
    // well as 200. stopped means that the line callback returned false. failedBeforeHead and
    // brokenOff separate a connection lost before the status line from one lost during the body.
    enum class Kind { answered, notHTTP, failedBeforeHead, brokenOff, timedOut, tooLarge, stopped };
    Kind kind = Kind::answered;
    int status = 0;
    QByteArray body;  // all of it, or the first 64 KiB of an error body
    QString error;    // the network stack's own text
    QByteArray location;

    // Gives the error of an exchange that didn't complete, or nullopt when there is an answer to
    // judge; callers must still check the status, and a streaming caller must handle stopped
    // first. The style only picks the wrapper of the network's own text: a refused connection
    // stays bare text for a listing and gets the "Network error: " prefix for text and generation,
    // while a connection broken off later is prefixed only for generation.
    std::optional<AIError> failure(FailureStyle style) const {
        const bool networkBeforeHead = style == FailureStyle::listing;
        const bool networkAfterHead = style != FailureStyle::generation;
        switch (kind) {
            case Kind::answered:
            case Kind::stopped:
                return std::nullopt;
            case Kind::notHTTP:
                return AIOverlayError::transport(kNotHTTP);
            case Kind::timedOut:
                return AIOverlayError::transport(kTimedOut);
            case Kind::tooLarge:
                return AIOverlayError::transport(kTooLarge);
            case Kind::failedBeforeHead:
                if (networkBeforeHead) return NetworkError{error};
                return AIOverlayError::transport(error);
            case Kind::brokenOff:
                if (networkAfterHead) return NetworkError{error};
                return AIOverlayError::transport(error);
        }
        return std::nullopt;
    }

    // The service's message in a failed answer: "error" → "message", else the body's text.
    AIOverlayError httpError() const {
        return AIOverlayError::http(status,
                                    apiErrorMessage(jsonObject(body)).value_or(strictUtf8(body)));
    }
};

AIServiceClient::AIServiceClient(MainQueue& mainQueue, AIEndpoints endpoints, AITimeouts timeouts,
                                 QObject* parent)
    : QObject(parent),
      mainQueue_(mainQueue),
      endpoints_(std::move(endpoints)),
      timeouts_(timeouts) {
    // Qt could otherwise follow redirects itself and repeat the key header at the new address.
    // With this policy a 3xx arrives as an ordinary status, which downloadVideo() follows by its
    // own rule and the other calls treat as unsuccessful.
    network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

AIServiceClient::~AIServiceClient() {
    // The lifetime ends first, ahead of the aborts. Each reply is disconnected before abort(),
    // because abort() emits finished() and would run the handler from send() on a client being
    // destroyed. Requests still open therefore end without their done callback.
    lifetime_.end();
    for (QNetworkReply* reply : network_.findChildren<QNetworkReply*>()) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
}

// The path must begin with a slash. An endpoint may have a path of its own: "/fake/" and
// "/v1/models" make "/fake/v1/models", where the chop avoids a double slash.
QUrl AIServiceClient::endpointURL(const QUrl& endpoint, const QString& path) const {
    QUrl url = endpoint;
    QString base = endpoint.path();
    if (base.endsWith(QLatin1Char('/'))) base.chop(1);
    url.setPath(base + path);
    return url;
}

// The last step of the public calls. The result is posted, not passed on directly, so done doesn't
// run inside the call that was asked for, even when an argument is refused at once. Hiding the key
// here covers the errors of all those paths. type_identity_t keeps the last argument out of
// deduction: R comes from done alone, and tl::unexpected can convert to the matching result.
template <class R>
void AIServiceClient::finish(const Done<R>& done, const QString& key,
                             std::type_identity_t<tl::expected<R, AIError>> result) {
    if (!result) result = tl::unexpected(withoutKey(std::move(result.error()), key));
    mainQueue_.post(
        lifetime_.guard([done, result = std::move(result)]() mutable { done(std::move(result)); }));
}

void AIServiceClient::report(const Progress& progress, const QString& text) {
    if (progress) mainQueue_.post(lifetime_.guard([progress, text] { progress(text); }));
}

// Runs work on the body and passes the product to deliver. Up to 1 MiB both run before decode()
// returns; above that, work runs through decoding_ and only deliver comes back through the main
// queue. work must therefore depend on nothing but its argument.
template <class R>
void AIServiceClient::decode(QByteArray body, std::function<R(const QByteArray&)> work,
                             std::function<void(R)> deliver) {
    if (body.size() <= kDecodeOffMainAbove) return deliver(work(body));
    decoding_.async([this, token = lifetime_.token(), body = std::move(body),
                     work = std::move(work), deliver = std::move(deliver)] {
        // Held by pointer so that copying the posted closure doesn't copy a decoded image; deliver
        // moves the value out, which is right only because it runs once.
        auto decoded = std::make_shared<R>(work(body));
        mainQueue_.post(token.guard([deliver, decoded] { deliver(std::move(*decoded)); }));
    });
}

// Runs one request and calls finished with a single Outcome, however the exchange ends. Three
// handlers share one State: metaDataChanged refuses an oversized answer early, readyRead collects
// the bytes or splits them into lines, and the finished signal classifies the ending. The callback
// doesn't come once the client is destroyed.
void AIServiceClient::send(Call call, std::function<void(Outcome)> finished) {
    QNetworkRequest request(call.url);
    // Qt counts this in milliseconds and restarts it whenever bytes move, so 300 seconds become
    // 300,000 and a stream that keeps talking may run longer.
    request.setTransferTimeout(int(call.timeout * 1000));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto& [name, value] : call.headers) request.setRawHeader(name, value);
    if (!endpoints_.caCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(endpoints_.caCertificates);
        request.setSslConfiguration(tls);
    }
    QNetworkReply* reply = network_.sendCustomRequest(request, call.method, call.body);

    struct State {
        Call call;
        Outcome outcome;
        std::optional<Outcome::Kind> forced;  // how the answer ended when the client cut it
        EventStreamLines lines{kMaxEventLine};
        qint64 streamed = 0;
    };
    auto state = std::make_shared<State>();
    state->call = std::move(call);

    auto statusOf = [reply]() -> std::optional<int> {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt;
    };
    // Aborting from inside the reply's own signal upsets it: the abort waits for the event loop.
    auto cut = [reply, state](Outcome::Kind kind) {
        // The first reason wins. Since the abort runs later, more bytes may arrive meanwhile;
        // forced makes read() ignore them and tells the finished handler why the reply was
        // cancelled.
        if (state->forced) return;
        state->forced = kind;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    // Called for each portion and once more when the reply finishes. Before a status is known the
    // bytes stay in the reply, as it isn't clear yet whether they belong to an error body, a
    // stream or a plain body.
    auto read = [reply, state, statusOf, cut] {
        if (state->forced) return;
        const auto status = statusOf();
        if (!status) return;
        const QByteArray bytes = reply->readAll();
        if (!isSuccess(*status)) {
            state->outcome.body += bytes;
            // The first 64 KiB are enough for a message. Cutting with answered, not tooLarge,
            // keeps the service's status and text as the error the operator sees.
            if (state->outcome.body.size() >= kMaxErrorBody) {
                state->outcome.body.truncate(kMaxErrorBody);
                cut(Outcome::Kind::answered);
            }
            return;
        }
        if (state->call.line) {
            state->streamed += bytes.size();
            if (state->streamed > kMaxEventStream) return cut(Outcome::Kind::tooLarge);
            // One portion can hold several lines; once a line has stopped the stream, the rest of
            // that portion is skipped. A false from feed() is treated as an answer that is too
            // large.
            const bool fits = state->lines.feed(bytes, [&](const QByteArray& line) {
                if (!state->forced && !state->call.line(line)) cut(Outcome::Kind::stopped);
            });
            if (!fits) cut(Outcome::Kind::tooLarge);
            return;
        }
        state->outcome.body += bytes;
        if (state->outcome.body.size() > state->call.maxBody) cut(Outcome::Kind::tooLarge);
    };

    // Refuses by the declared length before the body has been read. The header may be absent or
    // wrong, so read() counts the real bytes as well. Error answers are left out, as they are
    // trimmed instead of refused.
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, state, statusOf, cut] {
        const auto status = statusOf();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (status && isSuccess(*status) && length.isValid() &&
            length.toLongLong() > (state->call.line ? kMaxEventStream : state->call.maxBody))
            cut(Outcome::Kind::tooLarge);
    });
    connect(reply, &QNetworkReply::readyRead, this, read);
    connect(reply, &QNetworkReply::finished, this, [reply, state, statusOf, read, finished] {
        reply->deleteLater();
        // Fetches what is left in the reply since the last readyRead; this can still cut, so
        // forced is looked at only afterwards.
        read();
        Outcome& outcome = state->outcome;
        const auto status = statusOf();
        outcome.status = status.value_or(0);
        outcome.location = reply->rawHeader("Location");
        const QNetworkReply::NetworkError error = reply->error();
        outcome.error = reply->errorString();
        // A transfer timeout aborts the reply and can appear as OperationCanceledError. The
        // client's own cuts look the same, which is why forced is tested before this flag is used.
        const bool timedOut =
            error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError;
        // Qt also flags 4xx and 5xx answers as errors; those are whole answers.
        const bool statusError = (error >= QNetworkReply::ContentAccessDenied &&
                                  error <= QNetworkReply::UnknownContentError) ||
                                 error == QNetworkReply::ProtocolInvalidOperationError ||
                                 (error >= QNetworkReply::InternalServerError &&
                                  error <= QNetworkReply::UnknownServerError);
        if (state->forced) {
            outcome.kind = *state->forced;
        } else if (!status) {
            // Qt reads bytes that are no status line as a closed connection.
            const bool protocol = error == QNetworkReply::RemoteHostClosedError ||
                                  (error >= QNetworkReply::ProtocolUnknownError &&
                                   error <= QNetworkReply::ProtocolFailure);
            outcome.kind = timedOut   ? Outcome::Kind::timedOut
                           : protocol ? Outcome::Kind::notHTTP
                                      : Outcome::Kind::failedBeforeHead;
        } else if (error == QNetworkReply::NoError || statusError) {
            outcome.kind = Outcome::Kind::answered;
            // The remaining text is handed on only for a complete, successful stream, so a last
            // line that was broken off isn't taken for an event. After a stop the later lines are
            // ignored.
            if (state->call.line && isSuccess(*status))
                state->lines.finish([&](const QByteArray& line) {
                    if (outcome.kind == Outcome::Kind::answered && !state->call.line(line))
                        outcome.kind = Outcome::Kind::stopped;
                });
        } else {
            outcome.kind = timedOut ? Outcome::Kind::timedOut : Outcome::Kind::brokenOff;
        }
        finished(std::move(outcome));
    });
}

// Text.

void AIServiceClient::streamText(
    QUrl url, QList<std::pair<QByteArray, QByteArray>> headers, const QString& key,
    const QJsonObject& body,
    std::function<std::optional<AIOverlayError>(const QJsonObject&, AITextResult&)> rule,
    Done<AITextResult> done) {
    // The line callback and the final closure share these two: the rule adds to result with each
    // event and may return a failure, which ends the stream. Text gathered before a failure is
    // dropped.
    auto result = std::make_shared<AITextResult>();
    auto failure = std::make_shared<std::optional<AIOverlayError>>();
    Call call;
    call.url = std::move(url);
    call.method = "POST";
    call.headers = std::move(headers);
    call.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    call.timeout = timeouts_.generation;
    call.line = [result, failure, rule](const QByteArray& line) {
        const auto data = eventStreamData(line);
        if (!data) return true;
        *failure = rule(*data, *result);
        return !failure->has_value();
    };
    send(std::move(call), [this, key, result, failure, done](Outcome outcome) {
        // stopped comes only from the callback above, which returns false only after failure was
        // filled, so both dereferences hold. This test must precede failure(), which treats
        // stopped as no error.
        if (outcome.kind == Outcome::Kind::stopped)
            return finish(done, key, tl::unexpected(AIError(**failure)));
        if (auto error = outcome.failure(FailureStyle::text))
            return finish(done, key, tl::unexpected(*error));
        if (!isSuccess(outcome.status)) {
            // Outside strings a line break is mere spacing in JSON, so an indented error object
            // still parses; any other text becomes a single line.
            QByteArray joined = outcome.body;
            joined.replace('\r', QByteArray()).replace('\n', QByteArray());
            const QString message =
                apiErrorMessage(jsonObject(joined)).value_or(QString::fromUtf8(joined));
            return finish(done, key,
                          tl::unexpected(AIError(AIOverlayError::http(outcome.status, message))));
        }
        finish(done, key, tl::expected<AITextResult, AIError>(*result));
    });
}

// The model name travels in the JSON body, not in the path, so it needs no identifier check here.
// applyAnthropicEvent is the rule that reads each event.
void AIServiceClient::streamAnthropicText(const QString& model, const QString& key,
                                          const QString& system, const QString& prompt,
                                          Done<AITextResult> done) {
    const QJsonObject body{
        {"model", model},
        {"max_tokens", 16000},
        {"thinking", QJsonObject{{"type", "adaptive"}}},
        {"stream", true},
        {"system", system},
        {"messages", QJsonArray{QJsonObject{{"role", "user"}, {"content", prompt}}}}};
    streamText(endpointURL(endpoints_.anthropic, "/v1/messages"),
               {{"x-api-key", headerValue(key)},
                {"anthropic-version", "2023-06-01"},
                {"content-type", "application/json"}},
               key, body, applyAnthropicEvent, std::move(done));
}

void AIServiceClient::streamGeminiText(const QString& model, const QString& key,
                                       const QString& system, const QString& prompt,
                                       Done<AITextResult> done) {
    // The name becomes a path segment. Something like "x/../y" would address another resource, so
    // it is refused before a request is made.
    if (!isIdentifier(model))
        return finish(done, key,
                      tl::unexpected(AIError(AIOverlayError::transport(kBadIdentifier))));
    const QJsonObject body{
        {"systemInstruction", QJsonObject{{"parts", QJsonArray{QJsonObject{{"text", system}}}}}},
        {"contents", QJsonArray{QJsonObject{{"role", "user"},
                                            {"parts", QJsonArray{QJsonObject{{"text", prompt}}}}}}},
        {"generationConfig", QJsonObject{{"maxOutputTokens", 32000}}}};
    QUrl url = endpointURL(endpoints_.gemini, "/v1beta/models/" + model + ":streamGenerateContent");
    url.setQuery(QStringLiteral("alt=sse"));
    streamText(url, {{"x-goog-api-key", headerValue(key)}, {"content-type", "application/json"}},
               key, body, applyGeminiChunk, std::move(done));
}

// Listings.

void AIServiceClient::getJSON(QUrl url, const QByteArray& keyHeader, const QString& key,
                              std::function<void(tl::expected<QJsonObject, AIError>)> done) {
    Call call;
    call.url = std::move(url);
    call.headers = {{keyHeader, headerValue(key)}};
    if (keyHeader == "x-api-key")
        call.headers.append(std::pair<QByteArray, QByteArray>("anthropic-version", "2023-06-01"));
    call.timeout = timeouts_.listing;
    // done gets errors with the key still in them; callers pass them through finish() or drop
    // them.
    sendForJSON(std::move(call), FailureStyle::listing, std::move(done));
}

void AIServiceClient::sendForJSON(Call call, FailureStyle style,
                                  std::function<void(tl::expected<QJsonObject, AIError>)> done) {
    send(std::move(call), [this, style, done](Outcome outcome) {
        if (auto error = outcome.failure(style)) return done(tl::unexpected(*error));
        if (!isSuccess(outcome.status)) return done(tl::unexpected(AIError(outcome.httpError())));
        // A successful answer that isn't a JSON object becomes an empty object, not an error, so
        // each reader has to cope with absent fields: veoGenerateVideo(), for one, then finds no
        // "name" and reports noVideo.
        decode<QJsonObject>(
            std::move(outcome.body),
            [](const QByteArray& body) { return jsonObject(body).value_or(QJsonObject()); },
            [done](QJsonObject object) { done(std::move(object)); });
    });
}

// Where a provider lists its models, and how it is asked for a page.
struct ModelListing {
    const char* path;
    const char* keyHeader;
    const char* pageSizeName;
    const char* pageSize;
    const char* cursorName;
    ModelPage (*read)(const QJsonObject&);
};

constexpr ModelListing kAnthropicModels{.path = "/v1/models",
                                        .keyHeader = "x-api-key",
                                        .pageSizeName = "limit",
                                        .pageSize = "100",
                                        .cursorName = "after_id",
                                        .read = anthropicModelsPage};
constexpr ModelListing kGeminiModels{.path = "/v1beta/models",
                                     .keyHeader = "x-goog-api-key",
                                     .pageSizeName = "pageSize",
                                     .pageSize = "1000",
                                     .cursorName = "pageToken",
                                     .read = geminiModelsPage};

struct ModelPaging {
    QUrl url;
    ModelListing listing;
    QString key;
    AIServiceClient::Done<QList<AIModelInfo>> done;
    QList<AIModelInfo> gathered;
    std::set<QString> cursorsUsed;
    std::optional<QString> cursor;
    int pages = 0;
};

namespace {

std::shared_ptr<ModelPaging> modelPaging(QUrl url, const ModelListing& listing, const QString& key,
                                         AIServiceClient::Done<QList<AIModelInfo>> done) {
    auto paging = std::make_shared<ModelPaging>();
    paging->url = std::move(url);
    paging->listing = listing;
    paging->key = key;
    paging->done = std::move(done);
    return paging;
}

}  // namespace

// Fetches one page and calls itself for the next. With the Anthropic listing the first query is
// "limit=100", the following ones "limit=100&after_id=" and the cursor. An error on a later page
// discards the models gathered so far and fails the whole listing.
void AIServiceClient::pageModels(std::shared_ptr<ModelPaging> paging) {
    QUrl url = paging->url;
    const ModelListing& listing = paging->listing;
    Query query{{listing.pageSizeName, listing.pageSize}};
    if (paging->cursor) query.append({listing.cursorName, *paging->cursor});
    url.setQuery(percentEncodedQuery(query), QUrl::StrictMode);
    getJSON(url, listing.keyHeader, paging->key,
            [this, paging](tl::expected<QJsonObject, AIError> answer) {
                if (!answer)
                    return finish(paging->done, paging->key, tl::unexpected(answer.error()));
                ModelPage page = paging->listing.read(*answer);
                paging->gathered.append(page.models);
                // Counted before the test, so at most 100 requests are made; at that point the
                // models gathered so far are delivered as a success. insert() comes last in the
                // condition and both tests and records the cursor.
                ++paging->pages;
                // A cursor seen before would page for ever.
                if (page.next && paging->pages < kMaxModelPages &&
                    paging->cursorsUsed.insert(*page.next).second) {
                    paging->cursor = page.next;
                    return pageModels(paging);
                }
                finish(paging->done, paging->key,
                       tl::expected<QList<AIModelInfo>, AIError>(paging->gathered));
            });
}

void AIServiceClient::anthropicModels(const QString& key, Done<QList<AIModelInfo>> done) {
    pageModels(modelPaging(endpointURL(endpoints_.anthropic, kAnthropicModels.path),
                           kAnthropicModels, key, std::move(done)));
}

void AIServiceClient::geminiModels(const QString& key, Done<QList<AIModelInfo>> done) {
    pageModels(modelPaging(endpointURL(endpoints_.gemini, kGeminiModels.path), kGeminiModels, key,
                           std::move(done)));
}

// Gives no error: a broken exchange, a bad status and an unreadable list all yield the fallback
// models. It calls send() directly because the list parser takes the raw bytes, while getJSON()
// would turn anything but an object into an empty one.
void AIServiceClient::elevenLabsModels(const QString& key, Done<QList<AIModelInfo>> done) {
    Call call;
    call.url = endpointURL(endpoints_.elevenlabs, "/v1/models");
    call.headers = {{"xi-api-key", headerValue(key)}};
    call.timeout = timeouts_.listing;
    send(std::move(call), [this, key, done](Outcome outcome) {
        using Models = QList<AIModelInfo>;
        if (outcome.failure(FailureStyle::listing) || !isSuccess(outcome.status))
            return finish(done, key, tl::expected<Models, AIError>(fallbackElevenLabsModels()));
        decode<Models>(
            std::move(outcome.body),
            [](const QByteArray& body) {
                return elevenLabsModelList(body).value_or(fallbackElevenLabsModels());
            },
            [this, key, done](Models models) {
                finish(done, key, tl::expected<Models, AIError>(std::move(models)));
            });
    });
}

void AIServiceClient::elevenLabsVoices(const QString& key, Done<QList<AIVoice>> done) {
    getJSON(endpointURL(endpoints_.elevenlabs, "/v1/voices"), "xi-api-key", key,
            [this, key, done](tl::expected<QJsonObject, AIError> answer) {
                QList<AIVoice> voices = fallbackElevenLabsVoices();
                if (answer) voices = elevenLabsVoiceList(*answer).value_or(voices);
                finish(done, key, tl::expected<QList<AIVoice>, AIError>(std::move(voices)));
            });
}

// Only the audio service is asked; the other two lists are known here, yet go through finish() so
// that the callback arrives the same way for each provider.
void AIServiceClient::voicesForProvider(AIProvider provider, const QString& key,
                                        Done<QList<AIVoice>> done) {
    switch (provider) {
        case AIProvider::anthropic:
            return finish(done, key, tl::expected<QList<AIVoice>, AIError>(QList<AIVoice>()));
        case AIProvider::google:
            return finish(done, key, tl::expected<QList<AIVoice>, AIError>(geminiVoices()));
        case AIProvider::elevenlabs:
            return elevenLabsVoices(key, std::move(done));
    }
}

// Images and speech.

void AIServiceClient::postJSON(QUrl url, const QString& key, const QJsonObject& body,
                               double timeout,
                               std::function<void(tl::expected<QJsonObject, AIError>)> done) {
    Call call;
    call.url = std::move(url);
    call.method = "POST";
    call.headers = {{"x-goog-api-key", headerValue(key)}, {"content-type", "application/json"}};
    call.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    call.timeout = timeout;
    sendForJSON(std::move(call), FailureStyle::generation, std::move(done));
}

// Common path of images and speech. read extracts the result from the raw answer and may run
// through decoding_ for a body above 1 MiB, so it must touch no client state; both readers below
// capture nothing.
void AIServiceClient::generateContent(
    const QString& model, const QString& key, const QJsonObject& body,
    std::function<tl::expected<AIImageResult, AIError>(const QByteArray&)> read,
    Done<AIImageResult> done) {
    if (!isIdentifier(model))
        return finish(done, key,
                      tl::unexpected(AIError(AIOverlayError::transport(kBadIdentifier))));
    Call call;
    call.url = endpointURL(endpoints_.gemini, "/v1beta/models/" + model + ":generateContent");
    call.method = "POST";
    call.headers = {{"x-goog-api-key", headerValue(key)}, {"content-type", "application/json"}};
    call.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    call.timeout = timeouts_.generation;
    // The media come inside the JSON as Base64, which adds a third: 48 MiB of data already fill
    // the 64 MiB.
    call.maxBody = kMaxMediaAnswer;
    send(std::move(call), [this, key, read, done](Outcome outcome) {
        if (auto error = outcome.failure(FailureStyle::generation))
            return finish(done, key, tl::unexpected(*error));
        if (!isSuccess(outcome.status))
            return finish(done, key, tl::unexpected(AIError(outcome.httpError())));
        decode<tl::expected<AIImageResult, AIError>>(
            std::move(outcome.body), read,
            [this, key, done](tl::expected<AIImageResult, AIError> result) {
                finish(done, key, std::move(result));
            });
    });
}

void AIServiceClient::geminiGenerateImage(const QString& model, const QString& key,
                                          const QString& prompt, const QString& aspectRatio,
                                          Done<AIImageResult> done) {
    const QJsonObject body{
        {"contents", QJsonArray{QJsonObject{{"role", "user"},
                                            {"parts", QJsonArray{QJsonObject{{"text", prompt}}}}}}},
        {"generationConfig",
         QJsonObject{{"responseModalities", QJsonArray{"TEXT", "IMAGE"}},
                     {"imageConfig", QJsonObject{{"aspectRatio", aspectRatio}}}}}};
    generateContent(
        model, key, body,
        [](const QByteArray& answer) -> tl::expected<AIImageResult, AIError> {
            const GeminiAnswer read = readGeminiAnswer(answer);
            if (!read.inlineData) return tl::unexpected(AIError(AIImageError::noImage));
            return AIImageResult{read.inlineData->data,
                                 read.inlineData->mimeType.value_or(QStringLiteral("image/png")),
                                 read.inputTokens, read.outputTokens};
        },
        std::move(done));
}

void AIServiceClient::geminiTextToSpeech(const QString& model, const QString& key,
                                         const QString& text, const QString& voice,
                                         Done<AIImageResult> done) {
    const QJsonObject voiceConfig{{"prebuiltVoiceConfig", QJsonObject{{"voiceName", voice}}}};
    const QJsonObject body{
        {"contents", QJsonArray{QJsonObject{{"role", "user"},
                                            {"parts", QJsonArray{QJsonObject{{"text", text}}}}}}},
        {"generationConfig",
         QJsonObject{{"responseModalities", QJsonArray{"AUDIO"}},
                     {"speechConfig", QJsonObject{{"voiceConfig", voiceConfig}}}}}};
    generateContent(
        model, key, body,
        [](const QByteArray& answer) -> tl::expected<AIImageResult, AIError> {
            const GeminiAnswer read = readGeminiAnswer(answer);
            if (!read.inlineData) return tl::unexpected(AIError(AIImageError::noImage));
            // The service sends bare samples, so a WAV header has to be put in front before a
            // player can read them. The rate is taken from the MIME type and the rest is fixed at
            // one channel of 16 bits: at 24,000 Hz one second is 48,000 bytes. The result carries
            // "wav" where the image call carries a MIME type.
            const int rate = sampleRateFromMime(
                read.inlineData->mimeType.value_or(QStringLiteral("audio/L16;rate=24000")));
            return AIImageResult{makeWAV(read.inlineData->data, rate, 1, 16), QStringLiteral("wav"),
                                 read.inputTokens, read.outputTokens};
        },
        std::move(done));
}

// The audio service.

void AIServiceClient::elevenLabsPost(const QString& path, const Query& query, const QString& key,
                                     const QJsonObject& body, Done<QByteArray> done) {
    // Tests the path as a whole, without its leading slash, which would give an empty first
    // segment. A query has to come through the query argument, since "?" is refused here.
    if (!path.startsWith(QLatin1Char('/')) || !isPathOfIdentifiers(path.mid(1)))
        return finish(done, key,
                      tl::unexpected(AIError(AIOverlayError::transport(kBadIdentifier))));
    Call call;
    call.url = endpointURL(endpoints_.elevenlabs, path);
    if (!query.isEmpty()) call.url.setQuery(percentEncodedQuery(query), QUrl::StrictMode);
    call.method = "POST";
    call.headers = {{"xi-api-key", headerValue(key)},
                    {"content-type", "application/json"},
                    {"accept", "audio/mpeg"}};
    call.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    call.timeout = timeouts_.generation;
    call.maxBody = kMaxMediaAnswer;
    send(std::move(call), [this, key, done](Outcome outcome) {
        if (auto error = outcome.failure(FailureStyle::generation))
            return finish(done, key, tl::unexpected(*error));
        if (!isSuccess(outcome.status)) {
            const QString message =
                elevenLabsErrorMessage(outcome.body).value_or(strictUtf8(outcome.body));
            return finish(done, key,
                          tl::unexpected(AIError(AIOverlayError::http(outcome.status, message))));
        }
        if (outcome.body.isEmpty())
            return finish(done, key, tl::unexpected(AIError(AIImageError::noImage)));
        finish(done, key, tl::expected<QByteArray, AIError>(std::move(outcome.body)));
    });
}

void AIServiceClient::elevenLabsTextToSpeech(const QString& voiceID, const QString& model,
                                             const QString& text, const QString& key,
                                             Done<QByteArray> done) {
    // The check in elevenLabsPost() alone wouldn't do: an id such as "x/y" would pass there as two
    // valid segments and address another path.
    if (!isIdentifier(voiceID))
        return finish(done, key,
                      tl::unexpected(AIError(AIOverlayError::transport(kBadIdentifier))));
    elevenLabsPost("/v1/text-to-speech/" + voiceID, {}, key,
                   QJsonObject{{"text", text}, {"model_id", model}}, std::move(done));
}

void AIServiceClient::elevenLabsSoundEffect(const QString& text,
                                            std::optional<double> durationSeconds,
                                            const QString& key, Done<QByteArray> done) {
    QJsonObject body{{"text", text}};
    if (durationSeconds) body.insert("duration_seconds", *durationSeconds);
    elevenLabsPost("/v1/sound-generation", {}, key, body, std::move(done));
}

void AIServiceClient::elevenLabsMusic(const QString& prompt, qint64 lengthMs, const QString& key,
                                      Done<QByteArray> done) {
    elevenLabsPost(
        "/v1/music", {{"output_format", "mp3_44100_128"}}, key,
        QJsonObject{{"prompt", prompt}, {"music_length_ms", lengthMs}, {"model_id", "music_v1"}},
        std::move(done));
}

// Video.

struct AIServiceClient::VeoJob {
    // One video from submission to download. The closures of the pending request or timer hold the
    // job, so it goes away when the last of them does.
    QString key;
    QString operation;
    Progress progress;
    Done<QByteArray> done;
    int polls = 0;
};

// Submits the job and returns; the rest runs as a chain of callbacks, from the operation name
// through pollVideo() to downloadVideo(), and each way out calls finish() and schedules nothing
// more. The key and the model are checked before anything is sent.
void AIServiceClient::veoGenerateVideo(const QString& model, const QString& key,
                                       const QString& prompt,
                                       const std::optional<QByteArray>& startImage,
                                       const QString& aspectRatio, int durationSeconds,
                                       const QString& resolution, Progress progress,
                                       Done<QByteArray> done) {
    if (key.isEmpty())
        return finish(done, key, tl::unexpected(AIError(AIOverlayError::missingKey())));
    if (!isIdentifier(model))
        return finish(done, key,
                      tl::unexpected(AIError(AIOverlayError::transport(kBadIdentifier))));
    QJsonObject instance{{"prompt", prompt}};
    if (startImage)
        instance.insert("image", QJsonObject{{"bytesBase64Encoded",
                                              QString::fromLatin1(startImage->toBase64())},
                                             {"mimeType", "image/png"}});
    const QJsonObject body{{"instances", QJsonArray{instance}},
                           {"parameters", QJsonObject{{"aspectRatio", aspectRatio},
                                                      {"durationSeconds", durationSeconds},
                                                      {"resolution", resolution}}}};
    auto job = std::make_shared<VeoJob>();
    job->key = key;
    job->progress = std::move(progress);
    job->done = std::move(done);
    postJSON(endpointURL(endpoints_.gemini, "/v1beta/models/" + model + ":predictLongRunning"), key,
             body, timeouts_.submission, [this, job](tl::expected<QJsonObject, AIError> answer) {
                 if (!answer) return finish(job->done, job->key, tl::unexpected(answer.error()));
                 const QJsonValue name = answer->value("name");
                 if (!name.isString())
                     return finish(job->done, job->key, tl::unexpected(AIError(VeoError::noVideo)));
                 // The name comes from the service and becomes part of each polling address, so it
                 // has to be a plain path: "models/x/operations/y" passes, one with "?" or a ".."
                 // segment doesn't.
                 if (!isPathOfIdentifiers(name.toString()))
                     return finish(
                         job->done, job->key,
                         tl::unexpected(AIError(AIOverlayError::transport(kBadIdentifier))));
                 job->operation = name.toString();
                 report(job->progress, QStringLiteral("Submitted — Veo is rendering…"));
                 mainQueue_.postAfter(timeouts_.videoPollInterval,
                                      lifetime_.guard([this, job] { pollVideo(job); }));
             });
}

void AIServiceClient::pollVideo(std::shared_ptr<VeoJob> job) {
    Call call;
    call.url = endpointURL(endpoints_.gemini, "/v1beta/" + job->operation);
    call.headers = {{"x-goog-api-key", headerValue(job->key)}};
    call.timeout = timeouts_.listing;
    send(std::move(call), [this, job](Outcome outcome) {
        if (auto error = outcome.failure(FailureStyle::generation))
            return finish(job->done, job->key, tl::unexpected(*error));
        if (!isSuccess(outcome.status))
            return finish(job->done, job->key, tl::unexpected(AIError(outcome.httpError())));
        // An unreadable success becomes an empty object, which has neither "error" nor "done" and
        // counts as still rendering.
        const QJsonObject operation = jsonObject(outcome.body).value_or(QJsonObject());
        const QJsonValue error = operation.value("error");
        // Tested before "done", as a finished operation can carry an error. The HTTP exchange
        // itself succeeded, hence the status 0.
        if (error.isObject() && error.toObject().value("message").isString())
            return finish(job->done, job->key,
                          tl::unexpected(AIError(AIOverlayError::http(
                              0, error.toObject().value("message").toString()))));
        // Only a JSON true counts; an absent field or the text "true" means another poll.
        if (operation.value("done") == QJsonValue(true)) {
            const auto address = veoVideoURI(operation);
            if (!address)
                return finish(job->done, job->key, tl::unexpected(AIError(VeoError::noVideo)));
            report(job->progress, QStringLiteral("Downloading video…"));
            return downloadVideo(job, *address, 0);
        }
        // polls isn't raised yet, so with the default interval the first report says 6s and the
        // tenth 60s. It is the sum of the intervals, not a clock reading; the time the requests
        // take isn't in it.
        const double elapsed = timeouts_.videoPollInterval * (job->polls + 1);
        report(job->progress, QStringLiteral("Rendering… (%1s)").arg(QString::number(elapsed)));
        // With the defaults the 80th unfinished poll ends the job, after 80 × 6 = 480 seconds of
        // waiting.
        if (++job->polls >= timeouts_.videoPollCount)
            return finish(job->done, job->key, tl::unexpected(AIError(VeoError::timedOut)));
        mainQueue_.postAfter(timeouts_.videoPollInterval,
                             lifetime_.guard([this, job] { pollVideo(job); }));
    });
}

// The key goes only to the service's own scheme, host and port; other https addresses are
// fetched without it, and anything else is refused.
void AIServiceClient::downloadVideo(std::shared_ptr<VeoJob> job, const QString& address,
                                    int redirects) {
    const QUrl url(address, QUrl::StrictMode);
    const QUrl& service = endpoints_.gemini;
    // A port left out counts as the scheme's default, so an address with port 443 matches an https
    // service without one. Plain http is let through only when it is the service's own origin,
    // such as a local fake.
    const bool sameOrigin = url.isValid() && url.scheme() == service.scheme() &&
                            url.host() == service.host() &&
                            url.port(service.scheme() == "https" ? 443 : 80) ==
                                service.port(service.scheme() == "https" ? 443 : 80);
    if (!url.isValid() || url.host().isEmpty() || (!sameOrigin && url.scheme() != "https"))
        return finish(job->done, job->key, tl::unexpected(AIError(VeoError::noVideo)));
    Call call;
    call.url = url;
    if (sameOrigin) call.headers = {{"x-goog-api-key", headerValue(job->key)}};
    call.timeout = timeouts_.generation;
    call.maxBody = kMaxVideo;
    send(std::move(call), [this, job, url, redirects](Outcome outcome) {
        using Kind = Outcome::Kind;
        if (outcome.kind == Kind::notHTTP)
            return finish(job->done, job->key,
                          tl::unexpected(AIError(AIOverlayError::http(0, kDownloadFailed))));
        if (auto error = outcome.failure(FailureStyle::generation))
            return finish(job->done, job->key, tl::unexpected(*error));
        // The first address and up to five redirects are fetched. One more 3xx, or one without a
        // Location, falls through to the status check and is reported with its number.
        const bool redirect = outcome.status >= 300 && outcome.status <= 399 &&
                              !outcome.location.isEmpty() && redirects < kMaxVideoRedirects;
        if (redirect) {
            // A relative Location is resolved against the address just fetched. The new call
            // repeats the origin test, so a redirect from the service to another host goes on
            // without the key.
            const QUrl next = url.resolved(QUrl::fromEncoded(outcome.location, QUrl::StrictMode));
            return downloadVideo(job, next.toString(QUrl::FullyEncoded), redirects + 1);
        }
        if (!isSuccess(outcome.status))
            return finish(
                job->done, job->key,
                tl::unexpected(AIError(AIOverlayError::http(outcome.status, kDownloadFailed))));
        if (outcome.body.isEmpty())
            return finish(job->done, job->key, tl::unexpected(AIError(VeoError::noVideo)));
        finish(job->done, job->key, tl::expected<QByteArray, AIError>(std::move(outcome.body)));
    });
}

}  // namespace qm
