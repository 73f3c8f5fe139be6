// The catch-all every mexFunction runs its work in. A C++ exception must
// not cross into the host, which may not unwind our frames; but the host
// raises its own errors as exceptions too (Octave's derive from
// std::runtime_error and std::exception), and those must reach it. So only
// the kinds the standard library throws for our code are caught here, by
// name; plain std::runtime_error and anything else pass.
// Needs nothing of the runtime library, so charcells, which carries none,
// uses it as it is.
#ifndef LIMN_LIB_MEX_GUARD_H
#define LIMN_LIB_MEX_GUARD_H

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <typeinfo>
#include <variant>

namespace limn::module {

inline constexpr char kNotEnoughMemory[] = "Not enough memory.";

// The message for an exception caught by run_guarded.
struct CaughtMessage {
  char text[256] = "";
};

namespace detail {

inline void describe(const std::exception &e, CaughtMessage &message) {
  std::snprintf(message.text, sizeof message.text, "Internal error: %s", e.what());
}

}  // namespace detail

// Runs `body()`. When it ends in one of our exceptions, `failed(message)`
// runs after the exception is gone, so that it may raise a host error
// itself with nothing of ours left to unwind.
template <typename Body, typename Failed>
void run_guarded(Body &&body, Failed &&failed) {
  CaughtMessage message;
  try {
    body();
    return;
  } catch (const std::bad_alloc &) {
    std::snprintf(message.text, sizeof message.text, "%s", kNotEnoughMemory);
  } catch (const std::logic_error &e) {
    detail::describe(e, message);
  } catch (const std::system_error &e) {
    detail::describe(e, message);
  } catch (const std::range_error &e) {
    detail::describe(e, message);
  } catch (const std::overflow_error &e) {
    detail::describe(e, message);
  } catch (const std::underflow_error &e) {
    detail::describe(e, message);
  } catch (const std::bad_cast &e) {
    detail::describe(e, message);
  } catch (const std::bad_typeid &e) {
    detail::describe(e, message);
  } catch (const std::bad_function_call &e) {
    detail::describe(e, message);
  } catch (const std::bad_optional_access &e) {
    detail::describe(e, message);
  } catch (const std::bad_variant_access &e) {
    detail::describe(e, message);
  } catch (const std::bad_weak_ptr &e) {
    detail::describe(e, message);
  } catch (const std::bad_exception &e) {
    detail::describe(e, message);
  }
  failed(static_cast<const char *>(message.text));
}

}  // namespace limn::module

#endif
