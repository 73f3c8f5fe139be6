// wslimport: imports one In-Situ WSL log file through the agent wslagent32,
// which the module starts beside itself for every call.
//   [data, info, msg] = wslimport(file)
// data is the N-by-(C+1) matrix (serial dates, then one column per
// channel), info the 19-field device structure with the columns in
// info.units, msg the last message. No MATLAB error is raised: after a
// failure data (and info) are empty texts and msg says why.
#include <mex.h>
#define TRK_HAVE_MXARRAY 1
#include "trk.h"

#include <bit>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include "limn/agent_session.h"
#include "limn/folders.h"
#include "limn/prefault.h"
#include "limn/shared_block.h"
#include "mex_front_end.h"
#include "mx_owner.h"
#include "trk_log.h"
#include "wsl_grammar.h"
#include "wsl_reply.h"

extern "C" {
// Starts the agent for `path`, sends the request and parses the reply. The
// block name, the device record and the unit array are the caller's, to be
// freed with mxFree. 0 or -1 with the reason in err_msg.
TRK_API int request_import(const char* path, char** block_name, wsl_device** device, wsl_unit** units,
                           std::uint32_t* rows);
// Ends the link: the agent reads end of file and leaves with its block.
TRK_API int finish(void);
TRK_API char log_file[MAX_STRLEN + 1] = "";
}

namespace {

using limn::module::Reply;

namespace contract = limn::link::wsl;

// The link of the call under way: one agent at a time.
limn::AgentSession agent_link;

// How long finish() waits for the agent to leave, so that no agent and no
// block outlive the call that started them.
constexpr std::chrono::milliseconds kLeaveGrace{2000};

constexpr std::size_t kReplyChars = MAX_STRLEN;

enum InfoField {
  f_device_id,
  f_serial_no,
  f_firmware_version,
  f_latitude,
  f_longitude,
  f_elevation,
  f_device_name,
  f_site_name,
  f_logtype,
  f_logname,
  f_start_time,
  f_stop_time,
  f_recorded_channels,
  f_interval,
  f_duration,
  f_avg_count,
  f_sample_interval,
  f_comment,
  f_units,
  info_field_count
};
const char* info_fields[] = {"device_id",  "serial_no",       "firmware_version",  "latitude", "longitude",
                             "elevation",  "device_name",     "site_name",         "logtype",  "logname",
                             "start_time", "stop_time",       "recorded_channels", "interval", "duration",
                             "avg_count",  "sample_interval", "comment",           "units"};
static_assert(sizeof info_fields / sizeof *info_fields == info_field_count);

enum UnitField { u_channel, u_text, u_description, u_parameter, u_sensor, u_serial_no, unit_field_count };
const char* unit_fields[] = {"channel", "text", "description", "parameter", "sensor", "serial_no"};
static_assert(sizeof unit_fields / sizeof *unit_fields == unit_field_count);

// Log lines never replace the reason of a failure in err_msg.
void log_line(const char* format, ...) TRK_PRINTF(1, 2);
void log_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  limn::vlog_line(log_file, format, args);
  va_end(args);
}

int report(int error, const char* call) {
  errno = error;
  return report_err(error, call);
}

int link_failure(const limn::LinkResult& result) {
  if (result.step == limn::LinkStep::kAgentMissing) {
    str_cpy(err_msg, agent_link.failure_text(result).c_str(), MAX_STRLEN);
    return -1;
  }
  return report(result.error, agent_link.failure_text(result).c_str());
}

int start_agent() {
  const limn::LinkResult pipes = agent_link.open_pipes();
  if (!pipes.ok()) return link_failure(pipes);
  const auto agent = limn::AgentSession::beside_module(limn::module_file_name("wslimport"),
                                                       reinterpret_cast<const void*>(&request_import),
                                                       limn::program_file_name(contract::kAgentName));
  if (!agent) return -1;
  str_cpy(err_msg, "", MAX_STRLEN);
  const limn::LinkResult started =
      agent_link.start(limn::agent_command(*agent, contract::kAgentArguments, contract::kParentVariable));
  return started.ok() ? 0 : link_failure(started);
}

