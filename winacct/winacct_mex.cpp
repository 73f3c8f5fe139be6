// winacct(operation, ...) -> [result, err_msg]
// One dispatcher: the operation's name picks its input count and its
// worker; every argument is read here, every result built here.
#include <mex.h>
#define TRK_HAVE_MXARRAY 1
#include "trk.h"
#include "winacct.h"
#include "winacct_internal.h"
#include "rights.h"

#include "limn/mounts.h"
#include "limn/system_info.h"
#include "mex_front_end.h"
#include "mx_owner.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

// One value per operation; kOperations ties each value to its name and input count, and run
// switches on it.
enum class Op {
  get_user,
  check_user,
  check_group,
  get_users,
  get_groups,
  get_members,
  get_memberships,
  get_permission,
  get_permissions,
  set_permission,
  deny_permission,
  reset_permission,
  get_inherit_block,
  set_inherit_block,
  open_file,
  close_file,
  get_location,
  get_open_files,
};

struct Operation {
  const char* name;
  Op op;
  int inputs;  // the operation's name included
};

// Counts include the name, so set_permission's 5 inputs are the name, path, account, rights
// structure and inheritance structure.
constexpr Operation kOperations[] = {
    {"get_user", Op::get_user, 1},
    {"check_user", Op::check_user, 2},
    {"check_group", Op::check_group, 2},
    {"get_users", Op::get_users, 1},
    {"get_groups", Op::get_groups, 1},
    {"get_members", Op::get_members, 2},
    {"get_memberships", Op::get_memberships, 2},
    {"get_permission", Op::get_permission, 3},
    {"get_permissions", Op::get_permissions, 2},
    {"set_permission", Op::set_permission, 5},
    {"deny_permission", Op::deny_permission, 5},
    {"reset_permission", Op::reset_permission, 5},
    {"get_inherit_block", Op::get_inherit_block, 2},
    {"set_inherit_block", Op::set_inherit_block, 3},
    {"open_file", Op::open_file, 4},
    {"close_file", Op::close_file, 2},
    {"get_location", Op::get_location, 2},
    {"get_open_files", Op::get_open_files, 3},
};

// Matches in any letter case, so "GET_USER" finds get_user; an unknown name gives nullptr, which
// the dispatcher reports as -1 inputs required.
const Operation* find_operation(const char* name) {
  for (const auto& o : kOperations)
    if (limn::module::same_text_ignoring_case(o.name, name)) return &o;
  return nullptr;
}

// The inputs after the name, as the dispatcher sorts them into slots.
struct Slots {
  char name[MAX_STRLEN + 1] = "";
  char text[MAX_STRLEN + 1] = "";
  int value = -1;
};

// Sorts inputs by type, not by operation. A char second input goes to name and a numeric one to
// value; a char third input goes to text and a logical one to value (1 only for a non-empty true
// scalar); a numeric fourth input goes to value. Structures are left unread for run to take from
// prhs, and other types keep the defaults "" or -1.
int read_slots(int nrhs, const mxArray* prhs[], Slots& s) {
  if (nrhs > 1) {
    if (mxIsChar(prhs[1]) && get_string_arg(s.name, MAX_STRLEN, prhs[1]) != 0) return -1;
    if (mxIsNumeric(prhs[1]) && get_int_arg(&s.value, prhs[1]) != 0) return -1;
  }
  if (nrhs > 2) {
    if (mxIsChar(prhs[2]) && get_string_arg(s.text, MAX_STRLEN, prhs[2]) != 0) return -1;
    if (mxIsLogical(prhs[2]))
      s.value = mxGetNumberOfElements(prhs[2]) > 0 && mxIsLogicalScalarTrue(prhs[2]) ? 1 : 0;
  }
  if (nrhs > 3 && mxIsNumeric(prhs[3]) && get_int_arg(&s.value, prhs[3]) != 0) return -1;
  return 0;
}

// What this platform needs: /proc (accounts of open files, the mount table)
// and open-file-description locks, which came with Linux 3.15.
int check_os_version() {
  const auto v = limn::os_version();
  if (!v) {
    str_cpy(err_msg, "uname() failed!", MAX_STRLEN);
    return -1;
  }
  // Compares the major version before the minor: 3.14 fails, while 3.15 and 4.0 pass. An empty
  // mount table is also refused.
  if (v->major < 3 || (v->major == 3 && v->minor < 15) || limn::read_mount_table().empty()) {
    str_cpy(err_msg, "Limnotrace requires Linux 3.15 or higher with /proc mounted!", MAX_STRLEN);
    return -1;
  }
  return 0;
}

mxArray* empty_text() { return mxCreateString(""); }

// ---- structures ----------------------------------------------------------

