// The program's backend when the build chose GTK (PELORYN_BACKEND=gtk).

#include "gtk_backend.h"

namespace peloryn::shell {

std::unique_ptr<Backend> default_backend() { return std::make_unique<gtk::GtkBackend>(); }

}  // namespace peloryn::shell
