#pragma once
// What the program asks of the operating system outside its windows, one
// form per system (shell/src/posix/, shell/src/win32/platform/). Every
// backend of a system, the in-memory one included, uses the same form, so
// that the tests touch the real folders and the real file replace.

#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "peloryn/result.h"
#include "peloryn/shell/types.h"

namespace peloryn::shell {

// The per-user folders of the application identifier: on Linux after the
// XDG rules (xdg_app_paths), on Windows the identifier's folders in the
// roaming and the local application-data folders, the logs in "logs" of
// the local one.
AppPaths user_app_paths(std::string_view identifier);

// Replaces target by replacement in one step, so that a reader sees either
// the old content or the new one, never a part; an existing target is
// replaced even while another handle holds it open. The replace is put on
// the disk before the answer, so that a power cut keeps one of the two.
Status replace_file(const std::filesystem::path& replacement, const std::filesystem::path& target);

// Creates `path` as a new file and writes `content` into it, on the disk
// before the answer. Whatever is there already under that name, a link
// included, refuses it and stays untouched; a failed write leaves no file.
Status write_new_file(const std::filesystem::path& path, std::string_view content);

// The regular file that `path` leads to through symbolic links, so that a
// replace of that file keeps the links; `path` itself when it is no link or
// when its links end at nothing or at something else than a regular file.
std::filesystem::path file_behind_links(const std::filesystem::path& path);

// The whole content of a regular file, read so that a replace_file of it
// may go on meanwhile (on Windows the file is opened sharing deletion,
// which is what lets the replace through); none for a missing file, a
// folder, a device or a pipe (opened without waiting for a writer), a
// failed read or a file longer than `max_bytes`.
std::optional<std::string> read_file(
    const std::filesystem::path& path,
    std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

// Whether the system's time-zone database holds a zone of this IANA name
// ("Asia/Karachi"); none where the program has no such database to ask
// (Windows names its zones its own way), so that no name is refused there.
std::optional<bool> time_zone_known(std::string_view name);

}  // namespace peloryn::shell