// A 1x1 structure with these fields; null, with the reason in err_msg, when
// there is no memory.
mxArray* new_structure(int count, const char** names) {
  mxArray* s = mxCreateStructMatrix(1, 1, count, names);
  if (!s) str_cpy(err_msg, "calloc() failed.", MAX_STRLEN);
  return s;
}

// Takes the field count from the array's size, so the kFields lists need no separate count.
template <std::size_t N>
mxArray* new_structure(const char* (&names)[N]) {
  return new_structure(static_cast<int>(N), names);
}

// Field i is set by index, so the names and bits stay paired. For example, mask 0x80000001 with
// the file table sets GENERIC_READ and read_data true and every other field false.
mxArray* flags_structure(std::span<const limn::module::RightField> fields, uint32_t mask) {
  std::vector<const char*> names;
  for (const auto& f : fields) names.push_back(f.name);
  mxArray* s = new_structure(static_cast<int>(names.size()), names.data());
  if (!s) return nullptr;
  for (size_t i = 0; i < fields.size(); ++i)
    insert_bool_field(s, 0, static_cast<int>(i), (mask & fields[i].bit) != 0);
  return s;
}

// 1 for a folder, 0 for a regular file, -1 (with the message) otherwise.
int path_kind(const char* path) {
  // Checks for a folder first; a path of any other type gets the message.
  if (has_type(path, TRK_TYPE_DIR)) return 1;
  if (has_type(path, TRK_TYPE_FILE)) return 0;
  str_print(err_msg, MAX_STRLEN, "%s is neither a file nor a directory. \n", path);
  return -1;
}

// A one-element structure of exactly the given logical fields, read by name
// into a mask; -1 with the message of the first failing check.
int read_flags(const mxArray* arg, std::span<const limn::module::RightField> fields, uint32_t& mask) {
  if (!mxIsStruct(arg)) {
    str_cpy(err_msg, "Input argument must be a structure.", MAX_STRLEN);
    return -1;
  }
  if (mxGetNumberOfElements(arg) != 1) {
    str_cpy(err_msg, "Input argument must contain one (1) element.", MAX_STRLEN);
    return -1;
  }
  const int count = mxGetNumberOfFields(arg);
  if (count != static_cast<int>(fields.size())) {
    str_print(err_msg, MAX_STRLEN, "Input argument must contain %d fields instead of %d.",
              static_cast<int>(fields.size()), count);
    return -1;
  }
  // Zeroed only after the shape checks pass; a failing field later leaves the bits of the fields
  // read before it.
  mask = 0;
  for (const auto& f : fields) {
    const mxArray* v = mxGetField(arg, 0, f.name);
    if (!v || mxGetNumberOfElements(v) != 1) {
      str_print(err_msg, MAX_STRLEN, "Input field %s missing or invalid.", f.name);
      return -1;
    }
    if (!mxIsLogical(v)) {
      str_print(err_msg, MAX_STRLEN, "Input field %s is not a logical value", f.name);
      return -1;
    }
    // Only true sets a bit; fields are looked up by name, so their order in the input does not
    // matter.
    if (mxIsLogicalScalarTrue(v)) mask |= f.bit;
  }
  return 0;
}

int read_rights_inputs(const char* path, const mxArray* rights_arg, const mxArray* inheritance_arg,
                       uint32_t& rights, uint32_t& inheritance) {
  // A rights argument that is not a one-element structure goes to read_flags only for its error
  // message, which needs no existing path; otherwise the path's kind picks file or folder names
  // before anything changes.
  if (!mxIsStruct(rights_arg) || mxGetNumberOfElements(rights_arg) != 1)
    return read_flags(rights_arg, limn::module::file_rights(), rights);
  const int kind = path_kind(path);
  if (kind < 0) return -1;
  if (read_flags(rights_arg, limn::module::rights_of(kind == 1), rights) != 0) return -1;
  return read_flags(inheritance_arg, limn::module::inheritance_fields(), inheritance);
}

// ---- cells built in two passes -------------------------------------------

// The enumerations hand out one item per call of a callback: a first pass
// counts the items, a second fills a cell of that size. An item more in the
// second pass (one made in between) finds the cell full and is left out.
struct NameCell {
  mxArray* cell = nullptr;
  size_t next = 0;
  mwSize count = 0;
};

template <typename Cell>
bool full(const Cell* c) {
  // Bounded by the cell's real size, so an extra item in the second pass is dropped instead of
  // written past the end.
  return c->next >= mxGetNumberOfElements(c->cell);
}

template <typename Cell>
void append(Cell* c, mxArray* item) {
  mxSetCell(c->cell, static_cast<mwIndex>(c->next++), item);
}

