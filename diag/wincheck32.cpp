// wincheck32: prints in one run what this computer says about the user, the
// domain, the groups, the network adapters and the permissions on a test
// file, the things the modules depend on. No arguments; the report goes to
// standard output and ends with a key wait (redirected input serves as the
// key).
#include "checker_steps.h"
#include "trk.h"

int main() {
  use_matlab = 0;
  str_print(err_msg, 1, "");
  wincheck::Session session;
  if (!wincheck::start(session)) return -1;
  wincheck::windows_version();
  wincheck::computer_and_user(session);
  wincheck::network_identity(session);
  wincheck::dns_domain(session);
  wincheck::group_memberships();
  wincheck::local_users(session);
  wincheck::domain_users(session);
  wincheck::network_adapters();
  wincheck::file_permissions(session);
  wincheck::finish();
  return 0;
}
