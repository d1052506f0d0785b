#pragma once
// The shell interface in one include. See shell/README.md.
#include "peloryn/result.h"
#include "peloryn/shell/app.h"
#include "peloryn/shell/builder.h"
#include "peloryn/shell/commands.h"
#include "peloryn/shell/context.h"
#include "peloryn/shell/facilities.h"
#include "peloryn/shell/fatal.h"
#include "peloryn/shell/tasks.h"
#include "peloryn/shell/tray.h"
#include "peloryn/shell/types.h"
#include "peloryn/shell/window.h"
