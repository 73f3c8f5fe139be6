/* A C program that uses libtrk64.so the ordinary way: trk.h compiled as C,
 * linked with -ltrk64, no dlopen. The program gets its own copies of the
 * library's data (copy relocations), so this shows that the library writes
 * and reads those very objects, and that its MATLAB helpers fail cleanly
 * without a MATLAB host. Exit status 0 when every check holds. */
#include "trk.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      failures++;                                                              \
    }                                                                          \
  } while (0)

#define CHECK_MSG(expected)                                                                                  \
  do {                                                                                                       \
    if (strcmp(err_msg, expected) != 0) {                                                                    \
      fprintf(stderr, "%s:%d: err_msg is \"%s\", expected \"%s\"\n", __FILE__, __LINE__, err_msg, expected); \
      failures++;                                                                                            \
    }                                                                                                        \
  } while (0)

static const char kNoHost[] = "No MATLAB host: MATLAB arrays are not available.";

/* The library writes the program's err_msg. */
static void failing_call_leaves_its_message(void) {
  str_cpy(err_msg, "", MAX_STRLEN);
  CHECK(reset_file("/nonexistent/limnotrace/missing.txt") == NULL);
  CHECK_MSG("File /nonexistent/limnotrace/missing.txt not found!");
  CHECK(countlines("/nonexistent/limnotrace/other.txt") == -1);
  CHECK_MSG("File /nonexistent/limnotrace/other.txt not found!");
}

/* NaN and use_matlab start as the library sets them. */
static void shared_values_start_right(void) {
  unsigned int bits = 0;
  memcpy(&bits, &NaN, sizeof bits);
  CHECK(isnan(NaN));
  CHECK(bits == 0x7FC00000u);
  CHECK(use_matlab == 0);
  CHECK(sizeof err_msg == 1021);
}

/* The library reads the program's use_matlab: in MATLAB mode open_win shows
 * no title. stdout goes to a temporary file meanwhile. */
static void library_reads_use_matlab(void) {
  char path[MAX_STRLEN + 1];
  char text[64] = "";
  CHECK(get_temp_file(path, MAX_STRLEN) == 0);
  fflush(stdout);
  CHECK(freopen(path, "w", stdout) != NULL);
  use_matlab = 1;
  open_win("hidden title");
  use_matlab = 0;
  open_win("shown title");
  fflush(stdout);
  FILE *f = reset_file(path);
  CHECK(f != NULL);
  if (f != NULL) {
    size_t n = fread(text, 1, sizeof text - 1, f);
    text[n] = '\0';
    close_file(f);
  }
  CHECK(strcmp(text, "shown title\n\n") == 0);
  delete_file(path);
}

/* Without a host every MATLAB helper fails with a message, none crashes. */
static void mex_helpers_fail_without_a_host(void) {
  int value = 7;
  char buf[16];
  str_cpy(err_msg, "", MAX_STRLEN);
  CHECK(create_int(42) == NULL);
  CHECK_MSG(kNoHost);
  str_cpy(err_msg, "", MAX_STRLEN);
  CHECK(insert_num_field(NULL, 0, 0, 1.5) == -1);
  CHECK_MSG(kNoHost);
  str_cpy(err_msg, "", MAX_STRLEN);
  CHECK(insert_int_field(NULL, 0, 0, 1) == -1);
  CHECK_MSG(kNoHost);
  str_cpy(err_msg, "", MAX_STRLEN);
  CHECK(insert_bool_field(NULL, 0, 0, 1) == -1);
  CHECK_MSG(kNoHost);
  str_cpy(err_msg, "", MAX_STRLEN);
  CHECK(insert_string_field(NULL, 0, 0, "x") == -1);
  CHECK_MSG(kNoHost);
  str_cpy(err_msg, "", MAX_STRLEN);
  CHECK(get_int_arg(&value, NULL) == -1);
  CHECK_MSG(kNoHost);
  CHECK(value == 7);
  str_cpy(err_msg, "", MAX_STRLEN);
  CHECK(get_bool_arg(&value, NULL) == -1);
  CHECK_MSG(kNoHost);
  str_cpy(err_msg, "", MAX_STRLEN);
  CHECK(get_string_arg(buf, sizeof buf, NULL) == -1);
  CHECK_MSG(kNoHost);
}

/* A few plain functions through the C declarations. */
static void c_declarations_work(void) {
  char small[8];
  char16_t wide[8];
  static const char16_t abc[] = {'a', 'b', 'c', 0};
  CHECK(str_print(small, 7, "%d-%s", 12, "abcdef") == -1);
  CHECK(strcmp(small, "12-abcd") == 0);
  wstr_cpy(wide, abc, 7);
  CHECK(_wcsnlen(wide, 7) == 3);
  CHECK(time2serial(0) == 719529.0);
  que_header *queue = que_create();
  int item = 5;
  CHECK(queue != NULL);
  if (queue != NULL) {
    CHECK(que_append(queue, &item) == &item);
    CHECK(que_rem_head(queue) == &item);
    CHECK(que_is_empty(queue) == 1);
    que_free(queue);
  }
}

int main(void) {
  failing_call_leaves_its_message();
  shared_values_start_right();
  library_reads_use_matlab();
  mex_helpers_fail_without_a_host();
  c_declarations_work();
  if (failures != 0) fprintf(stderr, "%d check(s) failed\n", failures);
  return failures == 0 ? 0 : 1;
}
