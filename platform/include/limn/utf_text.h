// Conversions between the layer's UTF-8 texts and the system's UTF-16
// texts. The system's runtime turned each byte of an 8-bit text into the
// character of the same value; here texts are UTF-8, and a byte that does not
// start a valid UTF-8 sequence keeps that old meaning (the character of its
// value), so no input is ever rejected or read past its end.
#ifndef LIMN_PLATFORM_UTF_TEXT_H
#define LIMN_PLATFORM_UTF_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace limn {

// Decodes one character at `p` (p < end) and advances `p` past it. Valid
// means the shortest form of a scalar value up to U+10FFFF (no surrogates);
// anything else yields its first byte's value and advances one byte. The
// library's wide print decodes "%hs" with this too: one rule for every path.
inline char32_t next_utf8(const unsigned char*& p, const unsigned char* end) {
  const unsigned char lead = *p;
  std::size_t need = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    ++p;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    need = 1, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    need = 2, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    need = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    ++p;
    return lead;
  }
  if (static_cast<std::size_t>(end - p) <= need) {
    ++p;
    return lead;
  }
  for (std::size_t i = 1; i <= need; ++i) {
    if ((p[i] & 0xC0) != 0x80) {
      ++p;
      return lead;
    }
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++p;
    return lead;
  }
  p += need + 1;
  return cp;
}

inline void append_utf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

inline void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

inline std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) append_utf16(out, next_utf8(p, end));
  return out;
}

// Unpaired surrogates become U+FFFD.
inline std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

}  // namespace limn

#endif
