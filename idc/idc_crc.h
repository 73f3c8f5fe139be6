// CRC-16/MODBUS as IDC files use it: reflected polynomial 0xA001, initial
// value 0xFFFF, no final exclusive-or.
#ifndef LIMNOTRACE_IDC_CRC_H
#define LIMNOTRACE_IDC_CRC_H

#include <cstdint>
#include <span>

namespace limn::decode {

inline constexpr uint16_t crc_initial = 0xFFFF;

// Feeds bytes, in order, into the register.
uint16_t crc_update(uint16_t crc, std::span<const uint8_t> bytes);

// Feeds `count` copies of `byte` in logarithmic time, so that long runs of
// filler never cost a loop per byte.
uint16_t crc_repeat(uint16_t crc, uint8_t byte, uint64_t count);

}  // namespace limn::decode

#endif
