#pragma once
// Key paths below a root: backslash-separated names, where empty names (a leading, trailing or
// doubled backslash) are skipped, so "\Software\\X\" and "Software\X" name the same key.
#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

std::vector<std::string_view> SplitKeyPath(std::string_view path);
// The same path with single backslashes and none at either end.
std::string NormalizeKeyPath(std::string_view path);

}  // namespace platform::detail
