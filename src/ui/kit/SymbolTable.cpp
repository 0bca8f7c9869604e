/*
 * Parses a tab-separated table into a map from symbol name to icon resource path, and answers
 * lookups from it. The map doesn't change after construction, so lookups read it without a lock;
 * the set of unknown names already logged does change, and is guarded.
 */
#include "ui/kit/SymbolTable.h"

#include <QFile>
#include <QList>

#include "base/Log.h"

namespace qm {
namespace {

QByteArray builtInTable() {
    QFile file(QStringLiteral(":/qm/symbols/symbols.tsv"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcUi) << "The symbol table is missing from the program's resources";
        return {};
    }
    return file.readAll();
}

}  // namespace

const SymbolTable& SymbolTable::shared() {
    // Initialising a function-local static is thread-safe, so concurrent first callers still parse
    // once.
    static const SymbolTable table(builtInTable());
    return table;
}

SymbolTable::SymbolTable(const QByteArray& tsv) {
    for (const QByteArray& line : tsv.split('\n')) {
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QList<QByteArray> fields = line.trimmed().split('\t');
        // Rows without exactly three fields are skipped. A row "a, b, filled" maps a to
        // icons/filled/b.svg, and of two rows with one name the first is kept.
        if (fields.size() != 3) continue;
        paths_.emplace(fields[0].toStdString(),
                       QStringLiteral(":/qm/symbols/icons/%1/%2.svg")
                           .arg(QString::fromUtf8(fields[2]), QString::fromUtf8(fields[1])));
    }
}

bool SymbolTable::contains(std::string_view symbol) const {
    return paths_.find(symbol) != paths_.end();
}

QString SymbolTable::iconPath(std::string_view symbol) const {
    if (auto it = paths_.find(symbol); it != paths_.end()) return it->second;
    {
        std::lock_guard guard(lock_);
        if (reportedUnknown_.emplace(symbol).second)
            qCWarning(lcUi).noquote()
                << QStringLiteral("Unknown symbol \"%1\", shown as \"%2\"")
                       .arg(QString::fromUtf8(symbol.data(), qsizetype(symbol.size())),
                            QString::fromUtf8(kFallback.data(), qsizetype(kFallback.size())));
    }
    // The fallback is itself a row of the table; without it, as when the resource is missing, the
    // path is empty.
    auto fallback = paths_.find(kFallback);
    return fallback != paths_.end() ? fallback->second : QString();
}

std::vector<std::string> SymbolTable::symbols() const {
    std::vector<std::string> names;
    for (const auto& [name, path] : paths_) names.push_back(name);
    return names;
}

}  // namespace qm
