// Test-only module: writes IDC file bytes from field values given in Octave.
//   bytes = idcwrite(blocks)
// blocks is a cell array of structures, one per block, in file order; the
// result is a uint8 row: the blocks followed by their correct check sum.
// Every block takes `type` and optionally `length` (declared body length),
// `spare` (header byte 1) and `body` (raw body bytes, replacing the fields):
//   0  text
//   1  version_minor version_major group class serial_no water_level device_id comment
//   2  time channel value word (equal-length vectors), count (stored count)
//   3  mask, channels (structure array: channel text multiplier offset description), count
//   4  words (12), mask, ranges (10)
//   5  start stop record_mode recorded_channels value1 value2 fix_counter mod_counter
//      mod_channel_low mod_channel fast_mod_counter endless newer
//   6, 7  flag;  8  capacity
// Texts are char or uint8 rows, so any byte can be written.
#include <mex.h>

#include "idc_writer.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace limn::test;

// Thrown for input that cannot be turned into a block; mexFunction catches it as std::exception
// and raises the Octave error only after the try block has ended.
struct BadInput : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Converts every element of a numeric or logical array to double, reading the raw data by its
// class. The class is checked inside the loop, so an empty array of any class, even a cell or char
// array, gives an empty vector, while a non-empty array of another class throws.
std::vector<double> values(const mxArray *a) {
  const size_t n = mxGetNumberOfElements(a);
  std::vector<double> v(n);
  const void *p = mxGetData(a);
  for (size_t i = 0; i < n; ++i) {
    switch (mxGetClassID(a)) {
      case mxDOUBLE_CLASS: v[i] = static_cast<const double *>(p)[i]; break;
      case mxSINGLE_CLASS: v[i] = static_cast<const float *>(p)[i]; break;
      case mxUINT8_CLASS: v[i] = static_cast<const uint8_t *>(p)[i]; break;
      case mxINT8_CLASS: v[i] = static_cast<const int8_t *>(p)[i]; break;
      case mxUINT16_CLASS: v[i] = static_cast<const uint16_t *>(p)[i]; break;
      case mxINT16_CLASS: v[i] = static_cast<const int16_t *>(p)[i]; break;
      case mxUINT32_CLASS: v[i] = static_cast<const uint32_t *>(p)[i]; break;
      case mxINT32_CLASS: v[i] = static_cast<const int32_t *>(p)[i]; break;
      case mxLOGICAL_CLASS: v[i] = mxGetLogicals(a)[i]; break;
      default: throw BadInput("unsupported number class");
    }
  }
  return v;
}

const mxArray *field(const mxArray *s, int index, const char *name) { return mxGetField(s, index, name); }

// Looks only at element 0, and a field that exists but is empty still counts as present, which is
// how `count` given as [] forces a stored count of 0 in the data and channel blocks.
bool has(const mxArray *s, const char *name) { return field(s, 0, name) != nullptr; }

// An absent or empty field gives `fallback`; otherwise only the first element is used, so `type`
// given as [2 3] reads as 2.
double num(const mxArray *s, const char *name, double fallback = 0, int index = 0) {
  const mxArray *f = field(s, index, name);
  if (!f || mxIsEmpty(f)) return fallback;
  return values(f).at(0);
}

// An absent field and an empty one both give an empty vector.
std::vector<double> nums(const mxArray *s, const char *name) {
  const mxArray *f = field(s, 0, name);
  return f ? values(f) : std::vector<double>{};
}

// Char elements keep the low 8 bits of each 16-bit mxChar, so any byte 0 to 255 can be written
// from a char row; numeric elements are taken one per byte.
std::string bytes(const mxArray *s, const char *name, int index = 0) {
  const mxArray *f = field(s, index, name);
  if (!f || mxIsEmpty(f)) return {};
  std::string out;
  if (mxIsChar(f)) {
    const mxChar *c = mxGetChars(f);
    for (size_t i = 0; i < mxGetNumberOfElements(f); ++i) out.push_back(static_cast<char>(c[i] & 0xFF));
  } else {
    for (double d : values(f)) out.push_back(static_cast<char>(static_cast<uint8_t>(d)));
  }
  return out;
}

// Going through int64_t makes negative values wrap and fractions truncate toward zero:
// as<uint8_t>(-1) is 255, as<uint32_t>(-1) is 0xFFFFFFFF and as<uint16_t>(2.9) is 2.
template <typename T>
T as(double d) {
  return static_cast<T>(static_cast<int64_t>(d));
}

