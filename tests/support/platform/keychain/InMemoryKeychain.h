#pragma once

#include <map>
#include <mutex>
#include <utility>

#include "platform/keychain/Keychain.h"

namespace qm {

// The status of a refused write.
inline constexpr int kInMemoryKeychainRefusal = 5;

// A keychain that lives only in memory, for tests. `failWrites` makes every save fail,
// `failReads` every read.
class InMemoryKeychain final : public Keychain {
  public:
    tl::expected<std::optional<std::string>, KeychainError> read(std::string_view service,
                                                                 std::string_view account) override;
    tl::expected<void, KeychainError> save(std::string_view service, std::string_view account,
                                           std::string_view value) override;
    tl::expected<void, KeychainError> remove(std::string_view service,
                                             std::string_view account) override;

    void setFailWrites(bool fail);
    void setFailReads(bool fail);
    std::size_t itemCount() const;

  private:
    mutable std::mutex lock_;
    std::map<std::pair<std::string, std::string>, std::string> items_;  // guarded by lock_
    bool failWrites_ = false;                                           // guarded by lock_
    bool failReads_ = false;                                            // guarded by lock_
};

}  // namespace qm
