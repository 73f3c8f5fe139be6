// idcimport: imports one Keller IDC file.
//   [data, info, msg] = idcimport(path)
//   [data, info, msg] = idcimport(name, folder)      reads folder/name
// data is the N-by-4 matrix (serial date, channel, value, record word), the
// scalar 0 after a failure; info the 39-field device structure with the
// channel list in info.units; msg the last message (empty after a clean
// import). No MATLAB error is raised: after an argument error (a call
// without outputs is one) every requested output is assigned, 0 first, the
// empty info structure second, [] for any between, the message last.
#include <mex.h>
#define TRK_HAVE_MXARRAY 1
#include "trk.h"

#include "idc_info.h"
#include "mex_front_end.h"
#include "read_idcimport.h"

#include <bit>
#include <cstring>
#include <memory>

namespace {

// Field numbers of the info structure, in the order of info_fields.
enum InfoField {
  f_device_version,
  f_group,
  f_class,
  f_serial_no,
  f_water_level_configured,
  f_device_id,
  f_comment,
  f_battery_capacity,
  f_available_channels,
  f_p1_min,
  /* ... ranges ... */ f_device_type = f_p1_min + 10,
  f_conversion,
  f_installation_depth,
  f_height_of_wellhead,
  f_offset,
  f_water_density,
  f_measured_value,
  f_depth_to_water,
  f_start_time,
  f_stop_time,
  f_rec_fast_mod_counter,
  f_recorded_channels,
  f_record_mode,
  f_rec_fix_counter,
  f_rec_mod_counter,
  f_rec_mod_channel,
  f_rec_endless,
  f_water_level_converted,
  f_air_pressure_compensated,
  f_units,
  info_field_count
};

const char *info_fields[] = {"device_version",
                             "group",
                             "class",
                             "serial_no",
                             "water_level_configured",
                             "device_id",
                             "comment",
                             "battery_capacity",
                             "available_channels",
                             "p1_min",
                             "p1_max",
                             "p2_min",
                             "p2_max",
                             "t_min",
                             "t_max",
                             "tob1_min",
                             "tob1_max",
                             "tob2_min",
                             "tob2_max",
                             "device_type",
                             "conversion",
                             "installation_depth",
                             "height_of_wellhead",
                             "offset",
                             "water_density",
                             "measured_value",
                             "depth_to_water",
                             "start_time",
                             "stop_time",
                             "rec_fast_mod_counter",
                             "recorded_channels",
                             "record_mode",
                             "rec_fix_counter",
                             "rec_mod_counter",
                             "rec_mod_channel",
                             "rec_endless",
                             "water_level_converted",
                             "air_pressure_compensated",
                             "units"};
static_assert(sizeof info_fields / sizeof *info_fields == info_field_count);

enum UnitField { u_channel, u_text, u_offset, u_multiplier, unit_field_count };
const char *unit_fields[] = {"channel", "text", "offset", "multiplier"};
static_assert(sizeof unit_fields / sizeof *unit_fields == unit_field_count);

struct HostFree {
  void operator()(void *p) const { mxFree(p); }
};

// Builds the path from the inputs; -1 with the message of the failing check.
int read_arguments(int nlhs, int nrhs, const mxArray *prhs[], char (&path)[MAX_STRLEN + 1]) {
  if (nrhs != 1 && nrhs != 2) {
    str_cpy(err_msg, "One or two inputs required.", MAX_STRLEN);
    return -1;
  }
  if (nlhs < 1 || nlhs > 3) {
    str_cpy(err_msg, "One to three outputs required.", MAX_STRLEN);
    return -1;
  }
  if (nrhs == 1) return get_string_arg(path, sizeof path, prhs[0]) == 0 ? 0 : -1;
  // Folder, separator, then the name in the room that is left.
  if (get_string_arg(path, sizeof path, prhs[1]) != 0) return -1;
  str_cat(path, "/", MAX_STRLEN);
  const size_t used = std::strlen(path);
  return get_string_arg(path + used, sizeof path - used, prhs[0]) == 0 ? 0 : -1;
}

void fill_units(mxArray *info, const idc_channel *channels, int count) {
  mxArray *units = mxCreateStructMatrix(1, count, unit_field_count, unit_fields);
  if (!units) return;
  mxSetFieldByNumber(info, 0, f_units, units);
  for (int i = 0; i < count; ++i) {
    const idc_channel &c = channels[i];
    if (insert_num_field(units, i, u_channel, c.channel) || insert_string_field(units, i, u_text, c.text) ||
        insert_num_field(units, i, u_offset, c.offset) ||
        insert_num_field(units, i, u_multiplier, c.multiplier))
      return;
  }
}

// A failed insertion leaves its field empty and its message in err_msg.
void fill_info(mxArray *info, const idc_device &d, const idc_summary &s, const idc_channel *channels) {
  auto num = [info](int field, double value) { insert_num_field(info, 0, field, value); };
  auto text = [info](int field, const std::string &value) {
    insert_string_field(info, 0, field, value.c_str());
  };
  text(f_device_version, limn::decode::version_text(d));
  num(f_group, d.group);
  num(f_class, d.device_class);
  num(f_serial_no, d.serial_no);
  num(f_water_level_configured, d.water_level_config);
  text(f_device_id, d.device_id);
  text(f_comment, d.comment);
  num(f_battery_capacity, d.battery_capacity);
  num(f_available_channels, d.available_channels);
  for (int i = 0; i < IDC_RANGE_COUNT; ++i) num(f_p1_min + i, d.ranges[i]);
  const limn::decode::LevelConversion level = limn::decode::level_conversion(d, NaN);
  text(f_device_type, level.device_type);
  text(f_conversion, level.conversion);
  num(f_installation_depth, level.installation_depth);
  num(f_height_of_wellhead, level.height_of_wellhead);
  num(f_offset, level.offset);
  num(f_water_density, level.water_density);
  num(f_measured_value, level.measured_value);
  num(f_depth_to_water, level.depth_to_water);
  num(f_start_time, limn::decode::start_time_serial(s.word[IDC_SUMMARY_START_TIME]));
  num(f_stop_time, s.word[IDC_SUMMARY_STOP_VALUE]);
  num(f_rec_fast_mod_counter, d.fast_mod_counter);
  num(f_recorded_channels, d.recorded_channels);
  num(f_record_mode, d.record_mode);
  num(f_rec_fix_counter, d.fix_counter);
  num(f_rec_mod_counter, d.mod_counter);
  num(f_rec_mod_channel, d.mod_channel);
  num(f_rec_endless, d.endless);
  num(f_water_level_converted, d.water_level_converted);
  num(f_air_pressure_compensated, d.air_pressure_compensated);
  fill_units(info, channels, channels ? d.channel_count : 0);
}

mxArray *scalar_zero() {
  mxArray *a = mxCreateDoubleMatrix(1, 1, mxREAL);
  if (!a) str_cpy(err_msg, "mxCreateDoubleMatrix() failed.", MAX_STRLEN);
  return a;
}

void import(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  idc_device device{};
  idc_summary summary{};
  idc_channel *channel_slot = nullptr;
  char path[MAX_STRLEN + 1] = "";
  NaN = std::bit_cast<float>(0x7FC00000u);

  const bool argument_error = read_arguments(nlhs, nrhs, prhs, path) != 0;
  mxArray *info = nullptr;
  if (nlhs >= 2) plhs[1] = info = mxCreateStructMatrix(1, 1, info_field_count, info_fields);
  if (argument_error) {
    limn::module::fill_outputs(nlhs, plhs, scalar_zero());
    return;
  }

  // Every failure returns 0 as data so that the message reaches the caller.
  bool failed = false;
  if (!check_file(path)) {
    str_print(err_msg, MAX_STRLEN, "File %s not found.", path);
    failed = true;
  } else if (read_idcimport(path, plhs, &device, &summary, &channel_slot) == 0) {
    std::unique_ptr<idc_channel, HostFree> channels(channel_slot);
    if (info) fill_info(info, device, summary, channels.get());
    // A file without a data block still yields a matrix: 0 rows.
    if (!summary.word[IDC_SUMMARY_HAS_DATA]) plhs[0] = mxCreateDoubleMatrix(0, IDC_MATRIX_COLUMNS, mxREAL);
  } else {
    std::unique_ptr<idc_channel, HostFree> channels(channel_slot);
    failed = true;
  }
  if (failed) plhs[0] = scalar_zero();
  if (nlhs == 3) plhs[2] = mxCreateString(err_msg);
}

}  // namespace

extern "C" TRK_API void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  // As after a file that cannot be read: the info structure stays, and the
  // message needs all three outputs.
  const limn::module::FailedCall failed{scalar_zero, {nullptr, 3}};
  limn::module::front_end(nlhs, plhs, failed, [&] { import(nlhs, plhs, nrhs, prhs); });
}
