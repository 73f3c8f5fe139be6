// The front end of every module that answers with its message rather than
// a MATLAB error: the catch-all of mex_guard.h, and one way to fill the
// outputs. Include after mex.h.
#ifndef LIMN_LIB_MEX_FRONT_END_H
#define LIMN_LIB_MEX_FRONT_END_H

#include <functional>
#include <utility>

#include "mex_guard.h"
#include "trk.h"

namespace limn::module {

// How a module's outputs are filled, of however many the caller asked for:
// every slot the host hands over is assigned (one even without outputs:
// ans), so that the host never reports an undefined output in place of the
// module's message. The first holds the module's value, the last err_msg,
// those between what `between` makes unless the call set them itself.
struct OutputRule {
  OutputRule(std::function<mxArray *(int slots)> between_maker = nullptr, int message_outputs = 2)
      : between(std::move(between_maker)), message_from(message_outputs) {}
  // An output between the first and the message, of `slots` in all; null: [].
  std::function<mxArray *(int slots)> between;
  // The fewest outputs that end with the message; fewer end with one more
  // output made as those between.
  int message_from;
};

// Inline, so that a module linked to libtrk64.so, which exports only the
// system's C names, has it too.
inline void fill_outputs(int nlhs, mxArray *plhs[], mxArray *first, const OutputRule &rule = {}) {
  const int slots = nlhs < 1 ? 1 : nlhs;
  const int last = slots - 1;
  const bool with_message = slots >= 2 && slots >= rule.message_from;
  plhs[0] = first;
  for (int i = 1; i <= last; ++i) {
    if (i == last && with_message)
      plhs[i] = mxCreateString(err_msg);
    else if (plhs[i] == nullptr)
      plhs[i] = rule.between ? rule.between(slots) : mxCreateDoubleMatrix(0, 0, mxREAL);
  }
}

// What a module answers when its call ends in one of our exceptions.
struct FailedCall {
  FailedCall(std::function<mxArray *()> first_maker, OutputRule output_rule = {},
             std::function<void()> releaser = nullptr)
      : first(std::move(first_maker)), rule(std::move(output_rule)), release(std::move(releaser)) {}
  // The first output.
  std::function<mxArray *()> first;
  OutputRule rule;
  // Gives back what the call still holds (an agent it started), before the
  // message is set; may be null.
  std::function<void()> release;
};

// One call of a module: err_msg emptied, MATLAB output on, `body()` run;
// an exception of ours ends the call with the exception's message in
// err_msg and the outputs of `failed`.
template <typename Body>
void front_end(int nlhs, mxArray *plhs[], const FailedCall &failed, Body &&body) {
  str_cpy(err_msg, "", MAX_STRLEN);
  use_matlab = 1;
  run_guarded(body, [&](const char *message) {
    if (failed.release) failed.release();
    str_cpy(err_msg, message, MAX_STRLEN);
    fill_outputs(nlhs, plhs, failed.first(), failed.rule);
  });
}

}  // namespace limn::module

#endif
