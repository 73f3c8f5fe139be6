// Test-only module: drives the library's argument and result conversions
// from Octave.
//   [status, value, msg] = trkprobe('get_int', arg)
//   [status, value, msg] = trkprobe('get_bool', arg)
//   [status, text, msg]  = trkprobe('get_string', len, arg)
//   a                    = trkprobe('create_int', v)
//   [status, s, msg]     = trkprobe('insert', kind, value, index, field)
//        kind: 'num' | 'int' | 'bool' | 'string'; s is a 1x2 structure with
//        fields a, b (index and field are 0-based, as the library takes them)
//   msg                  = trkprobe('err_msg')      this copy's last error
//   trkprobe('set_err', text)
//   [status, path, msg]  = trkprobe('find_module', base, bits)
//   status               = trkprobe('popup', text)
//   trkprobe('console', title)   open_win, callback(0), callback(1), close_win
//   msg                  = trkprobe('peek_err', module_file)
//        the err_msg of another loaded module (its own library copy)
#include <mex.h>
#define TRK_HAVE_MXARRAY 1
#include "trk.h"

#include <cstring>
#include <dlfcn.h>

namespace {

// Operation names are read into plain buffers: a MATLAB error raised below
// must not skip a destructor.
struct Name {
  char text[64];
  bool is(const char *s) const { return std::strcmp(text, s) == 0; }
};

Name op_name(const mxArray *a) {
  Name n{};
  if (!mxIsChar(a) || mxGetString(a, n.text, sizeof n.text) != 0) n.text[0] = '\0';
  return n;
}

void put_status(int nlhs, mxArray *plhs[], int status, mxArray *value) {
  plhs[0] = mxCreateDoubleScalar(status);
  if (nlhs > 1)
    plhs[1] = value;
  else if (value != nullptr)
    mxDestroyArray(value);
  if (nlhs > 2) plhs[2] = mxCreateString(err_msg);
}

int insert(const Name &kind, mxArray *s, int index, int field, const mxArray *value) {
  if (kind.is("num")) return insert_num_field(s, index, field, mxGetScalar(value));
  if (kind.is("int")) return insert_int_field(s, index, field, static_cast<int>(mxGetScalar(value)));
  if (kind.is("bool")) return insert_bool_field(s, index, field, static_cast<int>(mxGetScalar(value)));
  char text[MAX_STRLEN + 1] = "";
  mxGetString(value, text, sizeof text);
  return insert_string_field(s, index, field, text);
}

}  // namespace

extern "C" TRK_API void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs < 1) mexErrMsgTxt("trkprobe: operation required");
  const Name op = op_name(prhs[0]);
  if (op.is("err_msg")) {
    plhs[0] = mxCreateString(err_msg);
    return;
  }
  if (op.is("peek_err") && nrhs == 2) {
    char path[4096];
    mxGetString(prhs[1], path, sizeof path);
    void *module = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
    const char *text = module != nullptr ? static_cast<const char *>(dlsym(module, "err_msg")) : nullptr;
    plhs[0] = text != nullptr ? mxCreateString(text) : mxCreateDoubleMatrix(0, 0, mxREAL);
    if (module != nullptr) dlclose(module);
    return;
  }
  if (op.is("set_err") && nrhs == 2) {
    mxGetString(prhs[1], err_msg, MAX_STRLEN + 1);
    return;
  }
  str_print(err_msg, 1, "");
  use_matlab = 1;
  if (op.is("get_int") && nrhs == 2) {
    int v = -12345;
    int rc = get_int_arg(&v, prhs[1]);
    put_status(nlhs, plhs, rc, mxCreateDoubleScalar(v));
  } else if (op.is("get_bool") && nrhs == 2) {
    int v = -1;
    int rc = get_bool_arg(&v, prhs[1]);
    put_status(nlhs, plhs, rc, mxCreateDoubleScalar(v));
  } else if (op.is("get_string") && nrhs == 3) {
    size_t len = static_cast<size_t>(mxGetScalar(prhs[1]));
    char buf[MAX_STRLEN + 1];
    std::memset(buf, 'Z', sizeof buf);
    buf[MAX_STRLEN] = '\0';
    if (len > sizeof buf) mexErrMsgTxt("trkprobe: len too large");
    int rc = get_string_arg(buf, len, prhs[2]);
    put_status(nlhs, plhs, rc, mxCreateString(rc == -1 ? "" : buf));
  } else if (op.is("find_module") && nrhs == 3) {
    char base[64];
    char path[MAX_STRLEN + 1] = "";
    mxGetString(prhs[1], base, sizeof base);
    int rc = find_module(base, static_cast<int>(mxGetScalar(prhs[2])), path, MAX_STRLEN);
    put_status(nlhs, plhs, rc, mxCreateString(path));
  } else if (op.is("popup") && nrhs == 2) {
    char text[MAX_STRLEN + 1];
    mxGetString(prhs[1], text, sizeof text);
    plhs[0] = mxCreateDoubleScalar(popup(text));
  } else if (op.is("console") && nrhs == 2) {
    char title[MAX_STRLEN + 1];
    mxGetString(prhs[1], title, sizeof title);
    open_win(title);
    callback(0);
    callback(1);
    callback(0);
    close_win();
  } else if (op.is("create_int") && nrhs == 2) {
    plhs[0] = create_int(static_cast<int>(mxGetScalar(prhs[1])));
  } else if (op.is("insert") && nrhs == 5) {
    const char *fields[] = {"a", "b"};
    mxArray *s = mxCreateStructMatrix(1, 2, 2, fields);
    int rc = insert(op_name(prhs[1]), s, static_cast<int>(mxGetScalar(prhs[3])),
                    static_cast<int>(mxGetScalar(prhs[4])), prhs[2]);
    put_status(nlhs, plhs, rc, s);
  } else {
    mexErrMsgTxt("trkprobe: unknown operation or wrong argument count");
  }
}