// The whole exchange: start, request, reply lines until END.
int import_reply(const char* path, Reply& reply) {
  init_log(log_file, "limnotrace.log", MAX_STRLEN);
  str_cpy(err_msg, "", MAX_STRLEN);
  log_line("Parent requests importing file '%s'\n", path);
  if (start_agent() != 0) return -1;
  // The request and the empty line after it go in one write: an agent that
  // refuses the file answers and leaves at once, and a second write would
  // then find the pipe closed.
  agent_link.send_line(std::string(contract::kRequestWord) + " " + path + "\n");
  // Whatever happened to the request, the agent's answer is read to its
  // end: an agent that has left has said all it had to say first.
  std::string line;
  while (agent_link.read_output_line(line, kReplyChars) != limn::LineRead::kEnd) {
    // Only the text before a NUL counts, as for any C string; a longer line
    // is taken cut to what the module reads.
    char word[21];
    if (str_scan(line.c_str(), nullptr, " %20s", word, static_cast<unsigned>(sizeof word)) == 0) continue;
    const int rc = limn::module::parse_reply_line(line.c_str(), reply);
    if (rc == limn::module::kEndOfReply) return 0;
    if (rc != 0) return -1;
  }
  log_line("%s", "Parent reached end of file.\n");
  str_cpy(err_msg, "Connection to wslagent32 lost before END.", MAX_STRLEN);
  return -1;
}

// Removes a block the agent could not remove itself: a killed agent leaves
// its name behind, made from the id of its only thread, the process id.
void remove_left_block(limn::ProcessId agent) {
  limn::SharedBlock::remove_left(contract::data_block_name(static_cast<std::uint32_t>(agent)));
}

int open_data_block(const std::string& name, limn::SharedBlock& block) {
  if (const int error = limn::SharedBlock::open(name, false, block); error != 0) {
    char call[MAX_STRLEN + 1];
    str_print(call, MAX_STRLEN, "OpenFileMapping(%s) failed", name.c_str());
    str_cpy(err_msg, limn::shared_block_refusal(error, name).c_str(), MAX_STRLEN);
    report(error, call);
    return -1;
  }
  return 0;
}

// A matrix made by the host's own zeros(). Octave copies the data of an
// array made with mxCreate* into an array of its own when the call returns
// (one more pass over fresh memory, 20 MB for a large log), but hands an
// array of its own back as it is. Through builtin, so that no zeros on the
// user's path stands in, and with the trap, so that a failure raises no
// error in the host. None unless it is a real double matrix of that size.
mxArray* host_zeros(std::uint32_t rows, mwSize columns) {
  const limn::MxOwner args[3] = {limn::MxOwner(mxCreateString("zeros")),
                                 limn::MxOwner(mxCreateDoubleScalar(rows)),
                                 limn::MxOwner(mxCreateDoubleScalar(static_cast<double>(columns)))};
  if (!args[0] || !args[1] || !args[2]) return nullptr;
  mxArray* in[3] = {args[0].get(), args[1].get(), args[2].get()};
  mxArray* out[1] = {nullptr};
  if (limn::MxOwner error(mexCallMATLABWithTrap(1, out, 3, in, "builtin")); error) return nullptr;
  limn::MxOwner m(out[0]);
  if (m && mxIsDouble(m.get()) && !mxIsComplex(m.get()) && !mxIsSparse(m.get()) && mxGetM(m.get()) == rows &&
      mxGetN(m.get()) == static_cast<std::size_t>(columns))
    return m.release();
  return nullptr;
}

