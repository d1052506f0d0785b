#pragma once
// The start that the web-view tests share: a COM apartment, the stand-in
// runtime in the program folder of a temporary folder, the engine started
// on it with its environment, and the stand-in's own view of what the
// program did; stopped in the reverse order.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "support/test_support.h"
#include "webview2/com_apartment.h"
#include "webview2/web_engine.h"

namespace peloryn::shell::win32::wv2::testing {

class StandInEngineTest : public ::testing::Test {
 protected:
  // From SetUp, which returns when it failed (HasFatalFailure()).
  void start_engine(const std::string& browser_arguments);
  // From TearDown, after what the test made on the environment is gone.
  void stop_engine();

  TempFolder folder_;
  std::optional<ComApartment> apartment_;
  std::unique_ptr<WebEngine> engine_;
  ComPtr<ICoreWebView2Environment> environment_;
  stand_in::StandInEngine* stand_in_ = nullptr;
};

}  // namespace peloryn::shell::win32::wv2::testing
