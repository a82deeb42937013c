#!/usr/bin/env bash
# Installs what is missing, builds, and runs one update check end to end: the
# update checker (nimbrel.exe) of a demo installation asks about a newer
# version on a local update server, downloads the installer with its progress
# dialog and hands over to the launcher (halvern_org.exe), which runs the
# installer and starts the product. Then it prints the road and the files left.
#
# With a display the dialogs are real: answer them yourself. Without one (or
# with DEMO_UNATTENDED=1) the boxes are recorded and answered from a script.
#
# The update checker stops programs by name. Where it can (as root), the demo
# runs it in a process view of its own (pidns, as the tests do), so that it
# sees and stops only what the demo started; elsewhere it says beforehand which
# names it may stop on the whole machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# One build at a time in this tree, even with two demos started at once.
mkdir -p build
(
  flock 9
  [ -f build/build.ninja ] || cmake --preset default >/dev/null
  cmake --build --preset default --target nimbrel halvern fakeprog updateserver pidns
) 9>build/.demo-build.lock

bin=$PWD/build/bin; testbin=$PWD/build/tests/bin
root=$(mktemp -d)
server_pid=
# Ends what this demo started: the server, and any program under the demo folder.
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  for exe in /proc/[0-9]*/exe; do
    case "$(readlink "$exe" 2>/dev/null)" in "$root"/*) pid=${exe#/proc/}; kill -9 "${pid%/exe}" 2>/dev/null ;; esac
  done
  rm -rf "$root"
}
trap cleanup EXIT
running_under_root() {
  for exe in /proc/[0-9]*/exe; do
    case "$(readlink "$exe" 2>/dev/null)" in "$root"/*) return 0 ;; esac
  done
  return 1
}

# Everything the run does goes, in order, into one file: requests the server
# answered, boxes (when recorded) and programs started.
road="$root/road.log"; : > "$road"
export NIMBREL_START_RECORD="$road"
# Qt wants a runtime folder, and the update checker keeps its mutex there: one
# of the demo's own, so that another run (a second demo) does not hold it. A
# Wayland display named relative to the session's folder is named in full.
if [ -n "${WAYLAND_DISPLAY:-}" ] && [ "${WAYLAND_DISPLAY#/}" = "$WAYLAND_DISPLAY" ] && [ -n "${XDG_RUNTIME_DIR:-}" ]; then
  export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
fi
export XDG_RUNTIME_DIR="$root/xdg"; mkdir -m 700 "$XDG_RUNTIME_DIR"

# The local update server, on a free port of 127.0.0.1.
site="$root/server"
mkdir -p "$site/p" "$site/dif/product"
coproc SERVER { exec "$testbin/updateserver" "$site" "$road"; }
server_pid=$SERVER_PID
read -r _ port <&"${SERVER[0]}"
url="http://127.0.0.1:$port/"

# Published: version 9.1 with its installer, the flag version and a notice.
printf '[version]\r\nname=Pellion 2\r\nver=9.1\r\ntarget_exe=Pellion2.exe\r\ninstaller_exe=Setup\r\nrootpath=%s\r\nexepath=p/\r\n' \
  "$url" > "$site/p/version.ini"
cp "$testbin/fakeprog" "$site/p/Setup_9_1.exe"
printf '9.0\r\n' > "$site/dif/product/FLAG_VERSION_FILE"
printf '[9.1]\r\nMSG_TYPE=TEXT\r\nMSG_TITLE=Pellion 2 バージョン 9.1 のお知らせ\r\nMSG_TEXT=集計表の印刷が速くなりました。\\r\\n新しい単価データに対応しました。\r\n' \
  > "$site/dif/product/VERSION_MSG.ini"

# The installation: version 9.0 of the product, with stand-ins for the
# product and the data-update-kit updater (each records its start).
tools="$root/tools root"; install="$tools/Product"; app="$install/app"
mkdir -p "$app" "$install/bin"
cp "$bin/nimbrel.exe" "$bin/halvern.exe" "$app/"
cp "$testbin/fakeprog" "$install/bin/Pellion2.exe"
cp "$testbin/fakeprog" "$app/zorvik_verup.exe"
printf '[version]\r\nname=Pellion 2\r\nver=9.0\r\ntarget_exe=Pellion2.exe\r\ninstaller_exe=Setup\r\nrootpath=%s\r\nexepath=p/\r\n' \
  "$url" > "$app/version.ini"
# The launcher alternates between the updater and the product; the last start
# ran the updater, so this one starts the product.
: > "$app/off.ini"
# What the stand-in installer does once downloaded: it takes a second.
printf -- '--sleep=1000\n' > "$app/Setup.exe.fake"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${DEMO_UNATTENDED:-}" ]; then
  echo "Answer the update checker's dialogs: Yes updates now; No shows the version notice first."
else
  export NIMBREL_BOX_RECORD="$road" NIMBREL_BOX_ANSWERS="7,6" QT_QPA_PLATFORM=offscreen
  echo "No display: boxes are recorded. Scripted answers: No to the question, Yes on the notice, then each box's default."
fi

# The process view: pidns keeps in sight what lies under /tmp and is needed
# (the demo folder, this checkout, the X server's socket folder and
# authority), and ends once the last program in it has ended.
stopped="halvern_org.exe, Setup.tmp, Setup_9_1.tmp and Pellion2.exe"
pidns=("$testbin/pidns" --wait-all --keep "$root" --keep "$PWD")
[ -n "${DISPLAY:-}" ] && [ -d /tmp/.X11-unix ] && pidns+=(--keep /tmp/.X11-unix)
[ -n "${XAUTHORITY:-}" ] && pidns+=(--keep "$(dirname "$XAUTHORITY")")
if "$testbin/pidns" /bin/sh -c '[ $$ -le 2 ]' 2>/dev/null; then
  echo "The programs run in a process view of their own: the update checker stops programs by name ($stopped) only among them."
else
  echo "No process view of its own here (that needs root): the update checker may stop any process named $stopped on this machine."
  pidns=()
fi

echo "Demo installation: $app"
echo "Update server:     $url (serving $site)"
echo "== $app/nimbrel.exe"
status=0; (cd "$app" && "${pidns[@]}" ./nimbrel.exe) || status=$?
echo "   exit code $status"
# The launcher and what it started run on after the update checker has ended.
for _ in $(seq 600); do running_under_root || break; sleep 0.1; done

echo "== The road"
awk -F'\t' -v root="$root/" '
  function rel(path) { return index(path, root) == 1 ? substr(path, length(root) + 1) : path }
  /^(GET|HEAD) \// { printf "   fetched  %s\n", $0; next }
  /^\// { line = rel($1); for (i = 2; i <= NF; i++) line = line " " $i; printf "   started  %s\n", line; next }
  { printf "   box      %s (flags 0x%x)\n", $1, $3 }
' "$road"
echo "== Files left in the demo folder"
echo "   appDir: $(cd "$app" && ls -A | grep -v '\.fake$' | tr '\n' ' ')"
echo "   installDir: $(cd "$install" && ls -A | tr '\n' ' ')"
