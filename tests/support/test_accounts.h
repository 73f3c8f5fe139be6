// Users and groups made for one test with the system's own tools (useradd,
// groupadd) under a random prefix, removed again when the object goes, also
// when the test fails. Needs root; available() says whether it can work.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace limn::test {

class TestAccounts {
 public:
  // `tag` keeps the names of different tests apart: "lt" + tag + 4 hex digits.
  explicit TestAccounts(const std::string& tag) {
    std::random_device rd;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(rd() & 0xffff));
    prefix_ = "lt" + tag + hex;
  }
  ~TestAccounts() {
    for (auto it = users_.rbegin(); it != users_.rend(); ++it) run("userdel " + *it);
    for (auto it = groups_.rbegin(); it != groups_.rend(); ++it) run("groupdel " + *it);
  }
  TestAccounts(const TestAccounts&) = delete;
  TestAccounts& operator=(const TestAccounts&) = delete;

  static bool available() { return ::geteuid() == 0 && run("command -v useradd groupadd >/dev/null"); }

  // A group named prefix + suffix.
  std::string add_group(const std::string& suffix) {
    const std::string name = prefix_ + suffix;
    if (!run("groupadd " + name)) throw std::runtime_error("groupadd " + name);
    groups_.push_back(name);
    return name;
  }

  // A user named prefix + suffix with its own primary group (also removed by
  // userdel) and the given supplementary groups, comma-separated.
  std::string add_user(const std::string& suffix, const std::string& full_name = "",
                       const std::string& supplementary = "") {
    const std::string name = prefix_ + suffix;
    std::string cmd = "useradd -M -N -g " + add_group(suffix + "g") + " -s /bin/sh";
    if (!full_name.empty()) cmd += " -c '" + full_name + "'";
    if (!supplementary.empty()) cmd += " -G " + supplementary;
    if (!run(cmd + " " + name)) throw std::runtime_error("useradd " + name);
    users_.push_back(name);
    return name;
  }

  const std::string& prefix() const { return prefix_; }

 private:
  // Tests running at once may hold the account files' lock a moment: retry.
  static bool run(const std::string& cmd) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (std::system((cmd + " >/dev/null 2>&1").c_str()) == 0) return true;
      ::usleep(500000);
    }
    return false;
  }

  std::string prefix_;
  std::vector<std::string> users_;
  std::vector<std::string> groups_;
};

}  // namespace limn::test
