// A queue of the caller's pointers: singly linked, head and tail, searched
// through a caller-supplied match function.
#include "mex_host.h"
#include "trk.h"

#include <cstdlib>

namespace {

// Inside a module the queue lives on MATLAB's heap, as the items the module
// hands to it; the console and shared copies use malloc.
void *que_alloc(size_t n) {
#ifdef TRK_HOST_MEX
  return mxMalloc(n);
#else
  return malloc(n);
#endif
}

// Items freed by que_rem_some and que_exit go through this function too, so inside a module they
// must come from mxMalloc and elsewhere from malloc.
void que_release(void *p) {
  if (!p) return;
#ifdef TRK_HOST_MEX
  mxFree(p);
#else
  free(p);
#endif
}

// Sets err_msg and returns -1, so int-returning callers can return it directly; pointer-returning
// callers discard it and return null.
int null_argument() {
  str_cpy(err_msg, "Null argument", MAX_STRLEN);
  return -1;
}

// Stands in for a null match function, so every node matches: que_locate returns the head,
// que_remove takes the head and que_rem_some empties the queue.
int match_any(const void *, const void *) { return 1; }

que_node *new_node(void *item) {
  auto *node = static_cast<que_node *>(que_alloc(sizeof(que_node)));
  if (!node) {
    str_cpy(err_msg, "Malloc() failed", MAX_STRLEN);
    return nullptr;
  }
  node->item = item;
  node->next = nullptr;
  return node;
}

// The stored match, never null after this, is what search and que_rem_some call, not the
// parameter.
void clear_scan(que_header *q, que_match_fn match, const void *key) {
  q->key = key;
  q->match = match ? match : match_any;
  q->found = nullptr;
  q->last = nullptr;
  q->before_found = nullptr;
  q->matches = 0;
}

// Walks the whole list from `from`, noting the first match and the node
// visited before it.
void search(que_header *q, que_match_fn match, const void *key, que_node *from, que_node *before_from) {
  clear_scan(q, match, key);
  que_node *previous = before_from;
  for (que_node *n = from; n; n = n->next) {
    // A match counts only when the function returns exactly 1. Only the first match is kept, but
    // the walk goes on so that last ends on the final node.
    if (!q->found && q->match(key, n->item) == 1) {
      q->found = n;
      q->before_found = previous;
      q->matches = 1;
    }
    q->last = n;
    previous = n;
  }
}

void link_after(que_header *q, que_node *before, que_node *node) {
  // A null predecessor means the node becomes the new head. An empty queue gets its tail here as
  // well, since the new node has no successor.
  if (!before) {
    node->next = q->head;
    q->head = node;
  } else {
    node->next = before->next;
    before->next = node;
  }
  if (!node->next) q->tail = node;
}

// Inserts after the first matching node, or before it; appends when none
// matches.
void *insert_near_match(que_header *queue, que_match_fn match, void *item, bool before) {
  if (!queue || !item) {
    null_argument();
    return nullptr;
  }
  // The item itself is the key handed to the match function.
  search(queue, match, item, queue->head, nullptr);
  que_node *node = new_node(item);
  if (!node) return nullptr;
  // No match appends after the tail. Otherwise, for A,B,C with B matching, inserting X after gives
  // A,B,X,C and before gives A,X,B,C; before a matching head, before_found is null and X becomes
  // the head.
  que_node *anchor = !queue->found ? queue->tail : before ? queue->before_found : queue->found;
  link_after(queue, anchor, node);
  return item;
}

// `before` must be the node's predecessor, or null when it is the head; the tail falls back to it,
// becoming null when the queue empties.
void unlink_node(que_header *q, que_node *before, que_node *node) {
  if (before)
    before->next = node->next;
  else
    q->head = node->next;
  if (q->tail == node) q->tail = before;
}

}  // namespace

