/*
 * Reads tables of a FlatBuffers file in place, by position in the byte buffer. A table first
 * locates its vtable, which then turns field numbers into positions; strings, sub-tables and
 * vectors follow the offset stored there. Tables keep a pointer to the reader, so it must outlive
 * them.
 */
#include "render/tflite/FlatBufferReader.h"

namespace qm::tflite {

FlatTable FlatBufferReader::root() const { return FlatTable(this, follow(0)); }

std::string_view FlatBufferReader::identifier() const {
    if (bytes_.size() < 8) return {};
    return {reinterpret_cast<const char*>(bytes_.data()) + 4, 4};
}

FlatTable::FlatTable(const FlatBufferReader* reader, std::size_t position)
    : reader_(reader), position_(position) {
    auto back = reader_->read<std::int32_t>(position_);
    // The stored offset is signed and subtracted: a table at 100 with 40 has its vtable at 60,
    // with -20 at 120. The wider type lets a negative result show.
    auto vtable = static_cast<long long>(position_) - back;
    if (vtable < 0) throw ModelFormatError("The model file is truncated or malformed.");
    vtable_ = static_cast<std::size_t>(vtable);
    vtableSize_ = reader_->read<std::uint16_t>(vtable_);
    if (vtableSize_ < 4 || vtableSize_ % 2) {
        throw ModelFormatError("The model file is truncated or malformed.");
    }
    reader_->require(vtable_, vtableSize_);
    // The table's own bytes must lie in the buffer too.
    reader_->require(position_, reader_->read<std::uint16_t>(vtable_ + 2));
}

std::size_t FlatTable::fieldPosition(int field) const {
    // Two 16-bit sizes come first, so field 3 has its entry at byte 10. A vtable of 10 bytes ends
    // there, and the field counts as absent, reported as 0.
    std::size_t entry = 4 + 2 * static_cast<std::size_t>(field);
    if (field < 0 || entry + 2 > vtableSize_) return 0;
    auto offset = reader_->read<std::uint16_t>(vtable_ + entry);
    return offset ? position_ + offset : 0;
}

std::string FlatTable::string(int field) const {
    std::size_t at = fieldPosition(field);
    if (!at) return {};
    std::size_t start = reader_->follow(at);
    auto size = reader_->read<std::uint32_t>(start);
    reader_->require(start + 4, size);
    return {reinterpret_cast<const char*>(reader_->bytes().data()) + start + 4, size};
}

FlatTable FlatTable::table(int field) const {
    std::size_t at = fieldPosition(field);
    if (!at) throw ModelFormatError("The model file lacks a required part.");
    return FlatTable(reader_, reader_->follow(at));
}

FlatTableVector FlatTable::tables(int field) const {
    std::size_t at = fieldPosition(field);
    if (!at) return {};
    auto offsets = vector<std::uint32_t>(field);
    // The extra 4 skips the element count stored before the offsets.
    return {reader_, offsets, reader_->follow(at) + 4};
}

FlatTable FlatTableVector::operator[](std::uint32_t i) const {
    offsets_[i];  // range check
    // An offset counts from its own place, so the element's position is needed, not just its
    // value: with `start_` 100, element 2 is followed from 108.
    std::size_t element = start_ + 4 * static_cast<std::size_t>(i);
    return FlatTable(reader_, reader_->follow(element));
}

}  // namespace qm::tflite
