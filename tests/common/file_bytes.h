#pragma once

// A file's whole contents as bytes, read and written for tests that compare what is on the disk.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vantel::testfiles {

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace vantel::testfiles
