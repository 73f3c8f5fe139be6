// Seeds of the import module's reply parser: whole replies for described
// logs, as the agent writes them, and replies broken in the ways the module
// must refuse.
#include <string>
#include <vector>

#include "agent_fixture.h"
#include "seed_corpora.h"

namespace limn::test {

namespace {

// Notes are left out: their comment lines carry local times, and a seed
// must not depend on the zone it was made in.
std::string reply_of(test::LogCase log_case) {
  log_case.notes.clear();
  std::string text;
  for (const std::string& line : test::ReplyLines(log_case)) text += line + "\n";
  return text + "DATA 0000000003 LIMN_MEMORY_00001234\nEND \n";
}

}  // namespace

std::vector<Corpus> WslImportCorpora() {
  using namespace limn::test;
  LogCase full{Schedules()[0]};
  LogCase averaged{Schedules()[3]};
  LogCase eight{Schedules()[1]};
  eight.channels.assign(8, ThreeChannels()[0]);
  return {{"links/wsl/fuzz",
           "reply",
           {
               {"linear", TextBytes(reply_of(full))},
               {"linear_average", TextBytes(reply_of(averaged))},
               {"comment_lines", TextBytes("DEVICE_INFO 17 01/01/13 01:10  User Note: \"Installed\"\n"
                                           "DEVICE_INFO 17 Depth: 2.5(ft)\nDEVICE_INFO 17\n")},
               {"eight_channels", TextBytes(reply_of(eight))},
               {"error", TextBytes("ERROR File '/x.wsl' not found.\nEND \n")},
               {"blank_line", TextBytes("DEVICE_INFO 00 Level TROLL 700\n\nEND \n")},
               {"lower_case_hex", TextBytes("DEVICE_INFO 03 0000000000004a40\n")},
               {"unit_first", TextBytes("UNIT_INFO 0 0 1\nDEVICE_INFO 12 00002\n")},
               {"unit_counts", TextBytes("DEVICE_INFO 12 00001\nDEVICE_INFO 12 00010\n")},
               {"crlf_and_wide", TextBytes("device_info 01 4294967295\r\nDATA 4294967296 X\r\n")},
           }}};
}

}  // namespace limn::test
