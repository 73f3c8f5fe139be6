// Registry values and the registry editor's export files: the same on every
// platform (where the current user's key comes from is per platform).
#include "limn/registry.h"

#include "limn/utf_text.h"

namespace limn {
namespace {

// ASCII-only lowering that does not depend on the locale; the bytes of UTF-8 sequences pass
// unchanged.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = fold(c);
  return out;
}

// Newline is not a blank, because lines are split on it before scanning; a CR left over from CR LF
// counts as a blank.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// -1 marks a character that is not a hex digit, which ends a hex number.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A forward-only cursor over one logical line; no read past `end`.
struct Scanner {
  // p only moves forward; it may reach end but never passes it.
  const char* p;
  const char* end;

  bool at_end() const { return p >= end; }
  void skip_blanks() {
    while (p < end && is_blank(*p)) ++p;
  }
  bool take(char c) {
    if (p < end && *p == c) {
      ++p;
      return true;
    }
    return false;
  }
  // Case-insensitive literal.
  bool take_word(std::string_view word) {
    // The remaining length is checked first, so no byte past end is compared.
    if (static_cast<std::size_t>(end - p) < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      // The word must be given in lower case, because only the text side is folded.
      if (fold(p[i]) != word[i]) return false;
    }
    p += word.size();
    return true;
  }
  // Only blanks (or nothing) left.
  bool rest_blank() {
    skip_blanks();
    return at_end();
  }
  // A quoted text after its opening quote: \x stands for x; false when the
  // closing quote is missing.
  bool quoted(std::string& out) {
    // A backslash as the last character leaves the text unclosed, so the text fails.
    while (p < end) {
      char c = *p++;
      if (c == '"') return true;
      if (c == '\\') {
        if (p >= end) return false;
        c = *p++;
      }
      out.push_back(c);
    }
    return false;
  }
  // Up to `max_digits` hex digits, at least one; value in `out`.
  bool hex_number(std::size_t max_digits, std::uint32_t& out) {
    std::size_t n = 0;
    out = 0;
    while (p < end && hex_value(*p) >= 0) {
      // A digit beyond max_digits fails the whole number rather than stopping before it: "123"
      // with two digits allowed fails.
      if (++n > max_digits) return false;
      out = (out << 4) | static_cast<std::uint32_t>(hex_value(*p++));
    }
    return n > 0;
  }
  // "aa,bb , cc" up to the end of the line; an empty list is allowed.
  bool hex_bytes(std::vector<std::uint8_t>& out) {
    skip_blanks();
    if (at_end()) return true;
    for (;;) {
      skip_blanks();
      std::uint32_t byte = 0;
      if (!hex_number(2, byte)) return false;
      // A byte list longer than registry_value_limit fails rather than being cut.
      if (out.size() >= registry_value_limit) return false;
      out.push_back(static_cast<std::uint8_t>(byte));
      skip_blanks();
      if (at_end()) return true;
      if (!take(',')) return false;
      skip_blanks();
      if (at_end()) return true;  // a trailing comma is what line joins leave
    }
  }
};

// Appends the text as UTF-16 little-endian units plus a two-byte zero terminator: "A" gives 41 00
// 00 00.
void append_utf16le(std::vector<std::uint8_t>& out, std::string_view utf8) {
  for (char16_t unit : utf8_to_utf16(utf8)) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  out.push_back(0);
  out.push_back(0);
}

// Export files of the registry editor are UTF-16LE with a byte-order mark;
// everything else is taken as UTF-8 (or 8-bit) text.
std::string as_utf8(std::span<const std::uint8_t> bytes) {
  // The loop stops at the last whole pair, so an odd trailing byte is dropped.
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    return utf16_to_utf8(units);
  }
  std::size_t skip = 0;
  // A UTF-8 byte-order mark is skipped; bytes without any mark are kept as they are.
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) skip = 3;
  return std::string(reinterpret_cast<const char*>(bytes.data()) + skip, bytes.size() - skip);
}

