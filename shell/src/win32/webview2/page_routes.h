#pragma once
// Where a page's call goes: a program command to the registered command
// handler, a shell operation ("<area>:<operation>") to the shell after the
// page capability of the window's label allows it. The same table and the
// same error texts as the other desktop backend.

#include <functional>

#include "page_channel.h"
#include "peloryn/shell/app.h"
#include "peloryn/shell/builder.h"

namespace peloryn::shell::win32::wv2 {

// What only the calling window (or the backend) can do.
struct PageWindowActions {
  std::function<Status()> start_dragging;
  std::function<Status()> close;
  // Starts the program anew and ends this process; an error when the new
  // process could not be started.
  std::function<Status()> restart_process;
};

// Must run on the main thread.
void route_page_call(App& app, const Registrations& registrations, const PageWindowActions& actions,
                     ChannelCall call, ChannelAnswer answer);

}  // namespace peloryn::shell::win32::wv2
