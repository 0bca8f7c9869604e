#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Maps the symbol names views use ("camera", "pin.fill"...) to the bundled icons. Names also come
// from stored data (tiles, looks), so a name is only ever a key here, never part of a path; an
// unknown one gives the fallback icon and one log line per distinct name.
class SymbolTable {
  public:
    static constexpr std::string_view kFallback = "questionmark.square.dashed";

    // The table built into the program, parsed once.
    static const SymbolTable& shared();

    // Rows of "symbol<TAB>icon<TAB>outline|filled"; "#" starts a comment line.
    explicit SymbolTable(const QByteArray& tsv);

    bool contains(std::string_view symbol) const;
    // The resource path of the symbol's icon, the fallback's for an unknown symbol.
    QString iconPath(std::string_view symbol) const;
    std::vector<std::string> symbols() const;

  private:
    std::map<std::string, QString, std::less<>> paths_;
    mutable std::mutex lock_;
    mutable std::set<std::string, std::less<>> reportedUnknown_;  // guarded by lock_
};

}  // namespace qm
