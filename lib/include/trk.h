/* libtrk: the runtime library shared by every Limnotrace module and program.
 *
 * Each deliverable compiles the library with its own MAX_STRLEN (400, 512 or
 * 1020) and host kind:
 *   TRK_HOST_MEX      1  copy inside a MEX module: MATLAB output, mxMalloc
 *   TRK_HOST_CONSOLE  1  copy inside a console program: stdio only
 *   TRK_HOST_HYBRID   1  the shared library libtrk64.so: MEX calls are
 *                        resolved at load time when a host provides them,
 *                        console behaviour otherwise
 * All names keep C linkage and the system's result conventions: 0 / -1,
 * null, counts; the reason of a failure is left in err_msg. The header
 * compiles as C and as C++.
 *
 * MAX_STRLEN sizes err_msg and RecordBuffer, so a program and the library
 * copy it links must agree on it (libtrk64.so: 1020). Every file that
 * includes this header refers to a symbol named after its MAX_STRLEN, which
 * only a library copy built with the same constant defines: a mismatch
 * fails to link (or, against another libtrk64.so, to start) instead of
 * shifting the records' layout. */
#ifndef LIMNOTRACE_TRK_H
#define LIMNOTRACE_TRK_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <time.h>

#include "trk_format.h"
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifndef MAX_STRLEN
#error "MAX_STRLEN must be defined by the build (400, 512 or 1020)"
#endif

#if defined(_WIN32) && defined(TRK_HOST_HYBRID)
/* libtrk64.dll exports the names; a program or module linking it imports
 * them (data too, so err_msg is the library's one object). */
#ifdef TRK_BUILD_DLL
#define TRK_API __declspec(dllexport)
#else
#define TRK_API __declspec(dllimport)
#endif
#elif defined(_WIN32)
/* The static copies keep everything inside the module or program. */
#define TRK_API
#else
#define TRK_API __attribute__((visibility("default")))
#endif

/* Largest capacity the bounded string functions accept. */
#define TRK_MAX_CAPACITY 50000

/* Size of the record reader's window. */
#define TRK_WINDOW 65536

/* File type bits for has_type. */
#define TRK_TYPE_DIR 0x4000
#define TRK_TYPE_FILE 0x8000

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque MATLAB array; the real type comes from mex.h in the MEX builds. */
#ifndef TRK_HAVE_MXARRAY
typedef struct mxArray_tag mxArray;
#endif

/* ---- shared state ------------------------------------------------------ */
#define TRK_STRLEN_SYMBOL_(n) trk_max_strlen_##n
#define TRK_STRLEN_SYMBOL(n) TRK_STRLEN_SYMBOL_(n)
#ifdef TRK_HOST_HYBRID
TRK_API /* exported by libtrk64.so only; the static copies keep theirs inside */
#endif
    extern const char TRK_STRLEN_SYMBOL(MAX_STRLEN);
/* Kept in every object file (used), so the reference reaches the linker. */
static const char *const trk_strlen_check __attribute__((used)) = &TRK_STRLEN_SYMBOL(MAX_STRLEN);

TRK_API extern char err_msg[MAX_STRLEN + 1];
TRK_API extern int use_matlab;
TRK_API extern float NaN; /* quiet NaN, bit pattern 0x7FC00000 */

/* ---- error reporting ---------------------------------------------------- */
TRK_API int report_err(int code, const char *function_name);

/* ---- MATLAB argument and result conversion ------------------------------ */
TRK_API int get_int_arg(int *value, const mxArray *arg);
TRK_API int get_string_arg(char *buf, size_t len, const mxArray *arg);
TRK_API mxArray *create_int(int value);
TRK_API int insert_num_field(mxArray *s, int index, int field_number, double value);
TRK_API int insert_int_field(mxArray *s, int index, int field_number, int value);
TRK_API int insert_bool_field(mxArray *s, int index, int field_number, int value);
TRK_API int insert_string_field(mxArray *s, int index, int field_number, const char *text);
TRK_API int get_bool_arg(int *value, const mxArray *arg); /* shared library only */

/* ---- files and paths ---------------------------------------------------- */
TRK_API int check_file(const char *path);
TRK_API int is_writable(const char *path);
TRK_API int has_type(const char *path, int type);
TRK_API int32_t file_size(const char *path);
TRK_API int32_t stream_size(FILE *f);
TRK_API int get_ptr_bits(void);
TRK_API FILE *reset_file(const char *path);
TRK_API FILE *rewrite_file(const char *path);
TRK_API FILE *append_file(const char *path);
TRK_API FILE *reset_descriptor(int fd);
TRK_API FILE *rewrite_descriptor(int fd);
TRK_API FILE *append_descriptor(int fd);
TRK_API int close_file(FILE *f);
TRK_API int rewind_file(FILE *f);
TRK_API int create_file(const char *path, int mode);
TRK_API int delete_file(const char *path);
TRK_API int rename_file(const char *from, const char *to);
TRK_API int create_dir(const char *path);
/* Folder and path results: len / max is the capacity in characters, the
 * buffer holds len + 1 bytes (as for str_cpy); a result that does not fit fails. */
