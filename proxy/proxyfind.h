/* The functions proxyfind.mex exports besides mexFunction and the runtime
 * library, with C linkage: proxy discovery (get_proxy, detect_proxy) and
 * the machine's network set-up. The network functions print their
 * diagnostics with mexPrintf (the MATLAB console, or the console of the
 * program that loaded the module) and return 0 / -1 or an error code; none
 * sets err_msg. A list is dotted addresses, each followed by a line feed,
 * in a buffer of `size` bytes (terminator included), written only on
 * success and cut short where it does not fit. */
#ifndef LIMN_PROXYFIND_H
#define LIMN_PROXYFIND_H

#include <stddef.h>

#include "trk.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ERROR_INSUFFICIENT_BUFFER, WSA_NOT_ENOUGH_MEMORY and WinINet's
 * ERROR_INTERNET_NAME_NOT_RESOLVED and ERROR_INTERNET_INTERNAL_ERROR. */
#define PROXYFIND_BUFFER_TOO_SMALL 122
#define PROXYFIND_NOT_ENOUGH_MEMORY 8
#define PROXYFIND_NAME_NOT_RESOLVED 12007
#define PROXYFIND_INTERNAL_ERROR 12004

/* answer: 512 bytes. */
TRK_API int get_proxy(char *answer);
TRK_API int detect_proxy(char *answer);

TRK_API int get_interface_nr(const char *address);
TRK_API int get_interface_status(int index);
TRK_API int get_ip_addresses(char *buffer, size_t size);
TRK_API int get_gateway_addresses(char *buffer, size_t size);
TRK_API int get_dhcp_servers(char *buffer, size_t size);
TRK_API int get_name_servers(char *buffer, size_t size);
/* 0, 8, 122 (with *size set to the length needed, terminator included) or
 * 12007; the buffer receives the dotted IPv4 address. */
TRK_API int resolve_name(const char *host, char *buffer, unsigned int *size);
TRK_API int ping_test(const char *address);

#ifdef __cplusplus
}
#endif

#endif
