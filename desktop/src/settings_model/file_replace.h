#pragma once
// Replaces one file by another in a single step, so that a reader sees
// either the old content or the new one, never a part. Kept apart so that
// a Windows build can put its own replace here.

#include <filesystem>

#include "peloryn/result.h"

namespace peloryn {

Status replace_file(const std::filesystem::path& replacement, const std::filesystem::path& target);

}  // namespace peloryn
