/*
 * A content host for windows without a web engine: each create succeeds with a content object
 * whose resize, move and event calls do nothing.
 */
#include "desktop/web_content.h"

namespace peloryn::shell::win32 {

namespace {

class NoWebContent final : public WebContent {
 public:
  void resize(int, int) override {}
  void moved() override {}
  void deliver_event(const std::string&, const nlohmann::json&) override {}
};

}  // namespace

Result<std::unique_ptr<WebContent>> NoWebContentHost::create(HWND, const WindowDefinition&,
                                                             WebContentSite) {
  return std::unique_ptr<WebContent>(std::make_unique<NoWebContent>());
}

}  // namespace peloryn::shell::win32
