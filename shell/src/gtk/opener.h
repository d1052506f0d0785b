#pragma once
// Opens addresses with the desktop's default handler (GIO).

#include "peloryn/shell/facilities.h"

namespace peloryn::shell::gtk {

class DefaultOpener final : public UrlOpener {
 public:
  Status open_url(std::string_view url) override;
};

}  // namespace peloryn::shell::gtk
