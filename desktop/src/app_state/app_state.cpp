/*
 * Fetches the shell-managed AppState and ends the program through shell::fatal when it is absent.
 */
#include "app_state/app_state.h"

#include "peloryn/shell/app.h"
#include "peloryn/shell/fatal.h"

namespace peloryn {

std::shared_ptr<AppState> managed_app_state(shell::App& app) {
  auto state = app.state<AppState>();
  if (!state) shell::fatal("state not managed: AppState");
  return state;
}

}  // namespace peloryn
