# Sourced by the test stages, which scripts/test.sh runs in lanes side by
# side.
#
# as_build COMMAND...: runs a build or a clang-tidy pass below the priority
# of the tests (nice 10, or PELORYN_BUILD_NICE), so that the test programs
# of other lanes keep their pace while the builds take what is left of the
# processors.
as_build() {
  nice -n "${PELORYN_BUILD_NICE:-10}" "$@"
}

# with_lock NAME COMMAND...: runs the command holding the test run's lock
# NAME (in PELORYN_LOCK_DIR, which scripts/test.sh sets); a stage run by
# itself just runs the command.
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
