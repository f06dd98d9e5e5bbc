// A fuzz target's inputs run once each without libFuzzer, so that the normal
// build replays the regression cases. Arguments are files or directories of
// them (a missing one holds none); a replay that finds no input at all
// fails, since it would prove nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

struct Input {
  std::string Path;
  std::vector<std::uint8_t> Bytes;
};

std::vector<std::string> InputPaths(int argc, char** argv) {
  std::vector<std::string> paths;
  for (int index = 1; index < argc; ++index) {
    const std::filesystem::path argument = argv[index];
    // A target may have no regression cases yet: a missing directory is none.
    if (!std::filesystem::exists(argument)) continue;
    if (!std::filesystem::is_directory(argument)) {
      paths.push_back(argument.string());
      continue;
    }
    for (const auto& entry : std::filesystem::directory_iterator(argument)) {
      if (entry.is_regular_file()) paths.push_back(entry.path().string());
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

int main(int argc, char** argv) {
  // Read first: the target moves into a working directory of its own.
  std::vector<Input> inputs;
  for (const std::string& path : InputPaths(argc, argv)) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 1;
    }
    inputs.push_back({path, {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()}});
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs to replay\n");
    return 1;
  }
  LLVMFuzzerInitialize(&argc, &argv);
  for (const Input& input : inputs) {
    std::fprintf(stderr, "replaying %s\n", input.Path.c_str());
    LLVMFuzzerTestOneInput(input.Bytes.data(), input.Bytes.size());
  }
  std::fprintf(stderr, "%zu inputs replayed\n", inputs.size());
  return 0;
}
