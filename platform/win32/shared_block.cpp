// Named shared memory: CreateFileMappingA on the paging file, OpenFileMappingA
// and MapViewOfFile. A name without a "Global\" prefix lives in the caller's
// session, and a mapping goes with its last handle, so nothing is ever left
// behind to remove.
#include "limn/shared_block.h"

#include "win_errors.h"
#include "win_handle.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace limn {

namespace {

constexpr std::size_t kMaxName = 250;

bool valid_name(const std::string& name) {
  // One name in the session's namespace: no other namespace, no prefix.
  return !name.empty() && name.size() < kMaxName && name.find('\\') == std::string::npos;
}

HANDLE mapping_of(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// Copies between memory and [offset, offset + size) of the mapping through a
// view of that range alone, so it works without (or after) the whole view.
int copy_through_view(HANDLE mapping, bool write, std::size_t offset, void* memory, std::size_t size) {
  if (size == 0) return 0;
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  const std::size_t granularity = info.dwAllocationGranularity;
  const std::uint64_t start = offset / granularity * granularity;
  const std::size_t lead = offset - static_cast<std::size_t>(start);
  const detail::UniqueView view(MapViewOfFile(mapping, write ? FILE_MAP_WRITE : FILE_MAP_READ,
                                              static_cast<DWORD>(start >> 32), static_cast<DWORD>(start),
                                              lead + size));
  if (!view) return detail::set_errno_from_last_error();
  char* at = static_cast<char*>(view.get()) + lead;
  if (write) {
    std::memcpy(at, memory, size);
  } else {
    std::memcpy(memory, at, size);
  }
  return 0;
}

}  // namespace

std::string shared_block_name(std::uint32_t id) {
  char name[32];
  std::snprintf(name, sizeof name, "LIMN_MEMORY_%08X", static_cast<unsigned>(id));
  return name;
}

// A session's names are the account's own; nothing can belong to another.
std::string shared_block_refusal(int /*error*/, const std::string& /*name*/) { return ""; }

// An existing mapping of the name is never attached to: a thread's or
// process's id names it, so whoever holds it is a reader of an earlier
// holder that has not let go yet, or this process itself.
int SharedBlock::create(const std::string& name, std::size_t size, SharedBlock& out) {
  out.reset();
  if (!valid_name(name) || size == 0) return EINVAL;
  const auto wide = static_cast<std::uint64_t>(size);
  // Default security: the creator's own account (and the system) only.
  detail::UniqueHandle mapping(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                                  static_cast<DWORD>(wide >> 32), static_cast<DWORD>(wide),
                                                  name.c_str()));
  if (!mapping) return detail::set_errno_from_last_error();
  if (GetLastError() == ERROR_ALREADY_EXISTS) return EEXIST;
  detail::UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, size));
  if (!view) return detail::set_errno_from_last_error();
  out.name_ = name;
  out.fd_ = reinterpret_cast<NativeHandle>(mapping.release());
  out.view_ = view.release();
  out.size_ = size;
  out.creator_ = true;
  return 0;
}

// The size is the view's: whole pages, as the mapping's exact size is not
// told to an opener.
int SharedBlock::open(const std::string& name, bool writable, SharedBlock& out) {
  out.reset();
  if (!valid_name(name)) return EINVAL;
  const DWORD access = writable ? FILE_MAP_WRITE : FILE_MAP_READ;
  detail::UniqueHandle mapping(OpenFileMappingA(access, FALSE, name.c_str()));
  if (!mapping) return detail::set_errno_from_last_error();
  detail::UniqueView view(MapViewOfFile(mapping.get(), access, 0, 0, 0));
  MEMORY_BASIC_INFORMATION region{};
  if (!view || VirtualQuery(view.get(), &region, sizeof region) == 0)
    return detail::set_errno_from_last_error();
  out.name_ = name;
  out.fd_ = reinterpret_cast<NativeHandle>(mapping.release());
  out.view_ = view.release();
  out.size_ = region.RegionSize;
  out.creator_ = false;
  return 0;
}

int SharedBlock::read_at(std::size_t offset, void* out, std::size_t size) const {
  if (fd_ == kNoHandle) return EBADF;
  if (offset > size_ || size > size_ - offset) return EINVAL;
  return copy_through_view(mapping_of(fd_), false, offset, out, size);
}

int SharedBlock::write_at(std::size_t offset, const void* data, std::size_t size) const {
  if (fd_ == kNoHandle) return EBADF;
  if (offset > size_ || size > size_ - offset) return EINVAL;
  return copy_through_view(mapping_of(fd_), true, offset, const_cast<void*>(data), size);
}

// Nothing to remove: the mapping went with its creator's handles, or a
// reader still holds it and it goes with that reader's.
int SharedBlock::remove_left(const std::string& name) {
  if (!valid_name(name)) return EINVAL;
  const detail::UniqueHandle mapping(OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str()));
  return mapping ? EBUSY : ENOENT;
}

int SharedBlock::remove_name() const { return fd_ == kNoHandle ? EBADF : 0; }

// The block's members are the platforms' common raw form: their owners
// take them back here to let them go.
void SharedBlock::unmap() noexcept { detail::UniqueView(std::exchange(view_, nullptr)).reset(); }

void SharedBlock::reset() noexcept {
  unmap();
  detail::UniqueHandle(mapping_of(std::exchange(fd_, kNoHandle))).reset();
  slot_ = -1;
  creator_ = false;
  size_ = 0;
  name_.clear();
}

}  // namespace limn
