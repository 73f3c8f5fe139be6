// Fuzz target for the IDC decoder. Beyond memory safety it checks that a
// record count never sizes more matrix than the file holds, and that the
// bulk decoder agrees with the literal byte-by-byte reading wherever that
// stays small.
#include "idc_blocks.h"
#include "idc_reference.h"
#include "idc_test_sink.h"

#include <cstdint>
#include <cstring>

namespace {

// Trapping turns any broken check into a crash, which the fuzzer saves together with its input.
void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  limn::test::VectorSink sink;
  idc_device device;
  idc_summary summary;
  std::memset(&device, 0, sizeof device);  // compared bytewise: padding too
  std::memset(&summary, 0, sizeof summary);
  const std::span<const uint8_t> file(data, size);
  const limn::decode::Outcome outcome = limn::decode::decode_file(file, sink, device, summary);
  // Each row needs record_size bytes of input, so more rows than this allows means the count sized
  // a matrix the file cannot hold; the product is taken in 64 bits so it cannot wrap.
  check(uint64_t(sink.rows) * limn::decode::record_size <= size);

  // The same bytes in small chunks decode to the same result.
  if (size > 0) {
    limn::test::VectorSink chunked_sink;
    idc_device chunked_device;
    idc_summary chunked_summary;
    std::memset(&chunked_device, 0, sizeof chunked_device);
    std::memset(&chunked_summary, 0, sizeof chunked_summary);
    // The chunk length comes from the first byte and runs from 1 to 37: data[0] = 40 gives 1 + 40
    // % 37 = 4-byte chunks; the size > 0 test guards that read.
    limn::decode::MemorySource chunks(file, 1 + data[0] % 37);
    const limn::decode::Outcome chunked =
        limn::decode::decode(chunks, chunked_sink, chunked_device, chunked_summary);
    check(chunked.status == outcome.status && chunked.note == outcome.note);
    check(std::memcmp(&chunked_device, &device, sizeof device) == 0);
    check(std::memcmp(&chunked_summary, &summary, sizeof summary) == 0);
    check(chunked_sink.matrix.size() == sink.matrix.size());
    if (!sink.matrix.empty())
      check(std::memcmp(chunked_sink.matrix.data(), sink.matrix.data(),
                        sink.matrix.size() * sizeof(double)) == 0);
    check(chunked_sink.channels.size() == sink.channels.size());
    if (!sink.channels.empty())
      check(std::memcmp(chunked_sink.channels.data(), sink.channels.data(),
                        sink.channels.size() * sizeof(idc_channel)) == 0);
  }
  const int result = limn::decode::result_of(outcome);
  const auto message = limn::decode::message_of(outcome);

  // The literal reader stops at a 4096-byte cap (1 << 12), and past it no comparison is made; a
  // file whose records run past its end must simply fail with -1.
  const limn::test::ReferenceResult want = limn::test::reference_read(file, uint64_t(1) << 12);
  if (want.beyond_cap) return 0;
  if (want.records_past_end) {
    check(result == -1);
    return 0;
  }
  check(result == want.result);
  check(message == want.message);
  // On failure only the result code and the message are compared; the outputs need not match.
  if (result != 0) return 0;
  // Bytewise compares also match NaN payloads and the zeroed padding.
  check(std::memcmp(&device, &want.device, sizeof device) == 0);
  check(std::memcmp(&summary, &want.summary, sizeof summary) == 0);
  check(sink.has_matrix == want.has_matrix);
  if (want.has_matrix) {
    check(sink.rows == want.rows);
    if (!want.matrix.empty())
      check(std::memcmp(sink.matrix.data(), want.matrix.data(), want.matrix.size() * sizeof(double)) == 0);
  }
  check(sink.channels.size() == want.channels.size());
  if (!want.channels.empty())
    check(std::memcmp(sink.channels.data(), want.channels.data(),
                      want.channels.size() * sizeof(idc_channel)) == 0);
  return 0;
}
