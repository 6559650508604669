// 8-bit text decoding: valid UTF-8 decodes to exactly its characters, anything else to one
// character per byte with plain ASCII kept.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string_view>

#include "core/Text.h"
#include "fuzz/Check.h"

namespace {

// Well-formed UTF-8 as RFC 3629 defines it: shortest forms only, no surrogates, nothing
// past U+10FFFF.
bool IsUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 1;
    char32_t code = lead;
    char32_t smallest = 0;
    if (lead >= 0x80) {
      if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, smallest = 0x80;
      } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, smallest = 0x800;
      } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, smallest = 0x10000;
      } else {
        return false;
      }
    }
    if (bytes.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const QString text = core::TextFromBytes(bytes);
  if (IsUtf8(bytes)) {
    FUZZ_CHECK(text.toUtf8() == QByteArray(bytes.data(), static_cast<qsizetype>(size)));
    return 0;
  }
  FUZZ_CHECK(text.size() == static_cast<qsizetype>(size));
  for (std::size_t i = 0; i < size; ++i) {
    const char16_t shown = text[static_cast<qsizetype>(i)].unicode();
    FUZZ_CHECK(data[i] < 0x80 ? shown == data[i] : shown >= 0x80);
  }
  return 0;
}
