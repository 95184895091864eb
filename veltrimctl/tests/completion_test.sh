#!/usr/bin/env bash
# The bash completion against the real program and the demo devices in a temporary store.
#   completion_test.sh <veltrimctl> <completion script>
set -uo pipefail
program=$1
script=$2
export CORVANE_HOME=$(mktemp -d)
trap 'rm -rf "$CORVANE_HOME"' EXIT
unset CORVANE_LOG CORVANE_DEVICES CORVANE_FAULTS
source "$script"

failures=0
# expect "<line as typed, cursor at the end>" <words that must be offered>...
expect() {
    local line=$1
    shift
    # Split as bash does for completion: at blanks, and ":" and "=" as words of their own.
    read -ra COMP_WORDS <<<"$(sed -E 's/([:=])/ \1 /g' <<<"$line")"
    [[ $line == *" " || $line == *[:=] ]] && COMP_WORDS+=("")
    COMP_WORDS[0]=$program
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _veltrimctl
    local word
    for word in "$@"; do
        if ! printf '%s\n' "${COMPREPLY[@]}" | grep -qxF -- "$word"; then
            echo "FAIL: \"$line\" does not offer \"$word\"; it offers: ${COMPREPLY[*]}"
            failures=$((failures + 1))
        fi
    done
}

# refuse "<line as typed>" <words that must not be offered>...
refuse() {
    local line=$1
    shift
    expect "$line"
    local word
    for word in "$@"; do
        if printf '%s\n' "${COMPREPLY[@]}" | grep -qxF -- "$word"; then
            echo "FAIL: \"$line\" offers \"$word\""
            failures=$((failures + 1))
        fi
    done
}

"$program" create Gaming >/dev/null || exit 1

expect "veltrimctl se" set
expect "veltrimctl " list get set profiles create apply delete export import watch rule
expect "veltrimctl get " 1 2 3 mouse 'Vireo\ Strike\ GEN\ 1'
expect "veltrimctl get 258a:" 4401
expect "veltrimctl set mouse dpi.2" dpi.2= dpi.2.color=
expect "veltrimctl set headset mic" mic_volume= mic_mute=
expect "veltrimctl set --json Ember vol" volume=
expect "veltrimctl apply " Default
expect "veltrimctl import --" --replace --json
expect "veltrimctl watch --" --apply --count --json
# Values of a setting, after its "=".
expect "veltrimctl set mouse pr=" 125 250 500 1000
expect "veltrimctl set mouse Polling-Rate=1" 125 1000
expect "veltrimctl set mouse mode=w" wave
expect "veltrimctl set headset mute=" on off
expect "veltrimctl set headset mic_mute=o" on off
# Changes are never recorded in the locked default, and it cannot be deleted.
expect "veltrimctl delete " Gaming
refuse "veltrimctl delete " Default
refuse "veltrimctl set --profile " Default
# The programs a profile follows: a locked profile follows none.
expect "veltrimctl rule " add remove list
expect "veltrimctl rule add " Gaming
refuse "veltrimctl rule add " Default
expect "veltrimctl rule add Gaming --kind " path name folder
expect "veltrimctl rule remove Gaming --" --kind --json

if ((failures)); then exit 1; fi
echo "completion: all offered"
