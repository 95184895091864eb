#!/usr/bin/env bash
# Start-up smoke runs of the real program from a runtime layout, natively (offscreen) or, for the
# Windows build, under wine on a virtual X display that each run starts and stops.
#
#   smoke_run.sh <scenario> --runtime DIR --work DIR [options]
#
# Scenarios:
#   prefix           create a clean wine prefix (--prefix); later runs reuse it
#   startup          demo devices, empty store: exit code 0, the devices screen, the version text,
#                    and the request log equal to --expect (export and command of each request);
#                    with --native-runtime also byte for byte equal to a native run's log
#   no-profiles      `--no-profiles`: exit code 0, "My Profile" saved and stored
#   missing-library  corvane removed from a copy of the layout: exit code 0, the error screen,
#                    no request; screenshot of the error text to --artifacts
#   screenshot       the window under wine, left open until the start-up writes are done and the
#                    screen is still, captured to --artifacts/wine-window.png
#   package          cpack --config DIR/CPackConfig.cmake, unpack the ZIP, then `startup` in it
#   installer        cpack the installer; its version information equals the executable's; its first
#                    page under wine (--artifacts/wine-installer.png); silent install for the
#                    current user, `startup` of the installed program with the default store, an
#                    upgrade refused while it runs, silent upgrade over it, silent uninstall; then
#                    install and uninstall for all users (/AllUsers).
#                    Checks the files laid down, the registration, the Start-menu shortcut, that
#                    uninstalling leaves only what the user added, and the store untouched
#
# Options:
#   --wine PATH              run veltrim.exe with this wine64 (otherwise the native veltrim)
#   --wineserver PATH        the matching wineserver (default: beside --wine)
#   --prefix DIR             the wine prefix (WINEPREFIX)
#   --expect FILE            expected start-up requests, one "Export command" per line
#   --version TEXT           expected product version, e.g. 2.6.0-beta.0
#   --native-runtime DIR     native runtime layout to compare the full request log with
#   --artifacts DIR          where screenshots go
#   --build DIR              build tree holding CPackConfig.cmake (package, installer)
set -euo pipefail

usage() {
    sed -n '2,/^set -euo/p' "$0" | sed -n 's/^# \{0,1\}//p' >&2
    exit 2
}

[ $# -ge 1 ] || usage
scenario=$1
shift
runtime="" work="" wine="" wineserver="" prefix="" expect="" version="" native_runtime=""
artifacts="" build="" inner=0
while [ $# -gt 0 ]; do
    case "$1" in
        --runtime) runtime=$2; shift 2 ;;
        --work) work=$2; shift 2 ;;
        --wine) wine=$2; shift 2 ;;
        --wineserver) wineserver=$2; shift 2 ;;
        --prefix) prefix=$2; shift 2 ;;
        --expect) expect=$2; shift 2 ;;
        --version) version=$2; shift 2 ;;
        --native-runtime) native_runtime=$2; shift 2 ;;
        --artifacts) artifacts=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        --inner) inner=1; shift ;;
        *) echo "smoke: unknown option $1" >&2; usage ;;
    esac
done

