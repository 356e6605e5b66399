// The page's files, built into the bench (bench/web/page/), by the path they are served at.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace bench::web {

struct PageFile {
    const char* path;         // "/index.html"
    const char* contentType;
    const char* data;
    size_t size;
    std::string_view bytes() const { return {data, size}; }
};

const std::vector<PageFile>& pageFiles();

}  // namespace bench::web
