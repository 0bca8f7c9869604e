// Runs a fuzz target without libFuzzer: every file of its corpus, then a bounded number of
// inputs mutated from them (bit flips, byte changes, insertions, deletions, repeats, splices).
// The seed is fixed unless given, so a failure can be replayed.
//
//   <target>_replay <corpus folder> <iterations> [seed]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

// Defined by the fuzz target this program is linked with.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Input = std::vector<std::uint8_t>;

std::vector<Input> loadCorpus(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    // Directory order is unspecified, and mutate() picks inputs by index, so without sorting the
    // same seed could give different inputs.
    std::sort(files.begin(), files.end());
    std::vector<Input> corpus;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return corpus;
}

// Applies one to four random edits to a copy of a random corpus entry. The corpus must not be
// empty, since its size is used as a divisor. Every choice draws from the shared generator, so an
// input depends on all draws before it; adding or reordering a draw changes what an old seed
// produces.
Input mutate(const std::vector<Input>& corpus, std::mt19937_64& random) {
    Input input = corpus[random() % corpus.size()];
    const int steps = 1 + int(random() % 4);
    for (int step = 0; step < steps; ++step) {
        // A position before an existing byte, or 0 for an empty input. Each edit that needs a byte
        // to work on skips the empty input, but the step still counts.
        const std::size_t at = input.empty() ? 0 : random() % input.size();
        switch (random() % 6) {
            case 0:
                if (!input.empty()) input[at] ^= std::uint8_t(1u << (random() % 8));
                break;
            case 1:
                if (!input.empty()) input[at] = std::uint8_t(random());
                break;
            case 2: {
                Input bytes(1 + random() % 16);
                for (auto& byte : bytes) byte = std::uint8_t(random());
                input.insert(input.begin() + std::ptrdiff_t(at), bytes.begin(), bytes.end());
                break;
            }
            case 3:
                if (!input.empty()) {
                    // Cut at the end of the input: with 10 bytes, position 8 and a draw of 64, two
                    // bytes are removed.
                    const std::size_t count = std::min(input.size() - at, 1 + random() % 64);
                    input.erase(input.begin() + std::ptrdiff_t(at),
                                input.begin() + std::ptrdiff_t(at + count));
                }
                break;
            case 4:
                if (!input.empty()) {
                    const std::size_t count = std::min(input.size() - at, 1 + random() % 256);
                    // A copy is needed, because a vector cannot insert a range of its own
                    // elements.
                    const Input part(input.begin() + std::ptrdiff_t(at),
                                     input.begin() + std::ptrdiff_t(at + count));
                    input.insert(input.begin() + std::ptrdiff_t(at), part.begin(), part.end());
                }
                break;
            default: {
                const Input& other = corpus[random() % corpus.size()];
                const std::size_t from = other.empty() ? 0 : random() % other.size();
                // Keeps the bytes before the position and continues with the tail of the other
                // entry. That entry may be the one this input came from, which does no harm as
                // input is a copy.
                input.resize(at);
                input.insert(input.end(), other.begin() + std::ptrdiff_t(from), other.end());
                break;
            }
        }
    }
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <corpus folder> <iterations> [seed]\n", argv[0]);
        return 2;
    }
    const auto corpus = loadCorpus(argv[1]);
    if (corpus.empty()) {
        std::fprintf(stderr, "%s: the corpus %s is empty\n", argv[0], argv[1]);
        // An empty corpus fails the run, so a wrong folder does not pass with nothing tested.
        return 1;
    }
    const long iterations = std::atol(argv[2]);
    const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 21;
    // The unchanged files go first, so a known input that fails does so before any mutation.
    for (const auto& input : corpus) LLVMFuzzerTestOneInput(input.data(), input.size());
    std::mt19937_64 random(seed);
    // To replay a failure, the corpus must be the same as well as the seed.
    for (long i = 0; i < iterations; ++i) {
        const Input input = mutate(corpus, random);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    // Reached only if no input ended the process, for example through a target's abort.
    std::printf("%zu corpus inputs and %ld mutations (seed %llu) ran clean\n", corpus.size(),
                iterations, static_cast<unsigned long long>(seed));
    return 0;
}
