// Queue of caller pointers: order, match-driven insertion, search, removal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "trk.h"

namespace {

int *new_int(int v) {
  int *p = static_cast<int *>(malloc(sizeof(int)));
  *p = v;
  return p;
}

// Match callback for exact lookups: the key comes first and the node's item second, and nonzero
// means a match. Both are read as ints, so callers must pass an int key.
int same_value(const void *key, const void *item) {
  return *static_cast<const int *>(key) == *static_cast<const int *>(item);
}

// Ignores the key and matches any even item, so tests can pass a null key.
int is_even(const void *, const void *item) { return *static_cast<const int *>(item) % 2 == 0; }

// Matches nothing, which drives the no-match paths of insertion, search and removal.
int never(const void *, const void *) { return 0; }

// Items are numbers the queue's console copy may free (malloc).
class QueueTest : public ::testing::Test {
 protected:
  // err_msg is cleared so that message checks see only what this test's own calls wrote.
  void SetUp() override {
    q = que_create();
    ASSERT_NE(q, nullptr);
    err_msg[0] = 0;
  }
  // The comma operator runs que_exit before que_free, so the nodes are emptied before the header
  // is released.
  void TearDown() override { que_exit(q), que_free(q); }

  // Appends in the order given, so the first value becomes the head.
  void fill(std::initializer_list<int> values) {
    for (int v : values) que_append(q, new_int(v));
  }
  // Walks the next links directly instead of going through the API, so the tests check the real
  // links as well as the returned values.
  std::vector<int> contents() const {
    std::vector<int> out;
    for (que_node *n = q->head; n; n = n->next) out.push_back(*static_cast<int *>(n->item));
    return out;
  }
  // Returns -999 for a null tail, so a missing tail fails the comparison instead of dereferencing
  // null.
  int tail_value() const { return q->tail ? *static_cast<int *>(q->tail->item) : -999; }

