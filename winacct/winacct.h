/* The worker functions of the module winacct, exported beside mexFunction.
 * Results follow the library's conventions: 0 / -1 (or a status, a count,
 * null) with the reason of a failure in err_msg. */
#ifndef LIMN_WINACCT_H
#define LIMN_WINACCT_H

#include <stdint.h>

#include "trk.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Access modes of set_user_file_access. */
enum { WINACCT_GRANT_ACCESS = 1, WINACCT_DENY_ACCESS = 3, WINACCT_REVOKE_ACCESS = 4 };

typedef int (*winacct_name_fn)(void *context, const char *name);
typedef int (*winacct_access_fn)(void *context, const char *path, const char *account,
                                 const char *account_type, const char *access_mode, uint32_t mask,
                                 uint32_t inheritance);
typedef int (*winacct_open_file_fn)(void *context, const char *path, const char *user,
                                    const char *permissions, int locks);

/* Accounts and groups. */
TRK_API int get_user(char *buf);
TRK_API int check_user(const char *name);
TRK_API int check_group(const char *name);
TRK_API mxArray *get_users(void);
TRK_API mxArray *get_groups(void);
TRK_API int get_members(const char *group, void *context, winacct_name_fn callback);
TRK_API int get_memberships(const char *user, void *context, winacct_name_fn callback);

/* File permissions and inheritance. */
TRK_API int get_user_file_access(const char *path, const char *account, uint32_t *mask);
TRK_API int get_file_access(const char *path, void *context, winacct_access_fn callback);
TRK_API int set_user_file_access(const char *path, const char *account, int mode, uint32_t rights,
                                 uint32_t inheritance);
TRK_API int get_inherit_block(const char *path, int *flag);
TRK_API int set_inherit_block(const char *path, int flag);

/* Drives, shares and open files. */
TRK_API int locate_file(char *path, char *server, char *share, char *file_name, char *drive_kind);
TRK_API int get_open_files(const char *server, char *base_path, void *context, winacct_open_file_fn callback);
TRK_API int open_shared_file(const char *path, const char *mode, int share_flag);
TRK_API int close_shared_file(int number);

#ifdef __cplusplus
}
#endif

#endif
