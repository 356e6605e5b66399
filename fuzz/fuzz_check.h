// What every harness asserts beyond "no sanitizer finding": a broken invariant is a finding,
// reported with what was expected and the input kept by libFuzzer.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

[[noreturn]] inline void finding(const std::string& what) {
    std::fprintf(stderr, "\n==FUZZ FINDING== %s\n", what.c_str());
    std::abort();
}

inline void expect(bool holds, const std::string& what) {
    if (!holds) finding(what);
}

// A refusal: a message that names its source (the file name the harness gave) and says something.
inline void expectRefusal(const std::string& message, const std::string& source) {
    expect(message.find(source) != std::string::npos, "a refusal does not name its source: " + message);
    expect(message.size() > source.size() + 2, "a refusal says nothing: " + message);
}

}  // namespace fuzz
