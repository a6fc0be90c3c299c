// CExp: the state of one location evaluation. An error flag, and the
// object's location as an address on the value stack, a register, or a list
// of pieces. The stack's entries 0-9 lie below its bottom (index 10), so an
// operation that reads past the top entries stays inside the record.
#pragma once

#include <cstdint>
#include <string>

inline constexpr uint32_t kExpStackSize = 70;
inline constexpr uint32_t kExpStackBottom = 10;  // the top index of an empty stack
inline constexpr uint32_t kExpStackLimit = 64;   // a top index from here is an overflow
inline constexpr uint32_t kExpMaxPieces = 16;

// Kinds of a location.
enum ExpKind : uint32_t {
  kExpEmpty = 0,
  kExpAddress = 1,   // the top entry of the stack is the object's address
  kExpRegister = 2,  // the object is a register
  kExpPieces = 3,    // the object is described by the piece list
};

enum ExpPieceKind : uint32_t { kPieceMemory = 1, kPieceRegister = 2 };

struct CExpPiece {
  uint32_t dwKind = 0;
  uint32_t dwAddress = 0;
  uint32_t dwRegister = 0;
  uint32_t dwLsb = 0;
  uint32_t dwBits = 0;
};

struct CExp {
  // A fresh record: empty stack, the frame base DW_OP_fbreg adds to.
  explicit CExp(uint32_t frameBase = 0) : dwFrameBase(frameBase) {}

  uint32_t bError = 0;
  uint32_t dwKind = kExpEmpty;
  uint32_t adwStack[kExpStackSize] = {};
  uint32_t dwTop = kExpStackBottom;
  uint32_t dwRegister = 0;
  uint32_t dwPieces = 0;
  CExpPiece aPiece[kExpMaxPieces];
  uint32_t dwFrameBase = 0;
  uint32_t bRegisterUsed = 0;
  uint32_t dwValidBits = 0;

  // Appends the state to the evaluation log (none: nothing).
  static void Dump(const CExp& exp, std::string* log);
};