// `pass(false)` counts into c.count, `pass(true)` fills c.cell; a pass that
// fails gives the empty text.
template <typename Cell, typename Pass>
mxArray* two_pass_cell(Cell& c, Pass pass) {
  // If the second pass yields fewer items than were counted, the last elements of the cell stay
  // empty.
  if (pass(false) != 0) return empty_text();
  // MxOwner keeps the cell until release(), so a failed second pass returns the empty text instead
  // of a partly filled cell.
  limn::MxOwner cell(mxCreateCellMatrix(c.count, 1));
  if (!cell) return empty_text();
  c.cell = cell.get();
  if (pass(true) != 0) return empty_text();
  return cell.release();
}

int count_name(void* context, const char*) {
  ++static_cast<NameCell*>(context)->count;
  return 0;
}

int store_name(void* context, const char* name) {
  auto* c = static_cast<NameCell*>(context);
  // Always returns 0, so a full cell does not end the enumeration early.
  if (!full(c)) append(c, mxCreateString(name));
  return 0;
}

using NameEnum = int (*)(const char*, void*, winacct_name_fn);

mxArray* names_cell(NameEnum enumerate, const char* key) {
  NameCell c;
  return two_pass_cell(c, [&](bool store) { return enumerate(key, &c, store ? store_name : count_name); });
}

struct StructCell {
  mxArray* cell = nullptr;
  size_t next = 0;
  mwSize count = 0;
  bool folder = false;
};

int count_access(void* context, const char*, const char*, const char*, const char*, uint32_t, uint32_t) {
  ++static_cast<StructCell*>(context)->count;
  return 0;
}

int store_access(void* context, const char*, const char* account, const char* type, const char* mode,
                 uint32_t mask, uint32_t inheritance) {
  static const char* kFields[] = {"account", "account_type", "access_mode", "permissions", "inheritance"};
  auto* c = static_cast<StructCell*>(context);
  // A structure that cannot be built returns -1, which get_file_access ORs into its result, so the
  // pass fails.
  if (full(c)) return 0;
  mxArray* s = new_structure(kFields);
  mxArray* rights = flags_structure(limn::module::rights_of(c->folder), mask);
  mxArray* inherit = flags_structure(limn::module::inheritance_fields(), inheritance);
  if (!s || !rights || !inherit) return -1;
  insert_string_field(s, 0, 0, account);
  insert_string_field(s, 0, 1, type);
  insert_string_field(s, 0, 2, mode);
  mxSetFieldByNumber(s, 0, 3, rights);
  mxSetFieldByNumber(s, 0, 4, inherit);
  append(c, s);
  return 0;
}

mxArray* permissions_cell(const char* path) {
  StructCell c;
  return two_pass_cell(c, [&](bool store) {
    if (!store) return get_file_access(path, &c, count_access);
    // Decided once before storing, so every permissions structure uses folder or file field names
    // to match the path.
    c.folder = has_type(path, TRK_TYPE_DIR) != 0;
    return get_file_access(path, &c, store_access);
  });
}

int count_open(void* context, const char*, const char*, const char*, int) {
  ++static_cast<StructCell*>(context)->count;
  return 0;
}

int store_open(void* context, const char* path, const char* user, const char* permissions, int locks) {
  static const char* kFields[] = {"file", "user", "permissions", "locks"};
  auto* c = static_cast<StructCell*>(context);
  if (full(c)) return 0;
  mxArray* s = new_structure(kFields);
  if (!s) return -1;
  insert_string_field(s, 0, 0, path);
  insert_string_field(s, 0, 1, user);
  insert_string_field(s, 0, 2, permissions);
  insert_num_field(s, 0, 3, locks);
  append(c, s);
  return 0;
}

mxArray* open_files_cell(const char* server, const char* base) {
  StructCell c;
  char path[MAX_STRLEN + 1];
  return two_pass_cell(c, [&](bool store) {
    // The call trims the path it is given: each pass starts from the base.
    str_cpy(path, base, MAX_STRLEN);
    return get_open_files(server, path, &c, store ? store_open : count_open);
  });
}

// The result of locate_file is ignored; the structure shows what it left behind, e.g. for a local
// fixed disc "non-removable disc" with an empty server, share and file name.
mxArray* location(const char* path) {
  static const char* kFields[] = {"drive_type", "server", "share", "file_name"};
  char work[MAX_STRLEN + 1], server[MAX_STRLEN + 1], share[MAX_STRLEN + 1], file_name[MAX_STRLEN + 1];
  // 24 characters plus the terminator, matching kKindCapacity.
  char kind[25];
  // locate_file trims the path it is given, so it works on a copy.
  str_cpy(work, path, MAX_STRLEN);
  locate_file(work, server, share, file_name, kind);
  mxArray* s = new_structure(kFields);
  if (!s) return empty_text();
  insert_string_field(s, 0, 0, kind);
  insert_string_field(s, 0, 1, server);
  insert_string_field(s, 0, 2, share);
  insert_string_field(s, 0, 3, file_name);
  return s;
}

