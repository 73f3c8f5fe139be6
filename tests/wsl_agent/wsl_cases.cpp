// Test-only: writes the WSL logs the Octave tests import with wslimport, and
// beside them `expected.m`, which defines `cases`: per log its file, the
// matrix, the 19 info fields with their units, and the message an import
// must give, all made from the field values the logs were written from.
// Run it under the zone the import uses (limn::test::kZone).
//   wsl_cases FOLDER
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "agent_fixture.h"

namespace {

using namespace limn::test;

// Texts as char([...]): the bytes exactly, whatever the file's encoding.
std::string text_of(const std::string& s) {
  std::string out = "char([";
  for (unsigned char c : s) out += std::to_string(c) + " ";
  return out + "])";
}

std::string num(double v) { return Fmt("%.17g", v); }

struct Case {
  std::string name;
  Layout layout;
  LogCase log_case;
  std::string message;  // non-empty: the import fails with it
  bool prefix = false;  // the message starts so (it goes on with the agent's id)
};

std::string comment_of(const LogCase& s) {
  std::string comment;
  for (const std::string& line : CommentLines(s)) comment += line + "\n";
  return comment.substr(0, 512);  // the module keeps 512 characters
}

void write_case(std::ofstream& m, int k, const Case& c, const std::string& file) {
  const LogCase& s = c.log_case;
  const std::string at = "cases(" + std::to_string(k) + ").";
  m << at << "name = '" << c.name << "';\n";
  m << at << "file = " << text_of(file) << ";\n";
  m << at << "msg = " << text_of(c.message) << ";\n";
  m << at << "msg_prefix = " << (c.prefix ? "true" : "false") << ";\n";
  if (!c.message.empty()) {
    m << at << "data = '';\n" << at << "info = '';\n";
    return;
  }
  const std::vector<double> values = Matrix(s);
  m << at << "data = reshape([";
  for (double v : values) m << num(v) << " ";
  m << "], " << s.records.size() << ", " << s.channels.size() + 1 << ");\n";
  m << "i = struct();\n";
  m << "i.device_id = " << text_of(s.model) << ";\n";
  m << "i.serial_no = uint32(" << s.serial << ");\n";
  m << "i.firmware_version = " << num(s.firmware / 100.0) << ";\n";
  m << "i.latitude = " << num(s.latitude) << ";\n";
  m << "i.longitude = " << num(s.longitude) << ";\n";
  m << "i.elevation = " << num(s.elevation) << ";\n";
  m << "i.device_name = " << text_of(s.device_name_utf8) << ";\n";
  m << "i.site_name = " << text_of(s.site_name_sent) << ";\n";
  m << "i.logtype = " << text_of(s.schedule.word) << ";\n";
  m << "i.logname = " << text_of("Spring survey") << ";\n";
  m << "i.start_time = " << num(SerialDate(kJan2013)) << ";\n";
  m << "i.stop_time = " << num(s.schedule.stop_seconds ? SerialDate(s.schedule.stop_seconds) : 0.0) << ";\n";
  m << "i.recorded_channels = " << s.channels.size() + 1 << ";\n";
  m << "i.interval = uint32(" << s.schedule.interval << ");\n";
  m << "i.duration = uint32(" << s.schedule.duration << ");\n";
  m << "i.avg_count = uint32(" << s.schedule.avg_count << ");\n";
  m << "i.sample_interval = uint32(" << s.schedule.sample_interval << ");\n";
  m << "i.comment = " << text_of(comment_of(s)) << ";\n";
  m << "u = struct('channel', 1, 'text', 'date', 'description', 'Matlab serial date', "
       "'parameter', 'Days since Jan 1, 0 A.D.', 'sensor', 'Date and Time', 'serial_no', uint32(0));\n";
  for (std::size_t ch = 0; ch < s.channels.size(); ++ch) {
    const ChannelSpec& cs = s.channels[ch];
    m << "u(" << ch + 2 << ") = struct('channel', " << ch + 2 << ", 'text', " << text_of(cs.text)
      << ", 'description', " << text_of(cs.description) << ", 'parameter', " << text_of(cs.parameter)
      << ", 'sensor', " << text_of(cs.sensor) << ", 'serial_no', uint32(" << cs.serial << "));\n";
  }
  m << "i.units = u;\n" << at << "info = i;\n";
}

// Records and one note, all in the month of `month_start`.
LogCase one_month(std::uint32_t month_start) {
  LogCase s{Schedules()[1]};
  const std::uint32_t t = month_start + 10 * 86400 + 10 * 3600 + 30 * 60 + 15;  // the 11th, 10:30:15 UTC
  s.records = {{LogTime{t, 0}, t, {1.25f, 2.5f, 3.75f}}, {LogTime{t + 60, 0}, t + 60, {-1.0f, 0.5f, 7.0f}}};
  s.notes = {{w::ClassNoteBytes(LogTime{t, 0}, 0, w::TextPayload(u"Checked")), "User Note: \"Checked\"", t}};
  return s;
}

// `count` channels of the first one's kind.
LogCase channels(std::size_t count) {
  LogCase s{Schedules()[0]};
  s.notes.clear();
  s.channels.assign(count, ThreeChannels()[0]);
  for (RecordSpec& r : s.records) {
    r.values.clear();
    for (std::size_t c = 0; c < count; ++c) r.values.push_back(static_cast<float>(c) + 0.5f);
  }
  return s;
}

std::vector<Case> cases() {
  std::vector<Case> out;
  for (Layout layout : {Layout::kBinary, Layout::kText}) {
    const std::string suffix = layout == Layout::kBinary ? "_binary" : "_text";
    out.push_back({"full" + suffix, layout, LogCase{Schedules()[0]}, ""});
    for (const ScheduleSpec& sched : Schedules()) {
      if (std::string(sched.name) == "linear") continue;
      LogCase s{sched};
      s.notes.resize(3);
      out.push_back({sched.name + suffix, layout, s, ""});
    }
  }
  LogCase no_notes{Schedules()[0]};
  no_notes.notes.clear();
  out.push_back({"no_notes", Layout::kBinary, no_notes, ""});
  out.push_back({"january", Layout::kBinary, one_month(kJan2013), ""});
  out.push_back({"july", Layout::kText, one_month(kJul2013), ""});
  out.push_back({"eight_channels", Layout::kBinary, channels(8), ""});
  out.push_back({"nine_channels", Layout::kBinary, channels(9),
                 "Unit count too high: '00010' (10); logs of more than 8 channels cannot be imported."});
  LogCase empty{Schedules()[0]};
  empty.records.clear();
  // No records: a block of 0 bytes cannot be made.
  out.push_back({"no_records", Layout::kBinary, empty, "CreateFileMapping(LIMN_MEMORY_", true});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  try {
    const std::string folder = argv[1];
    std::ofstream m(folder + "/expected.m");
    m << "cases = struct([]);\n";
    int k = 0;
    for (Case& c : cases()) {
      const std::string file = folder + "/" + c.name + ".wsl";
      WriteLog(c.log_case, c.layout, file);
      write_case(m, ++k, c, file);
    }
    return m.good() ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wsl_cases: %s\n", e.what());
    return 1;
  }
}
