// Test-only module: a body that ends as asked, run in the modules' front end.
//   [value, ..., msg] = frontprobe(how)
//        value 7 and the message "finished" when the body returns; after
//        one of our exceptions int32(-1), [] between and the message
//   frontprobe('raise', how)
//        the body run as charcells runs it: a failure is a MATLAB error
// how:
//   'none'        returns
//   'bad_alloc'   a vector asks for more memory than there is
//   'range'       std::out_of_range from std::string::substr
//   'system'      std::system_error
//   'partial'     sets output 2 to 'set before', then runs out of memory
//   'host'        raises a MATLAB error (identifier frontprobe:host), which
//                 must reach the host untouched
#include <mex.h>
#define TRK_HAVE_MXARRAY 1
#include "trk.h"

#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "mex_front_end.h"

namespace {

// Read into a plain buffer: a MATLAB error raised below must not skip a
// destructor.
struct Word {
  char text[32] = "";
  bool is(const char *s) const { return std::strcmp(text, s) == 0; }
};

Word word_of(const mxArray *a) {
  Word w;
  if (a == nullptr || !mxIsChar(a) || mxGetString(a, w.text, sizeof w.text) != 0) w.text[0] = '\0';
  return w;
}

// Ends as `how` says; returns normally only for 'none'.
void end_as(const Word &how, mxArray *plhs[]) {
  if (how.is("bad_alloc") || how.is("partial")) {
    if (how.is("partial")) plhs[1] = mxCreateString("set before");
    std::vector<double> huge;
    huge.reserve(huge.max_size());
  } else if (how.is("range")) {
    const std::string text = "abc";
    mexPrintf("%s", text.substr(5).c_str());
  } else if (how.is("system")) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "probe thread");
  } else if (how.is("host")) {
    mexErrMsgIdAndTxt("frontprobe:host", "raised by the host");
  }
}

}  // namespace

extern "C" TRK_API void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  const Word first = word_of(nrhs > 0 ? prhs[0] : nullptr);
  if (first.is("raise")) {
    const Word how = word_of(nrhs > 1 ? prhs[1] : nullptr);
    limn::module::run_guarded(
        [&] {
          end_as(how, plhs);
          plhs[0] = mxCreateDoubleScalar(7);
        },
        [](const char *message) { mexErrMsgTxt(message); });
    return;
  }
  limn::module::front_end(nlhs, plhs, {[] { return create_int(-1); }}, [&] {
    end_as(first, plhs);
    str_cpy(err_msg, "finished", MAX_STRLEN);
    limn::module::fill_outputs(nlhs, plhs, create_int(7));
  });
}
