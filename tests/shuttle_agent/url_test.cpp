// The worker's URL building, escaping and the URL the log shows.
#include <gtest/gtest.h>

#include <string>

#include "transfer_worker.h"

namespace {

using namespace limn::agent;

TEST(TransferUrl, OneSlashWhetherOrNotTheFolderHasOne) {
  EXPECT_EQ(plain_url("ftp", "host.example", 0, "data/", "f.csv"), "ftp://host.example/data/f.csv");
  EXPECT_EQ(plain_url("ftp", "host.example", 0, "/data/", "f.csv"), "ftp://host.example/data/f.csv");
  EXPECT_EQ(plain_url("http", "host.example", 8080, "", "f.csv"), "http://host.example:8080/f.csv");
}

TEST(TransferUrl, EscapesWhatAUrlCannotCarry) {
  std::string out;
  ASSERT_TRUE(escape_url("http://h/a b%#?\xC3\xA9.txt", out));
  EXPECT_EQ(out, "http://h/a%20b%25%23%3F%C3%A9.txt");
  ASSERT_TRUE(escape_url("sftp://h:22/x_y-z~.(1)", out));
  EXPECT_EQ(out, "sftp://h:22/x_y-z~.(1)");
  EXPECT_TRUE(escape_url(std::string(260, 'a'), out));
  EXPECT_FALSE(escape_url(std::string(259, 'a') + " ", out));
}

TEST(TransferUrl, TheLogShowsNoCredentials) {
  EXPECT_EQ(url_without_credentials("ftp://bob:secret@host/dir/f"), "ftp://host/dir/f");
  EXPECT_EQ(url_without_credentials("ftp://host/dir/a@b"), "ftp://host/dir/a@b");
  EXPECT_EQ(url_without_credentials("file://localhost/x"), "file://localhost/x");
}

}  // namespace
