// Seeds of the line readers: the record reader's navigation over file
// contents, and request-like lines for str_scan.
#include <string>

#include "seed_corpora.h"

namespace limn::test {

namespace {

// The recordbuf target's input: the number of operation bytes, a repeat
// count (the content is repeated 1 + count % 128 times), the operations,
// then the content.
enum Op : std::uint8_t { kNext = 0, kPrev = 1, kReadAt = 2, kReadEnd = 3 };

// read_buf at sixty_thirds / 63 of the content.
std::uint8_t ReadAt(std::uint8_t sixty_thirds) {
  // Packs the operation into the low two bits and the position into the six bits above. For
  // example, ReadAt(20) gives 2 | 80 = 82. Positions above 63 shift past bit 7, and the cast drops
  // those bits.
  return static_cast<std::uint8_t>(kReadAt | sixty_thirds << 2);
}

// Builds the operation bytes of a navigation input. Each Add appends op the given number of times
// and returns the same object, so calls chain.
class Ops {
 public:
  Ops& Add(std::uint8_t op, std::size_t times = 1) {
    // Inserts `times` copies at the end, so the order of Add calls is the order of execution.
    ops_.insert(ops_.end(), times, op);
    return *this;
  }
  const Bytes& ops() const { return ops_; }

 private:
  Bytes ops_;
};

Bytes NavigationInput(const Ops& ops, std::uint8_t repeat, const std::string& content) {
  // The first byte holds the operation count in one char, so more than 255 operations would wrap.
  // back_and_forth has 20+25+10+1+20 = 76, and three_windows has 100+1+100+1+25+25 = 252. The
  // second byte is the repeat count.
  std::string out{static_cast<char>(ops.ops().size()), static_cast<char>(repeat)};
  out.append(ops.ops().begin(), ops.ops().end());
  out += content;
  return TextBytes(out);
}

// Forty lines of growing length, so that 128 copies span several windows.
std::string GrowingLines() {
  std::string text;
  for (int i = 0; i < 40; ++i) {
    text.append(static_cast<std::size_t>(1 + 7 * i % 90), static_cast<char>('a' + i % 26));
    text += '\n';
  }
  return text;
}

Corpus RecordReader() {
  // Shared by three seeds. It steps back 25 after 20 steps forward, so it runs back past the first
  // line, then reads to the end and steps back again.
  const Ops back_and_forth = Ops().Add(kNext, 20).Add(kPrev, 25).Add(kNext, 10).Add(kReadEnd).Add(kPrev, 20);
  // With repeat 3, straddle_long's content is present 1 + 3 = 4 times. With 127, three_windows has
  // 128 copies of GrowingLines.
  return {
      "fuzz/recordbuf",
      "recordbuf",
      {
          {"empty", NavigationInput(Ops().Add(kNext).Add(kPrev).Add(kReadEnd).Add(kPrev).Add(kNext), 0, "")},
          {"crlf_blank_lines", NavigationInput(back_and_forth, 0, "a\r\n\r\nb\r\n")},
          {"last_line_cr", NavigationInput(back_and_forth, 0, "one\ntwo\r")},
          {"last_line_unended", NavigationInput(back_and_forth, 0, "one\ntwo\nthree")},
          {"leading_line_ends",
           NavigationInput(Ops().Add(kNext).Add(kPrev, 2).Add(kNext, 2).Add(kPrev, 3), 0, "\n\r\n\nonly\n")},
          {"excessive_line", NavigationInput(Ops().Add(kNext, 3).Add(kPrev, 2).Add(kReadEnd).Add(kPrev, 3), 0,
                                             "ok\n" + std::string(513, 'x') + "\nafter\n")},
          {"straddle_long", NavigationInput(Ops().Add(kNext, 120).Add(kPrev, 120), 3,
                                            std::string(400, 'y') + "\n" + std::string(100, 'z') + "\n")},
          {"three_windows", NavigationInput(Ops()
                                                .Add(kNext, 100)
                                                .Add(kReadEnd)
                                                .Add(kPrev, 100)
                                                .Add(ReadAt(20))
                                                .Add(kNext, 25)
                                                .Add(kPrev, 25),
                                            127, GrowingLines())},
      }};
}

// Unlike recordbuf, the strscan seeds are raw text with no count or operation bytes in front.
Corpus RequestLines() {
  return {"fuzz/strscan",
          "strscan",
          {
              {"request", TextBytes("REQUEST 20140310 120030 0x1F\n")},
              {"download", TextBytes("DOWNLOAD \\remote.txt\\ \\local.txt\\\n")},
              {"many_names", TextBytes("UPLOAD \\a\\b\\c\\d\\\n")},
              {"option_port", TextBytes("OPTION hostport 8080 12345678901 3.5 ff\n")},
              {"two_lines", TextBytes("OPTION hostpass secret words here\nPROGRESS \\a.bin\\\n")},
              {"crlf", TextBytes("FINISHED\r\n")},
              {"blanks_and_percent", TextBytes("   \n\n%s%n\n")},
          }};
}

}  // namespace

// Each corpus names its own target folder, so the two never overwrite each other.
std::vector<Corpus> LineCorpora() { return {RecordReader(), RequestLines()}; }

}  // namespace limn::test
