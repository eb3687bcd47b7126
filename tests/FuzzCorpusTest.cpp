// Runs each fuzz target over its seed corpus and over a fixed set of random
// inputs, so that the properties the fuzzers check hold in every test run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzTargets.h"

namespace valscope::fuzz {
namespace {

struct Target {
  const char* name;  // also the name of its corpus directory
  FuzzTarget run;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Target.
void PrintTo(const Target& target, std::ostream* out) {
  *out << target.name;
}

class FuzzCorpus : public ::testing::TestWithParam<Target> {
 protected:
  // A FuzzFailure becomes a non-fatal failure labelled with the input, so the inputs after it
  // still run. Other exception types pass through and end the test.
  void Run(const std::string& what, const std::vector<std::uint8_t>& input) {
    try {
      GetParam().run(input.data(), input.size());
    } catch (const FuzzFailure& failure) {
      ADD_FAILURE() << what << ": " << failure.what();
    }
  }
};

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // Stream buffer iterators take the bytes raw, where istream_iterator would skip whitespace. A
  // file that cannot be opened gives an empty vector.
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST_P(FuzzCorpus, EverySeedKeepsTheProperties) {
  const std::filesystem::path directory =
      std::filesystem::path(VALSCOPE_SOURCE_DIR) / "tests/fuzz/corpus" / GetParam().name;
  std::vector<std::filesystem::path> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.is_regular_file()) seeds.push_back(entry.path());
  }
  // Directory iteration has no specified order; sorting keeps the order of failures stable.
  std::sort(seeds.begin(), seeds.end());
  // Without this, an empty corpus would pass with nothing checked.
  ASSERT_FALSE(seeds.empty()) << directory;
  for (const auto& seed : seeds) Run(seed.filename().string(), ReadFile(seed));
}

TEST_P(FuzzCorpus, RandomInputsKeepTheProperties) {
  std::mt19937 random(20240601);
  // The distribution is not defined for 8-bit types, hence int and the cast below.
  std::uniform_int_distribution<int> byte(0, 255);
  // Both bounds are included, so lengths run from 0 to 64 and a target must accept empty input.
  std::uniform_int_distribution<std::size_t> length(0, 64);
  for (int i = 0; i < 200; ++i) {
    std::vector<std::uint8_t> input(length(random));
    for (auto& b : input) b = static_cast<std::uint8_t>(byte(random));
    Run("random input " + std::to_string(i), input);
  }
}

// Test name suffixes must be unique and hold only letters, digits and underscores, which therefore
// also binds the corpus directory names.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus,
                         ::testing::Values(Target{"field_scanner", &FuzzFieldScanner},
                                           Target{"line_editor", &FuzzLineEditor},
                                           Target{"key_decoder", &FuzzKeyDecoder},
                                           Target{"key_sequence_reader", &FuzzKeySequenceReader},
                                           Target{"program", &FuzzProgram}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace valscope::fuzz
