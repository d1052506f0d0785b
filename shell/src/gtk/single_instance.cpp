/*
 * Keeps one instance per session over D-Bus. acquire first registers an object with a single
 * Handover method, at a path built from the identifier, and then asks the bus for the identifier's
 * name without queueing. If it gets the name, the SingleInstance moves into the caller's guard and
 * serves hand-overs. Otherwise it calls Handover on the name's owner with its arguments and
 * working directory, then drops its own object. Incoming calls are queued in received_ and drained
 * by deliver once a receiver is set, so calls answered before set_handover wait in order.
 */
#include "single_instance.h"

#include <algorithm>

namespace peloryn::shell::gtk {

namespace {

// Must match the interface name inside INTERFACE_XML, since the object is registered from that XML
// and Handover is called through this name.
constexpr const char* INTERFACE_NAME = "com.peloryn.desktop.Instance";
constexpr const char* INTERFACE_XML =
    "<node><interface name='com.peloryn.desktop.Instance'>"
    "<method name='Handover'><arg type='as' name='args' direction='in'/>"
    "<arg type='s' name='cwd' direction='in'/></method>"
    "</interface></node>";
// The bus's RequestName flag for not waiting in the name's queue, and its reply code for having
// become the name's primary owner.
constexpr guint32 DO_NOT_QUEUE = 4;
constexpr guint32 PRIMARY_OWNER = 1;
// How long a later process waits for the running one to answer Handover before acquire reports an
// error.
constexpr int HANDOVER_TIMEOUT_MS = 10000;

// "com.peloryn.desktop" -> "/com/peloryn/desktop"; other characters become "_".
std::string object_path(const std::string& identifier) {
  std::string path = "/";
  for (const char c : identifier) {
    // Each dot becomes a path separator and anything not an ASCII letter or digit becomes an
    // underscore, so "my-app.x" gives "/my_app/x".
    path += c == '.' ? '/' : (g_ascii_isalnum(c) ? c : '_');
  }
  return path;
}

// Gives the error's message, or the fallback when no error was set, and frees the error, so each
// failure path in acquire is one line.
std::string take_error(GError* error, const char* fallback) {
  std::string message = error != nullptr ? error->message : fallback;
  g_clear_error(&error);
  return message;
}

GVariant* handover_arguments(const std::vector<std::string>& args, const std::string& cwd) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const std::string& arg : args) g_variant_builder_add(&list, "s", arg.c_str());
  // The value is floating; the synchronous call it is passed to takes it over.
  return g_variant_new("(ass)", &list, cwd.c_str());
}

}  // namespace

void SingleInstance::on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self) {
  auto& guard = *static_cast<SingleInstance*>(self);
  if (g_strcmp0(method, "Handover") != 0) {
    g_dbus_method_invocation_return_dbus_error(
        invocation, "org.freedesktop.DBus.Error.UnknownMethod", "unknown method");
    return;
  }
  GVariantIter* iter = nullptr;
  const gchar* cwd = nullptr;
  // The & in the format borrows cwd from parameters; it is copied into a Received below, before
  // the invocation is answered.
  g_variant_get(parameters, "(as&s)", &iter, &cwd);
  std::vector<std::string> args;
  const gchar* arg = nullptr;
  while (g_variant_iter_next(iter, "&s", &arg)) args.emplace_back(arg);
  g_variant_iter_free(iter);
  guard.received_.push_back({std::move(args), cwd});
  // Answered first, so that the second process may end whatever the
  // callback does.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  guard.deliver();
}

void SingleInstance::set_handover(Handover handover) {
  handover_ = std::move(handover);
  deliver();
}

void SingleInstance::deliver() {
  while (handover_ && !received_.empty()) {
    Received next = std::move(received_.front());
    received_.pop_front();
    handover_(std::move(next.args), std::move(next.cwd));
  }
}

Result<SingleInstance::Outcome> SingleInstance::acquire(const std::string& identifier,
                                                        const std::vector<std::string>& args,
                                                        const std::string& cwd,
                                                        std::unique_ptr<SingleInstance>& guard) {
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (connection == nullptr) {
    g_clear_error(&error);
    return Outcome::first;
  }
  auto owned = std::make_unique<SingleInstance>(connection);
  const std::string path = object_path(identifier);

  // The object exists before the name, so no hand-over finds it missing.
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(INTERFACE_XML, nullptr);
  // Static because the bus uses this table for as long as the object stays registered.
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  owned->registration_ = g_dbus_connection_register_object(
      connection, path.c_str(), info->interfaces[0], &vtable, owned.get(), nullptr, &error);
  g_dbus_node_info_unref(info);
  // On failure owned is released, which also drops the connection; guard is left untouched.
  if (owned->registration_ == 0) return Error{take_error(error, "cannot serve the instance name")};

  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", identifier.c_str(), DO_NOT_QUEUE), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (reply == nullptr) return Error{take_error(error, "cannot ask for the instance name")};
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  // Any other answer leads to the hand-over to whoever owns the name.
  if (answer == PRIMARY_OWNER) {
    guard = std::move(owned);
    return Outcome::first;
  }

  GVariant* handed =
      g_dbus_connection_call_sync(connection, identifier.c_str(), path.c_str(), INTERFACE_NAME,
                                  "Handover", handover_arguments(args, cwd), nullptr,
                                  G_DBUS_CALL_FLAGS_NONE, HANDOVER_TIMEOUT_MS, nullptr, &error);
  if (handed == nullptr) return Error{take_error(error, "the running instance did not answer")};
  g_variant_unref(handed);
  // owned is released on return, unregistering this process's object and dropping its connection.
  return Outcome::handed_over;
}

// The object is unregistered before the connection it was registered on is released.
SingleInstance::~SingleInstance() {
  if (registration_ != 0) g_dbus_connection_unregister_object(connection_, registration_);
  g_object_unref(connection_);
}

}  // namespace peloryn::shell::gtk
