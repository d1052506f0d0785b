#pragma once
// What the web-view host's tests under wine share: a temporary folder, a
// runtime record in the registry, an environment variable held for one
// test, the stand-in runtime put where a runtime would be, and a message
// loop that runs until a condition holds.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "stand_in/stand_in_engine.h"

namespace peloryn::shell::win32::wv2::testing {

std::filesystem::path test_program_dir();

// The stand-in runtime's DLL as the build leaves it.
std::filesystem::path built_stand_in();

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Copies the stand-in to <runtime_folder>\EBWebView\<arch>\EmbeddedBrowserWebView.dll.
std::filesystem::path install_stand_in(const std::filesystem::path& runtime_folder);

// A ClientState record of a channel with EBWebView = `folder`, written at
// `subkey` of `root` in the registry view `view` (KEY_WOW64_32KEY or
// KEY_WOW64_64KEY); the key is deleted again at the end.
class RuntimeRecord {
 public:
  RuntimeRecord(HKEY root, std::wstring subkey, REGSAM view, const std::wstring& folder);
  ~RuntimeRecord();
  RuntimeRecord(const RuntimeRecord&) = delete;
  RuntimeRecord& operator=(const RuntimeRecord&) = delete;

 private:
  HKEY root_;
  std::wstring subkey_;
  REGSAM view_;
};

class ScopedVariable {
 public:
  ScopedVariable(std::wstring name, const std::optional<std::wstring>& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::wstring name_;
  std::optional<std::wstring> previous_;
};

// Runs this thread's message loop until `done` answers true or the deadline
// passes; answers `done()`.
bool pump_until(const std::function<bool()>& done,
                std::chrono::milliseconds deadline = std::chrono::seconds(20));

// The engine of the stand-in DLL that this process loaded from `dll`.
stand_in::StandInEngine* stand_in_engine(const std::filesystem::path& dll);

std::wstring taken(LPWSTR co_task_string);

}  // namespace peloryn::shell::win32::wv2::testing
