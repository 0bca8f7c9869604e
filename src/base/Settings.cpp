#include "base/Settings.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStandardPaths>
#include <QStringList>
#include <cmath>
#include <cstdlib>

#include "base/Log.h"

namespace qm {

namespace {
QString qKey(std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }

bool readJson(QIODevice& device, QSettings::SettingsMap& map) {
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty()) return true;
    // Settings has already checked the file and reported why it cannot be read.
    const auto document = QJsonDocument::fromJson(bytes);
    if (!document.isObject()) return false;
    map = document.object().toVariantMap();
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
    return device.write(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson()) >= 0;
}

QSettings::Format jsonFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat("json", readJson, writeJson, Qt::CaseSensitive);
    return format;
}

bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return true;
        default:
            return false;
    }
}
}  // namespace

std::filesystem::path Settings::standardFile() {
    if (const char* data = std::getenv("QUILLMARROW_DATA_DIR"); data && *data)
        return std::filesystem::path(data) / "preferences.json";
    const auto config =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
    return std::filesystem::path(config) / "Quillmarrow" / "preferences.json";
}

Settings::Settings() : Settings(standardFile()) {}

Settings::Settings(const std::filesystem::path& file) : file_(file) {
    if (const auto json = file_.read(); json && !json->is_object())
        file_.markUnreadable("not a JSON object");
    open();
}

void Settings::open() {
    settings_ =
        std::make_unique<QSettings>(QString::fromStdString(file_.path().string()), jsonFormat());
    // Keys contain dots, never slashes; keep them flat rather than grouped.
    settings_->setFallbacksEnabled(false);
}

bool Settings::keepUnreadableFileAside() {
    if (!file_.wasUnreadable()) return true;
    if (const auto kept = file_.keepAsideIfUnreadable(); !kept) {
        qCWarning(lcBase).noquote() << QString::fromStdString(kept.error());
        return false;
    }
    // Nothing was read from the damaged file: what the settings hold was set since. A fresh
    // QSettings forgets the read error that would otherwise fail every later sync.
    QSettings::SettingsMap values;
    for (const auto& key : settings_->allKeys()) values.insert(key, settings_->value(key));
    settings_.reset();
    open();
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        settings_->setValue(value.key(), value.value());
    return true;
}

QVariant Settings::raw(std::string_view key) const { return settings_->value(qKey(key)); }

void Settings::set(std::string_view key, const QVariant& value) {
    settings_->setValue(qKey(key), value);
    sync();
}

std::optional<bool> Settings::boolValue(std::string_view key) const {
    const auto value = raw(key);
    if (value.typeId() != QMetaType::Bool) return std::nullopt;
    return value.toBool();
}

std::optional<double> Settings::doubleValue(std::string_view key) const {
    const auto value = raw(key);
    if (!isNumber(value)) return std::nullopt;
    return value.toDouble();
}

std::optional<long long> Settings::intValue(std::string_view key) const {
    const auto value = raw(key);
    if (!isNumber(value)) return std::nullopt;
    const double number = value.toDouble();
    if (std::floor(number) != number) return std::nullopt;
    return value.toLongLong();
}

std::optional<std::string> Settings::stringValue(std::string_view key) const {
    const auto value = raw(key);
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString().toStdString();
}

std::optional<std::vector<std::string>> Settings::stringArrayValue(std::string_view key) const {
    const auto json = jsonValue(key);
    if (!json || !json->is_array()) return std::nullopt;
    std::vector<std::string> values;
    for (const auto& element : *json) {
        if (!element.is_string()) return std::nullopt;
        values.push_back(element.get<std::string>());
    }
    return values;
}

std::optional<Json> Settings::jsonValue(std::string_view key) const {
    if (!contains(key)) return std::nullopt;
    const QJsonValue value = QJsonValue::fromVariant(raw(key));
    const QByteArray bytes = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    const Json wrapped = Json::parse(bytes.toStdString(), nullptr, false);
    if (!wrapped.is_array() || wrapped.size() != 1) return std::nullopt;
    return wrapped.front();
}

void Settings::setBool(std::string_view key, bool value) { set(key, value); }
void Settings::setDouble(std::string_view key, double value) { set(key, value); }
void Settings::setInt(std::string_view key, long long value) { set(key, value); }
void Settings::setString(std::string_view key, std::string_view value) {
    set(key, QString::fromUtf8(value.data(), qsizetype(value.size())));
}

void Settings::setStringArray(std::string_view key, const std::vector<std::string>& values) {
    QStringList list;
    for (const auto& value : values) list.push_back(QString::fromStdString(value));
    set(key, list);
}

void Settings::setJson(std::string_view key, const Json& value) {
    const auto document =
        QJsonDocument::fromJson(QByteArray::fromStdString(Json::array({value}).dump()));
    set(key, document.array().at(0).toVariant());
}

void Settings::remove(std::string_view key) {
    settings_->remove(qKey(key));
    sync();
}

bool Settings::contains(std::string_view key) const { return settings_->contains(qKey(key)); }

bool Settings::sync() {
    if (!keepUnreadableFileAside()) return false;
    settings_->sync();
    if (settings_->status() != QSettings::NoError) {
        qCWarning(lcBase) << "Cannot write preferences to" << settings_->fileName();
        return false;
    }
    return true;
}

}  // namespace qm