  que_header *q = nullptr;
};

TEST_F(QueueTest, AppendAndInsertKeepHeadAndTail) {
  EXPECT_EQ(que_is_empty(q), 1);
  EXPECT_EQ(que_get_head(q), nullptr);
  EXPECT_EQ(que_get_tail(q), nullptr);
  fill({2, 3});
  int *one = new_int(1);
  // que_insert links the item at the head and returns the item pointer it was given.
  EXPECT_EQ(que_insert(q, one), one);
  EXPECT_EQ(contents(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(que_get_head(q), one);
  EXPECT_EQ(*static_cast<int *>(que_get_tail(q)), 3);
  EXPECT_EQ(que_is_empty(q), 0);
}

// All rows share one queue, so each row's expected list is the previous row's list plus one item.
// For example, {1, 3, 5} with key 3 inserted after its match gives {1, 3, 3, 5}. The item itself
// serves as the match key.
TEST_F(QueueTest, InsertRelativeToMatch) {
  fill({1, 3, 5});
  struct Case {
    const char *name;
    bool after;
    que_match_fn match;
    int value;
    std::vector<int> expect;
    int tail;
  } cases[] = {
      {"after the matching node", true, same_value, 3, {1, 3, 3, 5}, 5},
      {"after the last node moves the tail", true, same_value, 5, {1, 3, 3, 5, 5}, 5},
      {"no match appends", true, never, 9, {1, 3, 3, 5, 5, 9}, 9},
      {"before the first node", false, same_value, 1, {1, 1, 3, 3, 5, 5, 9}, 9},
      {"before, no match appends", false, never, 7, {1, 1, 3, 3, 5, 5, 9, 7}, 7},
      {"no match function: the head matches", false, nullptr, 0, {0, 1, 1, 3, 3, 5, 5, 9, 7}, 7},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    int *item = new_int(c.value);
    // The same item pointer is both the key handed to the match function and the new node's item.
    void *got = c.after ? que_insert_after(q, c.match, item) : que_insert_before(q, c.match, item);
    EXPECT_EQ(got, item);
    EXPECT_EQ(contents(), c.expect);
    EXPECT_EQ(tail_value(), c.tail);
  }
}

TEST_F(QueueTest, InsertBeforeMiddleNode) {
  fill({1, 3, 5});
  int *item = new_int(5);
  que_insert_before(q, same_value, item);
  EXPECT_EQ(contents(), (std::vector<int>{1, 3, 5, 5}));
  EXPECT_EQ(q->head->next->next->item, item);
  EXPECT_EQ(tail_value(), 5);
  EXPECT_NE(q->tail->item, item);
}

TEST_F(QueueTest, LocateFirstMatchOrHeadWithoutMatchFunction) {
  // On an empty queue, even a null match function finds nothing.
  EXPECT_EQ(que_locate(q, nullptr, nullptr), nullptr);
  fill({4, 7, 8});
  EXPECT_EQ(*static_cast<int *>(que_locate(q, nullptr, nullptr)), 4);
  int key = 8;
  EXPECT_EQ(*static_cast<int *>(que_locate(q, same_value, &key)), 8);
  EXPECT_EQ(q->matches, 1);
  EXPECT_EQ(q->last, q->tail);  // the walk ran to the end
  key = 99;
  EXPECT_EQ(que_locate(q, same_value, &key), nullptr);
  EXPECT_EQ(q->matches, 0);
}

TEST_F(QueueTest, LocateNextCyclesThroughMatches) {
  fill({2, 3, 4, 5, 6});
  std::vector<int> seen;
  void *item = nullptr;
  for (int i = 0; i < 5; ++i) {
    // Each call starts after the node holding the previous item. Past the last match it wraps to
    // the head, so 6 is followed by 2.
    item = que_locate_next(q, is_even, nullptr, item);
    ASSERT_NE(item, nullptr);
    seen.push_back(*static_cast<int *>(item));
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 4, 6, 2, 4}));
  // A previous item not in the queue starts at the head.
  int stranger = 6;
  // stranger has the value 6 but is not a node's item, so the search restarts at the head and
  // yields 2, not the item after 6.
  EXPECT_EQ(*static_cast<int *>(que_locate_next(q, is_even, nullptr, &stranger)), 2);
  int odd_key = 0;
  EXPECT_EQ(que_locate_next(q, never, &odd_key, nullptr), nullptr);
}

TEST_F(QueueTest, RemoveUnlinksFirstMatchAndReturnsItsItem) {
  fill({1, 2, 3});
  int key = 3;
  // que_remove unlinks the node but hands the item back without freeing it, so the test frees it.
  void *item = que_remove(q, same_value, &key);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(*static_cast<int *>(item), 3);
  free(item);
  EXPECT_EQ(contents(), (std::vector<int>{1, 2}));
  // Removing the last node moves the tail back to its predecessor.
  EXPECT_EQ(tail_value(), 2);
  key = 1;
  free(que_remove(q, same_value, &key));
  EXPECT_EQ(contents(), (std::vector<int>{2}));
  key = 42;
  EXPECT_EQ(que_remove(q, same_value, &key), nullptr);
}

TEST_F(QueueTest, RemovingTheOnlyNodeEmptiesHeadAndTail) {
  fill({7});
  // A null match function matches the head, which here is the only node.
  free(que_remove(q, nullptr, nullptr));
  EXPECT_EQ(q->head, nullptr);
  EXPECT_EQ(q->tail, nullptr);
  EXPECT_EQ(que_is_empty(q), 1);
}

TEST_F(QueueTest, RemSomeRemovesEveryMatch) {
  fill({2, 2, 3, 2, 4});
  // {2, 2, 3, 2, 4} holds four even items, including adjacent ones, and all are removed, leaving 3
  // as both head and tail.
  EXPECT_EQ(que_rem_some(q, is_even, nullptr), 4);
  EXPECT_EQ(contents(), (std::vector<int>{3}));
  EXPECT_EQ(tail_value(), 3);
  fill({5, 6});
  // The queue now holds 3, 5 and 6, so a null match removes all three and returns 3.
  EXPECT_EQ(que_rem_some(q, nullptr, nullptr), 3);  // no match function: all
  EXPECT_EQ(q->head, nullptr);
  EXPECT_EQ(q->tail, nullptr);
  EXPECT_EQ(que_rem_some(q, nullptr, nullptr), 0);
}

TEST_F(QueueTest, RemHeadTakesItemsInOrder) {
  fill({1, 2});
  for (int expect : {1, 2}) {
    // Items come off from the head in the order they were appended.
    void *item = que_rem_head(q);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(*static_cast<int *>(item), expect);
    free(item);
  }
  EXPECT_EQ(q->tail, nullptr);
  EXPECT_EQ(que_rem_head(q), nullptr);
  // Taking from an empty queue reports "Empty queue" rather than a null-argument message.
  EXPECT_STREQ(err_msg, "Empty queue");
}

// Returns 4 for the item 2 and 1 otherwise. Over {1, 2, 3}, que_iterate's result of 5 equals
// 1|4|1; a sum would give 6.
int count_calls(que_header *, que_node *node) { return *static_cast<int *>(node->item) == 2 ? 4 : 1; }

// Each call removes the current head. Since each visit begins at the head, that is the node just
// passed in, so this tests iteration surviving removal of the current node. Returning 0 keeps the
// combined result at 0.
int remove_current(que_header *queue, que_node *node) {
  free(que_remove(queue, nullptr, nullptr));  // the head, i.e. this node
  (void)node;
  return 0;
}

TEST_F(QueueTest, IterateVisitsEveryNodeAndOrsResults) {
  fill({1, 2, 3});
  EXPECT_EQ(que_iterate(q, count_calls), 5);
  EXPECT_EQ(que_iterate(q, nullptr), -1);
  EXPECT_STREQ(err_msg, "Null argument");
  // A callback that removes the node it was given.
  EXPECT_EQ(que_iterate(q, remove_current), 0);
  EXPECT_EQ(que_is_empty(q), 1);
}

TEST_F(QueueTest, ExitEmptiesButKeepsHeader) {
  fill({1, 2, 3});
  // que_exit drops every node but leaves the header usable, as the later fill shows.
  EXPECT_EQ(que_exit(q), 0);
  EXPECT_EQ(que_is_empty(q), 1);
  fill({4});
  EXPECT_EQ(contents(), (std::vector<int>{4}));
}

TEST(QueueNullTest, NullArgumentsAreReported) {
  int item = 1;
  // A caller-owned header set up with que_init instead of que_create. It lives on the stack and is
  // never freed.
  que_header embedded;
  ASSERT_EQ(que_init(&embedded), 0);
  // Each call runs on an empty err_msg; its result test and message are kept.
  auto run = [](auto call) {
    err_msg[0] = 0;
    bool failed = call();
    return std::make_pair(failed, std::string(err_msg));
  };
  const struct {
    const char *name;
    std::pair<bool, std::string> got;
    const char *message;
  } cases[] = {
      {"append null queue", run([&] { return que_append(nullptr, &item) == nullptr; }), "Null argument"},
      {"append null item", run([&] { return que_append(&embedded, nullptr) == nullptr; }), "Null argument"},
      {"insert null item", run([&] { return que_insert(&embedded, nullptr) == nullptr; }), "Null argument"},
      {"insert_after null item",
       run([&] { return que_insert_after(&embedded, nullptr, nullptr) == nullptr; }), "Null argument"},
      {"insert_before null queue", run([&] { return que_insert_before(nullptr, nullptr, &item) == nullptr; }),
       "Null argument"},
      {"locate", run([] { return que_locate(nullptr, nullptr, nullptr) == nullptr; }), "Null argument"},
      {"locate_next", run([] { return que_locate_next(nullptr, nullptr, nullptr, nullptr) == nullptr; }),
       "Null argument"},
      {"remove", run([] { return que_remove(nullptr, nullptr, nullptr) == nullptr; }), "Null argument"},
      {"rem_some", run([] { return que_rem_some(nullptr, nullptr, nullptr) == -1; }), "Null argument"},
      {"rem_head null queue", run([] { return que_rem_head(nullptr) == nullptr; }), "Empty queue"},
      {"rem_head empty queue", run([&] { return que_rem_head(&embedded) == nullptr; }), "Empty queue"},
      {"get_head", run([] { return que_get_head(nullptr) == nullptr; }), "Null argument"},
      {"get_tail", run([] { return que_get_tail(nullptr) == nullptr; }), "Null argument"},
      {"is_empty", run([] { return que_is_empty(nullptr) == 1; }), "Null argument"},
      {"iterate", run([] { return que_iterate(nullptr, count_calls) == -1; }), "Null argument"},
      {"exit", run([] { return que_exit(nullptr) == -1; }), "Null argument"},
      {"free", run([] { return que_free(nullptr) == -1; }), "Null argument"},
      {"init", run([] { return que_init(nullptr) == -1; }), "Null argument"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.got.first);
    EXPECT_EQ(c.got.second, c.message);
  }
  EXPECT_EQ(que_is_empty(&embedded), 1);  // the refused insertions added nothing
}

}  // namespace
