// Title, messages, progress dots and the final key prompt, shown through
// MATLAB inside a module and on the console in a program.
//
// Channels: a module's copy writes everything with mexPrintf, also in
// console mode; a console program's copy writes to stdout, and the key
// prompt to stderr (stdout may be a pipe to another program). The shared
// library decides at run time: MATLAB when use_matlab is set and a MEX host
// is present, the console otherwise. A console copy has no MATLAB to call:
// with use_matlab set it keeps the MATLAB mode's texts, and the message box
// and "pause" become their console forms.
#include "mex_host.h"

#include "trk.h"

#include "limn/console_input.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>

namespace {

#if defined(TRK_HOST_MEX)
constexpr const char* kAnyKeyName = "c_any_key";
#else
constexpr const char* kAnyKeyName = "any_key";
#endif

constexpr const char* kPrompt = " [Hit any key to end program] ";

bool matlab_mode() { return use_matlab != 0; }

// MATLAB commands (msgbox, pause) can be run.
bool matlab_available() { return matlab_mode() && trk_host_has_mex(); }

// To MATLAB's command window when there is one, else to `console`.
void print_to(FILE* console, const char* text) {
#if defined(TRK_HOST_MEX)
  (void)console;
  mexPrintf("%s", text);
#elif defined(TRK_HOST_HYBRID)
  if (matlab_available()) {
    mexPrintf("%s", text);
    return;
  }
  fputs(text, console);
#else
  fputs(text, console);
#endif
}

void print_out(const char* text) { print_to(stdout, text); }

void print_prompt(const char* text) { print_to(stderr, text); }

#if defined(TRK_HOST_MEX) || defined(TRK_HOST_HYBRID)
// Owns the MATLAB strings passed to msgbox.
class MatlabStrings {
 public:
  MatlabStrings(std::initializer_list<const char*> texts) {
    for (const char* t : texts) arrays_[size_++] = mxCreateString(t);
  }
  ~MatlabStrings() {
    for (int i = 0; i < size_; ++i)
      if (arrays_[i]) mxDestroyArray(arrays_[i]);
  }
  MatlabStrings(const MatlabStrings&) = delete;
  MatlabStrings& operator=(const MatlabStrings&) = delete;
  bool complete() const {
    for (int i = 0; i < size_; ++i)
      if (!arrays_[i]) return false;
    return true;
  }
  mxArray** data() { return arrays_; }
  int size() const { return size_; }

 private:
  mxArray* arrays_[4] = {};
  int size_ = 0;
};

int matlab_msgbox(const char* message) {
  MatlabStrings args{message, "Limnotrace", "error", "modal"};
  int status = args.complete() ? mexCallMATLAB(0, nullptr, args.size(), args.data(), "msgbox") : 1;
  if (status != 0) str_cpy(err_msg, "MEX error", MAX_STRLEN);
  return status;
}
#endif

void console_any_key() {
  flush();
  limn::KeyInput input;
  if (int rc = input.open(); rc != 0) {
    errno = rc;
    report_err(0, kAnyKeyName);
    return;
  }
  print_prompt(kPrompt);
  flush();
  input.wait(MAX_STRLEN);
  if (int rc = input.close(); rc != 0) {
    errno = rc;
    report_err(0, kAnyKeyName);
  }
  print_prompt("\n");
  flush();
}

}  // namespace

extern "C" {

void flush(void) {
  if (matlab_available()) return;
  // Standard input is left alone: in a program it may be a command pipe
  // whose buffered lines must not be lost.
  fflush(stdout);
#if !defined(TRK_HOST_MEX)
  fflush(stderr);
#endif
}

int open_win(const char* title) {
  if (matlab_mode()) return 0;
  print_out(title ? title : "");
  print_out("\n\n");
  flush();
  return 0;
}

int close_win(void) {
  print_out("\n");
  return 0;
}

int popup(const char* message) {
  const char* text = message ? message : "";
#if defined(TRK_HOST_MEX) || defined(TRK_HOST_HYBRID)
  if (matlab_available()) return matlab_msgbox(text);
#endif
  print_out(text);
  print_out("\n");
  flush();
  return 0;
}

void callback(int flag) {
  if (flag != 0) return;
  print_out(".");
  if (!matlab_mode()) flush();
}

void any_key(void) {
#if defined(TRK_HOST_MEX) || defined(TRK_HOST_HYBRID)
  if (matlab_available()) {
    mexPrintf("%s", kPrompt);
    mexEvalString("pause");
    mexPrintf("\n");
    return;
  }
#endif
  console_any_key();
}

}  // extern "C"
