// A shared block's ownership: moved, never copied, released by its end.
#include "limn/shared_block.h"

#include <utility>

namespace limn {

// Destruction releases whatever the block still holds, through reset.
SharedBlock::~SharedBlock() { reset(); }

// The source is left with no view, no name, a slot of -1 and no handle, so it no longer refers to
// anything now owned here.
SharedBlock::SharedBlock(SharedBlock&& other) noexcept
    : name_(std::move(other.name_)),
      view_(std::exchange(other.view_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      creator_(std::exchange(other.creator_, false)),
      slot_(std::exchange(other.slot_, -1)),
      fd_(std::exchange(other.fd_, kNoHandle)) {
  // A moved-from string is only valid but unspecified, so it is cleared explicitly.
  other.name_.clear();
}

SharedBlock& SharedBlock::operator=(SharedBlock&& other) noexcept {
  if (this != &other) {
    // The target's own block is released before it takes over the source's; self-assignment is
    // skipped so that a block never releases itself.
    reset();
    name_ = std::move(other.name_);
    other.name_.clear();
    view_ = std::exchange(other.view_, nullptr);
    size_ = std::exchange(other.size_, 0);
    creator_ = std::exchange(other.creator_, false);
    slot_ = std::exchange(other.slot_, -1);
    fd_ = std::exchange(other.fd_, kNoHandle);
  }
  return *this;
}

}  // namespace limn
