// The generated case tables of the code points above ASCII (tools/gen-case-tables.py writes CaseTables.cpp).
#pragma once

#include <cstddef>

namespace morva::text {

struct CasePair
{
    char32_t from;
    char32_t to;
};

// Simple case folding: one character to one character, sorted by from.
extern const CasePair kFoldTable[];
extern const std::size_t kFoldTableSize;
// Upper case where it is one character, sorted by from.
extern const CasePair kUpperTable[];
extern const std::size_t kUpperTableSize;

} // namespace morva::text
