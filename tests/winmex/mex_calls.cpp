// libmex.dll for the Windows test host. There is no interpreter: output goes
// to standard output, a MEX error ends the process (the host makes one call
// per run, and a module raises its errors with nothing owning alive), and of
// the functions a module may call back only msgbox is known.
#define LIMN_MEX_BUILD 1
#include "mex.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace limn::test {
namespace {

// Exit status of a run that ended in a MEX error; mexhost.cpp documents it.
constexpr int kMexError = 3;

std::string text_of(const mxArray *a) {
  char *chars = a && mxIsChar(a) ? mxArrayToString(a) : nullptr;
  std::string text = chars ? chars : "";
  mxFree(chars);
  return text;
}

}  // namespace
}  // namespace limn::test

using namespace limn::test;

extern "C" {

int mexPrintf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
  return n;
}

void mexErrMsgIdAndTxt(const char *id, const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::printf("error: %s: ", id ? id : "");
  std::vprintf(format, args);
  std::printf("\n");
  va_end(args);
  std::fflush(stdout);
  std::exit(kMexError);
}

void mexErrMsgTxt(const char *text) { mexErrMsgIdAndTxt("", "%s", text ? text : ""); }

void mexWarnMsgTxt(const char *text) {
  std::printf("warning: %s\n", text ? text : "");
  std::fflush(stdout);
}

// "pause" waits for a key in MATLAB; the host is never interactive.
int mexEvalString(const char *command) { return command && std::strcmp(command, "pause") == 0 ? 0 : 1; }

int mexCallMATLAB(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[], const char *name) {
  if (name == nullptr || std::strcmp(name, "msgbox") != 0 || nrhs < 1 || nlhs != 0) return 1;
  std::printf("msgbox:");
  for (int i = 0; i < nrhs; ++i) std::printf(" [%s]", text_of(prhs[i]).c_str());
  std::printf("\n");
  std::fflush(stdout);
  return 0;
}

mxArray *mexCallMATLABWithTrap(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[], const char *name) {
  if (mexCallMATLAB(nlhs, plhs, nrhs, prhs, name) == 0) return nullptr;
  std::string message = "Undefined function '" + std::string(name ? name : "") + "' in the test host.";
  return mxCreateString(message.c_str());
}

}  // extern "C"
