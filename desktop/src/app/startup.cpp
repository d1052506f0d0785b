/*
 * Starts the program: it registers the shell features and handlers, builds the app context on a
 * thread with an 8 MiB stack, and then runs the event loop. build_on_large_stack blocks until that
 * thread ends, passing the builder in and the context out through a ConfigJob on the caller's
 * stack. A second launch opens the setup window in the running instance.
 */
#include "app/startup.h"

#include <pthread.h>

#include <optional>
#include <utility>

#include "peloryn/shell/fatal.h"
#include "settings_window/settings_window.h"

namespace peloryn {

namespace {

// 8 * 1024 * 1024 = 8,388,608 bytes.
constexpr std::size_t CONFIG_THREAD_STACK = std::size_t{8} * 1024 * 1024;

// Lives on the caller's stack; it stays valid for the thread because the caller joins before
// returning.
struct ConfigJob {
  const std::function<shell::AppContext()>* build;
  std::optional<shell::AppContext> result;
};

// Has the void*(void*) signature that pthread_create needs; the answer travels through
// job->result, and the return value is unused.
void* run_config_job(void* raw) {
  auto* job = static_cast<ConfigJob*>(raw);
  job->result = (*job->build)();
  return nullptr;
}

}  // namespace

void register_app(shell::Builder& builder, shell::CommandHandler commands, shell::SetupHook setup) {
  builder.single_instance(on_second_instance)
      .notifications()
      .autostart({"--autostart"})
      .opener()
      .process()
      .commands(std::move(commands))
      .setup(std::move(setup));
}

shell::AppContext build_on_large_stack(const std::function<shell::AppContext()>& build) {
  ConfigJob job{&build, std::nullopt};
  pthread_attr_t attributes;
  // Each step gates the next, and the attributes are destroyed whenever they were initialised; any
  // failure is fatal, so the join only ever sees a created thread.
  bool started = pthread_attr_init(&attributes) == 0;
  pthread_t thread{};
  if (started) {
    started = pthread_attr_setstacksize(&attributes, CONFIG_THREAD_STACK) == 0 &&
              pthread_create(&thread, &attributes, run_config_job, &job) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (!started) shell::fatal("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  // After the join, run_config_job has assigned result.
  return std::move(*job.result);
}

int start_program(std::unique_ptr<shell::Backend> backend, shell::CommandHandler commands,
                  shell::SetupHook setup, const std::function<shell::AppContext()>& build_context) {
  // Installed first, before the builder or the context build runs.
  shell::route_uncaught_exceptions();
  shell::Builder builder(std::move(backend));
  register_app(builder, std::move(commands), std::move(setup));
  auto app = builder.build(build_on_large_stack(build_context));
  // A failed build is fatal and carries its error text; otherwise the loop's exit code is
  // returned.
  if (!app) shell::fatal("error while running Peloryn: " + app.error());
  return app.value()->run();
}

// The shell hands the second launch's arguments over by value.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void on_second_instance(shell::App& app, std::vector<std::string> /*args*/, std::string /*cwd*/) {
  // Ignores the second launch's arguments and folder and passes an empty second argument, where
  // setup passes "city".
  open_setup_window(app, "");
}

}  // namespace peloryn
