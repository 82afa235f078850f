# Sourced by the benchmark scripts that need the test domain controller.
#   bench_dc_up <build folder> [start]
#       uses the fixtures' DC that answers under OK_FIXTURE_ROOT (default
#       <build>/fixtures); with "start", brings one up under
#       <build>/bench-fixtures at OK_TEST_DC_ADDRESS when none answers.
#       Then the DC's env is sourced (HOST, LDAP_URI, ADMIN_*, BASE_DN, ...)
#       and LDAPTLS_CACERT set. Fails when no DC answers.
#   bench_dc_down
#       when bench_dc_up started the DC (or began to): stops it and removes
#       <build>/bench-fixtures, which is provisioned afresh at every start.
bench_fixtures=$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/fixtures" && pwd)
bench_dc_started=0
# The run's loopback address, $OK_DC_ADDRESS (from OK_TEST_DC_ADDRESS).
# shellcheck source=../tests/fixtures/common.sh
. "$bench_fixtures/common.sh"

bench_dc_answers() {
  [ -f "$1/samba/env" ] || return 1
  # shellcheck disable=SC1091
  (. "$1/samba/env"
   LDAPTLS_CACERT=$CA_FILE ldapsearch -LLL -ZZ -x -H "$LDAP_URI" -D "$ADMIN_UPN" -y <(printf %s "$ADMIN_PASSWORD") \
     -b "" -s base dn >/dev/null 2>&1)
}

bench_dc_up() {
  local build=$1 start=${2:-}
  bench_dc_root=${OK_FIXTURE_ROOT:-$build/fixtures}
  if ! bench_dc_answers "$bench_dc_root"; then
    if [ "$start" != start ]; then
      echo "no domain controller answers under $bench_dc_root (start tests/fixtures/samba_start.sh)" >&2
      return 1
    fi
    bench_dc_root=$build/bench-fixtures
    echo "starting the fixtures' DC at $OK_DC_ADDRESS under $bench_dc_root ..."
    # Set first: a start that fails half-way is cleaned up as well.
    bench_dc_started=1
    bash "$bench_fixtures/make_ca.sh" "$bench_dc_root" >/dev/null
    bash "$bench_fixtures/samba_start.sh" "$bench_dc_root" >/dev/null
  fi
  # shellcheck disable=SC1091
  . "$bench_dc_root/samba/env"
  export LDAPTLS_CACERT=$CA_FILE
}

bench_dc_down() {
  if [ "$bench_dc_started" = 1 ]; then
    bash "$bench_fixtures/peer_stop.sh" "$bench_dc_root" samba >/dev/null 2>&1 || true
    rm -rf "$bench_dc_root"
    bench_dc_started=0
  fi
}
