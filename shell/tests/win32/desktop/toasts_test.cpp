// Toasts through the activatable classes of the prefix (the stand-in DLL
// registered by the test), and the tray balloon when they can't be had.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "desktop/text.h"
#include "desktop/toast_interfaces.h"
#include "harness.h"

#include <commctrl.h>

namespace peloryn::shell::win32::test {
namespace {

constexpr const wchar_t* CLASSES_KEY = L"Software\\Microsoft\\WindowsRuntime\\ActivatableClassId\\";
const wchar_t* const STANDIN_CLASSES[] = {toast::MANAGER_CLASS, toast::NOTIFICATION_CLASS,
                                          toast::XML_DOCUMENT_CLASS};

void register_standin() {
  const std::wstring dll = (test_folder() / "toast_standin.dll").wstring();
  const DWORD zero = 0;
  for (const wchar_t* name : STANDIN_CLASSES) {
    const std::wstring key = std::wstring(CLASSES_KEY) + name;
    // The size is in bytes and includes the terminating null: a path of 40 characters gives 82.
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"DllPath", REG_SZ, dll.c_str(),
                              static_cast<DWORD>((dll.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    // ActivationType and Threading are both written as zero.
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"ActivationType", REG_DWORD, &zero,
                              sizeof zero),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"Threading", REG_DWORD, &zero,
                              sizeof zero),
              ERROR_SUCCESS);
  }
}

void unregister_standin() {
  for (const wchar_t* name : STANDIN_CLASSES) {
    // The result is ignored, so deleting keys that were never written, as TearDown may, just goes
    // on.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(CLASSES_KEY) + name).c_str());
  }
}

std::string toast_log() {
  // Read in binary so the newline that Show writes compares byte for byte.
  std::ifstream file(environment("PELORYN_TEST_TOAST_LOG"), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The temporary stream truncates the file when it opens and closes at the end of the statement.
void clear_toast_log() { std::ofstream(environment("PELORYN_TEST_TOAST_LOG"), std::ios::trunc); }

std::optional<std::wstring> app_id_value(const wchar_t* name) {
  // The size is given in bytes, 2048 for these 1024 characters. A missing key or value gives
  // nullopt.
  wchar_t data[1024] = {};
  DWORD size = sizeof data;
  const std::wstring key = L"Software\\Classes\\AppUserModelId\\com.peloryn.desktop";
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                   nullptr, data, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(data);
}

TrayIconDefinition tray_icon(const std::string& id) {
  TrayIconDefinition definition;
  definition.id = id;
  definition.icon = test_icon();
  definition.tooltip = "Peloryn test";
  MenuEntry open;
  open.id = "open";
  open.label = "Open";
  definition.menu = app().tray().create_menu({open}).value();
  return definition;
}

// A balloon is up: the shell (wine's tray, another process) shows it as a
// visible balloon tooltip.
bool balloon_showing() {
  bool showing = false;
  EnumWindows(
      [](HWND hwnd, LPARAM found) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(hwnd, &process);
        wchar_t name[64] = {};
        GetClassNameW(hwnd, name, 63);
        // This process's own tooltips are skipped, so only the shell's balloon counts. Returning
        // TRUE keeps the enumeration going over all windows.
        if (process != GetCurrentProcessId() && std::wstring_view(name) == TOOLTIPS_CLASSW &&
            IsWindowVisible(hwnd)) {
          *reinterpret_cast<bool*>(found) = true;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&showing));
  return showing;
}

class Toasts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(environment("PELORYN_TEST_TOAST_LOG").empty()) << "run under run-tests.sh";
    clear_toast_log();
  }
  void TearDown() override {
    unregister_standin();
    (void)app().notify_tray().remove_icon("toast-tray");
  }
};

TEST_F(Toasts, WithoutToastsTheTrayBalloonCarriesTheNotification) {
  // With no toast classes, show must fall back to the balloon of the icon created next.
  unregister_standin();
  ASSERT_TRUE(app().tray().create_icon(tray_icon("toast-tray")));
  ASSERT_FALSE(balloon_showing());
  const Status shown = app().notifications().show("Fajr", "in 10 minutes");
  EXPECT_TRUE(shown.ok()) << (shown.ok() ? "" : shown.error());
  EXPECT_TRUE(pump_until(balloon_showing, std::chrono::seconds(10)));
  EXPECT_TRUE(toast_log().empty());

  // Without an icon there is nowhere left to show it, and both reasons
  // are told.
  ASSERT_TRUE(app().notify_tray().remove_icon("toast-tray"));
  const Status nowhere = app().notifications().show("Fajr", "in 10 minutes");
  ASSERT_FALSE(nowhere.ok());
  EXPECT_NE(nowhere.error().find("toast manager"), std::string::npos) << nowhere.error();
  EXPECT_NE(nowhere.error().find("tray icon"), std::string::npos) << nowhere.error();
}

TEST_F(Toasts, ToastIsPostedUnderTheApplicationIdSilentAndEscaped) {
  register_standin();
  const Status shown = app().notifications().show("Asr & Maghrib", "<soon> \"here\"");
  ASSERT_TRUE(shown.ok()) << shown.error();
  // The title and body become two text elements, with & written as &amp;, < and > as &lt; and
  // &gt;, and " as &quot;. The audio element marks the toast silent.
  const std::string expected =
      "com.peloryn.desktop\t<toast><visual><binding template=\"ToastGeneric\"><text>Asr &amp; "
      "Maghrib</text>"
      "<text>&lt;soon&gt; &quot;here&quot;</text></binding></visual><audio "
      "silent=\"true\"/></toast>\n";
  EXPECT_EQ(toast_log(), expected);
  // Registered for a program without a package: its name and picture.
  EXPECT_EQ(app_id_value(L"DisplayName"), L"Peloryn");
  const auto icon = app_id_value(L"IconUri");
  ASSERT_TRUE(icon.has_value());
  EXPECT_TRUE(std::filesystem::is_regular_file(*icon));
  // The registered picture must load from its file as an icon.
  const HICON loaded =
      static_cast<HICON>(LoadImageW(nullptr, icon->c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  EXPECT_NE(loaded, nullptr);
  if (loaded != nullptr) DestroyIcon(loaded);
}

TEST_F(Toasts, ToastsTurnedOffAreNotBroughtBackAsBalloons) {
  register_standin();
  ASSERT_TRUE(app().tray().create_icon(tray_icon("toast-tray")));
  _putenv("PELORYN_TEST_TOAST_SETTING=2");
  const Status shown = app().notifications().show("Isha", "now");
  _putenv("PELORYN_TEST_TOAST_SETTING=");
  // Although a tray icon exists, turned-off toasts fail instead of falling back to a balloon.
  ASSERT_FALSE(shown.ok());
  EXPECT_NE(shown.error().find("turned off"), std::string::npos) << shown.error();
  EXPECT_TRUE(toast_log().empty());
}

}  // namespace
}  // namespace peloryn::shell::win32::test
