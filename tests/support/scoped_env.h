// An environment variable set (or removed) for one scope and put back as it
// was, value or absence, when the scope ends, also when a test fails early.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>
#include <utility>

namespace limn::test {

class ScopedEnv {
 public:
  // nullopt removes the variable for the scope.
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = ::getenv(name_.c_str())) old_ = old;
    set(value);
  }
  // A null `value` removes the variable for the scope.
  ScopedEnv(std::string name, const char* value)
      : ScopedEnv(std::move(name), value ? std::optional<std::string>(value) : std::nullopt) {}
  ~ScopedEnv() { set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  // Another value within the same scope; the one from before the scope
  // still comes back at its end.
  void set(const std::optional<std::string>& value) {
#ifdef _WIN32
    // An empty value removes the variable.
    ::_putenv_s(name_.c_str(), value ? value->c_str() : "");
    if (name_ == "TZ") ::_tzset();
#else
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
    // The time functions take a new TZ at the next tzset().
    if (name_ == "TZ") ::tzset();
#endif
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace limn::test
