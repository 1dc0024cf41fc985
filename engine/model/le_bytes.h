// Little-endian fields in byte buffers, for the binary file formats.
#pragma once

#include <cstdint>
#include <cstring>

namespace le {

inline void put8(uint8_t* p, uint32_t v) { p[0] = static_cast<uint8_t>(v); }
// Keeps the low 16 bits and drops the rest: 0x12345 is stored as 45 23.
inline void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// Copies the bit pattern with memcpy, since reading a float through an integer pointer would break
// the aliasing rules.
inline void put_f32(uint8_t* p, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  put32(p, v);
}

inline uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to uint32_t before its shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
inline uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// The cast brings the sign back: bytes FE FF give -2.
inline int16_t get_i16(const uint8_t* p) { return static_cast<int16_t>(get16(p)); }
inline int32_t get_i32(const uint8_t* p) { return static_cast<int32_t>(get32(p)); }
inline float get_f32(const uint8_t* p) {
  uint32_t v = get32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

}  // namespace le