Bytes body_of(const mxArray *s, int type) {
  // A `body` field replaces every type-specific field, so arbitrary bytes can follow any block
  // type.
  if (has(s, "body")) {
    const std::string b = bytes(s, "body");
    return Bytes(b.begin(), b.end());
  }
  switch (type) {
    case 0: return identification_body(bytes(s, "text"));
    case 1: {
      // Each field is read with fallback 0, so an omitted field is written as 0, not as the Device
      // default: no `version_major` gives 0, not 4, and no `device_id` gives an empty text.
      Device d;
      d.version_minor = as<uint8_t>(num(s, "version_minor"));
      d.version_major = as<uint8_t>(num(s, "version_major"));
      d.group = as<uint8_t>(num(s, "group"));
      d.device_class = as<uint8_t>(num(s, "class"));
      d.serial_no = as<uint32_t>(num(s, "serial_no"));
      d.water_level = as<uint8_t>(num(s, "water_level"));
      d.device_id = bytes(s, "device_id");
      d.comment = bytes(s, "comment");
      return device_body(d);
    }
    case 2: {
      const auto t = nums(s, "time"), c = nums(s, "channel"), v = nums(s, "value"), w = nums(s, "word");
      // An absent field reads as empty, so leaving out all four gives zero records, while leaving
      // out only some of them throws.
      if (c.size() != t.size() || v.size() != t.size() || w.size() != t.size())
        throw BadInput("time, channel, value and word differ in length");
      std::vector<Record> records;
      for (size_t i = 0; i < t.size(); ++i)
        records.push_back({t[i], as<uint8_t>(c[i]), static_cast<float>(v[i]), as<uint32_t>(w[i])});
      std::optional<int32_t> count;
      // Only an explicit `count` overrides; without it data_body stores the real number of
      // records.
      if (has(s, "count")) count = as<int32_t>(num(s, "count"));
      return data_body(records, count);
    }
    case 3: {
      std::vector<Channel> list;
      // A `channels` field that is not a structure array is ignored and yields an empty list; each
      // element is read at its own index, with multiplier defaulting to 1 and the other numbers to
      // 0.
      if (const mxArray *cs = field(s, 0, "channels"); cs && mxIsStruct(cs)) {
        for (size_t i = 0; i < mxGetNumberOfElements(cs); ++i) {
          const int k = static_cast<int>(i);
          list.push_back({as<uint8_t>(num(cs, "channel", 0, k)), bytes(cs, "text", k),
                          static_cast<float>(num(cs, "multiplier", 1, k)),
                          static_cast<float>(num(cs, "offset", 0, k)), bytes(cs, "description", k)});
        }
      }
      std::optional<uint16_t> count;
      if (has(s, "count")) count = as<uint16_t>(num(s, "count"));
      // The mask is passed as given, independent of how many channels are listed.
      return channels_body(as<uint16_t>(num(s, "mask")), list, count);
    }
    case 4: {
      Configuration c;
      const auto w = nums(s, "words"), r = nums(s, "ranges");
      // Values beyond the fixed array sizes are dropped, and missing ones stay zero.
      for (size_t i = 0; i < w.size() && i < c.words.size(); ++i) c.words[i] = as<uint32_t>(w[i]);
      for (size_t i = 0; i < r.size() && i < c.ranges.size(); ++i) c.ranges[i] = static_cast<float>(r[i]);
      c.mask = as<uint16_t>(num(s, "mask"));
      return configuration_body(c);
    }
    case 5: {
      Recording r;
      r.start = as<uint32_t>(num(s, "start"));
      r.stop = as<uint32_t>(num(s, "stop"));
      r.record_mode = as<uint16_t>(num(s, "record_mode"));
      r.recorded_channels = as<uint16_t>(num(s, "recorded_channels"));
      r.value1 = static_cast<float>(num(s, "value1"));
      r.value2 = static_cast<float>(num(s, "value2"));
      r.fix_counter = as<uint32_t>(num(s, "fix_counter"));
      r.mod_counter = as<uint16_t>(num(s, "mod_counter"));
      r.mod_channel_low = as<uint8_t>(num(s, "mod_channel_low"));
      r.mod_channel = as<uint8_t>(num(s, "mod_channel"));
      r.fast_mod_counter = as<uint16_t>(num(s, "fast_mod_counter"));
      r.endless = as<uint8_t>(num(s, "endless"));
      // Unlike the other fields this one defaults to 1, so an absent `newer` selects the newer
      // counter layout.
      r.newer = num(s, "newer", 1) != 0;
      return recording_body(r);
    }
    case 6:
    // Both flag blocks have a one-byte body.
    case 7: return {as<uint8_t>(num(s, "flag"))};
    case 8: return battery_body(as<uint8_t>(num(s, "capacity")));
    // An unknown type gets an empty body; build still writes its header.
    default: return {};
  }
}

// Blocks are written in cell order. The type read as double is truncated to int for body_of and
// then to one byte for the header, so type 258 gets the empty body of an unknown type under a
// header byte of 2.
Bytes build(const mxArray *blocks) {
  if (!mxIsCell(blocks)) throw BadInput("blocks must be a cell array of structures");
  FileWriter w;
  for (size_t i = 0; i < mxGetNumberOfElements(blocks); ++i) {
    const mxArray *s = mxGetCell(blocks, i);
    if (!s || !mxIsStruct(s) || !has(s, "type")) throw BadInput("each block needs a structure with a type");
    const int type = static_cast<int>(num(s, "type"));
    std::optional<uint32_t> length;
    // Only a present `length` field overrides the declared length; without it the length is left
    // to FileWriter.
    if (has(s, "length")) length = as<uint32_t>(num(s, "length"));
    w.block(static_cast<uint8_t>(type), body_of(s, type), length, as<uint8_t>(num(s, "spare")));
  }
  return w.with_checksum();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray *plhs[], int nrhs,
                                                                   const mxArray *prhs[]) {
  // snprintf cuts every message to at most 199 characters plus its terminating zero.
  char problem[200] = "";
  if (nrhs != 1) {
    std::snprintf(problem, sizeof problem, "idcwrite: one input (a cell array of blocks) required");
  } else {
    try {
      const Bytes b = build(prhs[0]);
      // The result is a 1-by-n uint8 row holding the blocks followed by the two check-sum bytes.
      plhs[0] = mxCreateNumericMatrix(1, b.size(), mxUINT8_CLASS, mxREAL);
      std::copy(b.begin(), b.end(), static_cast<uint8_t *>(mxGetData(plhs[0])));
    } catch (const std::exception &e) {
      std::snprintf(problem, sizeof problem, "idcwrite: %s", e.what());
    }
  }
  // Raised here, with no owning object alive.
  if (problem[0]) mexErrMsgIdAndTxt("idcwrite:input", "%s", problem);
}
