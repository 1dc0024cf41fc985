// Path helpers: '/' separates folders everywhere.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Joins two path pieces with exactly one '/' between them.
std::string join_path(std::string_view a, std::string_view b);
// The folder that holds the running executable (from /proc/self/exe), without
// a trailing '/'; empty when it cannot be read.
std::string executable_dir();
// The folder part of a path (up to the last '/'), "." when there is none.
std::string dir_name(std::string_view path);

}  // namespace platform
