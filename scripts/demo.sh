#!/usr/bin/env bash
# Installs what is missing, builds, and runs the launcher on a demo installation
# laid out in a temporary folder; prints what it started and which files it left.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target halvern fakeprog

root=$(mktemp -d)
trap 'pkill -9 -f "$root" 2>/dev/null || true; rm -rf "$root"' EXIT
tools="$root/tools root"; install="$tools/Product"; app="$install/app"
mkdir -p "$app" "$install/bin"
stand_in=build/tests/bin/fakeprog
cp build/bin/halvern.exe "$app/halvern_org.exe"
cp "$stand_in" "$install/bin/Pellion2.exe"
cp "$stand_in" "$app/zorvik_verup.exe"
printf '[version]\r\nname=Pellion 2\r\nver=9.0\r\ntarget_exe=Pellion2.exe\r\ninstaller_exe=Setup\r\n' > "$app/version.ini"
printf '[version]\r\nname=Pellion 2\r\nver=9.1\r\ntarget_exe=Pellion2.exe\r\ninstaller_exe=Setup\r\n' > "$app/new_version.ini"
printf '9.0\r\n' > "$app/FLAG_VERSION_FILE"
# The "downloaded" installer: takes a second, arrives without its exec bit.
cp "$stand_in" "$app/Setup.exe"; chmod a-x "$app/Setup.exe"
printf -- '--sleep=1000\n' > "$app/Setup.exe.fake"

export FAKEPROG_LOG="$root/started.log" NIMBREL_BOX_RECORD="$root/boxes.txt" XDG_RUNTIME_DIR="$root/xdg"
mkdir -m 700 "$XDG_RUNTIME_DIR"
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
: > "$FAKEPROG_LOG"

run() {
  echo "== halvern_org.exe $*"
  : > "$FAKEPROG_LOG"; : > "$NIMBREL_BOX_RECORD"
  (cd "$app" && ./halvern_org.exe "$@"); echo "   exit code $?"
  sleep 0.5
  sed 's/^/   started: /' "$FAKEPROG_LOG"
  sed 's/^/   box: /' "$NIMBREL_BOX_RECORD"
  echo "   appDir now holds: $(cd "$app" && ls | grep -v '\.fake$' | tr '\n' ' ')"
}

echo "Demo installation in $root"
run new_version.ini   # after an update download: installer, then the data-update-kit updater
run                   # next start: off.ini is there, so the product starts

# A data tool whose successor install was interrupted.
rm -f "$app"/*.ini "$app/FLAG_VERSION_FILE"
cp "$stand_in" "$install/Kavtor_AB12345678.exe"
cp "$stand_in" "$app/NextSetup.exe"
printf '[version]\r\nname=Old tool\r\nver=1.0\r\ntarget_exe=Kavtor_AB12345678.exe\r\ninstaller_exe=ToolSetup\r\n' > "$app/version.ini"
printf '[version]\r\nname=New tool\r\nver=2.0\r\ntarget_exe=Kavtor_AB12345679.exe\r\ninstaller_exe=NextSetup\r\n' > "$app/next_version.ini"
run next_version.ini  # the successor's executable is missing afterwards: box, nextoff.ini, the old tool
