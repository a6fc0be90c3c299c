// The updater's channel to its adapters: request blocks exchanged with the
// driver through two device I/O control codes, the device's name and
// information block, and the status word the driver keeps per device so that
// every updater instance sees the same state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fwdrv {

inline constexpr uint32_t kIoctlPlain = 0x222000;
inline constexpr uint32_t kIoctlUnit = 0x222004;
inline constexpr size_t kRequestHeader = 28;
inline constexpr size_t kInfoSize = 64;
inline constexpr size_t kMaxInterfaces = 256;
inline constexpr int kCommandTimeoutMs = 1000;

enum RequestCode : uint32_t {
  kReqName = 1001,
  kReqGetStatus = 1002,
  kReqSetStatus = 1003,
  kReqInfo = 1020,
  kReqVendor = 1041,
  kReqUnitInfo = 2021,
  kReqUnitVendor = 2041,
};

enum StatusBit {
  kBitForeign = 0,
  kBitTarget = 1,
  kBitLatest = 2,
  kBitQueued = 3,
  kBitRunning = 4,
  kBitFinished = 5,
  kBitFailed = 6,
};

// One open device of the driver's class.
class DriverHandle {
 public:
  virtual ~DriverHandle() = default;
  // Runs one device I/O control with `buffer` as input and output (its
  // whole size both ways); `returned` gets the bytes the driver gave back.
  // A call that does not finish within `timeout_ms` is cancelled and fails.
  virtual bool IoControl(uint32_t ioctl, std::vector<uint8_t>& buffer, size_t* returned,
                         int timeout_ms) = 0;
};

// The devices of the driver's class present on the system.
class DriverChannel {
 public:
  virtual ~DriverChannel() = default;
  // Paths of the present interfaces whose details could be read, in the
  // system's order, at most `max`.
  virtual std::vector<std::string> ListInterfaces(size_t max) = 0;
  // Opens a device for reading and writing, shared; nullptr on failure.
  virtual std::unique_ptr<DriverHandle> Open(const std::string& path) = 0;
};

// The fields of the 64-byte information block the updater uses.
struct DevInfoBlock {
  uint8_t bytes[kInfoSize] = {};

  std::string DeviceName() const;  // bytes 6-21, up to the terminating zero
  uint16_t Value() const { return U16(22); }
  uint16_t BlockSize() const { return U16(24); }
  uint16_t BlockCount() const { return U16(26); }
  uint32_t FirstAddress() const { return U32(28); }
  uint16_t TimeoutFactor() const { return U16(32); }
  uint8_t CmdBegin() const { return bytes[34]; }
  uint8_t CmdEnd() const { return bytes[35]; }
  uint8_t CmdWrite() const { return bytes[36]; }
  uint8_t CmdRead() const { return bytes[37]; }
  uint8_t CmdReset() const { return bytes[38]; }
  std::string FirmwareId() const;  // bytes 39-54
  uint32_t Key() const { return U32(55); }
  // Data requests wait f x 10 + 1000 ms.
  int DataTimeoutMs() const { return TimeoutFactor() * 10 + 1000; }

  uint16_t U16(size_t at) const { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }
  uint32_t U32(size_t at) const {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
  }
};

// A request block: header fields and the payload after byte 28.
struct DrvRequestBlock {
  std::vector<uint8_t> bytes;

  explicit DrvRequestBlock(size_t payload = 0) : bytes(kRequestHeader + payload, 0) {}
  uint8_t* Payload() { return bytes.data() + kRequestHeader; }
  void SetU16(size_t at, uint16_t v);
  void SetU32(size_t at, uint32_t v);
  uint32_t GetU32(size_t at) const;
};

class CDevDrvItem {
 public:
  // Reads the status (cleared when `clear_status` or bit 0 is set), the
  // driver key name and the information block; closes again afterwards.
  CDevDrvItem(DriverChannel& channel, std::string path, bool clear_status);
  CDevDrvItem(const CDevDrvItem&) = delete;
  CDevDrvItem& operator=(const CDevDrvItem&) = delete;

  bool Open();
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }

  // Sends `code` (mapped for the unit index) with `payload` bytes after the
  // header; `returned` gets the reply's payload length.
  bool Request(DrvRequestBlock& block, uint32_t code, size_t* returned, int timeout_ms);
  // A vendor command: command byte, value, block number, direction and data.
  bool Vendor(uint8_t command, uint16_t value, uint16_t block, uint32_t direction,
              std::vector<uint8_t>* data, size_t* returned, int timeout_ms);

  bool InitStatus(bool clear);
  bool ReadName();
  bool ReadInfo();

  // The whole status word, read under the status lock.
  bool ReadStatusWord(uint32_t* word);
  bool TestStatusBit(int n);
  bool SetStatusBit(int n);
  bool ClearStatusBit(int n);
  bool ResetDevice();

  const std::string& path() const { return path_; }
  bool valid() const { return valid_; }
  const std::string& key_name() const { return key_name_; }
  const DevInfoBlock& info() const { return info_; }
  int unit_index() const { return unit_index_; }

 private:
  bool ReadStatus(uint32_t* word);
  bool WriteStatus(uint32_t word);
  bool ChangeBit(int n, bool set);

  DriverChannel& channel_;
  std::string path_;
  bool valid_ = true;
  std::string key_name_ = "UnknownKey";
  DevInfoBlock info_;
  int unit_index_ = -1;
  std::unique_ptr<DriverHandle> handle_;
};

class CDevDrvList {
 public:
  explicit CDevDrvList(DriverChannel& channel) : channel_(channel) {}
  // Resets every device first when the configuration asks for it at exit.
  ~CDevDrvList();

  void SetResetAtExit(bool reset) { reset_at_exit_ = reset; }
  void Enumerate(bool clear_status);
  size_t Count() const { return items_.size(); }
  CDevDrvItem* GetItem(size_t index) const;
  CDevDrvItem* FindByKey(const std::string& name) const;

 private:
  DriverChannel& channel_;
  bool reset_at_exit_ = false;
  std::vector<std::unique_ptr<CDevDrvItem>> items_;
};

}  // namespace fwdrv
