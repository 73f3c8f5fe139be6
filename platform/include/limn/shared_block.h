// Named shared memory: the stand-in for a paging-file-backed named file
// mapping ("LIMN_MEMORY_%08X").
//
// Windows keeps such names per session, so another account can never hold
// one first. Here a name lives in a folder of this account's own that no
// other account may enter: "/dev/shm/limn-<uid>" (made 0700 on first use),
// or $XDG_RUNTIME_DIR when that one belongs to another account. The name
// itself travels unchanged in the agents' line protocols; only the layer
// maps it to a file. A block is created private to the user (mode 0600),
// exclusively, and neither side uses one that another account owns.
//
// A Windows mapping vanishes with the last handle to it; a POSIX name
// outlives its process. So the creator owns the name and removes it on every
// way out it controls: the owner's destruction, exit(), and the signals that
// end a process by default (SIGINT, SIGTERM, SIGHUP, SIGPIPE). Every process
// that creates a block gets this here, not from code of its own. Whoever
// opens an existing block only maps and unmaps it.
#ifndef LIMN_PLATFORM_SHARED_BLOCK_H
#define LIMN_PLATFORM_SHARED_BLOCK_H

#include "limn/fileio.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace limn {

class SharedBlock {
 public:
  SharedBlock() = default;
  ~SharedBlock();
  SharedBlock(SharedBlock&& other) noexcept;
  SharedBlock& operator=(SharedBlock&& other) noexcept;
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;

  // Creates the block `name` of `size` bytes, zero-filled and mapped for
  // writing. Names are made from the id of a live thread or process, so a
  // block of that name that this process does not hold was left by a holder
  // that is gone: it is removed and the block made anew (never attached to).
  // Fails with EEXIST when this process holds a block of that name, and for
  // a size of 0, which cannot be mapped; with EPERM when the folder or a
  // block found under the name belongs to another account. Returns 0 or the
  // errno value of the failing call; `out` is left empty on failure.
  static int create(const std::string& name, std::size_t size, SharedBlock& out);

  // Maps the whole existing block `name`, read-only unless `writable`.
  // Returns 0 or an errno value: EPERM for a folder or block of another
  // account, EINVAL for anything but a non-empty regular file.
  static int open(const std::string& name, bool writable, SharedBlock& out);

  // Removes the name of a block whose creator ended without removing it
  // (killed, crashed): a Windows mapping goes with its last handle, a POSIX
  // name does not. Only for a creator known to have ended; a block this
  // process holds is left alone (EBUSY). Returns 0 or an errno value
  // (ENOENT: no such block).
  static int remove_left(const std::string& name);

  // Removes the name of the block this object has opened, when the name
  // still stands for it: for an opener whose creator ended without removing
  // it. The view stays. 0 or an errno value (ENOENT: the name is gone or now
  // stands for another block).
  int remove_name() const;

  // Copies between the block and memory of this process through the
  // kernel, not the view: each page of a fresh view costs the process that
  // touches it a fault and a first access (on a VM about 7 us a page, some
  // 35 ms for a 20 MB block), the kernel's copy does not. 0, or EINVAL for
  // a range beyond the block, or the errno value of the failing call.
  // They work after unmap() too.
  int read_at(std::size_t offset, void* out, std::size_t size) const;
  int write_at(std::size_t offset, const void* data, std::size_t size) const;

  // Drops the view; a creator keeps the name alive until it is destroyed,
  // so a reader can still open the block.
  void unmap() noexcept;

  // Unmaps, and removes the name when this object created it.
  void reset() noexcept;

  void* data() const noexcept { return view_; }
  std::size_t size() const noexcept { return size_; }
  const std::string& name() const noexcept { return name_; }
  bool creator() const noexcept { return creator_; }
  bool mapped() const noexcept { return view_ != nullptr; }

 private:
  std::string name_;
  void* view_ = nullptr;
  std::size_t size_ = 0;
  bool creator_ = false;
  int slot_ = -1;                // the creator's entry among the names to remove at a signal
  NativeHandle fd_ = kNoHandle;  // the block's file, for read_at and write_at
};

// The system's name of the block of a process or thread id:
// "LIMN_MEMORY_%08X".
std::string shared_block_name(std::uint32_t id);

// This account's folder for blocks, made when missing: "/dev/shm/limn-<uid>"
// if it is a folder (not a symlink) of this account, closed to others (an
// own folder that is not is closed first); else $XDG_RUNTIME_DIR, if set
// to an absolute path of such a folder. 0, EPERM when both belong to
// another account or are not closed to it, or the errno value of the
// failing call.
int shared_block_folder(std::string& folder);

// The file that stands for block `name`: "<folder>/<name>"; empty when no
// folder can be used.
std::string shared_block_path(const std::string& name);

// The words a caller puts before the system's reason when create or open
// returned EPERM, naming what belongs to another account; empty for any
// other error.
std::string shared_block_refusal(int error, const std::string& name);

}  // namespace limn

#endif