# Runs change directory: every path given is made absolute first.
absolute() {
    case "$1" in
        /* | "") printf '%s' "$1" ;;
        *) printf '%s/%s' "$PWD" "$1" ;;
    esac
}
runtime=$(absolute "$runtime") work=$(absolute "$work") prefix=$(absolute "$prefix")
expect=$(absolute "$expect") native_runtime=$(absolute "$native_runtime")
artifacts=$(absolute "$artifacts") build=$(absolute "$build")

fail() {
    echo "smoke[$scenario]: FAIL: $*" >&2
    exit 1
}
note() { echo "smoke[$scenario]: $*"; }

# Each program run ends within this many seconds; a wine start on a busy machine takes 10 to 30.
run_timeout=${SMOKE_RUN_TIMEOUT:-240}

if [ -n "$wine" ]; then
    [ -x "$wine" ] || fail "no wine at $wine"
    [ -n "$wineserver" ] || wineserver=$(dirname "$wine")/wineserver
    [ -n "$prefix" ] || fail "--prefix is required with --wine"
    export WINEPREFIX=$prefix WINEDEBUG=-all
    # No Mono or Gecko installer prompts while the prefix is made; no menu entries on the host for
    # the shortcuts that installers create.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    # The layout must hold every DLL itself: nothing from the build's search paths.
    unset WINEPATH
fi

# Windows path of an absolute Unix path (wine maps / to Z:).
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# ---- the display: a scenario under wine runs inside xvfb-run, which starts and stops Xvfb ----
if [ -n "$wine" ] && [ "$scenario" != prefix ] && [ "$scenario" != package ] && [ $inner -eq 0 ]; then
    status=0
    xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$0" "$scenario" --inner \
        --runtime "$runtime" --work "$work" --wine "$wine" --wineserver "$wineserver" \
        --prefix "$prefix" --expect "$expect" --version "$version" \
        --native-runtime "$native_runtime" --artifacts "$artifacts" --build "$build" || status=$?
    exit $status
fi
if [ $inner -eq 1 ]; then
    # Wine's helper processes (explorer, services) hold the display: end them before Xvfb goes.
    trap '"$wineserver" -k >/dev/null 2>&1 || true; "$wineserver" -w >/dev/null 2>&1 || true' EXIT
fi

[ -n "$work" ] || fail "--work is required"
rm -rf "$work"
mkdir -p "$work"

if [ "$scenario" = prefix ]; then
    [ -n "$wine" ] || fail "the prefix scenario needs --wine"
    rm -rf "$prefix"
    mkdir -p "$(dirname "$prefix")"
    started=$(date +%s)
    timeout "$run_timeout" "$wine" wineboot -i >"$work/wineboot.log" 2>&1 ||
        fail "wineboot -i failed: $(cat "$work/wineboot.log")"
    timeout "$run_timeout" "$wineserver" -w || true
    [ -f "$prefix/system.reg" ] || fail "no prefix was created in $prefix"
    note "wine prefix $prefix ready in $(($(date +%s) - started)) s"
    exit 0
fi

[ -n "$runtime" ] && [ -d "$runtime" ] || fail "no runtime layout at '$runtime'"

executable() {
    if [ -n "$wine" ]; then echo "$1/veltrim.exe"; else echo "$1/veltrim"; fi
}

# run_program <runtime> <name> [arguments...]: starts the program with the stand-in library's
# demo devices and a store of its own (work/<name>/store; the library's default store when
# own_store=0), quitting after the first frame.
# Leaves work/<name>/{out,err,requests.jsonl} and the exit status in $status.
own_store=1
run_program() {
    local dir=$1 name=$2
    shift 2
    local exe
    exe=$(executable "$dir")
    [ -f "$exe" ] || fail "no program at $exe"
    local out=$work/$name
    mkdir -p "$out/store"
    local home=$out/store log=$out/requests.jsonl config=$out/config
    if [ -n "$wine" ]; then
        home=$(winpath "$home")
        log=$(winpath "$log")
        config=$(winpath "$config")
    fi
    local started
    started=$(date +%s)
    status=0
    (
        cd "$work"
        unset CORVANE_DEVICES CORVANE_FAULTS CORVANE_LATENCY_MS CORVANE_HOME
        [ "$own_store" -eq 0 ] || export CORVANE_HOME=$home
        # The library's default store natively is under XDG_DATA_HOME: a fresh one, as the wine
        # prefix's is, and not the store of whoever runs the tests.
        [ "$own_store" -eq 1 ] || [ -n "$wine" ] || export XDG_DATA_HOME=$out/data-home
        # A folder of the program's own per run: a run is a window of its own, never handed to
        # another one that is running (the one-window check keys on the folder and the store).
        export CORVANE_LOG=$log VELTRIM_QUIT_AFTER_FIRST_FRAME=1 VELTRIM_CONFIG_DIR=$config
        if [ -n "$wine" ]; then
            exec timeout "$run_timeout" "$wine" "$exe" "$@"
        else
            export QT_QPA_PLATFORM=offscreen
            exec timeout "$run_timeout" "$exe" "$@"
        fi
    ) >"$out/out" 2>"$out/err" || status=$?
    # Windows text-mode output ends its lines with CR LF.
    sed -i 's/\r$//' "$out/out" "$out/err"
    note "$name: exit code $status after $(($(date +%s) - started)) s"
    [ -f "$out/requests.jsonl" ] || : >"$out/requests.jsonl"
}

show_run() {
    echo "--- stdout of $1:" >&2
    cat "$work/$1/out" >&2
    echo "--- stderr of $1:" >&2
    cat "$work/$1/err" >&2
}

expect_exit_zero() {
    [ "$status" -eq 0 ] || { show_run "$1"; fail "$1 ended with exit code $status, expected 0"; }
}

expect_screen() {
    grep -qx "veltrim: screen=$2" "$work/$1/out" ||
        { show_run "$1"; fail "$1 did not report the $2 screen"; }
}

# The sequence of requests as "Export command" lines: the command is the first argument, or the
# second for the exports that name the device first.
request_sequence() {
    python3 - "$1" <<'PY'
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    line = line.strip()
    if not line:
        continue
    request = json.loads(line)
    args = request["args"]
    at = 1 if request["export"] in ("MouseRGB", "MouseDPI", "MousePollingRate", "KeyboardRGB") else 0
    command = args[at] if len(args) > at and isinstance(args[at], str) else ""
    print(f'{request["export"]} {command}')
PY
}

check_version() {
    [ -n "$version" ] || return 0
    grep -qx "veltrim: version=v$version" "$work/$1/out" ||
        { show_run "$1"; fail "$1 did not show the version v$version"; }
    note "$1: version text v$version read from the executable"
}

check_startup() {
    local name=$1
    expect_exit_zero "$name"
    expect_screen "$name" devices
    check_version "$name"
    if [ -n "$expect" ]; then
        request_sequence "$work/$name/requests.jsonl" >"$work/$name/sequence.txt"
        if ! diff -u "$expect" "$work/$name/sequence.txt" >"$work/$name/sequence.diff"; then
            cat "$work/$name/sequence.diff" >&2
            fail "$name: the start-up requests differ from $expect"
        fi
        note "$name: $(wc -l <"$work/$name/sequence.txt") start-up requests as expected"
    fi
    if [ -n "$native_runtime" ]; then
        if [ ! -x "$native_runtime/veltrim" ]; then
            note "no native build at $native_runtime: full log comparison skipped"
        else
            local saved_wine=$wine
            wine=""
            run_program "$native_runtime" native
            wine=$saved_wine
            expect_exit_zero native
            if ! diff -u "$work/native/requests.jsonl" "$work/$name/requests.jsonl" \
                >"$work/$name/native.diff"; then
                cat "$work/$name/native.diff" >&2
                fail "$name: the request log differs from the native build's"
            fi
            note "$name: request log identical to the native build's" \
                "($(wc -l <"$work/$name/requests.jsonl") lines, arguments and byte counts)"
        fi
    fi
}

# ---- screenshots (inside xvfb-run) ----

# A screen that is not blank and did not change between two looks one second apart.
capture_when_still() {
    local target=$1 deadline=$(($(date +%s) + run_timeout)) previous=""
    while [ "$(date +%s)" -lt "$deadline" ]; do
        sleep 1
        import -window root -display "$DISPLAY" "$work/shot.png" 2>/dev/null || continue
        local colours
        colours=$(identify -format '%k' "$work/shot.png")
        local sum
        sum=$(md5sum <"$work/shot.png")
        if [ "$colours" -gt 4 ] && [ "$sum" = "$previous" ]; then
            mkdir -p "$(dirname "$target")"
            cp "$work/shot.png" "$target"
            note "screenshot $target ($colours colours)"
            return 0
        fi
        previous=$sum
    done
    return 1
}

# count_colour <png> <#rrggbb>: pixels of exactly that colour.
count_colour() {
    convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -precision 15 \
        -format '%[fx:round(mean*w*h)]' info:
}

# start_open <runtime> <name> [arguments...]: the program with the demo devices, left open.
start_open() {
    local dir=$1 name=$2
    shift 2
    local out=$work/$name
    mkdir -p "$out/store"
    (
        cd "$work"
        unset CORVANE_DEVICES CORVANE_FAULTS CORVANE_LATENCY_MS VELTRIM_QUIT_AFTER_FIRST_FRAME
        export CORVANE_HOME=$(winpath "$out/store") CORVANE_LOG=$(winpath "$out/requests.jsonl")
        exec "$wine" "$(executable "$dir")" "$@"
    ) >"$out/out" 2>"$out/err" &
    program_pid=$!
}

stop_open() {
    kill "$program_pid" 2>/dev/null || true
    "$wineserver" -k >/dev/null 2>&1 || true
    wait "$program_pid" 2>/dev/null || true
}

# ---- the installer (inside xvfb-run) ----

uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Veltrim'
# Start at sign-in: the command, and Task Manager's on/off mark.
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
approved_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run'

# Windows path of a path on the prefix's drive C.
prefix_winpath() {
    local path=${1#"$prefix/drive_c"}
    printf 'C:%s' "${path//\//\\}"
}

# run_windows <name> <program> [arguments...]: a Windows program under wine, its output in
# work/<name>.log and its exit code in $status.
run_windows() {
    local name=$1
    shift
    status=0
    (cd "$work" && exec timeout "$run_timeout" "$wine" "$@") >"$work/$name.log" 2>&1 || status=$?
    note "$name: exit code $status"
}

# Every wine process ended: the uninstaller hands over to a copy of itself and returns at once.
wait_for_wine() {
    timeout "$run_timeout" "$wineserver" -w || fail "wine processes still running after ${run_timeout} s"
}

# check_laid_down <folder> [files the user added...]: the folder holds the package's files byte
# for byte, the uninstaller, the files named, and nothing else.
check_laid_down() {
    local dir=$1
    shift
    (cd "$staged" && find . -type f && printf './%s\n' Uninstall.exe "$@") | sort >"$work/expected-files.txt"
    (cd "$dir" && find . -type f) | sort >"$work/installed-files.txt"
    diff -u "$work/expected-files.txt" "$work/installed-files.txt" >&2 ||
        fail "the files in $dir differ from the package's (- missing, + extra)"
    local file
    while IFS= read -r file; do
        cmp -s "$staged/$file" "$dir/$file" || fail "$dir/$file differs from the package's copy"
    done < <(cd "$staged" && find . -type f)
}

# check_registration <HKCU|HKLM> <folder>: the uninstaller is registered for that copy, and only
# under that root.
check_registration() {
    local root=$1 dir other=HKLM
    dir=$(prefix_winpath "$2")
    [ "$root" = HKCU ] || other=HKCU
    "$wine" reg query "$root\\$uninstall_key" 2>/dev/null | tr -d '\r' >"$work/registration.txt" ||
        fail "no uninstall entry $root\\$uninstall_key"
    local name value
    while IFS='|' read -r name value; do
        grep -qxF "    $name    REG_SZ    $value" "$work/registration.txt" ||
            { cat "$work/registration.txt" >&2; fail "$root\\$uninstall_key: $name is not '$value'"; }
    done <<EOF
DisplayName|Veltrim
DisplayVersion|$version
Publisher|Orrisk
DisplayIcon|$dir\\veltrim.exe,0
InstallLocation|$dir
UninstallString|"$dir\\Uninstall.exe"
QuietUninstallString|"$dir\\Uninstall.exe" /S
EOF
    if "$wine" reg query "$other\\$uninstall_key" >/dev/null 2>&1; then
        fail "an uninstall entry under $other as well"
    fi
}

# check_shortcut <Start-menu Programs folder> <folder>: Veltrim.lnk starts that copy's veltrim.exe.
check_shortcut() {
    local link="$1/Veltrim.lnk" target
    target="$(prefix_winpath "$2")\\veltrim.exe"
    [ -f "$link" ] || fail "no Start-menu shortcut $link"
    strings -a "$link" | grep -qF "$target" || fail "$link does not start $target"
}

# check_removed <folder> <Start-menu Programs folder> [files the user added...]: after uninstalling,
# the folder holds only the files named (or is gone), and the shortcut and registration are gone.
check_removed() {
    local dir=$1 menu=$2
    shift 2
    if [ $# -eq 0 ]; then
        [ ! -e "$dir" ] || { find "$dir" >&2; fail "$dir is still there after uninstalling"; }
    else
        printf './%s\n' "$@" | sort >"$work/expected-left.txt"
        (cd "$dir" && find . -type f) | sort >"$work/left.txt"
        diff -u "$work/expected-left.txt" "$work/left.txt" >&2 ||
            fail "uninstalling left other files in $dir than the user's (- removed, + left)"
    fi
    [ ! -e "$menu/Veltrim.lnk" ] || fail "the Start-menu shortcut is still there"
    local root
    for root in HKCU HKLM; do
        if "$wine" reg query "$root\\$uninstall_key" >/dev/null 2>&1; then
            fail "the uninstall entry $root\\$uninstall_key is still there"
        fi
    done
}

# sign_in_value <key>: the key's value "Veltrim" as `reg query` shows it ("REG_SZ    <text>"), or
# nothing.
sign_in_value() {
    { "$wine" reg query "$1" /v Veltrim 2>/dev/null || true; } | tr -d '\r' |
        sed -n 's/^    Veltrim    //p'
}

# expect_sign_in <key> <value as sign_in_value shows it, or empty for none> <when>
expect_sign_in() {
    local found
    found=$(sign_in_value "$1")
    [ "$found" = "$2" ] || fail "$3: $1\\Veltrim is '$found', expected '$2'"
}

# The Run value that starts the copy in a folder at sign-in.
started_at_sign_in() { printf 'REG_SZ    "%s\\veltrim.exe" --background' "$(prefix_winpath "$1")"; }

# Checksums of the files in the store (the user's data).
store_sums() { (cd "$store" && find . -type f -print0 | sort -z | xargs -0 -r md5sum); }

case "$scenario" in
    startup)
        run_program "$runtime" startup
        check_startup startup
        ;;

    no-profiles)
        run_program "$runtime" no-profiles --no-profiles
        expect_exit_zero no-profiles
        expect_screen no-profiles devices
        grep -F '"export":"Profile","args":["save"' "$work/no-profiles/requests.jsonl" |
            grep -F '\"name\":\"My Profile\"' >/dev/null ||
            fail "no-profiles: no save of \"My Profile\" in the request log"
        grep -q 'My Profile' "$work/no-profiles/store/profiles.json" ||
            fail "no-profiles: \"My Profile\" is not in the store"
        note "no-profiles: \"My Profile\" saved ($(grep -c '"export":"Profile","args":\["save"' \
            "$work/no-profiles/requests.jsonl") profile saves) and stored"
        ;;

    missing-library)
        copy=$work/runtime
        cp -a "$runtime" "$copy"
        rm -f "$copy"/data/resources/corvane_lib/*
        run_program "$copy" missing-library
        expect_exit_zero missing-library
        expect_screen missing-library error
        [ ! -s "$work/missing-library/requests.jsonl" ] ||
            fail "missing-library: requests were logged without a library"
        if [ -n "$wine" ] && [ -n "$artifacts" ]; then
            start_open "$copy" missing-library-open
            captured=0
            capture_when_still "$artifacts/wine-error-window.png" || captured=$?
            stop_open
            [ $captured -eq 0 ] || fail "missing-library: the error window never settled"
        fi
        ;;

    screenshot)
        [ -n "$wine" ] || fail "the screenshot scenario runs under wine"
        [ -n "$artifacts" ] || fail "--artifacts is required"
        start_open "$runtime" screenshot
        # The start-up is over once its device writes are logged (the keyboard's lighting always).
        deadline=$(($(date +%s) + run_timeout))
        until grep -q '"export":"KeyboardRGB","args":\["[^"]*","set"' \
            "$work/screenshot/requests.jsonl" 2>/dev/null; do
            if [ "$(date +%s)" -ge "$deadline" ] || ! kill -0 "$program_pid" 2>/dev/null; then
                stop_open
                show_run screenshot
                fail "screenshot: the program did not finish its start-up"
            fi
            sleep 1
        done
        captured=0
        capture_when_still "$artifacts/wine-window.png" || captured=$?
        stop_open
        [ $captured -eq 0 ] || fail "screenshot: the window never settled"
        # The normal layout is drawn: the selected row of the peripherals menu alone is a
        # 224 x 56 accent bar (the refresh icon and the window buttons add a little more).
        accent=$(count_colour "$artifacts/wine-window.png" '#ed2738')
        note "screenshot: $accent pixels of the accent colour #ed2738"
        [ "$accent" -gt 10000 ] ||
            fail "screenshot: the normal layout (its accent selection) is missing from the screenshot"
        ;;

    package)
        [ -n "$build" ] && [ -f "$build/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in '$build'"
        (cd "$work" && cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$work/package") \
            >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
        zip=$(find "$work/package" -maxdepth 1 -name 'Veltrim-*-win64.zip' | head -n 1)
        [ -n "$zip" ] || fail "cpack made no ZIP"
        note "package: $(basename "$zip"), $(stat -c %s "$zip") bytes"
        mkdir -p "$work/unpacked"
        (cd "$work/unpacked" && cmake -E tar xf "$zip")
        top=$work/unpacked/$(basename "$zip" .zip)
        [ -d "$top" ] || fail "the ZIP has no top folder $(basename "$zip" .zip)"
        # The unpacked copy starts by itself, under its own display.
        "$0" startup --runtime "$top" --work "$work/run" --wine "$wine" --wineserver "$wineserver" \
            --prefix "$prefix" --expect "$expect" --version "$version"
        ;;

    installer)
        [ -n "$wine" ] || fail "the installer scenario runs under wine"
        [ -n "$build" ] && [ -f "$build/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in '$build'"
        [ -n "$artifacts" ] || fail "--artifacts is required"
        started=$(date +%s)
        (cd "$work" && cpack --config "$build/CPackConfig.cmake" -G NSIS -B "$work/package") \
            >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
        setup=$(find "$work/package" -maxdepth 1 -name 'Veltrim-*-win64-setup.exe' | head -n 1)
        [ -n "$setup" ] || fail "cpack made no installer"
        # The tree the installer was made from: what an install must lay down.
        staged=$work/package/_CPack_Packages/win64/NSIS/$(basename "$setup" .exe)
        [ -f "$staged/veltrim.exe" ] || fail "no staged package tree at $staged"
        note "installer: $(basename "$setup"), $(stat -c %s "$setup") bytes, made in" \
            "$(($(date +%s) - started)) s"

        # The installer's version information is the program's.
        info=$(dirname "$0")/version_info.py
        "$info" "$setup" >"$work/setup-version.txt" || fail "the installer has no version information"
        "$info" "$staged/veltrim.exe" >"$work/program-version.txt" ||
            fail "veltrim.exe has no version information"
        for key in FILEVERSION PRODUCTVERSION ProductVersion FileVersion ProductName CompanyName \
            LegalCopyright; do
            line=$(grep "^$key=" "$work/program-version.txt") || fail "veltrim.exe has no $key"
            grep -qxF "$line" "$work/setup-version.txt" ||
                fail "the installer's $key is not the program's ($line): $(cat "$work/setup-version.txt")"
        done
        grep -qxF "ProductVersion=$version" "$work/setup-version.txt" ||
            fail "the installer's product version is not $version"
        note "installer: version information as the program's ($version)"

        # The first page of an interactive start, captured and then closed.
        (cd "$work" && exec "$wine" "$setup") >"$work/setup-window.log" 2>&1 &
        program_pid=$!
        captured=0
        capture_when_still "$artifacts/wine-installer.png" || captured=$?
        title="Veltrim $version Setup"
        window=0
        import -window "$title" "$artifacts/wine-installer-window.png" 2>/dev/null || window=$?
        stop_open
        [ $captured -eq 0 ] || fail "installer: the first page never settled"
        [ $window -eq 0 ] || fail "installer: no window titled '$title'"
        note "installer: first page in a window titled '$title'"

        users=$prefix/drive_c/users
        user=$(find "$users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
        [ -n "$user" ] || fail "no user folder in $users"
        programs=$user/AppData/Local/Programs/Veltrim
        menu="$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
        store=$user/AppData/Local/corvane
        [ ! -e "$programs" ] && [ ! -e "$store" ] || fail "the prefix $prefix is not fresh"

        # For the current user, silently.
        run_windows install "$setup" /S
        [ "$status" -eq 0 ] || fail "the silent install ended with exit code $status"
        check_laid_down "$programs"
        check_registration HKCU "$programs"
        check_shortcut "$menu" "$programs"
        expect_sign_in "$run_key" "$(started_at_sign_in "$programs")" install
        expect_sign_in "$approved_key" "" install
        note "install: starts at sign-in: $(sign_in_value "$run_key")"
        note "install: $(wc -l <"$work/installed-files.txt") files in $(prefix_winpath "$programs"):"
        (cd "$programs" && find . -type f -printf '%P %s\n' | sort)

        # The installed program, with the library's default store in the user's folder.
        own_store=0
        run_program "$programs" installed
        check_startup installed
        [ -d "$store" ] || fail "the program made no store in $store"
        store_sums >"$work/store-before.txt"

        # While the program runs (its files are in use), an upgrade is refused and changes nothing.
        start_open "$programs" running
        deadline=$(($(date +%s) + run_timeout))
        until [ -s "$work/running/requests.jsonl" ]; do
            if [ "$(date +%s)" -ge "$deadline" ] || ! kill -0 "$program_pid" 2>/dev/null; then
                stop_open
                show_run running
                fail "running: the installed program did not start"
            fi
            sleep 1
        done
        run_windows upgrade-while-running "$setup" /S
        stop_open
        [ "$status" -eq 2 ] ||
            fail "an upgrade while the program runs ended with exit code $status, expected 2"
        check_laid_down "$programs"
        note "upgrade while the program runs: refused, nothing changed"

        # Upgrade over it: damaged program files are replaced, the user's files stay, and so does
        # the start at sign-in that the user switched off in Task Manager.
        printf 'damaged' >"$programs/data/app.dll"
        printf 'my notes' >"$programs/data/notes.txt"
        disabled=030000000000000000000000
        "$wine" reg add "$approved_key" /v Veltrim /t REG_BINARY /d $disabled /f >/dev/null 2>&1 ||
            fail "could not mark the start at sign-in disabled"
        run_windows upgrade "$setup" /S
        [ "$status" -eq 0 ] || fail "the silent upgrade ended with exit code $status"
        check_laid_down "$programs" data/notes.txt
        check_registration HKCU "$programs"
        check_shortcut "$menu" "$programs"
        expect_sign_in "$run_key" "$(started_at_sign_in "$programs")" upgrade
        expect_sign_in "$approved_key" "REG_BINARY    $disabled" upgrade
        store_sums | diff -u "$work/store-before.txt" - >&2 || fail "the upgrade changed the store"
        run_program "$programs" upgraded
        expect_exit_zero upgraded
        expect_screen upgraded devices
        check_version upgraded
        note "upgrade: program files replaced, the user's file and the store kept, the program starts"
        store_sums >"$work/store-before.txt"

        # Uninstall silently, as the registration says.
        run_windows uninstall "$(prefix_winpath "$programs")\\Uninstall.exe" /S
        [ "$status" -eq 0 ] || fail "the silent uninstall ended with exit code $status"
        wait_for_wine
        check_removed "$programs" "$menu" data/notes.txt
        expect_sign_in "$run_key" "" uninstall
        expect_sign_in "$approved_key" "" uninstall
        store_sums | diff -u "$work/store-before.txt" - >&2 || fail "uninstalling changed the store"
        note "uninstall: every installed file and the start at sign-in removed; the user's file and" \
            "the store kept"

        # For all users (the prefix's user is an administrator).
        programs="$prefix/drive_c/Program Files/Veltrim"
        menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
        run_windows install-all-users "$setup" /S /AllUsers
        [ "$status" -eq 0 ] || fail "the silent install for all users ended with exit code $status"
        check_laid_down "$programs"
        check_registration HKLM "$programs"
        check_shortcut "$menu" "$programs"
        # The installing user's own start at sign-in.
        expect_sign_in "$run_key" "$(started_at_sign_in "$programs")" install-all-users
        # Switched off by the user: an upgrade leaves it off.
        "$wine" reg delete "$run_key" /v Veltrim /f >/dev/null 2>&1 ||
            fail "could not remove the Run value"
        run_windows upgrade-all-users "$setup" /S /AllUsers
        [ "$status" -eq 0 ] || fail "the silent upgrade for all users ended with exit code $status"
        check_laid_down "$programs"
        expect_sign_in "$run_key" "" upgrade-all-users
        # An entry for another copy is that copy's: uninstalling this one leaves it.
        other='"C:\Other\veltrim.exe" --background'
        "$wine" reg add "$run_key" /v Veltrim /t REG_SZ /d "$other" /f >/dev/null 2>&1 ||
            fail "could not write the Run value"
        run_windows uninstall-all-users "$(prefix_winpath "$programs")\\Uninstall.exe" /S
        [ "$status" -eq 0 ] || fail "the silent uninstall for all users ended with exit code $status"
        wait_for_wine
        check_removed "$programs" "$menu"
        expect_sign_in "$run_key" "REG_SZ    $other" uninstall-all-users
        "$wine" reg delete "$run_key" /v Veltrim /f >/dev/null 2>&1 || true
        note "all users: installed in $(prefix_winpath "$programs"), upgraded with the start at" \
            "sign-in left off, and removed again (another copy's entry kept)"
        note "installer: done in $(($(date +%s) - started)) s"
        ;;

    *)
        fail "unknown scenario $scenario"
        ;;
esac
note "passed"
