// Little-endian fields read one after the other from bytes in memory (a trailer, a record), never
// past their end: each read that the rest cannot hold fails and reads nothing.
#pragma once

#include <cstdint>
#include <cstring>

#include "fileio/coding.h"

namespace quarvel {

class ByteReader {
 public:
  // Reads the `n` bytes at `p`, which outlive the reader.
  ByteReader(const char* p, std::size_t n) : p_(p), end_(n) {}

  bool Take(void* out, std::size_t n) {
    if (end_ - pos_ < n) return false;
    std::memcpy(out, p_ + pos_, n);
    pos_ += n;
    return true;
  }
  bool U8(std::uint8_t* v) { return Take(v, 1); }
  bool U16(std::uint16_t* v) { return Number(v, 2); }
  bool U32(std::uint32_t* v) { return Number(v, 4); }
  bool U64(std::uint64_t* v) { return Number(v, 8); }
  std::size_t Remaining() const { return end_ - pos_; }
  bool AtEnd() const { return pos_ == end_; }

 protected:
  // The bytes not read yet.
  const char* Here() const { return p_ + pos_; }
  void Skip(std::size_t n) { pos_ += n; }

 private:
  template <typename T>
  bool Number(T* v, int n) {
    unsigned char b[8];
    if (!Take(b, static_cast<std::size_t>(n))) return false;
    *v = static_cast<T>(DecodeLittleEndian(b, n));
    return true;
  }

  const char* p_;
  std::size_t end_;
  std::size_t pos_ = 0;
};

}  // namespace quarvel
