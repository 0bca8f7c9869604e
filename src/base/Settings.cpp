#include "base/Settings.h"

#include <QStandardPaths>
#include <cmath>
#include <cstdlib>

#include "base/Log.h"

namespace qm {

std::filesystem::path Settings::standardFile() {
    if (const char* data = std::getenv("QUILLMARROW_DATA_DIR"); data && *data)
        return std::filesystem::path(data) / "preferences.json";
    const auto config =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
    return std::filesystem::path(config) / "Quillmarrow" / "preferences.json";
}

Settings::Settings(MainQueue& mainQueue, const HostClock& clock)
    : Settings(standardFile(), mainQueue, clock) {}

Settings::Settings(const std::filesystem::path& file, MainQueue& mainQueue, const HostClock& clock)
    : file_(file), save_(mainQueue, clock, [this] { return capture(); }) {
    load();
}

Settings::Settings(const std::filesystem::path& file)
    : file_(file), save_([this] { return capture(); }) {
    load();
}

void Settings::load() {
    auto json = file_.read();
    if (!json) return;
    if (!json->is_object()) {
        file_.markUnreadable("not a JSON object");
        return;
    }
    values_ = std::move(*json);
}

Settings::~Settings() = default;

const Json* Settings::find(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &*it;
}

void Settings::set(std::string_view key, Json value) {
    values_[std::string(key)] = std::move(value);
    save_.request();
}

CoalescedSave::Write Settings::capture() {
    auto write = file_.deferredWrite(values_);
    if (!write) {
        lastWriteFailed_ = true;
        return {};
    }
    return [this, write = std::move(write)] { lastWriteFailed_ = !write().has_value(); };
}

std::optional<bool> Settings::boolValue(std::string_view key) const {
    const auto* value = find(key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<double> Settings::doubleValue(std::string_view key) const {
    const auto* value = find(key);
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::optional<long long> Settings::intValue(std::string_view key) const {
    const auto* value = find(key);
    if (!value || !value->is_number()) return std::nullopt;
    if (value->is_number_integer()) return value->get<long long>();
    const double number = value->get<double>();
    if (std::floor(number) != number || std::abs(number) > 9.0e18) return std::nullopt;
    return static_cast<long long>(number);
}

std::optional<std::string> Settings::stringValue(std::string_view key) const {
    const auto* value = find(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::vector<std::string>> Settings::stringArrayValue(std::string_view key) const {
    const auto* value = find(key);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<std::string> values;
    for (const auto& element : *value) {
        if (!element.is_string()) return std::nullopt;
        values.push_back(element.get<std::string>());
    }
    return values;
}

std::optional<Json> Settings::jsonValue(std::string_view key) const {
    const auto* value = find(key);
    if (!value) return std::nullopt;
    return *value;
}

void Settings::setBool(std::string_view key, bool value) { set(key, value); }
void Settings::setDouble(std::string_view key, double value) { set(key, value); }
void Settings::setInt(std::string_view key, long long value) { set(key, value); }
void Settings::setString(std::string_view key, std::string_view value) {
    set(key, std::string(value));
}
void Settings::setStringArray(std::string_view key, const std::vector<std::string>& values) {
    set(key, values);
}
void Settings::setJson(std::string_view key, const Json& value) { set(key, value); }

void Settings::remove(std::string_view key) {
    if (values_.erase(std::string(key)) > 0) save_.request();
}

bool Settings::contains(std::string_view key) const { return find(key) != nullptr; }

bool Settings::sync() {
    save_.flush();
    return !lastWriteFailed_;
}

}  // namespace qm