// "HKCU\..." and "HKEY_CURRENT_USER\..." name the same key; case is ignored.
std::string normal_key(std::string_view path) {
  while (!path.empty() && is_blank(path.back())) path.remove_suffix(1);
  // Folding the whole path makes comparisons ignore case; "HKCU\Software" becomes
  // "hkey_current_user\software", while "hkcux" stays as it is.
  std::string key = folded(path);
  if (key == "hkcu" || key.starts_with("hkcu\\")) key = "hkey_current_user" + key.substr(4);
  return key;
}

// Fed one logical line at a time, it follows the wanted key through the file: it collects the
// key's values, merges later sections of the same key, and clears what was collected when the key
// or one of its ancestors is deleted.
class ExportParser {
 public:
  explicit ExportParser(std::string wanted) : wanted_(std::move(wanted)) {}

  void line(std::string_view text) {
    Scanner s{text.data(), text.data() + text.size()};
    s.skip_blanks();
    // Empty lines and comment lines are skipped, even before the header.
    if (s.at_end() || *s.p == ';') return;
    // Only the first line that is neither empty nor a comment is tested as a header; a file
    // without a header is parsed from that line on.
    if (!seen_header_) {
      seen_header_ = true;
      if (s.take_word("regedit4")) {
        eight_bit_ = true;
        return;
      }
      if (s.take_word("windows registry editor")) return;
    }
    // Value lines count only inside the wanted key; the lines of other keys and any other line are
    // ignored.
    if (*s.p == '[') {
      key_line(s);
    } else if (in_key_ && (*s.p == '"' || *s.p == '@')) {
      value_line(s);
    }
  }

  // Nullopt when the key never appeared, or when a deletion after its last section removed it.
  std::optional<RegistryKey> result() && {
    if (!found_) return std::nullopt;
    return std::move(key_);
  }

 private:
  void key_line(Scanner s) {
    ++s.p;
    // The search runs back to the last ']', so brackets inside the path stay in it; a line with no
    // ']' after '[' ends the current key.
    const char* close = s.end;
    while (close > s.p && close[-1] != ']') --close;
    if (close == s.p) {
      in_key_ = false;
      return;
    }
    std::string_view path(s.p, static_cast<std::size_t>(close - 1 - s.p));
    if (!path.empty() && path.front() == '-') {
      std::string gone = normal_key(path.substr(1));
      // "[-HKCU\A]" also deletes a wanted key "hkey_current_user\a\b", which lies below it; the
      // separator check keeps "hkey_current_user\ab" from matching.
      if (wanted_ == gone || (wanted_.starts_with(gone) && wanted_[gone.size()] == '\\')) {
        found_ = false;
        key_ = RegistryKey();
      }
      in_key_ = false;
      return;
    }
    // A repeated section of the wanted key sets found_ again and adds to the values already
    // collected.
    in_key_ = normal_key(path) == wanted_;
    if (in_key_) found_ = true;
  }

  void value_line(Scanner s) {
    std::string name;
    if (s.take('@')) {
      // The key's default value has the empty name.
    } else if (!s.take('"') || !s.quoted(name)) {
      return;
    }
    s.skip_blanks();
    if (!s.take('=')) return;
    s.skip_blanks();
    RegistryValue value;
    if (s.take('-')) {
      // "name"=- removes the value only when nothing but blanks follows the dash.
      if (s.rest_blank()) key_.remove(name);
      return;
    }
    if (s.take('"')) {
      std::string text;
      if (!s.quoted(text) || !s.rest_blank()) return;
      // Each UTF-8 byte yields at most one UTF-16 unit of two bytes, so half the limit bounds the
      // stored size.
      if (text.size() > registry_value_limit / 2) return;
      value.type = reg_sz;
      append_utf16le(value.data, text);
    } else if (s.take_word("dword:")) {
      std::uint32_t number = 0;
      if (!s.hex_number(8, number) || !s.rest_blank()) return;
      value.type = reg_dword;
      // The number is stored little-endian: dword:00000102 gives the bytes 02 01 00 00.
      for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
    } else if (s.take_word("hex")) {
      value.type = reg_binary;
      if (s.take('(')) {
        // hex(n): takes the type number n, written in hex; a plain hex: stays binary.
        if (!s.hex_number(8, value.type) || !s.take(')')) return;
      }
      if (!s.take(':') || !s.hex_bytes(value.data)) return;
      // Only REGEDIT4 files widen text data; in other files the bytes are kept as written.
      if (eight_bit_ && (value.type == reg_sz || value.type == reg_expand_sz)) widen(value.data);
    } else {
      return;
    }
    // Names differing only in case replace each other, so the last line wins.
    key_.set(std::move(name), std::move(value));
  }

