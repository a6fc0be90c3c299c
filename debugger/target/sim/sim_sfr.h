// The special-function registers that the simulated core and its peripheral
// models read and write, and their bits. All of them live in the SFR page of
// the memory image (0x7F00-0x7FFF), so the program and the debugger's memory
// windows see the same bytes the models use.
#pragma once

#include <cstdint>

inline constexpr uint32_t kSfrPageStart = 0x7F00;
inline constexpr uint32_t kSfrPageSize = 0x100;

// Interrupt levels.
inline constexpr uint32_t kSfrIl1l = 0x7F02;  // bits 3-2 base timer, 5-4 timer 0
inline constexpr uint32_t kSfrIl2h = 0x7F05;  // bits 7-6 port interrupt

// Exceptions: flags with their enables in pairs (enable bit 0, 2, 4, 6).
inline constexpr uint32_t kSfrExcpl = 0x7F08;
inline constexpr uint8_t kExcplUndefined = 0x02;
inline constexpr uint8_t kExcplOddAddress = 0x08;
inline constexpr uint8_t kExcplOutOfRange = 0x20;
inline constexpr uint32_t kSfrExcph = 0x7F09;
inline constexpr uint8_t kExcphConsoleLevel7 = 0x04;  // clear: level 8
inline constexpr uint8_t kExcphConsoleEnable = 0x10;
inline constexpr uint8_t kExcphConsoleRequest = 0x20;

// Clock sources and the CPU clock divider.
inline constexpr uint32_t kSfrOcr0 = 0x7F0A;
inline constexpr uint32_t kSfrOcr1 = 0x7F0B;

// Base timer.
inline constexpr uint32_t kSfrBtcr = 0x7F0E;
inline constexpr uint8_t kBtcrRun = 0x40;
inline constexpr uint8_t kBtcrFlag1 = 0x02;
inline constexpr uint8_t kBtcrFlag2 = 0x08;

// Timer 0.
inline constexpr uint32_t kSfrT0lr = 0x7F10;
inline constexpr uint32_t kSfrT0hr = 0x7F11;
inline constexpr uint32_t kSfrT0cnt = 0x7F12;
inline constexpr uint32_t kSfrT0Prescaler = 0x7F13;
inline constexpr uint8_t kT0cntRun = 0x04;
inline constexpr uint8_t kT0cntFlag = 0x02;
inline constexpr uint8_t kT0cntBoth2 = 0x80;  // set while the second pair is set

// Console port.
inline constexpr uint32_t kSfrConsoleControl = 0x7F38;
inline constexpr uint32_t kSfrConsoleReceive = 0x7F3A;
inline constexpr uint32_t kSfrConsoleStatus = 0x7F3B;
inline constexpr uint32_t kSfrConsoleTransmit = 0x7F3C;
inline constexpr uint8_t kConsoleEnabled = 0x80;
inline constexpr uint8_t kConsoleTransmitEmpty = 0x08;
inline constexpr uint8_t kConsoleReceiveReady = 0x02;
inline constexpr uint8_t kConsoleControlAfterReset = kConsoleTransmitEmpty;
inline constexpr uint8_t kConsoleStatusReceived = 0x02;

// Port 0.
inline constexpr uint32_t kSfrP0lat = 0x7F40;
inline constexpr uint32_t kSfrP0in = 0x7F41;
inline constexpr uint32_t kSfrP0ddr = 0x7F42;
inline constexpr uint32_t kSfrP0fnc = 0x7F43;

// The edge-triggered interrupt port and its flags.
inline constexpr uint32_t kSfrIntPortLatch = 0x7F54;
inline constexpr uint32_t kSfrIntPortPins = 0x7F55;
inline constexpr uint32_t kSfrIntPortDirection = 0x7F56;
inline constexpr uint32_t kSfrIntPortEnable = 0x7F57;
inline constexpr uint32_t kSfrIntPortFlags = 0x7FEE;

// Vector base: bit 3 puts the vectors in the boot area.
inline constexpr uint32_t kSfrVectorBase = 0x7F76;
inline constexpr uint8_t kVectorBaseBoot = 0x08;
