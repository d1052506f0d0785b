# Sourced by the test stages. with_lock NAME COMMAND...: runs the command
# holding the test run's lock NAME, when scripts/test.sh runs stages side by
# side (PELORYN_LOCK_DIR); a stage run by itself just runs the command.
#   build         a parallel build or clang-tidy pass, one at a time
#   service-port  the local service on its fixed port (scripts/service-port)
with_lock() {
  local name=$1
  shift
  if [ -z "${PELORYN_LOCK_DIR:-}" ]; then
    "$@"
  else
    flock "$PELORYN_LOCK_DIR/$name" "$@"
  fi
}
