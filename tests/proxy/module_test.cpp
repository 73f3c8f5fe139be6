// proxyfind.mex loaded as a library the way the probe loads it (this
// program exports the probe's stand-ins for the MEX host calls), and the
// probe's command line.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "limn/shared_library.h"
#include "program.h"
#include "temp_folder.h"

namespace {

// LIMN_BIN_DIR is a build-time define, so the tests load the module and run the probe from the
// build's output folder rather than from an installed copy.
const std::string kModule = std::string(LIMN_BIN_DIR) + "/proxyfind.mex";
const std::string kProbe = std::string(LIMN_BIN_DIR) + "/proxyfind32";

// The fixture opens the module afresh for each test; if the file cannot be loaded, the ASSERT in
// SetUp stops the test and prints the loader's error text.
class Module : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(library_.open(kModule)) << library_.error(); }
  // function<F> casts a looked-up symbol to a pointer of type F without any check, so F must match
  // the export's C signature; a missing name gives nullptr, which each test checks before calling.
  template <class F>
  F* function(const char* name) {
    return reinterpret_cast<F*>(library_.symbol(name));
  }
  limn::SharedLibrary library_;
};

TEST_F(Module, ExportsTheSystemsNamesAndNotItsInsides) {
  for (const char* name : {"mexFunction",
                           "get_proxy",
                           "detect_proxy",
                           "get_interface_nr",
                           "get_interface_status",
                           "get_ip_addresses",
                           "get_gateway_addresses",
                           "get_dhcp_servers",
                           "get_name_servers",
                           "resolve_name",
                           "ping_test",
                           "err_msg",
                           "use_matlab",
                           "append_descriptor",
                           "close_file",
                           "str_print",
                           "popup",
                           "any_key",
                           "report_err",
                           "init_buf",
                           "read_line"}) {
    EXPECT_NE(library_.symbol(name), nullptr) << name;
  }
  // Only names beginning with "m" (mexPrintf, mxCreateString) may resolve, because this program
  // exports them; the engine's and the module's internal names must not be visible at all.
  for (const char* name :
       {"duk_create_heap", "duk_eval_raw", "limn_pac_timed_out", "mexPrintf", "mxCreateString"}) {
    void* own = library_.symbol(name);
    // A host call the module uses resolves to this program's, not to one of its own.
    EXPECT_TRUE(own == nullptr || std::strncmp(name, "m", 1) == 0) << name;
  }
}

TEST_F(Module, NetworkFunctionsWorkThroughTheLoadedModule) {
  auto* interface_nr = function<int(const char*)>("get_interface_nr");
  auto* ping = function<int(const char*)>("ping_test");
  auto* resolve = function<int(const char*, char*, unsigned*)>("resolve_name");
  ASSERT_TRUE(interface_nr && ping && resolve);
  // The expected index is whatever this machine gave lo, read from sysfs; if the file cannot be
  // read, lo_index stays 0.
  std::ifstream lo("/sys/class/net/lo/ifindex");
  int lo_index = 0;
  lo >> lo_index;
  EXPECT_EQ(interface_nr("127.0.0.1"), lo_index);
  EXPECT_EQ(ping("127.0.0.1"), 0);
  char buffer[4] = "";
  unsigned size = sizeof buffer;
  EXPECT_EQ(resolve("127.0.0.1", buffer, &size), 122);
  EXPECT_EQ(size, 10u);
}

TEST_F(Module, ANullAnswerBufferIsRefused) {
  auto* get = function<int(char*)>("get_proxy");
  auto* detect = function<int(char*)>("detect_proxy");
  // err_msg is a char array inside the module, so its symbol address is the string itself and each
  // read sees the latest message.
  auto* message = reinterpret_cast<const char*>(library_.symbol("err_msg"));
  ASSERT_TRUE(get && detect && message);
  EXPECT_EQ(get(nullptr), -1);
  EXPECT_STREQ(message, "String parameter must not be NULL.");
  EXPECT_EQ(detect(nullptr), -1);
  EXPECT_STREQ(message, "String parameter must not be NULL.");
}

struct ProbeRun {
  int status = -1;
  std::string out;
};

// The command runs through /bin/sh -c so it can use redirections; stderr is inherited, so out
// holds only stdout unless the command itself adds 2>&1.
ProbeRun run(const std::string& command) {
  const limn::test::Run r = limn::test::run_program(
      {.args = {"/bin/sh", "-c", command}, .errors = limn::test::Launch::Errors::kInherit});
  return {r.exit_code, r.output};
}

// With two arguments the probe does nothing and exits 0; with one argument naming descriptor 9,
// closed by 9>&-, it exits 1 and prints nothing on either stream.
TEST(Probe, OtherArgumentCountsDoNothingAndABadDescriptorEndsWithOne) {
  ProbeRun many = run(kProbe + " 1 2 2>&1 </dev/null");
  EXPECT_EQ(many.status, 0);
  EXPECT_EQ(many.out, "");
  ProbeRun closed = run(kProbe + " 9 2>&1 </dev/null 9>&-");
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(closed.out, "");
}

TEST(Probe, WithoutItsModuleItSaysWhy) {
  const limn::test::TempFolder folder{"limn-probe"};
  const std::string dir = folder.path().string();
  const std::string copy = dir + "/proxyfind32";
  ASSERT_EQ(run("cp " + kProbe + " " + copy).status, 0);
  ProbeRun r = run(copy + " 1 </dev/null");
  EXPECT_EQ(r.status, 0);
  // The compared length is 1 for the newline, 12 for "Cannot load ", the folder, and 2 for "/p";
  // this leaves the rest of the file name and the loader's reason free.
  EXPECT_EQ(r.out.substr(0, 1 + 14 + dir.size()), "\nCannot load " + dir + "/p") << r.out;
}

}  // namespace