// ---- the operations --------------------------------------------------------

mxArray* account_list(mxArray* list) {
  // An enumeration that found nothing is an empty list here, not a missing output.
  return list ? list : mxCreateCellMatrix(0, 2);
}

mxArray* run(Op op, int nrhs, const mxArray* prhs[], Slots& s) {
  switch (op) {
    case Op::get_user: {
      char user[MAX_STRLEN + 1] = "";
      return get_user(user) == 0 ? mxCreateString(user) : empty_text();
    }
    // Only a result of exactly 1 counts as true; errors and other values give false.
    case Op::check_user: return mxCreateLogicalScalar(check_user(s.name) == 1);
    case Op::check_group: return mxCreateLogicalScalar(check_group(s.name) == 1);
    case Op::get_users: return account_list(get_users());
    case Op::get_groups: return account_list(get_groups());
    case Op::get_members: return names_cell(get_members, s.name);
    case Op::get_memberships: return names_cell(get_memberships, s.name);
    case Op::get_permission: {
      uint32_t mask = 0;
      // Access is read first; the path's kind is needed only to choose the field names.
      if (get_user_file_access(s.name, s.text, &mask) != 0) return empty_text();
      const int kind = path_kind(s.name);
      if (kind < 0) return empty_text();
      mxArray* rights = flags_structure(limn::module::rights_of(kind == 1), mask);
      return rights ? rights : empty_text();
    }
    case Op::get_permissions: return permissions_cell(s.name);
    case Op::set_permission:
    case Op::deny_permission:
    case Op::reset_permission: {
      uint32_t rights = 0, inheritance = 0;
      // The change is attempted only when both structures read cleanly; in either case the answer
      // is whatever err_msg then holds.
      if (read_rights_inputs(s.name, prhs[3], prhs[4], rights, inheritance) == 0) {
        const int mode = op == Op::set_permission    ? WINACCT_GRANT_ACCESS
                         : op == Op::deny_permission ? WINACCT_DENY_ACCESS
                                                     : WINACCT_REVOKE_ACCESS;
        set_user_file_access(s.name, s.text, mode, rights, inheritance);
      }
      return mxCreateString(err_msg);
    }
    case Op::get_inherit_block: {
      int flag = -1;
      get_inherit_block(s.name, &flag);
      return mxCreateLogicalScalar(flag != 0);
    }
    // The flag comes from value, filled by a logical third input.
    case Op::set_inherit_block: set_inherit_block(s.name, s.value); return mxCreateString(err_msg);
    case Op::open_file: return create_int(open_shared_file(s.name, s.text, s.value));
    case Op::close_file: close_shared_file(s.value); return mxCreateString(err_msg);
    case Op::get_location: return location(s.name);
    case Op::get_open_files: return open_files_cell(s.name, s.text);
  }
  return empty_text();
}

}  // namespace

// Checks run in order: at least one input, a text name, the table's input count, then the slots.
// The output count is checked even after an earlier failure and overwrites that failure's message,
// and run is called only when nothing failed.
extern "C" TRK_API void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  limn::module::front_end(nlhs, plhs, {empty_text}, [&] {
    bool failed = false;
    const Operation* operation = nullptr;
    Slots slots;
    if (nrhs == 0) {
      str_cpy(err_msg, "One or more inputs required.", MAX_STRLEN);
      failed = true;
    } else {
      char name[MAX_STRLEN + 1] = "";
      if (get_string_arg(name, MAX_STRLEN, prhs[0]) != 0) {
        failed = true;
      } else {
        operation = find_operation(name);
        // An unknown name needs -1 inputs, so no input count matches it and its message names -1.
        const int required = operation ? operation->inputs : -1;
        if (nrhs != required) {
          str_print(err_msg, MAX_STRLEN, "%d input arguments required for %s.", required, name);
          failed = true;
        } else if (read_slots(nrhs, prhs, slots) != 0) {
          failed = true;
        }
      }
    }
    if (nlhs >= 3) {
      str_cpy(err_msg, "One or two outputs required.", MAX_STRLEN);
      failed = true;
    }
    // Runs on every call that passed the argument checks, reading the mount table each time.
    if (!failed && check_os_version() != 0) failed = true;
    // The result (the empty one after a failure), the message second of
    // two; more outputs are an argument error, answered with [] between.
    limn::module::fill_outputs(nlhs, plhs, failed ? empty_text() : run(operation->op, nrhs, prhs, slots));
  });
}