// The block holds the matrix column by column, as MATLAB does.
mxArray* make_data_matrix(std::uint32_t rows, int columns, const limn::SharedBlock& block) {
  const std::uint64_t bytes = static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(columns) * 8;
  if (bytes > block.size()) {
    str_print(err_msg, MAX_STRLEN, "Data block %s too small: %llu bytes for %u rows of %d columns.",
              block.name().c_str(), static_cast<unsigned long long>(block.size()), rows, columns);
    return nullptr;
  }
  limn::MxOwner m(host_zeros(rows, static_cast<mwSize>(columns)));
  if (!m) {
    m.reset(mxCreateUninitNumericMatrix(rows, static_cast<mwSize>(columns), mxDOUBLE_CLASS, mxREAL));
    if (!m) {
      str_cpy(err_msg, "mxCreateDoubleMatrix() failed.", MAX_STRLEN);
      return nullptr;
    }
    limn::prefault(mxGetPr(m.get()), static_cast<std::size_t>(bytes), limn::PageUse::kWrite);
  }
  // Through the block's descriptor rather than the view (see
  // SharedBlock::read_at).
  if (const int error = block.read_at(0, mxGetPr(m.get()), static_cast<std::size_t>(bytes)); error != 0) {
    str_print(err_msg, MAX_STRLEN, "MapViewOfFile(%s) failed", block.name().c_str());
    report(error, "read_at");
    return nullptr;
  }
  return m.release();
}

void fill_units(mxArray* info, const Reply& reply) {
  const int count = static_cast<int>(reply.units.size());
  mxArray* units = mxCreateStructMatrix(1, static_cast<mwSize>(count), unit_field_count, unit_fields);
  if (units == nullptr) {
    str_cpy(err_msg, "calloc() failed.", MAX_STRLEN);
    return;
  }
  mxSetFieldByNumber(info, 0, f_units, units);
  for (int i = 0; i < count; ++i) {
    const wsl_unit& u = reply.units[static_cast<std::size_t>(i)];
    if (insert_num_field(units, i, u_channel, u.channel) || insert_string_field(units, i, u_text, u.text) ||
        insert_string_field(units, i, u_description, u.description) ||
        insert_string_field(units, i, u_parameter, u.parameter) ||
        insert_string_field(units, i, u_sensor, u.sensor) ||
        insert_int_field(units, i, u_serial_no, static_cast<int>(u.serial_no)))
      return;
  }
}

mxArray* make_info(const Reply& reply) {
  mxArray* info = mxCreateStructMatrix(1, 1, info_field_count, info_fields);
  if (info == nullptr) {
    str_cpy(err_msg, "calloc() failed.", MAX_STRLEN);
    return nullptr;
  }
  const wsl_device& d = reply.device;
  auto num = [info](int field, double value) { insert_num_field(info, 0, field, value); };
  auto whole = [info](int field, std::uint32_t value) {
    insert_int_field(info, 0, field, static_cast<int>(value));
  };
  auto text = [info](int field, const char* value) { insert_string_field(info, 0, field, value); };
  text(f_device_id, d.device_id);
  whole(f_serial_no, d.serial_no);
  num(f_firmware_version, d.firmware_version / 100.0);
  num(f_latitude, d.latitude);
  num(f_longitude, d.longitude);
  num(f_elevation, d.elevation);
  text(f_device_name, d.device_name);
  text(f_site_name, d.site_name);
  text(f_logtype, d.logtype);
  text(f_logname, d.logname);
  num(f_start_time, d.start_time);
  num(f_stop_time, d.stop_time);
  num(f_recorded_channels, d.recorded_channels);
  whole(f_interval, d.interval);
  whole(f_duration, d.duration);
  whole(f_avg_count, d.avg_count);
  whole(f_sample_interval, d.sample_interval);
  text(f_comment, d.comment);
  fill_units(info, reply);
  return info;
}

mxArray* empty_text() { return mxCreateString(""); }

// Outputs the call did not fill are empty texts; the message needs three.
const limn::module::OutputRule kOutputRule{[](int) { return empty_text(); }, 3};