  // REGEDIT4 writes text data as 8-bit bytes; the registry holds UTF-16LE.
  static void widen(std::vector<std::uint8_t>& data) {
    // Only the data up to its first zero byte is widened; the rest is dropped, and a fresh
    // two-byte terminator is appended.
    std::size_t n = 0;
    while (n < data.size() && data[n] != 0) ++n;
    std::vector<std::uint8_t> wide;
    append_utf16le(wide, std::string_view(reinterpret_cast<const char*>(data.data()), n));
    data = std::move(wide);
  }

  std::string wanted_;
  RegistryKey key_;
  bool found_ = false;
  // True only between the wanted key's section header and the next section header.
  bool in_key_ = false;
  bool seen_header_ = false;
  bool eight_bit_ = false;
};

}  // namespace

const RegistryValue* RegistryKey::find(std::string_view name) const {
  // Names are stored folded, so lookups ignore case.
  auto it = values_.find(folded(name));
  return it == values_.end() ? nullptr : &it->second;
}

std::optional<std::uint32_t> RegistryKey::dword(std::string_view name) const {
  const RegistryValue* v = find(name);
  // Binary data of exactly four bytes is also read as a dword.
  if (v == nullptr || v->data.size() != 4 || (v->type != reg_dword && v->type != reg_binary)) {
    return std::nullopt;
  }
  return std::uint32_t{v->data[0]} | (std::uint32_t{v->data[1]} << 8) | (std::uint32_t{v->data[2]} << 16) |
         (std::uint32_t{v->data[3]} << 24);
}

std::optional<std::string> RegistryKey::text(std::string_view name) const {
  const RegistryValue* v = find(name);
  if (v == nullptr || (v->type != reg_sz && v->type != reg_expand_sz)) return std::nullopt;
  std::u16string units;
  // Reads little-endian units up to the first zero unit; an odd last byte is ignored.
  for (std::size_t i = 0; i + 1 < v->data.size(); i += 2) {
    char16_t unit = static_cast<char16_t>(v->data[i] | (v->data[i + 1] << 8));
    if (unit == 0) break;
    units.push_back(unit);
  }
  return utf16_to_utf8(units);
}

// Once registry_key_value_limit distinct names are held, new names are dropped, but existing ones
// can still be replaced.
void RegistryKey::set(std::string name, RegistryValue value) {
  std::string key = folded(name);
  auto it = values_.find(key);
  if (it != values_.end()) {
    it->second = std::move(value);
  } else if (values_.size() < registry_key_value_limit) {
    values_.emplace(std::move(key), std::move(value));
  }
}

void RegistryKey::remove(std::string_view name) { values_.erase(folded(name)); }

std::optional<RegistryKey> parse_registry_export(std::span<const std::uint8_t> bytes,
                                                 std::string_view key_path) {
  const std::string text = as_utf8(bytes);
  // The wanted path is normalised like each section header, so any spelling of HKCU matches.
  ExportParser parser(normal_key(key_path));
  std::string logical;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* nl = p;
    while (nl < end && *nl != '\n') ++nl;
    std::string_view physical(p, static_cast<std::size_t>(nl - p));
    p = nl < end ? nl + 1 : end;
    while (!physical.empty() && is_blank(physical.back())) physical.remove_suffix(1);
    if (!logical.empty()) {
      // A continued line: its indentation is not part of the data.
      while (!physical.empty() && is_blank(physical.front())) physical.remove_prefix(1);
    }
    if (!physical.empty() && physical.back() == '\\') {
      physical.remove_suffix(1);
      logical.append(physical);
      // The last physical line ends the logical line even when it ends in a backslash.
      if (p < end) continue;
    } else {
      logical.append(physical);
    }
    // Each logical line reaches the parser once, joined without its backslashes: "hex:01,\"
    // followed by "  02" gives "hex:01,02".
    parser.line(logical);
    logical.clear();
  }
  return std::move(parser).result();
}

}  // namespace limn
