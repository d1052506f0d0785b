#pragma once
// Writing a file whole through a temporary file beside it and one replace,
// so that a reader sees the old content or the new one, never a part.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>

#include "peloryn/result.h"

namespace peloryn {

// Writes `text` into a new temporary file of a name of its own beside
// `target` (temporary_beside), runs `before_replace` (when given; its error
// is the answer and stops the replace), then puts the temporary file in
// place of `target` through shell::replace_file. A failed write or replace
// answers "could not write <target>: <reason>". On any failure `target`
// keeps its content and the temporary file is gone.
Status write_then_replace(const std::filesystem::path& target, std::string_view text,
                          const std::function<Status()>& before_replace = {});

// A name that no other write uses: "." + the target's name + "." + random
// hexadecimal digits + ".tmp", in the target's folder. A write killed
// before its replace leaves such a file behind.
std::filesystem::path temporary_beside(const std::filesystem::path& target);

// Removes the temporary files of `target`'s writes that are at least `age`
// old: those of writes killed before their replace, as no write lasts that
// long.
void remove_abandoned_temporaries(const std::filesystem::path& target, std::chrono::minutes age);

// A path as UTF-8 text on every system, so that it never depends on a code page.
std::string path_text(const std::filesystem::path& path);

}  // namespace peloryn
