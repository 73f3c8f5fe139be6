// Seeds of the proxy answer parser: the script answers of the unit test's
// table, and an answer longer than the proxy buffer.
#include <string>

#include "../proxy/proxy_answer_cases.h"
#include "seed_corpora.h"

namespace fuzz_seeds {

std::vector<Corpus> ProxyCorpora() {
  Corpus answers{"proxy", "answer", {}};
  for (const auto& c : proxy_cases::kAnswerCases) answers.seeds.push_back({c.name, TextBytes(c.result)});
  answers.seeds.push_back({"long_host", TextBytes("PROXY " + std::string(600, 'h') + ":3128")});
  return {answers};
}

}  // namespace fuzz_seeds
