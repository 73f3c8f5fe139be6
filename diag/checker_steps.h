// The steps of wincheck32, in the order the program runs them. Each step
// prints its own lines; a step that fails prints err_msg and empties it, and
// the next step runs all the same.
#ifndef LIMNOTRACE_CHECKER_STEPS_H
#define LIMNOTRACE_CHECKER_STEPS_H

#include <string>

namespace limn::module {

// What the first steps learn and the later ones use.
struct Session {
  std::string user;
  std::string computer;
  std::string logon_domain;
  std::string logon_server;
};

// Banner and user name; false when the user name cannot be read (the
// program then ends with exit code -1).
bool start(Session& s);
void windows_version();
void computer_and_user(Session& s);
void network_identity(Session& s);
void report_dns_domain(const Session& s);
void group_memberships();
void local_users(const Session& s);
void domain_users(const Session& s);
void network_adapters();
void file_permissions(const Session& s);
// The last error text and the final key wait.
void finish();

}  // namespace limn::module

#endif
