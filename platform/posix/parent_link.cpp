// The agent's side of an agent link: who the parent is and whether it lives.
#include "limn/parent_link.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <thread>

namespace limn {

namespace {

// A decimal int at the start of `text` after blanks, with an optional sign;
// what follows the digits is ignored. False without digits or beyond an int.
bool leading_int(const char* text, long& value) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  long v = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    v = v * 10 + (*text - '0');
    if (v > static_cast<long>(INT_MAX) + 1) return false;
  }
  v = negative ? -v : v;
  if (v > INT_MAX || v < INT_MIN) return false;
  value = v;
  return true;
}

}  // namespace

ParentLookup parent_from_environment(const char* variable, ProcessId& parent) {
  const char* value = variable != nullptr ? std::getenv(variable) : nullptr;
  if (value == nullptr || *value == '\0') return ParentLookup::kNoVariable;
  long id = 0;
  if (!leading_int(value, id)) return ParentLookup::kNoPid;
  parent = id;
  return parent_alive(parent) ? ParentLookup::kFound : ParentLookup::kNotRunning;
}

const char* parent_lookup_text(ParentLookup lookup) {
  switch (lookup) {
    case ParentLookup::kFound: return "";
    case ParentLookup::kNoVariable: return "GetEnvironmentVariable() failed.";
    case ParentLookup::kNoPid: return "GetEnvironmentVariable() returned no PID.";
    case ParentLookup::kNotRunning: return "OpenProcess() failed.";
  }
  return "";
}

bool parent_alive(ProcessId parent) {
  // 0 and negative ids name process groups, never one process.
  if (parent <= 0 || parent != static_cast<pid_t>(parent)) return false;
  const bool exists = ::kill(static_cast<pid_t>(parent), 0) == 0 || errno == EPERM;
  return exists && ::getppid() == parent;
}

bool parent_gone_within(ProcessId parent, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (parent_alive(parent)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace limn
