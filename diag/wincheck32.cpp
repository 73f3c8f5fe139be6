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
  limn::module::Session session;
  if (!limn::module::start(session)) return -1;
  limn::module::windows_version();
  limn::module::computer_and_user(session);
  limn::module::network_identity(session);
  limn::module::report_dns_domain(session);
  limn::module::group_memberships();
  limn::module::local_users(session);
  limn::module::domain_users(session);
  limn::module::network_adapters();
  limn::module::file_permissions(session);
  limn::module::finish();
  return 0;
}
