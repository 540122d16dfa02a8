#pragma once

// The wrapped lines of a paragraph node, for the tests that compare layouts.

#include "store/para_node.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vantel::testing {

// Where each line begins, the first at 0.
inline std::vector<std::uint16_t> NodeLineStarts(const TParaNode& Node) {
    std::vector<std::uint16_t> Out;
    for (int I = 1; I <= Node.LineCount; ++I)
        Out.push_back(Node.LineStarts(I));
    return Out;
}

// The text of each line.
inline std::vector<std::string> NodeLines(const TParaNode& Node) {
    std::vector<std::string> Out;
    for (std::int16_t I = 1; I <= Node.LineCount; ++I) {
        std::uint16_t Len;
        const char* S = Node.GetLine(I, Len);
        Out.emplace_back(S, Len);
    }
    return Out;
}

} // namespace vantel::testing
