// libtrk64.dll as a console program uses it: linked through its import
// library, without a MATLAB host, under wine64.
#include "trk.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <sddl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace limn::test {
namespace {

struct SidFree {
  void operator()(trk_sid* sid) const { free_sid(sid); }
};
using SidPtr = std::unique_ptr<trk_sid, SidFree>;

std::string sid_text(const trk_sid* sid) {
  char text[200];
  return sid2text(sid, text, sizeof text - 1) ? std::string(text) : std::string();
}

// What Windows itself says of the token's user, for comparison.
std::string token_user_text() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  BYTE buf[256];
  DWORD size = sizeof buf;
  std::string out;
  if (GetTokenInformation(token, TokenUser, buf, size, &size)) {
    char* text = nullptr;
    if (ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buf)->User.Sid, &text)) {
      out = text;
      LocalFree(text);
    }
  }
  CloseHandle(token);
  return out;
}

std::string user_name() {
  char user[261];
  DWORD size = sizeof user;
  return GetUserNameA(user, &size) ? std::string(user) : std::string();
}

std::string temp_path(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  return std::string(dir) + name;
}

TEST(Trk64Dll, BoundedStringsAndHexText) {
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  str_cpy(buf, "abcdefghij", 5);
  EXPECT_STREQ(buf, "abcde");
  EXPECT_EQ(buf[6], 'x');
  const unsigned char bytes[] = {0x00, 0xAB, 0x7F};
  char hex[7];
  ASSERT_EQ(bin2hex(hex, bytes, 3), 0);
  EXPECT_STREQ(hex, "00AB7F");
  unsigned char back[3] = {};
  ASSERT_EQ(hex2bin(back, "00ab7F", 3), 0);
  EXPECT_EQ(std::memcmp(back, bytes, 3), 0);
  EXPECT_EQ(hex2bin(back, "0g", 1), -1);
}

// err_msg is imported data: the program reads the library's one object.
TEST(Trk64Dll, ErrorTextIsTheLibrarysOwn) {
  err_msg[0] = '\0';
  EXPECT_EQ(que_rem_head(nullptr), nullptr);
  EXPECT_STREQ(err_msg, "Empty queue");
  const float nan = NaN;
  uint32_t bits;
  std::memcpy(&bits, &nan, sizeof bits);
  EXPECT_EQ(bits, 0x7FC00000u);
  EXPECT_EQ(use_matlab, 0);
}

TEST(Trk64Dll, FilesThroughTheLibrary) {
  const std::string path = temp_path("trk64_dll_lines.txt");
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("one\r\ntwo\r\nthree\r\n", f);
  std::fclose(f);
  EXPECT_EQ(check_file(path.c_str()), 1);
  EXPECT_EQ(file_size(path.c_str()), 17);
  EXPECT_EQ(countlines(path.c_str()), 3);
  DeleteFileA(path.c_str());
  EXPECT_EQ(check_file(path.c_str()), 0);
  EXPECT_EQ(countlines(path.c_str()), -1);
  EXPECT_NE(std::string(err_msg), "");
  // Device names open on Windows but are no files to count.
  for (const char* device : {"NUL", "CON"}) {
    SCOPED_TRACE(device);
    err_msg[0] = '\0';
    EXPECT_EQ(countlines(device), -1);
    EXPECT_NE(std::string(err_msg), "");
  }
}

TEST(Trk64Dll, CurrentUserSidIsTheTokens) {
  SidPtr mine(get_my_sid());
  ASSERT_NE(mine, nullptr) << err_msg;
  const std::string text = sid_text(mine.get());
  EXPECT_EQ(text, token_user_text());
  EXPECT_EQ(text.rfind("S-1-5-", 0), 0u) << text;

  char name[261];
  ASSERT_EQ(get_sid_name(mine.get(), name, 260), 0) << err_msg;
  char user[261];
  DWORD user_size = sizeof user;
  ASSERT_TRUE(GetUserNameA(user, &user_size));
  EXPECT_STREQ(name, user);

  SidPtr by_name(get_user_sid(user, nullptr));
  ASSERT_NE(by_name, nullptr) << err_msg;
  EXPECT_EQ(sid_text(by_name.get()), text);
  SidPtr by_computer(get_user_sid(user, "localhost"));
  ASSERT_NE(by_computer, nullptr) << err_msg;
  EXPECT_EQ(sid_text(by_computer.get()), text);

  SidPtr group(get_our_sid());
  ASSERT_NE(group, nullptr) << err_msg;
  EXPECT_EQ(sid_text(group.get()).rfind("S-1-", 0), 0u);
}

