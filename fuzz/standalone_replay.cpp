// Stands in for libFuzzer's main in ordinary builds: runs LLVMFuzzerTestOneInput once over every
// file of the folders and files named on the command line (folders are walked recursively), so
// that the seed corpus is replayed by `make test` and a target that no longer builds is noticed.
// A crash fails the test the ordinary way; finding no input at all is an error too, since it
// means the corpus folder is missing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

void CollectInputs(const fs::path& where, std::vector<fs::path>& inputs) {
  if (fs::is_directory(where)) {
    for (const auto& entry : fs::recursive_directory_iterator(where)) {
      if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
  } else if (fs::is_regular_file(where)) {
    inputs.push_back(where);
  } else {
    std::fprintf(stderr, "no such file or folder: %s\n", where.c_str());
  }
}

bool RunOne(const fs::path& input) {
  std::ifstream file(input, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "cannot read %s\n", input.c_str());
    return false;
  }
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // A heap copy of exactly the input's size (never a null pointer, even when empty), so that a
  // read past the end is as visible as under libFuzzer.
  const std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), exact.get());
  std::printf("Running: %s (%zu bytes)\n", input.c_str(), bytes.size());
  std::fflush(stdout);
  LLVMFuzzerTestOneInput(exact.get(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) CollectInputs(argv[i], inputs);
  std::sort(inputs.begin(), inputs.end());  // the same order on every run
  if (inputs.empty()) {
    std::fprintf(stderr, "usage: %s <corpus folder or file>...: no inputs found\n", argv[0]);
    return 1;
  }
  bool all_read = true;
  for (const auto& input : inputs) all_read = RunOne(input) && all_read;
  std::printf("Replayed %zu inputs\n", inputs.size());
  return all_read ? 0 : 1;
}
