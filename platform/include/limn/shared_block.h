// Named shared memory: the stand-in for a paging-file-backed named file
// mapping ("LIMN_MEMORY_%08X").
//
// Names are given without the leading slash that POSIX shared memory wants;
// the layer adds it, so the same name travels in the agents' line protocols
// on every platform. A block is created exclusively and private to the user
// (mode 0600); its creator removes the name when the owner is destroyed, so a
// clean end leaves nothing behind. Whoever opens an existing block only maps
// and unmaps it.
#ifndef LIMN_PLATFORM_SHARED_BLOCK_H
#define LIMN_PLATFORM_SHARED_BLOCK_H

#include <cstddef>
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
  // writing. Fails when the name exists already (never attaches to a block
  // someone else made) and for a size of 0, which cannot be mapped.
  // Returns 0 or the errno value of the failing call; `out` is left empty
  // on failure.
  static int create(const std::string& name, std::size_t size, SharedBlock& out);

  // Maps the whole existing block `name`, read-only unless `writable`.
  // Returns 0 or an errno value.
  static int open(const std::string& name, bool writable, SharedBlock& out);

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
};

// The object name the POSIX layer uses for a block name ("/" + name).
std::string shared_block_path(const std::string& name);

}  // namespace limn

#endif
