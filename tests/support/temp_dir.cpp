/*
 * Gives tests a folder of their own that lasts as long as its TempDir object, and reads and writes
 * whole files as bytes, throwing when a file cannot be opened.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace skarvo::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "skarvo-test-XXXXXX").string();
    // mkdtemp replaces the six X in place with a unique ending, so pattern holds the real path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // Errors are collected and dropped, as a destructor must not throw. A folder gets its
    // permissions back before the iterator steps into it, so its contents can then be listed.
    std::error_code ignored;
    // Tests make folders read-only; give them back so that they can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also shows here, since the stream stays in its failed state through the write.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace skarvo::test
