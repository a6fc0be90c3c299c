// Small vector pictures made by hand for the tests: an enhanced metafile
// whose reference device has 100 pixels per inch (so at 100 dpi one device
// pixel is one picture pixel), and a placeable Windows metafile.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

namespace segmo_test {

inline void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}
inline void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v));
  s.push_back(static_cast<char>(v >> 8));
}
inline void PutF(std::string& s, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Put32(s, v);
}
inline uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return r | g << 8 | uint32_t{b} << 16; }

class EmfWriter {
 public:
  // A picture of `w` x `h` pixels at 100 dpi.
  EmfWriter(int32_t w, int32_t h, uint16_t handles = 8) {
    Put32(header_, 1);
    Put32(header_, 88);
    for (int32_t v : {0, 0, w - 1, h - 1}) Put32(header_, static_cast<uint32_t>(v));
    for (int32_t v : {0, 0, w * 254 / 10, h * 254 / 10}) Put32(header_, static_cast<uint32_t>(v));
    Put32(header_, 0x464D4520);
    Put32(header_, 0x10000);
    Put32(header_, 0);  // bytes, set at the end
    Put32(header_, 0);  // records
    Put16(header_, handles);
    Put16(header_, 0);
    for (int i = 0; i < 3; ++i) Put32(header_, 0);
    for (uint32_t v : {1000u, 1000u, 254u, 254u}) Put32(header_, v);
  }
  EmfWriter& Rec(uint32_t type, std::initializer_list<uint32_t> words) {
    std::string body;
    for (uint32_t w : words) Put32(body, w);
    return Raw(type, body);
  }
  EmfWriter& Raw(uint32_t type, const std::string& body) {
    Put32(records_, type);
    Put32(records_, static_cast<uint32_t>(8 + body.size()));
    records_ += body;
    ++count_;
    return *this;
  }
  // EMR_EXTTEXTOUTW of ASCII text at (x, y).
  EmfWriter& Text(int32_t x, int32_t y, const std::string& text, uint32_t options = 0) {
    std::string body;
    for (int i = 0; i < 4; ++i) Put32(body, 0);
    Put32(body, 1);
    PutF(body, 1);
    PutF(body, 1);
    Put32(body, static_cast<uint32_t>(x));
    Put32(body, static_cast<uint32_t>(y));
    Put32(body, static_cast<uint32_t>(text.size()));
    Put32(body, 76);  // the string follows the fixed part
    Put32(body, options);
    for (int i = 0; i < 4; ++i) Put32(body, 0);
    Put32(body, 0);
    for (char ch : text) Put16(body, static_cast<uint8_t>(ch));
    while (body.size() % 4) body.push_back('\0');
    return Raw(84, body);
  }
  // EMR_STRETCHDIBITS of a bitmap (`info`: its header and colour table)
  // from the source box (sx, sy, sw, sh) onto (dx, dy, dw, dh).
  EmfWriter& Bitmap(int32_t dx, int32_t dy, int32_t dw, int32_t dh, const std::string& info, const std::string& bits,
                    int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
    std::string body;
    for (int i = 0; i < 4; ++i) Put32(body, 0);
    for (int32_t v : {dx, dy, sx, sy, sw, sh}) Put32(body, static_cast<uint32_t>(v));
    const uint32_t fixed = 8 + 72;
    Put32(body, fixed);
    Put32(body, static_cast<uint32_t>(info.size()));
    Put32(body, fixed + static_cast<uint32_t>(info.size()));
    Put32(body, static_cast<uint32_t>(bits.size()));
    Put32(body, 0);
    Put32(body, 0x00CC0020);
    Put32(body, static_cast<uint32_t>(dw));
    Put32(body, static_cast<uint32_t>(dh));
    body += info + bits;
    while (body.size() % 4) body.push_back('\0');
    return Raw(81, body);
  }
  // A bitmap header of `w` x `h` (negative: rows from the top) at `depth`
  // bits, followed by `palette` (blue, green, red, 0 per entry).
  static std::string DibHeader(int32_t w, int32_t h, uint16_t depth, const std::string& palette = "") {
    std::string s;
    Put32(s, 40);
    Put32(s, static_cast<uint32_t>(w));
    Put32(s, static_cast<uint32_t>(h));
    Put16(s, 1);
    Put16(s, depth);
    for (int i = 0; i < 4; ++i) Put32(s, 0);
    Put32(s, static_cast<uint32_t>(palette.size() / 4));
    Put32(s, 0);
    return s + palette;
  }

  // EMR_EXTCREATEFONTINDIRECTW into `slot`.
  EmfWriter& Font(uint32_t slot, int32_t height, const std::string& face, int32_t escapement = 0) {
    std::string body;
    Put32(body, slot);
    for (int32_t v : {height, 0, escapement, 0, 400}) Put32(body, static_cast<uint32_t>(v));
    for (int i = 0; i < 8; ++i) body.push_back('\0');
    for (size_t i = 0; i < 32; ++i) Put16(body, i < face.size() ? static_cast<uint8_t>(face[i]) : 0);
    return Raw(82, body);
  }
  std::string Bytes() const {
    std::string eof;
    Put32(eof, 14);
    Put32(eof, 20);
    for (int i = 0; i < 3; ++i) Put32(eof, i == 2 ? 20 : 0);
    std::string all = header_ + records_ + eof;
    const uint32_t size = static_cast<uint32_t>(all.size()), n = count_ + 2;
    std::memcpy(&all[48], &size, 4);
    std::memcpy(&all[52], &n, 4);
    return all;
  }

 private:
  std::string header_, records_;
  uint32_t count_ = 0;
};

class WmfWriter {
 public:
  // Logical box (l, t, r, b) at `inch` units per inch, `objects` slots.
  WmfWriter(int16_t l, int16_t t, int16_t r, int16_t b, uint16_t inch, uint16_t objects = 4)
      : objects_(objects) {
    Put32(head_, 0x9AC6CDD7);
    Put16(head_, 0);
    for (int16_t v : {l, t, r, b}) Put16(head_, static_cast<uint16_t>(v));
    Put16(head_, inch);
    Put32(head_, 0);
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) sum ^= static_cast<uint16_t>(uint8_t(head_[i]) | uint8_t(head_[i + 1]) << 8);
    Put16(head_, sum);
  }
  // A record of 16-bit words.
  WmfWriter& Rec(uint16_t function, std::initializer_list<int> words) {
    std::string body;
    for (int w : words) Put16(body, static_cast<uint16_t>(w));
    return Raw(function, body);
  }
  WmfWriter& Raw(uint16_t function, std::string body) {
    if (body.size() % 2) body.push_back('\0');
    Put32(records_, static_cast<uint32_t>(3 + body.size() / 2));
    Put16(records_, function);
    records_ += body;
    return *this;
  }
  std::string Bytes() const {
    std::string eof;
    Put32(eof, 3);
    Put16(eof, 0);
    std::string meta;
    Put16(meta, 1);
    Put16(meta, 9);
    Put16(meta, 0x300);
    Put32(meta, static_cast<uint32_t>((18 + records_.size() + eof.size()) / 2));
    Put16(meta, objects_);
    Put32(meta, 0);
    Put16(meta, 0);
    return head_ + meta + records_ + eof;
  }

 private:
  std::string head_, records_;
  uint16_t objects_;
};

}  // namespace segmo_test
