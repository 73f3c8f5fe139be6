/*
 * Runs one proxy auto-configuration script in a fresh Duktape heap for each call. run_pac_script
 * fills a Sandbox with the callbacks, the clock, the memory cap and the deadline, and hands it to
 * the heap as allocator user data. The capped allocator, the interrupt hook and every host
 * function reach the Sandbox through that heap. The host table and the helper script are installed
 * before the caller's script, and the host table is then deleted. FindProxyForURL, or its Ex form,
 * runs inside duk_safe_call, and the Sandbox's timed_out and out_of_memory flags choose the
 * message ahead of the engine's own error.
 */
#include "pac_engine.h"

#include <duktape.h>

#include <array>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "limn/calendar_time.h"
#include "limn/timezone.h"
#include "pac_helpers.h"

namespace limn::module {
namespace {

// Buffer the address callbacks fill: a dotted address and more.
constexpr unsigned kAddressChars = 512;

// Everything the engine's hooks reach through the heap's user data.
struct Sandbox {
  const PacCallbacks* callbacks = nullptr;
  PacClock clock = nullptr;
  std::chrono::steady_clock::time_point deadline;
  bool timed_out = false;
  // Bytes the script may hold and bytes it holds now, both counted without the per-block headers.
  std::size_t cap = 0;
  std::size_t used = 0;
  bool out_of_memory = false;
  // Target of fatal's longjmp; run_pac_script sets it before duk_safe_call runs any script code.
  std::jmp_buf fatal_exit;
  std::array<char, 256> fatal_text{};
};

// Each block carries its size in front, so the cap counts what is held.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// Past the deadline nothing more is given: a built-in function that loops
// over a huge length (join, indexOf) runs no instructions the interpreter
// could stop, but it allocates.
bool past_deadline(Sandbox* box) {
  // The flag is sticky: once set, later calls answer true without reading the clock, so every
  // allocation, lookup and interrupt after the deadline fails in the same way.
  if (!box->timed_out && std::chrono::steady_clock::now() >= box->deadline) box->timed_out = true;
  return box->timed_out;
}

void* capped_alloc(void* udata, duk_size_t size) {
  auto* box = static_cast<Sandbox*>(udata);
  if (size == 0 || past_deadline(box)) return nullptr;
  // Example with the default 64 MiB cap: while 63 MiB is held, a 2 MiB request exceeds the 1 MiB
  // left, so it fails with out_of_memory set, and run_pac_script reports that as the memory limit.
  if (size > box->cap - box->used || size > box->cap) {
    box->out_of_memory = true;
    return nullptr;
  }
  // The kHeader bytes in front hold the requested size, and kHeader keeps the returned pointer at
  // malloc's alignment.
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) {
    box->out_of_memory = true;
    return nullptr;
  }
  std::memcpy(block, &size, sizeof size);
  box->used += size;
  return block + kHeader;
}

std::size_t held_size(void* ptr) {
  std::size_t size = 0;
  std::memcpy(&size, static_cast<unsigned char*>(ptr) - kHeader, sizeof size);
  return size;
}

void capped_free(void* udata, void* ptr) {
  if (ptr == nullptr) return;
  auto* box = static_cast<Sandbox*>(udata);
  // held_size reads the size that capped_alloc or capped_realloc wrote, so used drops by exactly
  // what was charged.
  box->used -= held_size(ptr);
  std::free(static_cast<unsigned char*>(ptr) - kHeader);
}

void* capped_realloc(void* udata, void* ptr, duk_size_t size) {
  if (ptr == nullptr) return capped_alloc(udata, size);
  if (size == 0) {
    capped_free(udata, ptr);
    return nullptr;
  }
  auto* box = static_cast<Sandbox*>(udata);
  if (past_deadline(box)) return nullptr;
  const std::size_t old = held_size(ptr);
  // Only growth is charged: going from 100 to 150 bytes needs 50 bytes free under the cap, while
  // shrinking always passes this check.
  if (size > old && (size - old > box->cap - box->used)) {
    box->out_of_memory = true;
    return nullptr;
  }
  auto* block =
      static_cast<unsigned char*>(std::realloc(static_cast<unsigned char*>(ptr) - kHeader, size + kHeader));
  if (block == nullptr) {
    box->out_of_memory = true;
    return nullptr;
  }
  std::memcpy(block, &size, sizeof size);
  // The block may have moved, so the header is rewritten and the charge moves from old to size.
  box->used = box->used - old + size;
  return block + kHeader;
}

// The engine gives up only on errors it cannot throw (out of memory while
// throwing); its heap is then left as it is and never touched again.
[[noreturn]] void fatal(void* udata, const char* message) {
  auto* box = static_cast<Sandbox*>(udata);
  // The message is copied now because longjmp abandons the engine; snprintf cuts it to 255
  // characters.
  std::snprintf(box->fatal_text.data(), box->fatal_text.size(), "%s", message ? message : "fatal error");
  std::longjmp(box->fatal_exit, 1);
}

Sandbox& sandbox_of(duk_context* ctx) {
  duk_memory_functions functions{};
  duk_get_memory_functions(ctx, &functions);
  return *static_cast<Sandbox*>(functions.udata);
}

const PacCallbacks& callbacks_of(duk_context* ctx) { return *sandbox_of(ctx).callbacks; }

// A text argument, never cut at a NUL: a host name holding one resolves to nothing.
bool text_arg(duk_context* ctx, duk_idx_t index, const char*& text) {
  duk_size_t length = 0;
  // duk_safe_to_lstring replaces the argument with its string form. A length longer than strlen
  // means an embedded NUL, as in "a\0b" (length 3, strlen 1), and then the callback is skipped.
  text = duk_safe_to_lstring(ctx, index, &length);
  return std::strlen(text) == length;
}

duk_ret_t push_address(duk_context* ctx, int code, const char* buffer) {
  // Any nonzero code, such as 122 for a short buffer or 12007 for an unresolved name, reaches the
  // script as null.
  if (code == 0) {
    duk_push_string(ctx, buffer);
  } else {
    duk_push_null(ctx);
  }
  return 1;
}

// A name lookup may wait for the resolver's timeouts; past the deadline
// none is started.
bool may_look_up(duk_context* ctx) { return !past_deadline(&sandbox_of(ctx)); }

duk_ret_t host_is_resolvable(duk_context* ctx, bool (*fn)(const char*)) {
  const char* text = nullptr;
  // The conditions short-circuit in order, so a missing callback or a passed deadline answers
  // false without converting the argument or calling out.
  duk_push_boolean(ctx, fn != nullptr && may_look_up(ctx) && text_arg(ctx, 0, text) && fn(text));
  return 1;
}

duk_ret_t host_resolve(duk_context* ctx, int (*fn)(const char*, char*, unsigned*)) {
  const char* text = nullptr;
  std::array<char, kAddressChars> buffer{};
  unsigned size = kAddressChars;
  if (fn == nullptr || !may_look_up(ctx) || !text_arg(ctx, 0, text)) return push_address(ctx, -1, nullptr);
  return push_address(ctx, fn(text, buffer.data(), &size), buffer.data());
}

duk_ret_t host_my_address(duk_context* ctx, int (*fn)(char*, unsigned*)) {
  std::array<char, kAddressChars> buffer{};
  unsigned size = kAddressChars;
  if (fn != nullptr && may_look_up(ctx) && fn(buffer.data(), &size) == 0) {
    duk_push_string(ctx, buffer.data());
  } else {
    // This is the answer when there is no callback, the deadline has passed or the callback
    // reports an error.
    duk_push_string(ctx, "127.0.0.1");
  }
  return 1;
}

duk_ret_t is_resolvable_fn(duk_context* ctx) {
  return host_is_resolvable(ctx, callbacks_of(ctx).is_resolvable);
}
duk_ret_t is_resolvable_ex_fn(duk_context* ctx) {
  return host_is_resolvable(ctx, callbacks_of(ctx).is_resolvable_ex);
}
duk_ret_t dns_resolve_fn(duk_context* ctx) { return host_resolve(ctx, callbacks_of(ctx).resolve_host_name); }
duk_ret_t dns_resolve_ex_fn(duk_context* ctx) {
  return host_resolve(ctx, callbacks_of(ctx).resolve_host_name_ex);
}
duk_ret_t my_ip_address_fn(duk_context* ctx) {
  return host_my_address(ctx, callbacks_of(ctx).get_ip_address);
}
duk_ret_t my_ip_address_ex_fn(duk_context* ctx) {
  return host_my_address(ctx, callbacks_of(ctx).get_ip_address_ex);
}

duk_ret_t is_in_net_fn(duk_context* ctx) {
  auto fn = callbacks_of(ctx).is_in_net;
  const char *address = nullptr, *net = nullptr, *mask = nullptr;
  // No deadline check is made here; the helpers resolve names before calling this, so it receives
  // addresses.
  bool ok = fn != nullptr && text_arg(ctx, 0, address) && text_arg(ctx, 1, net) && text_arg(ctx, 2, mask);
  duk_push_boolean(ctx, ok && fn(address, net, mask));
  return 1;
}

duk_ret_t is_in_net_ex_fn(duk_context* ctx) {
  auto fn = callbacks_of(ctx).is_in_net_ex;
  const char *address = nullptr, *prefix = nullptr;
  bool ok = fn != nullptr && text_arg(ctx, 0, address) && text_arg(ctx, 1, prefix);
  duk_push_boolean(ctx, ok && fn(address, prefix));
  return 1;
}

// [year, month 0-11, day, hours, minutes, seconds, weekday] of the clock.
duk_ret_t now_fn(duk_context* ctx) {
  const bool gmt = duk_to_boolean(ctx, 0) != 0;
  const std::int64_t now = sandbox_of(ctx).clock();
  std::array<int, 7> fields{};
  std::tm local{};
  // Local fields come from limn::local_time when gmt is false and that call succeeds. Otherwise
  // the fields are UTC from calendar_of_seconds, whose 1-based month is shifted to 0-11 to match
  // tm_mon.
  if (!gmt && limn::local_time(now, local)) {
    fields = {local.tm_year + 1900, local.tm_mon, local.tm_mday, local.tm_hour,
              local.tm_min,         local.tm_sec, local.tm_wday};
  } else {
    const CalendarTime utc = calendar_of_seconds(now);
    fields = {utc.wYear, utc.wMonth - 1, utc.wDay, utc.wHour, utc.wMinute, utc.wSecond, utc.wDayOfWeek};
  }
  duk_idx_t array = duk_push_array(ctx);
  for (duk_uarridx_t i = 0; i < fields.size(); ++i) {
    duk_push_int(ctx, fields[i]);
    duk_put_prop_index(ctx, array, i);
  }
  return 1;
}

void install_host(duk_context* ctx) {
  struct Entry {
    const char* name;
    duk_c_function fn;
    duk_idx_t args;
  };
  constexpr Entry kEntries[] = {
      {"isResolvable", is_resolvable_fn, 1},
      {"isResolvableEx", is_resolvable_ex_fn, 1},
      {"dnsResolve", dns_resolve_fn, 1},
      {"dnsResolveEx", dns_resolve_ex_fn, 1},
      {"myIpAddress", my_ip_address_fn, 0},
      {"myIpAddressEx", my_ip_address_ex_fn, 0},
      {"isInNet", is_in_net_fn, 3},
      {"isInNetEx", is_in_net_ex_fn, 2},
      {"now", now_fn, 1},
  };
  duk_push_global_object(ctx);
  duk_push_object(ctx);
  for (const Entry& e : kEntries) {
    // The fixed argument count makes Duktape pad missing arguments with undefined and drop extra
    // ones, so indexes 0 to args-1 always exist.
    duk_push_c_function(ctx, e.fn, e.args);
    duk_put_prop_string(ctx, -2, e.name);
  }
  // The table is stored as the global __host for the helper script to capture, and the pop leaves
  // the stack as it was.
  duk_put_prop_string(ctx, -2, "__host");
  duk_pop(ctx);
}

// Runs on the engine's value stack; the message is left as the result.
duk_ret_t evaluate(duk_context* ctx, void* udata) {
  const auto* job = static_cast<const std::array<std::string_view, 3>*>(udata);
  install_host(ctx);
  // The helpers must run after install_host, since their closure captures __host as its host
  // parameter.
  duk_eval_string_noresult(ctx, kPacHelpers);
  // The helpers hold the host table; the script sees only them.
  duk_eval_string_noresult(ctx, "delete this.__host; delete this.Duktape;");
  duk_push_lstring(ctx, (*job)[0].data(), (*job)[0].size());
  duk_push_string(ctx, "wpad.dat");
  // duk_compile takes the source below the file name "wpad.dat", which names the script in error
  // messages. The call runs the top level so its function declarations become globals, and the pop
  // drops the completion value.
  duk_compile(ctx, 0);
  duk_call(ctx, 0);
  duk_pop(ctx);
  duk_push_global_object(ctx);
  // A missing property still pushes undefined. That value is popped before the Ex name is tried on
  // the global object below it.
  if (!duk_get_prop_string(ctx, -1, "FindProxyForURL") || !duk_is_function(ctx, -1)) {
    duk_pop(ctx);
    if (!duk_get_prop_string(ctx, -1, "FindProxyForURLEx") || !duk_is_function(ctx, -1)) {
      return duk_error(ctx, DUK_ERR_REFERENCE_ERROR, "the script defines no FindProxyForURL");
    }
  }
  duk_push_lstring(ctx, (*job)[1].data(), (*job)[1].size());
  duk_push_lstring(ctx, (*job)[2].data(), (*job)[2].size());
  duk_call(ctx, 2);
  // Returning 1 leaves the answer on top, and duk_safe_call keeps that one value as the result;
  // any error thrown above takes its place.
  if (!duk_is_string(ctx, -1)) return duk_error(ctx, DUK_ERR_TYPE_ERROR, "FindProxyForURL answered no text");
  return 1;
}

struct HeapDestroy {
  void operator()(duk_context* ctx) const { duk_destroy_heap(ctx); }
};

std::string limit_text(const char* what, std::size_t amount, const char* unit) {
  std::array<char, 128> text{};
  // For example, the default limits give "PAC script exceeded its time limit of 5000 ms."
  std::snprintf(text.data(), text.size(), "PAC script exceeded its %s limit of %zu %s.", what, amount, unit);
  return text.data();
}

}  // namespace

