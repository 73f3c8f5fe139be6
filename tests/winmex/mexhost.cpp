// mexhost MODULE NLHS [ARG...]: loads a .mexw64, calls its mexFunction once
// with the arguments and prints each output in the form tests/wine/mexhost_call.m
// prints an Octave value, so the two can be compared line by line.
//
//   s:TEXT   character row (s: alone is the empty text)
//   n:NUMBER double scalar
//   b:0|1    logical scalar
//   []       empty double
//   { ... }  a 1-by-N cell of the arguments between the braces ({ } is 0-by-0)
//
// Exit status: 0 after the call, 2 for a usage or load failure, 3 when the
// module raised a MEX error (printed as "error: ID: TEXT").
#include "mex.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace limn::test {
namespace {

using MexFunction = void (*)(int, mxArray **, int, const mxArray **);

struct ArrayDeleter {
  void operator()(mxArray *a) const { mxDestroyArray(a); }
};
using Array = std::unique_ptr<mxArray, ArrayDeleter>;

struct LibraryCloser {
  void operator()(HMODULE m) const { FreeLibrary(m); }
};
using Library = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryCloser>;

[[noreturn]] void usage(const char *why) {
  std::fprintf(
      stderr, "mexhost: %s\nusage: mexhost MODULE NLHS [s:TEXT | n:NUMBER | b:0|1 | [] | { ... }]...\n", why);
  std::exit(2);
}

Array parse_one(char **&arg, char **end);

Array parse_cell(char **&arg, char **end) {
  std::vector<Array> entries;
  while (arg != end && std::strcmp(*arg, "}") != 0) entries.push_back(parse_one(arg, end));
  if (arg == end) usage("missing }");
  ++arg;
  // "{ }" is MATLAB's {}: 0-by-0.
  Array cell(mxCreateCellMatrix(entries.empty() ? 0 : 1, entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) mxSetCell(cell.get(), i, entries[i].release());
  return cell;
}

Array parse_one(char **&arg, char **end) {
  const std::string text = *arg++;
  if (text == "{") return parse_cell(arg, end);
  if (text == "[]") return Array(mxCreateDoubleMatrix(0, 0, mxREAL));
  if (text.starts_with("s:")) return Array(mxCreateString(text.c_str() + 2));
  if (text.starts_with("n:")) {
    char *rest = nullptr;
    const double value = std::strtod(text.c_str() + 2, &rest);
    if (text.size() == 2 || *rest != '\0') usage(("not a number: " + text).c_str());
    return Array(mxCreateDoubleScalar(value));
  }
  if (text == "b:0" || text == "b:1") return Array(mxCreateLogicalScalar(text == "b:1"));
  usage(("unknown argument " + text).c_str());
}

std::string number(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

const char *class_name(mxClassID id) {
  switch (id) {
    case mxCELL_CLASS: return "cell";
    case mxSTRUCT_CLASS: return "struct";
    case mxLOGICAL_CLASS: return "logical";
    case mxCHAR_CLASS: return "char";
    case mxDOUBLE_CLASS: return "double";
    case mxSINGLE_CLASS: return "single";
    case mxINT8_CLASS: return "int8";
    case mxUINT8_CLASS: return "uint8";
    case mxINT16_CLASS: return "int16";
    case mxUINT16_CLASS: return "uint16";
    case mxINT32_CLASS: return "int32";
    case mxUINT32_CLASS: return "uint32";
    case mxINT64_CLASS: return "int64";
    case mxUINT64_CLASS: return "uint64";
    default: return "unknown";
  }
}

// Characters outside printable ASCII as \xHH (\x{HHHH} above a byte).
std::string quoted(const mxChar *chars, size_t n) {
  std::string out = "'";
  for (size_t i = 0; i < n; ++i) {
    char buf[12];
    if (chars[i] >= 0x20 && chars[i] < 0x7f && chars[i] != '\\' && chars[i] != '\'')
      out += static_cast<char>(chars[i]);
    else if (chars[i] < 256)
      std::snprintf(buf, sizeof buf, "\\x%02X", chars[i]), out += buf;
    else
      std::snprintf(buf, sizeof buf, "\\x{%04X}", chars[i]), out += buf;
  }
  return out + "'";
}

template <typename T>
double element(const mxArray *a, size_t i) {
  T v;
  std::memcpy(&v, static_cast<const char *>(mxGetData(a)) + i * sizeof v, sizeof v);
  return static_cast<double>(v);
}

double element_at(const mxArray *a, size_t i) {
  switch (mxGetClassID(a)) {
    case mxDOUBLE_CLASS: return element<double>(a, i);
    case mxSINGLE_CLASS: return element<float>(a, i);
    case mxLOGICAL_CLASS:
    case mxUINT8_CLASS: return element<uint8_t>(a, i);
    case mxINT8_CLASS: return element<int8_t>(a, i);
    case mxUINT16_CLASS: return element<uint16_t>(a, i);
    case mxINT16_CLASS: return element<int16_t>(a, i);
    case mxUINT32_CLASS: return element<uint32_t>(a, i);
    case mxINT32_CLASS: return element<int32_t>(a, i);
    case mxUINT64_CLASS: return element<uint64_t>(a, i);
    case mxINT64_CLASS: return element<int64_t>(a, i);
    default: return NAN;
  }
}

void show_value(const mxArray *a, const std::string &indent);

// One output: its class and size, then the characters, the numbers in
// column order, or one line per cell entry / struct field.
void show(const mxArray *a, const std::string &indent) {
  if (a == nullptr) {
    std::printf("<unset>\n");
    return;
  }
  show_value(a, indent);
}

// A cell entry or struct field never set is [] to MATLAB.
void show_entry(const mxArray *a, const std::string &indent) {
  if (a == nullptr) {
    std::printf("double 0x0\n");
    return;
  }
  show_value(a, indent);
}

void show_value(const mxArray *a, const std::string &indent) {
  const size_t n = mxGetNumberOfElements(a);
  std::printf("%s %zux%zu", class_name(mxGetClassID(a)), mxGetM(a), mxGetN(a));
  if (mxIsChar(a)) {
    std::printf(" %s\n", quoted(mxGetChars(a), n).c_str());
  } else if (mxIsCell(a)) {
    std::printf("\n");
    for (size_t i = 0; i < n; ++i) {
      std::printf("%s{%zu} = ", indent.c_str(), i + 1);
      show_entry(mxGetCell(a, i), indent + "  ");
    }
  } else if (mxIsStruct(a)) {
    std::printf("\n");
    const int fields = mxGetNumberOfFields(a);
    for (size_t i = 0; i < n; ++i)
      for (int f = 0; f < fields; ++f) {
        std::printf("%s(%zu).%s = ", indent.c_str(), i + 1, mxGetFieldNameByNumber(a, f));
        show_entry(mxGetFieldByNumber(a, i, f), indent + "  ");
      }
  } else {
    for (size_t i = 0; i < n; ++i) std::printf(" %s", number(element_at(a, i)).c_str());
    std::printf("\n");
  }
}

}  // namespace
}  // namespace limn::test

int main(int argc, char **argv) {
  using namespace limn::test;
  if (argc < 3) usage("too few arguments");
  char *rest = nullptr;
  const long nlhs = std::strtol(argv[2], &rest, 10);
  if (*rest != '\0' || rest == argv[2] || nlhs < 0 || nlhs > 16) usage("NLHS must be 0..16");

  const Library module(LoadLibraryA(argv[1]));
  if (!module) {
    std::fprintf(stderr, "mexhost: cannot load %s (error %lu)\n", argv[1], GetLastError());
    return 2;
  }
  auto entry =
      reinterpret_cast<MexFunction>(reinterpret_cast<void *>(GetProcAddress(module.get(), "mexFunction")));
  if (entry == nullptr) {
    std::fprintf(stderr, "mexhost: %s exports no mexFunction\n", argv[1]);
    return 2;
  }

  std::vector<Array> inputs;
  char **arg = argv + 3;
  while (arg != argv + argc) inputs.push_back(parse_one(arg, argv + argc));
  std::vector<const mxArray *> prhs;
  for (const auto &in : inputs) prhs.push_back(in.get());

  // One slot even without outputs, as MATLAB gives one for ans.
  std::vector<mxArray *> plhs(std::max(nlhs, 1L), nullptr);
  entry(static_cast<int>(nlhs), plhs.data(), static_cast<int>(prhs.size()), prhs.data());
  std::fflush(stdout);
  for (long i = 0; i < nlhs; ++i) {
    const Array out(plhs[i]);
    std::printf("out%ld = ", i + 1);
    show(out.get(), "  ");
  }
  return 0;
}
