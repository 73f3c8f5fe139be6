// The agent's side of an agent link: the parent-process variable, read the
// same way on every platform (whether the parent lives is per platform).
#include "limn/parent_link.h"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace limn {

namespace {

// A decimal int at the start of `text` after blanks, with an optional sign;
// what follows the digits is ignored. False without digits or beyond an int.
bool leading_int(const char* text, long long& value) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  long long v = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    v = v * 10 + (*text - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) return false;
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
  long long id = 0;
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

}  // namespace limn
