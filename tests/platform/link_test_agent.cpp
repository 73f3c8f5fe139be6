// A test-only agent for the link tests: reads one command per line from
// standard input and answers on standard output.
//
//   link_test_agent <in> <out> [marker]
//
//   echo TEXT          REPLY TEXT
//   stray N TEXT       N lines without the mark, on stdout and stderr in turn, then REPLY TEXT
//   long N             REPLY followed by N 'x'
//   env NAME           REPLY NAME=value, or REPLY NAME unset
//   parent NAME        REPLY found PID, or REPLY and the lookup's text
//   affinity           REPLY cpus and the processors it may run on
//   exit N             leaves with exit status N, without a reply
//   signal N           ends by signal N, without a reply
//   ignore             stops reading and keeps running (60 s at most)
//
// At end of input it writes "eof" into the marker file (when given) and
// leaves with status 0.
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "limn/line_io.h"
#include "limn/parent_link.h"

namespace {

constexpr std::size_t kCapacity = 1020;

void reply(const std::string& text) {
  if (limn::write_line(stdout, "REPLY " + text) != 0) std::exit(3);
}

std::string word_after(const std::string& line, std::size_t skip) {
  return line.size() > skip ? line.substr(skip) : std::string();
}

void handle(const std::string& line) {
  if (line.rfind("echo ", 0) == 0) {
    reply(word_after(line, 5));
  } else if (line.rfind("stray ", 0) == 0) {
    std::size_t used = 0;
    const int count = std::stoi(word_after(line, 6), &used);
    for (int i = 0; i < count; ++i) {
      FILE* out = i % 2 == 0 ? stdout : stderr;
      std::fprintf(out, "stray output %d of %d\n", i + 1, count);
      std::fflush(out);
    }
    reply(word_after(line, 6 + used + 1));
  } else if (line.rfind("long ", 0) == 0) {
    reply(std::string(std::stoul(word_after(line, 5)), 'x'));
  } else if (line.rfind("env ", 0) == 0) {
    const std::string name = word_after(line, 4);
    const char* value = std::getenv(name.c_str());
    reply(value != nullptr ? name + "=" + value : name + " unset");
  } else if (line.rfind("parent ", 0) == 0) {
    limn::ProcessId parent = 0;
    const limn::ParentLookup lookup = limn::parent_from_environment(word_after(line, 7).c_str(), parent);
    reply(lookup == limn::ParentLookup::kFound ? "found " + std::to_string(parent)
                                               : std::string(limn::parent_lookup_text(lookup)));
  } else if (line == "affinity") {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::string cpus = "cpus";
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) cpus += " " + std::to_string(cpu);
      }
    }
    reply(cpus);
  } else if (line.rfind("exit ", 0) == 0) {
    std::exit(std::stoi(word_after(line, 5)));
  } else if (line.rfind("signal ", 0) == 0) {
    ::raise(std::stoi(word_after(line, 7)));
    std::exit(99);
  } else if (line == "ignore") {
    std::this_thread::sleep_for(std::chrono::seconds(60));
    std::exit(0);
  } else {
    reply("unknown " + line);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string line;
  while (limn::read_line(stdin, line, kCapacity) != limn::LineRead::kEnd) {
    limn::cut_line_end(line);
    handle(line);
  }
  if (argc > 3) std::ofstream(argv[3]) << "eof";
  return 0;
}
