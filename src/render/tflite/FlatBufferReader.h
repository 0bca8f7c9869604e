#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qm::tflite {

// A model file that does not hold what its format promises. Thrown inside the reader only; the
// model loader turns it into an error value.
struct ModelFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class FlatTable;

// Read-only, bounds-checked access to a FlatBuffers byte buffer: every offset, length and field is
// checked against the buffer before it is read, so a truncated or malformed file throws
// `ModelFormatError` instead of reading outside it.
class FlatBufferReader {
  public:
    explicit FlatBufferReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::span<const std::uint8_t> bytes() const { return bytes_; }
    FlatTable root() const;
    // The four-character file identifier after the root offset ("" when the buffer is too short).
    std::string_view identifier() const;

    template <class T>
    T read(std::size_t position) const {
        require(position, sizeof(T));
        T value;
        std::memcpy(&value, bytes_.data() + position, sizeof(T));
        return value;
    }
    void require(std::size_t position, std::size_t length) const {
        if (position > bytes_.size() || length > bytes_.size() - position) {
            throw ModelFormatError("The model file is truncated or malformed.");
        }
    }
    // Follows an unsigned 32-bit offset stored at `position`.
    std::size_t follow(std::size_t position) const {
        return position + read<std::uint32_t>(position);
    }

  private:
    std::span<const std::uint8_t> bytes_;
};

// A vector in the buffer: its element count and the position of its first element.
template <class T>
class FlatVector {
  public:
    FlatVector() = default;
    FlatVector(const FlatBufferReader* reader, std::size_t start, std::uint32_t size)
        : reader_(reader), start_(start), size_(size) {}

    std::uint32_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T operator[](std::uint32_t i) const {
        if (i >= size_) throw ModelFormatError("A model index is out of range.");
        return reader_->read<T>(start_ + static_cast<std::size_t>(i) * sizeof(T));
    }
    std::span<const std::uint8_t> bytes() const {
        if (size_ == 0) return {};
        return reader_->bytes().subspan(start_, static_cast<std::size_t>(size_) * sizeof(T));
    }

  private:
    const FlatBufferReader* reader_ = nullptr;
    std::size_t start_ = 0;
    std::uint32_t size_ = 0;
};

class FlatTableVector;

// One table: fields are addressed by their index in the schema.
class FlatTable {
  public:
    FlatTable(const FlatBufferReader* reader, std::size_t position);

    bool has(int field) const { return fieldPosition(field) != 0; }

    template <class T>
    T scalar(int field, T fallback) const {
        std::size_t at = fieldPosition(field);
        return at ? reader_->read<T>(at) : fallback;
    }
    template <class T>
    FlatVector<T> vector(int field) const {
        std::size_t at = fieldPosition(field);
        if (!at) return {};
        std::size_t start = reader_->follow(at);
        auto size = reader_->read<std::uint32_t>(start);
        reader_->require(start + 4, static_cast<std::size_t>(size) * sizeof(T));
        return {reader_, start + 4, size};
    }
    std::string string(int field) const;
    FlatTable table(int field) const;  // throws when absent; check `has` first
    FlatTableVector tables(int field) const;

  private:
    std::size_t fieldPosition(int field) const;

    const FlatBufferReader* reader_;
    std::size_t position_;
    std::size_t vtable_;
    std::uint16_t vtableSize_;
};

class FlatTableVector {
  public:
    FlatTableVector() = default;
    FlatTableVector(const FlatBufferReader* reader, FlatVector<std::uint32_t> offsets,
                    std::size_t start)
        : reader_(reader), offsets_(offsets), start_(start) {}

    std::uint32_t size() const { return offsets_.size(); }
    FlatTable operator[](std::uint32_t i) const;

  private:
    const FlatBufferReader* reader_ = nullptr;
    FlatVector<std::uint32_t> offsets_;
    std::size_t start_ = 0;
};

}  // namespace qm::tflite
