// The window endpoints' record reader and description parser on arbitrary
// bytes: a peer's stream and a description file are outside input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/window_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform::wire;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The stream arrives in pieces whose sizes the first byte chooses.
  size_t piece = bytes.empty() ? 1 : static_cast<unsigned char>(bytes[0]) % 64 + 1;
  RecordReader reader;
  Record record;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    std::string_view chunk = bytes.substr(at, piece);
    reader.Append(chunk.data(), chunk.size());
    RecordReader::Status status;
    while ((status = reader.Next(record, nullptr)) == RecordReader::Status::kRecord) {
      // What was read encodes back to a record that reads the same.
      std::string again = record.type == RecordType::kReply
                              ? EncodeReply(record.seq, record.result)
                              : EncodeMessage(record.type, record.seq, record.message);
      RecordReader check;
      Record copy;
      check.Append(again.data(), again.size());
      if (check.Next(copy, nullptr) != RecordReader::Status::kRecord || copy.seq != record.seq ||
          copy.message.copy_data != record.message.copy_data || copy.result != record.result) {
        std::abort();
      }
    }
    if (status == RecordReader::Status::kBad) break;
  }

  if (auto info = ParseInfo(bytes)) {
    auto again = ParseInfo(EncodeInfo(*info));
    if (!again || again->window.title != info->window.title ||
        again->window.window_class != info->window.window_class ||
        again->window.pid != info->window.pid || again->start_time != info->start_time) {
      std::abort();
    }
  }
  return 0;
}
