/*
 * Starts the engine in a COM apartment on a runtime copied into a temporary program folder, and
 * pumps messages until the environment callback arrives. Stopping reverses this: the environment
 * goes first, then the runtime's own state, then the engine.
 */
#include "support/engine_fixture.h"

#include <utility>

#include "webview2/runtime_locator.h"

namespace peloryn::shell::win32::wv2::testing {

void StandInEngineTest::start_engine(const std::string& browser_arguments) {
  auto apartment = ComApartment::enter();
  ASSERT_TRUE(apartment.ok()) << apartment.error();
  apartment_.emplace(std::move(apartment.value()));
  const auto dll = install_stand_in(folder_.path() / L"program" / FIXED_RUNTIME_FOLDER);
  EngineRequest request{"com.peloryn.desktop",
                        browser_arguments,
                        {folder_.path() / L"program", std::nullopt},
                        folder_.path() / L"profile"};
  // The callback sets answered even when it fails, so the pump stops either way and the assert
  // that follows reports the missing environment.
  bool answered = false;
  auto engine = WebEngine::start(request, [&](Result<ComPtr<ICoreWebView2Environment>> result) {
    answered = true;
    if (result) environment_ = std::move(result.value());
  });
  ASSERT_TRUE(engine.ok()) << engine.error();
  engine_ = std::move(engine.value());
  ASSERT_TRUE(pump_until([&] { return answered; }));
  ASSERT_TRUE(environment_);
  stand_in_ = stand_in_engine(dll);
  ASSERT_NE(stand_in_, nullptr);
}

void StandInEngineTest::stop_engine() {
  environment_.Reset();
  if (stand_in_ != nullptr) stand_in_->reset();
  engine_.reset();
}

}  // namespace peloryn::shell::win32::wv2::testing
