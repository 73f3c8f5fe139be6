// One owner for an mxArray until it is handed to the host: a result that is
// given up on an error path is destroyed, one that is returned is released.
// Include after mex.h.
#ifndef TRK_MX_OWNER_H
#define TRK_MX_OWNER_H

#include <memory>

namespace limn {

struct MxArrayDestroyer {
  void operator()(mxArray *a) const { mxDestroyArray(a); }
};

using MxOwner = std::unique_ptr<mxArray, MxArrayDestroyer>;

}  // namespace limn

#endif
