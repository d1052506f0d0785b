#pragma once
// Writing a file whole through a temporary file beside it and one replace,
// so that a reader sees the old content or the new one, never a part.

#include <filesystem>
#include <functional>
#include <string_view>

#include "peloryn/result.h"

namespace peloryn {

enum class FailedTemporary { keep, remove };

// Writes `text` into `temporary`, runs `before_replace` (when given; its
// error is the answer and stops the replace), then puts `temporary` in
// place of `target` through shell::replace_file. A failed write or replace
// answers "could not write <target>: <reason>".
Status write_then_replace(const std::filesystem::path& temporary,
                          const std::filesystem::path& target, std::string_view text,
                          FailedTemporary failed,
                          const std::function<Status()>& before_replace = {});

// A path as UTF-8 text on every system, so that it never depends on a code page.
std::string path_text(const std::filesystem::path& path);

}  // namespace peloryn