std::int64_t system_clock_now() { return static_cast<std::int64_t>(std::time(nullptr)); }

PacOutcome run_pac_script(std::string_view script, const std::string& url, const std::string& host,
                          const PacCallbacks& callbacks, const PacLimits& limits, PacClock clock) {
  // The Sandbox lives on the heap and is declared before the heap guard, so the heap is destroyed
  // first and capped_free still finds it.
  auto box = std::make_unique<Sandbox>();
  box->callbacks = &callbacks;
  box->clock = clock != nullptr ? clock : system_clock_now;
  box->cap = limits.memory;
  std::array<std::string_view, 3> job{script, url, host};
  // The deadline starts before the heap is created, so heap setup, helper evaluation and
  // compilation all count against the time limit.
  box->deadline = std::chrono::steady_clock::now() + limits.time;

  duk_context* raw = duk_create_heap(capped_alloc, capped_realloc, capped_free, box.get(), fatal);
  if (raw == nullptr) return {false, "PAC script engine could not start: not enough memory."};
  std::unique_ptr<duk_context, HeapDestroy> heap(raw);

  // setjmp returns nonzero only when fatal longjmps back here from inside the engine.
  if (setjmp(box->fatal_exit) != 0) {
    // The heap is in no state to be freed: it stays allocated.
    static_cast<void>(heap.release());
    std::string text = "PAC script engine failed: ";
    return {false, text + box->fatal_text.data()};
  }
  const duk_int_t rc = duk_safe_call(raw, evaluate, &job, 0, 1);
  PacOutcome outcome;
  // A limit is named ahead of the script's error because running out of time or memory appears
  // inside the engine as an ordinary failed allocation or thrown error.
  if (box->timed_out) {
    outcome.text = limit_text("time", static_cast<std::size_t>(limits.time.count()), "ms");
  } else if (box->out_of_memory) {
    outcome.text = limit_text("memory", limits.memory, "bytes");
  } else if (rc != DUK_EXEC_SUCCESS) {
    outcome.text = std::string("PAC script failed: ") + duk_safe_to_string(raw, -1);
  } else {
    duk_size_t length = 0;
    const char* answer = duk_get_lstring(raw, -1, &length);
    outcome.ok = true;
    // The answer is copied before the pop, since its bytes belong to the heap.
    outcome.text.assign(answer, length);
  }
  // With nret 1, exactly one value, the answer or the error, is on the stack in every branch.
  duk_pop(raw);
  return outcome;
}

}  // namespace limn::module

// The interpreter asks every few thousand instructions whether to stop;
// once the deadline has passed the answer stays yes, so a script that
// catches the timeout error cannot run on.
extern "C" int limn_pac_timed_out(void* udata) {
  return limn::module::past_deadline(static_cast<limn::module::Sandbox*>(udata)) ? 1 : 0;
}
