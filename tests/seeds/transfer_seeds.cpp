// Seeds of the transfer agent's command handler: sessions of request lines
// as the module sends them, every option kind, the refusals, and the runs
// that fill, release and reuse the table.
#include <string>

#include "seed_corpora.h"

namespace limn::test {

namespace {

// Builds count DOWNLOAD lines named prefix0.bin through prefix(count-1).bin. For example,
// Downloads(2, "h") yields h0.bin and h1.bin, so names differ within one prefix.
std::string Downloads(int count, const std::string& prefix) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "DOWNLOAD \\" + prefix + std::to_string(i) + ".bin\\\n";
  return lines;
}

// In fill_release_reuse, 33 "f" downloads are one more than the 32 named in the refused reply
// seed. FINISHED and an OPTION follow, then 33 "g" downloads, a CLEAR of f3.bin, and two "h"
// downloads. In options_then_download, the CLEAR of data.csv is sent twice and the name is also
// downloaded in upper case.
Corpus CommandLines() {
  return {
      "links/transfer/fuzz",
      "command",
      {
          {"options_then_download",
           TextBytes("OPTION HOSTNAME example.org\nOPTION HOSTPORT 8080\nOPTION PROTO https\n"
                     "OPTION HOSTUSER bob\nOPTION HOSTPASS secret words\nOPTION LOCALDIR /tmp/in\n"
                     "DOWNLOAD \\data.csv\\ \\local copy.csv\\\nDOWNLOAD \\DATA.CSV\\\nCLEAR \\data.csv\\\n"
                     "CLEAR \\data.csv\\\n")},
          {"every_option",
           TextBytes("OPTION file x\nOPTION localfile a b\nOPTION localdir\nOPTION hostdir /pub/\n"
                     "OPTION hostname h\nOPTION hostport 65536\nOPTION hostuser u\nOPTION hostpass\n"
                     "OPTION proxyname p\nOPTION proxyport 3128\nOPTION proxyuser pu\nOPTION proxypass pp\n"
                     "OPTION proto abcdefghijklmnop\nOPTION maxspeed 4294967295\nOPTION checkhost 0\n"
                     "OPTION checkcert -1\nOPTION pubkey k.pub\nOPTION privkey k\nOPTION knownhosts kh\n")},
          {"refusals",
           TextBytes("\n   \nOPTION\nDOWNLOAD\nDOWNLOAD x\nDOWNLOAD \\\\\nUPLOAD \\a\\\nCLEAR \\ab\\ \\c\\\n"
                     "HELLO world\nFINISHED\r\n")},
          {"long_names", TextBytes("UPLOAD \\" + std::string(255, 'r') + "\\ \\" + std::string(256, 'l') +
                                   "\\\nDOWNLOAD \\" + std::string(256, 'r') + "\n")},
          {"fill_release_reuse", TextBytes(Downloads(33, "f") + "FINISHED\nOPTION hostname h\n" +
                                           Downloads(33, "g") + "CLEAR \\f3.bin\\\n" + Downloads(2, "h"))},
      }};
}

// Replies as the module reads them: the agent's shapes, stray output that
// carries the mark, and the malformed ones.
Corpus ReplyLines() {
  // These seeds carry no line end, unlike the command seeds, and share the links/transfer/fuzz
  // folder under the separate target "reply".
  return {"links/transfer/fuzz",
          "reply",
          {
              {"running", TextBytes("REPLY 4 37 up/downloading")},
              {"empty_message", TextBytes("REPLY 0 0 ")},
              {"refused", TextBytes("REPLY 1 0 Cannot create more than 32 requests.")},
              {"long_message", TextBytes("REPLY 2 0 " + std::string(1100, 'm'))},
              {"not_a_reply", TextBytes("curl: (7) Failed to connect; no REPLY here")},
              {"missing_numbers", TextBytes("reply x 0")},
              {"wide_numbers", TextBytes("REPLY 123456 1234 rest")},
              {"long_word", TextBytes(std::string(40, 'R') + " 0 0")},
          }};
}

}  // namespace

// Both corpora write under links/transfer/fuzz/corpus but to the command and reply subfolders,
// which WriteCorpus empties separately.
std::vector<Corpus> TransferCorpora() { return {CommandLines(), ReplyLines()}; }

}  // namespace limn::test