TRK_API int get_dir(char *buf, int len);
TRK_API int get_temp_dir(char *buf, int len);
TRK_API int get_temp_file(char *buf, size_t len);
TRK_API int get_user_config(char *buf, size_t len);
TRK_API int find_module(const char *base, int bits, char *path, size_t max);
TRK_API int get_home_dir(char *buf, size_t len);     /* shared library only */
TRK_API int get_user_profile(char *buf, size_t len); /* shared library only */

/* ---- bounded strings ---------------------------------------------------- */
TRK_API void str_cpy(char *dst, const char *src, size_t max);
TRK_API void str_cat(char *dst, const char *src, size_t max);
TRK_API int str_print(char *dst, size_t max, const char *format, ...) TRK_PRINTF(3, 4);
TRK_API size_t _strnlen(const char *str, size_t max);
TRK_API const char *_memchr(const char *buf, int ch, size_t len);
TRK_API const char *_memrchr(const char *buf, int ch, size_t len);
/* strcasestr: the library defines and exports its own (same contract as the
 * C library's, declared by <string.h>); it is not declared here to avoid a
 * clash with the C library's C++ overloads. */
TRK_API int strdelstr(char *str, const char *set);
TRK_API int strrepchr(char *buf, char from, char to, size_t len);
TRK_API char *get_line(char *text, char *dst);
TRK_API void wstr_cpy(char16_t *dst, const char16_t *src, size_t max);
TRK_API void wstr_cat(char16_t *dst, const char16_t *src, size_t max);
/* wstr_print: printf with Windows wide-print string conversions: %s and %ls
 * take a char16_t string, %hs and %S a UTF-8 char string, %c a char16_t; %n
 * is not supported. */
TRK_API int wstr_print(char16_t *dst, size_t max, const char16_t *format, ...);
TRK_API size_t _wcsnlen(const char16_t *str, size_t max);
/* str_scan: sscanf-style scan with scanf_s's secure form: every %s, %[ and %c
 * that stores is followed by its destination's size in chars, terminator
 * included, as an unsigned int. A %s or %[ field that does not fit fails the
 * scan (destination emptied). Returns the fields converted (EOF when the input
 * ends before the first); *rest, when rest is not null, points after the text
 * consumed. Built into every copy. */
TRK_API int str_scan(const char *input, const char **rest, const char *format, ...);
/* str_upper: new upper-case copy of at most max chars; release it with mxFree
 * inside a module (or in libtrk64 under a MEX host), else with free. */
TRK_API char *str_upper(const char *text, size_t max);

/* ---- time and MATLAB dates ---------------------------------------------- */
/* trk_systemtime: a SYSTEMTIME's fields; the platform layer's record. */
#include "limn/systemtime.h"

TRK_API double time2serial(int t);
TRK_API int serial2time(double x);
TRK_API double systemtime2matlab(const trk_systemtime *st);
TRK_API int yyyymmdd_hhmm2time(int date, int hhmm);
TRK_API int yyyymmdd_hhmmss2time(int date, int hhmmss);
TRK_API int hhmmss2sec(int hhmmss);
TRK_API int month_nr(const char *text);
TRK_API int time2ddmmyyyy(int t, char *dst);
TRK_API int time2hhmmss(int t, char *dst);
TRK_API int time2yyyymmddhhmmss(int t, char *dst);
TRK_API char *get_date(void);
TRK_API int get_daylight(void);
TRK_API long get_timezone(void);
TRK_API int _mktime(struct tm *tm);

/* ---- buffered record reader --------------------------------------------- */
typedef struct RecordBuffer {
  FILE *file;
  unsigned char data[TRK_WINDOW];
  char name[MAX_STRLEN + 1];
  int32_t file_length;
  int32_t offset;
  int32_t pos;
  int32_t count;
} RecordBuffer;

TRK_API int open_buf(const char *path, RecordBuffer *rec);
TRK_API int32_t init_buf(RecordBuffer *rec, FILE *stream);
TRK_API int close_buf(RecordBuffer *rec);
TRK_API int read_buf(RecordBuffer *rec, int32_t a);
TRK_API int next_rec(RecordBuffer *rec, char *dst);
TRK_API int prev_rec(RecordBuffer *rec, char *dst);
TRK_API int at_buf_end(const RecordBuffer *rec);
TRK_API int at_buf_start(const RecordBuffer *rec);
TRK_API unsigned char get_char(RecordBuffer *rec);
TRK_API int read_line(RecordBuffer *rec, char *dst, size_t len);
TRK_API int read_file(void *dst, size_t len, FILE *f);
TRK_API int write_file(const void *src, size_t len, FILE *f);
TRK_API int rewrite_buf(const char *path, RecordBuffer *rec);            /* shared library only */
TRK_API int read_fil_buf(void *dst, size_t n, RecordBuffer *rec);        /* shared library only */
TRK_API int write_fil_buf(const void *src, size_t n, RecordBuffer *rec); /* shared library only */
TRK_API int countlines(const char *path);