extern "C" {

// Existing nodes are dropped without being freed; empty a used queue with que_exit first.
int que_init(que_header *queue) {
  if (!queue) return null_argument();
  queue->head = nullptr;
  queue->tail = nullptr;
  clear_scan(queue, nullptr, nullptr);
  return 0;
}

que_header *que_create(void) {
  auto *queue = static_cast<que_header *>(que_alloc(sizeof(que_header)));
  if (!queue) {
    str_cpy(err_msg, "Malloc() failed", MAX_STRLEN);
    return nullptr;
  }
  que_init(queue);
  return queue;
}

// The queue keeps the caller's pointer, not a copy; null items are refused, so a null result from
// the getters means empty or error.
void *que_append(que_header *queue, void *item) {
  if (!queue || !item) {
    null_argument();
    return nullptr;
  }
  que_node *node = new_node(item);
  if (!node) return nullptr;
  link_after(queue, queue->tail, node);
  return item;
}

void *que_insert(que_header *queue, void *item) {
  if (!queue || !item) {
    null_argument();
    return nullptr;
  }
  que_node *node = new_node(item);
  if (!node) return nullptr;
  link_after(queue, nullptr, node);
  return item;
}

void *que_insert_after(que_header *queue, que_match_fn match, void *item) {
  return insert_near_match(queue, match, item, false);
}

void *que_insert_before(que_header *queue, que_match_fn match, void *item) {
  return insert_near_match(queue, match, item, true);
}

// Returns the first match from the head.
void *que_locate(que_header *queue, que_match_fn match, const void *key) {
  if (!queue) {
    null_argument();
    return nullptr;
  }
  search(queue, match, key, queue->head, nullptr);
  return queue->found ? queue->found->item : nullptr;
}

void *que_locate_next(que_header *queue, que_match_fn match, const void *key, const void *previous) {
  if (!queue) {
    null_argument();
    return nullptr;
  }
  que_node *start = queue->head;
  que_node *before_start = nullptr;
  // The previous item is found by pointer identity. When it is absent or on the last node, the
  // search starts from the head.
  if (previous) {
    que_node *holder = queue->head;
    while (holder && holder->item != previous) holder = holder->next;
    if (holder && holder->next) {
      start = holder->next;
      before_start = holder;
    }
  }
  search(queue, match, key, start, before_start);
  if (queue->found) return queue->found->item;
  // With no match after `previous`, the search wraps to the head: for A,B,C where A and C match,
  // previous C yields A again. Null means nothing matches anywhere.
  return que_locate(queue, match, key);
}

// Only the first match is unlinked; its item is returned, not freed.
void *que_remove(que_header *queue, que_match_fn match, const void *key) {
  if (!queue) {
    null_argument();
    return nullptr;
  }
  search(queue, match, key, queue->head, nullptr);
  que_node *node = queue->found;
  if (!node) return nullptr;
  unlink_node(queue, queue->before_found, node);
  void *item = node->item;
  que_release(node);
  queue->found = nullptr;
  queue->last = queue->tail;
  return item;
}

int que_rem_some(que_header *queue, que_match_fn match, const void *key) {
  if (!queue) return null_argument();
  clear_scan(queue, match, key);
  que_node *previous = nullptr;
  que_node *n = queue->head;
  while (n) {
    // The successor is read before the node is released. `previous` advances only past kept nodes,
    // so unlink_node always gets the true predecessor.
    que_node *next = n->next;
    if (queue->match(key, n->item) == 1) {
      unlink_node(queue, previous, n);
      // Unlike que_remove, the matched items themselves are freed here.
      que_release(n->item);
      que_release(n);
      ++queue->matches;
    } else {
      previous = n;
    }
    n = next;
  }
  queue->last = queue->tail;
  return queue->matches;
}

void *que_rem_head(que_header *queue) {
  // A null queue and an empty one both report "Empty queue".
  if (!queue || !queue->head) {
    str_cpy(err_msg, "Empty queue", MAX_STRLEN);
    return nullptr;
  }
  que_node *node = queue->head;
  unlink_node(queue, nullptr, node);
  void *item = node->item;
  que_release(node);
  return item;
}

void *que_get_head(que_header *queue) {
  if (!queue) {
    null_argument();
    return nullptr;
  }
  return queue->head ? queue->head->item : nullptr;
}

void *que_get_tail(que_header *queue) {
  if (!queue) {
    null_argument();
    return nullptr;
  }
  return queue->tail ? queue->tail->item : nullptr;
}

int que_is_empty(que_header *queue) {
  if (!queue) {
    null_argument();
    // A null queue counts as empty, with err_msg set.
    return 1;
  }
  return queue->head ? 0 : 1;
}

int que_iterate(que_header *queue, que_iter_fn fn) {
  if (!queue || !fn) return null_argument();
  int result = 0;
  for (que_node *n = queue->head; n;) {
    que_node *next = n->next;  // the callback may unlink the node it is given
    // Results are ORed and the walk never stops early, so any nonzero callback result makes the
    // total nonzero.
    result |= fn(queue, n);
    n = next;
  }
  return result;
}

int que_exit(que_header *queue) {
  if (!queue) return null_argument();
  // Frees items and nodes, then leaves the header as an empty, reusable queue.
  for (que_node *n = queue->head; n;) {
    que_node *next = n->next;
    que_release(n->item);
    que_release(n);
    n = next;
  }
  return que_init(queue);
}

// Frees the nodes and the header, but not the items, which stay the caller's. The header is
// released with que_release, so it must come from que_create.
int que_free(que_header *queue) {
  if (!queue) return null_argument();
  for (que_node *n = queue->head; n;) {
    que_node *next = n->next;
    que_release(n);
    n = next;
  }
  que_release(queue);
  return 0;
}

}  // extern "C"
