#!/usr/bin/env bash
# Builds what is missing and runs every benchmark, then shows their BENCH rows
# side by side. Benchmarks are not tests: a missed goal is reported, not failed;
# the exit code is non-zero only when a benchmark could not run.
#   scripts/bench.sh                 all of them
#   scripts/bench.sh bench_startup   only the ones named
set -uo pipefail
cd "$(dirname "$0")/.."

all=(bench_download bench_startup bench_structformat bench_radioselect bench_comboboxfilter bench_comboboxhistory)
if (($#)); then benches=("$@"); else benches=("${all[@]}"); fi

if [ ! -f build/build.ninja ]; then
  scripts/deps.sh || exit 1
  cmake --preset default || exit 1
fi
# The download benchmark compares against the curl command-line tool.
if ! command -v curl >/dev/null; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends curl || exit 1
fi
cmake --build --preset default --target "${benches[@]}" || exit 1

export QT_QPA_PLATFORM=offscreen
# A runtime folder of their own, private as Qt wants it.
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

rows=()
failed=()
for bench in "${benches[@]}"; do
  echo "== $bench"
  output=$(mktemp)
  build/bin/"$bench" | tee "$output"
  status=${PIPESTATUS[0]}
  ((status == 0)) || failed+=("$bench (exit $status)")
  while IFS= read -r row; do rows+=("$row"); done < <(grep '^BENCH ' "$output")
  rm -f "$output"
  echo
done

echo "== all BENCH rows"
((${#rows[@]})) && printf '%s\n' "${rows[@]}" | awk -F' *[|] *' '
  { sub(/^BENCH /, ""); n++; for (i = 1; i <= 5; i++) { cell[n, i] = $i; if (length($i) > w[i]) w[i] = length($i) } }
  END { for (r = 1; r <= n; r++) printf "%-*s  %-*s  %-*s  %-*s  %s\n", w[1], cell[r, 1], w[2], cell[r, 2], w[3], cell[r, 3], w[4], cell[r, 4], cell[r, 5] }'
missed=$(printf '%s\n' "${rows[@]}" | grep -c '| MISSED$' || true)
echo "${#rows[@]} rows, $missed goals missed"
if ((${#failed[@]})); then
  echo "could not run: ${failed[*]}"
  exit 1
fi