/* ---- console and MATLAB dialogs ----------------------------------------- */
TRK_API int open_win(const char *title);
TRK_API int close_win(void);
TRK_API int popup(const char *message);
TRK_API void callback(int flag);
TRK_API void flush(void);
TRK_API void any_key(void);

/* ---- queue --------------------------------------------------------------- */
typedef int (*que_match_fn)(const void *key, const void *item);

typedef struct que_node {
  void *item;
  struct que_node *next;
} que_node;

typedef struct que_header {
  que_node *head;
  que_node *tail;
  const void *key;
  que_match_fn match;
  que_node *found;
  que_node *last;
  que_node *before_found;
  int matches;
} que_header;

typedef int (*que_iter_fn)(que_header *queue, que_node *node);

TRK_API int que_init(que_header *queue);
TRK_API que_header *que_create(void);
TRK_API void *que_append(que_header *queue, void *item);
TRK_API void *que_insert(que_header *queue, void *item);
TRK_API void *que_insert_after(que_header *queue, que_match_fn match, void *item);
TRK_API void *que_insert_before(que_header *queue, que_match_fn match, void *item);
TRK_API void *que_locate(que_header *queue, que_match_fn match, const void *key);
TRK_API void *que_locate_next(que_header *queue, que_match_fn match, const void *key, const void *previous);
TRK_API void *que_remove(que_header *queue, que_match_fn match, const void *key);
TRK_API int que_rem_some(que_header *queue, que_match_fn match, const void *key);
TRK_API void *que_rem_head(que_header *queue);
TRK_API void *que_get_head(que_header *queue);
TRK_API void *que_get_tail(que_header *queue);
TRK_API int que_is_empty(que_header *queue);
TRK_API int que_iterate(que_header *queue, que_iter_fn fn);
TRK_API int que_exit(que_header *queue);
TRK_API int que_free(que_header *queue);

/* ---- keyboard input and hex conversion ---------------------------------- */
TRK_API int get_int(FILE *input, const char *prompt);
TRK_API int get_hex(FILE *input, const char *prompt);
TRK_API int get_hex_string(FILE *input, char *dst, const char *prompt);
TRK_API int get_string(FILE *input, char *dst, const char *prompt);
TRK_API int bin2hex(char *dst, const unsigned char *bytes, int count);
TRK_API int hex2bin(unsigned char *dst, const char *text, int count);

/* ---- accounts and SIDs (libtrk64.so and wincheck32's copy only) ---------- */
/* A SID in Windows' layout with room for eight sub-authorities. Accounts of
 * the name service take the Unix-account form: S-1-22-1-<uid> for a user,
 * S-1-22-2-<gid> for a group, S-1-22-1 for the domain of the users. A SID
 * returned by these functions is released with free_sid (FreeSid). */
#define TRK_SID_MAX_SUB 8
typedef struct trk_sid {
  uint8_t revision;
  uint8_t sub_authority_count;
  uint8_t authority[6]; /* identifier authority, most significant byte first */
  uint32_t sub_authority[TRK_SID_MAX_SUB];
} trk_sid;

TRK_API trk_sid *get_my_sid(void);
TRK_API trk_sid *get_our_sid(void);
TRK_API trk_sid *get_known_sid(int type);
TRK_API int get_logon_domain(char *buf, size_t size);
/* Text results go into buffers of capacity `size` characters (size + 1
 * bytes, as for str_cpy); a result that does not fit fails. get_file_sid
 * gives the path's access-control list in its short text form
 * ("u::rw-,g::r--,g:27:r--,m::r--,o::---", numeric ids). */
TRK_API int get_file_sid(const char *path, char *buffer, size_t size);
TRK_API int sid2text(const trk_sid *sid, char *text, size_t size);
TRK_API int get_sid_name(const trk_sid *sid, char *name, size_t size);
TRK_API trk_sid *get_user_sid(const char *account, const char *system);
TRK_API trk_sid *get_my_domain_sid(void);
TRK_API void free_sid(trk_sid *sid);

/* ---- log file ------------------------------------------------------------ */
TRK_API int init_log(char *path, const char *file_name, size_t max);
TRK_API int log_msg(const char *path, const char *format, ...) TRK_PRINTF(2, 3);

#ifdef __cplusplus
}
#endif

#endif
