// Accounts and groups over the name service. There is no logon server: the
// name service is the one source, local files and directories alike.
#include <mex.h>
#define TRK_HAVE_MXARRAY 1
#include "trk.h"
#include "winacct.h"
#include "winacct_internal.h"

#include "limn/accounts.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Status of a group or user that the name service does not know
// (NERR_GroupNotFound, NERR_UserNotFound).
constexpr int kGroupNotFound = 2220;
constexpr int kUserNotFound = 2221;
constexpr int kPageSize = 100;

// One page of an enumeration, kept in the queue between the counting and
// the filling pass. It lives on MATLAB's heap like the queue's nodes.
struct Page {
  int count;
  struct {
    bool counted;
    char name[MAX_STRLEN + 1];
    char comment[MAX_STRLEN + 1];
  } entries[kPageSize];
};

struct QueueOwner {
  que_header* queue = que_create();
  ~QueueOwner() {
    if (!queue) return;
    que_exit(queue);
    que_free(queue);
  }
};

// Appends one entry, starting a new page when the last is full.
bool add_entry(que_header* queue, bool counted, const std::string& name, const std::string& comment) {
  auto* page = static_cast<Page*>(que_get_tail(queue));
  if (!page || page->count == kPageSize) {
    page = static_cast<Page*>(mxCalloc(1, sizeof(Page)));
    if (!page || !que_append(queue, page)) return false;
  }
  auto& e = page->entries[page->count++];
  e.counted = counted;
  str_cpy(e.name, name.c_str(), MAX_STRLEN);
  str_cpy(e.comment, comment.c_str(), MAX_STRLEN);
  return true;
}

void set_text(mxArray* cell, mwIndex index, const char* text) {
  mxArray* s = mxCreateString(text);
  if (!s) {
    str_cpy(err_msg, "mxCreateString() failed.", MAX_STRLEN);
    return;
  }
  mxSetCell(cell, index, s);
}

// Counting pass over the queue's pages, then the N-by-2 cell; null when
// nothing counted.
mxArray* cell_from_pages(que_header* queue) {
  mwSize n = 0;
  for (que_node* node = queue->head; node; node = node->next) {
    const auto* page = static_cast<const Page*>(node->item);
    for (int i = 0; i < page->count; ++i) n += page->entries[i].counted ? 1 : 0;
  }
  if (n == 0) return nullptr;
  mxArray* cell = mxCreateCellMatrix(n, 2);
  if (!cell) return nullptr;
  mwIndex row = 0;
  while (!que_is_empty(queue)) {
    auto* page = static_cast<Page*>(que_rem_head(queue));
    for (int i = 0; i < page->count; ++i) {
      const auto& e = page->entries[i];
      if (!e.counted) continue;
      set_text(cell, row, e.name);
      set_text(cell, row + n, e.comment);
      ++row;
    }
    mxFree(page);
  }
  return cell;
}

}  // namespace

namespace limn::module {

std::optional<Trustee> resolve_trustee(const char* account) {
  if (!account || !*account) {
    errno = ENOENT;
    return std::nullopt;
  }
  if (module::same_text_ignoring_case(account, kEveryone))
    return Trustee{Trustee::Kind::everyone, 0, kEveryone};
  if (account[0] == '@') {
    const auto group = limn::find_group(account + 1);
    if (!group) return std::nullopt;
    return Trustee{Trustee::Kind::group, group->id, group->name};
  }
  if (const auto user = limn::find_user(account)) return Trustee{Trustee::Kind::user, user->id, user->name};
  const int user_errno = errno;
  if (const auto group = limn::find_group(account))
    return Trustee{Trustee::Kind::group, group->id, group->name};
  if (errno == ENOENT) errno = user_errno;
  return std::nullopt;
}

}  // namespace limn::module

extern "C" int get_user(char* buf) {
  const auto me = limn::current_user();
  if (!me) {
    report_err(0, "GetUserName");
    return -1;
  }
  str_cpy(buf, me->name.c_str(), MAX_STRLEN);
  return 0;
}

extern "C" int check_user(const char* name) {
  const auto trustee = limn::module::resolve_trustee(name);
  if (!trustee) {
    report_err(0, "LookupAccountName");
    return 0;
  }
  if (trustee->kind == limn::module::Trustee::Kind::user) return 1;
  str_print(err_msg, MAX_STRLEN, "Name %s is not a user account. \n", name);
  return 0;
}

extern "C" int check_group(const char* name) {
  if (name && name[0] != '@' && !limn::module::same_text_ignoring_case(name, limn::module::kEveryone)) {
    // A user's private group shares its name: the group is what is asked.
    if (limn::find_group(name)) return 1;
  }
  const auto trustee = limn::module::resolve_trustee(name);
  if (!trustee) {
    report_err(0, "LookupAccountName");
    return 0;
  }
  if (trustee->kind != limn::module::Trustee::Kind::user) return 1;
  str_print(err_msg, MAX_STRLEN, "Name %s is not a group account. \n", name);
  return 0;
}

extern "C" mxArray* get_users(void) {
  QueueOwner pages;
  if (!pages.queue) return nullptr;
  const auto users = limn::list_users();
  if (errno != 0) report_err(errno, "NetQueryDisplayInformation");
  for (const auto& user : users) {
    if (!add_entry(pages.queue, limn::is_normal_account(user), user.name, user.full_name)) return nullptr;
  }
  return cell_from_pages(pages.queue);
}

extern "C" mxArray* get_groups(void) {
  QueueOwner pages;
  if (!pages.queue) return nullptr;
  const auto groups = limn::list_groups();
  if (errno != 0) report_err(errno, "NetQueryDisplayInformation");
  // Groups of the name service carry no comment.
  for (const auto& group : groups) {
    if (!add_entry(pages.queue, true, group.name, "")) return nullptr;
  }
  return cell_from_pages(pages.queue);
}

extern "C" int get_members(const char* group, void* context, winacct_name_fn callback) {
  const auto found = limn::find_group(group ? group : "");
  if (!found) {
    report_err(kGroupNotFound, "NetGroupGetUsers");
    return kGroupNotFound;
  }
  for (const auto& name : limn::group_member_names(*found)) callback(context, name.c_str());
  return 0;
}

extern "C" int get_memberships(const char* user, void* context, winacct_name_fn callback) {
  const auto found = limn::find_user(user ? user : "");
  if (!found) {
    report_err(kUserNotFound, "NetUserGetGroups");
    return kUserNotFound;
  }
  const auto ids = limn::user_group_ids(*found);
  if (ids.empty()) {
    const int status = errno;
    report_err(status, "NetUserGetGroups");
    return status ? status : -1;
  }
  for (const auto id : ids) {
    const auto g = limn::find_group(id);
    const std::string name = g ? g->name : std::to_string(id);
    callback(context, name.c_str());
  }
  return 0;
}