// -1 with the message of the failing check.
int read_arguments(int nlhs, int nrhs, const mxArray* prhs[], char (&path)[MAX_STRLEN + 1]) {
  if (nrhs != 1) str_cpy(err_msg, "One input arguments required.", MAX_STRLEN);
  if (nlhs < 1 || nlhs > 3) str_cpy(err_msg, "One, two or three output arguments required.", MAX_STRLEN);
  if (err_msg[0] != '\0') return -1;
  if (!mxIsChar(prhs[0])) {
    str_cpy(err_msg, "File name argument required.", MAX_STRLEN);
    return -1;
  }
  if (get_string_arg(path, sizeof path, prhs[0]) != 0) return -1;
  // A line break would end the request early and name another file.
  if (std::strpbrk(path, "\r\n") != nullptr) {
    str_cpy(err_msg, "File name must not contain line breaks.", MAX_STRLEN);
    return -1;
  }
  if (!check_file(path)) {
    str_print(err_msg, MAX_STRLEN, "Input file %s not found.", path);
    return -1;
  }
  return 0;
}

// One call: the arrays it made go to the host's slots only at the end.
void import(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  char path[MAX_STRLEN + 1] = "";
  mxArray* data = nullptr;
  mxArray* info = nullptr;
  if (read_arguments(nlhs, nrhs, prhs, path) == 0) {
    Reply reply;
    const int rc = import_reply(path, reply);
    limn::SharedBlock block;
    if (rc != 0) {
      mexPrintf("Error: %s. \n", err_msg);
      flush();
    } else if (!reply.have_data || reply.units.empty()) {
      str_cpy(err_msg, "Incomplete reply: no DEVICE_INFO 12 or DATA line before END.", MAX_STRLEN);
    } else if (open_data_block(reply.block_name, block) == 0) {
      data = make_data_matrix(reply.rows, static_cast<int>(reply.units.size()), block);
      if (data != nullptr) {
        log_line("Parent imported %0d rows from %s\n", static_cast<int>(reply.rows), path);
        if (nlhs >= 2) info = make_info(reply);
      }
      block.reset();
    }
    finish();
  }
  if (nlhs >= 2) plhs[1] = info;
  // More outputs than three is an argument error: the message still comes last.
  limn::module::fill_outputs(nlhs, plhs, data != nullptr ? data : empty_text(), kOutputRule);
}

}  // namespace

extern "C" {

int request_import(const char* path, char** block_name, wsl_device** device, wsl_unit** units,
                   std::uint32_t* rows) {
  if (path == nullptr || block_name == nullptr || device == nullptr || units == nullptr || rows == nullptr) {
    str_cpy(err_msg, "Null pointer argument", MAX_STRLEN);
    return -1;
  }
  Reply reply;
  if (import_reply(path, reply) != 0) return -1;
  auto* d = static_cast<wsl_device*>(mxMalloc(sizeof(wsl_device)));
  auto* u = static_cast<wsl_unit*>(mxCalloc(reply.units.size() + 1, sizeof(wsl_unit)));
  auto* name = static_cast<char*>(mxMalloc(reply.block_name.size() + 1));
  if (d == nullptr || u == nullptr || name == nullptr) {
    mxFree(d);
    mxFree(u);
    mxFree(name);
    str_cpy(err_msg, "Malloc() failed", MAX_STRLEN);
    return -1;
  }
  *d = reply.device;
  if (!reply.units.empty()) std::memcpy(u, reply.units.data(), reply.units.size() * sizeof(wsl_unit));
  std::memcpy(name, reply.block_name.c_str(), reply.block_name.size() + 1);
  *device = d;
  *units = u;
  *block_name = name;
  *rows = reply.rows;
  return 0;
}

int finish(void) {
  const limn::ProcessId agent = agent_link.id();
  const limn::AgentStatus ended = agent_link.close(kLeaveGrace);
  // An agent that ended has no block any more unless it was killed (or the
  // host reaped it, status unknown); one still running keeps its own.
  if (ended.ended()) remove_left_block(agent);
  return 0;
}

TRK_API void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const limn::module::FailedCall failed{empty_text, kOutputRule, [] { finish(); }};
  limn::module::front_end(nlhs, plhs, failed, [&] {
    NaN = std::bit_cast<float>(std::uint32_t{0x7FC00000});
    import(nlhs, plhs, nrhs, prhs);
  });
}

}  // extern "C"