TEST(Trk64Dll, UnknownAccountsAndSystemsFail) {
  EXPECT_EQ(get_user_sid("no account of this name", nullptr), nullptr);
  EXPECT_EQ(std::string(err_msg).rfind("LookupAccountName() failed: ", 0), 0u) << err_msg;
  const std::string with_cr = std::string(user_name()) + "\r";
  EXPECT_EQ(get_user_sid(with_cr.c_str(), nullptr), nullptr);
  EXPECT_EQ(std::string(err_msg).rfind("LookupAccountName() failed: ", 0), 0u) << err_msg;
  EXPECT_EQ(get_user_sid(user_name().c_str(), "another-computer"), nullptr);
  EXPECT_EQ(std::string(err_msg).rfind("LookupAccountName() failed: ", 0), 0u) << err_msg;
  // A SID of an authority nobody issues.
  trk_sid odd{};
  odd.revision = 1;
  odd.authority[5] = 99;
  odd.sub_authority_count = 2;
  odd.sub_authority[0] = 12345;
  odd.sub_authority[1] = 67890;
  char name[261];
  EXPECT_EQ(get_sid_name(&odd, name, 260), -1);
  EXPECT_EQ(std::string(err_msg).rfind("LookupAccountSid() failed: ", 0), 0u) << err_msg;
  EXPECT_EQ(get_sid_name(nullptr, name, 260), -1);
}

TEST(Trk64Dll, LogonDomainOutsideADomainIsTheComputer) {
  char domain[261];
  ASSERT_EQ(get_logon_domain(domain, 260), 0) << err_msg;
  char computer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof computer;
  ASSERT_TRUE(GetComputerNameA(computer, &size));
  EXPECT_EQ(lstrcmpiA(domain, computer), 0) << domain;
  char tiny[2];
  EXPECT_NE(get_logon_domain(tiny, 1), 0);
  EXPECT_EQ(std::string(err_msg).rfind("NetWkstaUserGetInfo() failed! ", 0), 0u) << err_msg;
}

TEST(Trk64Dll, WellKnownSidsOfTheLogonDomain) {
  SidPtr domain(get_my_domain_sid());
  ASSERT_NE(domain, nullptr) << err_msg;
  SidPtr admins(get_known_sid(26));
  ASSERT_NE(admins, nullptr) << err_msg;
  EXPECT_EQ(sid_text(admins.get()), "S-1-5-32-544");
  // The domain's administrators: the domain's SID and 512. Windows outside
  // a domain refuses it; Wine makes it for its machine SID.
  err_msg[0] = '\0';
  SidPtr domain_admins(get_known_sid(41));
  if (domain_admins)
    EXPECT_EQ(sid_text(domain_admins.get()), sid_text(domain.get()) + "-512");
  else
    EXPECT_EQ(std::string(err_msg).rfind("CreateWellKnownSid( 41) failed.", 0), 0u) << err_msg;
  EXPECT_EQ(get_known_sid(-7), nullptr);
  EXPECT_EQ(std::string(err_msg).rfind("CreateWellKnownSid( -7) failed.", 0), 0u) << err_msg;
}

// No libmx.dll in the process: console behaviour, MATLAB arrays refused.
// Once a host's libmx.dll and libmex.dll are loaded, the library uses them.
TEST(Trk64Dll, MatlabCallsOnlyWhereAHostIsLoaded) {
  ASSERT_EQ(GetModuleHandleA("libmx.dll"), nullptr);
  EXPECT_EQ(create_int(7), nullptr);
  EXPECT_STREQ(err_msg, "No MATLAB host: MATLAB arrays are not available.");

  HMODULE mx = LoadLibraryA("libmx.dll");
  HMODULE mex = LoadLibraryA("libmex.dll");
  ASSERT_NE(mx, nullptr);
  ASSERT_NE(mex, nullptr);
  using GetData = void* (*)(const mxArray*);
  using Destroy = void (*)(mxArray*);
  auto get_data = reinterpret_cast<GetData>(reinterpret_cast<void (*)()>(GetProcAddress(mx, "mxGetData")));
  auto destroy =
      reinterpret_cast<Destroy>(reinterpret_cast<void (*)()>(GetProcAddress(mx, "mxDestroyArray")));
  ASSERT_NE(get_data, nullptr);
  ASSERT_NE(destroy, nullptr);
  mxArray* seven = create_int(7);
  ASSERT_NE(seven, nullptr) << err_msg;
  EXPECT_EQ(*static_cast<int32_t*>(get_data(seven)), 7);
  destroy(seven);
}

}  // namespace
}  // namespace limn::test
