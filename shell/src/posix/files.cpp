// rename(2) replaces an existing target atomically, whoever holds it open;
// an open file never stands in its way. Data and names reach the disk by
// fsync: the file's before it is put in place, its folder's after, so that
// a power cut finds the old file or the new one whole.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "peloryn/shell/platform.h"

namespace peloryn::shell {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  // close(2) may be the first to report a failed write.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

Error errno_error() { return Error{std::generic_category().message(errno)}; }

Status write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno_error();
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Status write_and_sync(FileDescriptor& file, std::string_view content) {
  if (Status written = write_all(file.get(), content); !written) return written;
  if (::fsync(file.get()) != 0) return errno_error();
  if (!file.close()) return errno_error();
  return {};
}

// The rename is done whatever this answers: every reader finds the new
// file, and nothing better can be done where a folder can't be synced.
void sync_folder_of(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  const FileDescriptor dir(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.is_open()) (void)::fsync(dir.get());
}

}  // namespace

Status replace_file(const std::filesystem::path& replacement, const std::filesystem::path& target) {
  std::error_code error;
  std::filesystem::rename(replacement, target, error);
  if (error) return Error{error.message()};
  sync_folder_of(target);
  return {};
}

Status write_new_file(const std::filesystem::path& path, std::string_view content) {
  // O_EXCL with O_CREAT refuses any existing name, a link too, dangling or not.
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!file.is_open()) return errno_error();
  Status written = write_and_sync(file, content);
  if (!written) ::unlink(path.c_str());
  return written;
}

std::filesystem::path file_behind_links(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return path;
  std::filesystem::path resolved = std::filesystem::canonical(path, error);
  if (error || !std::filesystem::is_regular_file(resolved, error)) return path;
  return resolved;
}

std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.is_open()) return std::nullopt;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string content;
  char buffer[4096];
  for (;;) {
    const ssize_t read = ::read(file.get(), buffer, sizeof buffer);
    if (read < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (read == 0) return content;
    if (static_cast<std::size_t>(read) > max_bytes - content.size()) return std::nullopt;
    content.append(buffer, static_cast<std::size_t>(read));
  }
}

}  // namespace peloryn::shell
