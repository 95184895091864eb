# bash completion for veltrimctl. Load it with
#   source veltrimctl/completion/veltrimctl.bash
# or copy it to ~/.local/share/bash-completion/completions/veltrimctl.
# Devices, profiles and settings are asked of veltrimctl itself ("veltrimctl __complete ...").

_veltrimctl_offer() {
    # Adds each line of standard input that starts with $cur, quoted for the shell. Fed by a
    # process substitution, not a pipe: a pipe would run it in a subshell.
    local word
    while IFS= read -r word; do
        [[ -n $word && $word == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$word")")
    done
}

_veltrimctl() {
    local program=${COMP_WORDS[0]}
    COMPREPLY=()

    # The line's words, joined again where bash split them at ":" (device ids) or "=" (settings).
    local -a words=()
    local i piece
    for ((i = 1; i <= COMP_CWORD; i++)); do
        piece=${COMP_WORDS[i]}
        if ((${#words[@]})) && [[ $piece == [:=] || ${COMP_WORDS[i-1]} == [:=] ]]; then
            words[-1]+=$piece
        else
            words+=("$piece")
        fi
    done
    local cur=${words[-1]}
    unset 'words[-1]'
    local prev=""
    ((${#words[@]})) && prev=${words[-1]}

    local command=""
    local -a positionals=()
    for ((i = 0; i < ${#words[@]}; i++)); do
        case ${words[i]} in
            --profile | --priority | --kind) ((i++)) ;;
            -*) ;;
            *) if [[ -z $command ]]; then command=${words[i]}; else positionals+=("${words[i]}"); fi ;;
        esac
    done

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "list get set profiles create apply delete export import watch rule --help --version" -- "$cur"))
        return 0
    fi
    if [[ $cur == -* ]]; then
        local options="--json --help"
        case $command in
            set) options+=" --profile" ;;
            create) options+=" --priority" ;;
            import) options+=" --replace" ;;
            watch) options+=" --apply --count" ;;
            rule) [[ ${positionals[0]:-} == add || ${positionals[0]:-} == remove ]] && options+=" --kind" ;;
        esac
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return 0
    fi
    case $prev in
        # Changes are never recorded in a locked profile.
        --profile) _veltrimctl_offer < <("$program" __complete unlocked-profiles 2>/dev/null) ;;
        --priority | --count) ;;
        --kind) COMPREPLY=($(compgen -W "path name folder" -- "$cur")) ;;
        *)
            local position=${#positionals[@]}
            case $command in
                get)
                    ((position == 0)) && _veltrimctl_offer < <("$program" __complete devices 2>/dev/null) ;;
                set)
                    if ((position == 0)); then
                        _veltrimctl_offer < <("$program" __complete devices 2>/dev/null)
                    elif [[ $cur == *=* ]]; then
                        _veltrimctl_offer < <("$program" __complete values "${positionals[0]}" "${cur%%=*}" 2>/dev/null)
                    else
                        _veltrimctl_offer < <("$program" __complete keys "${positionals[0]}" 2>/dev/null)
                        compopt -o nospace 2>/dev/null
                    fi ;;
                apply)
                    ((position == 0)) && _veltrimctl_offer < <("$program" __complete profiles 2>/dev/null) ;;
                delete)
                    # The locked default cannot be deleted.
                    ((position == 0)) && _veltrimctl_offer < <("$program" __complete unlocked-profiles 2>/dev/null) ;;
                export)
                    _veltrimctl_offer < <("$program" __complete profiles 2>/dev/null)
                    COMPREPLY+=($(compgen -f -- "$cur")) ;;
                import)
                    ((position == 0)) && COMPREPLY=($(compgen -f -- "$cur")) ;;
                rule)
                    # rule add|remove PROFILE PROGRAM, rule list [PROFILE]; a locked profile
                    # follows no program.
                    if ((position == 0)); then
                        COMPREPLY=($(compgen -W "add remove list" -- "$cur"))
                    elif ((position == 1)); then
                        _veltrimctl_offer < <("$program" __complete unlocked-profiles 2>/dev/null)
                    elif ((position == 2)) && [[ ${positionals[0]} != list ]]; then
                        COMPREPLY=($(compgen -f -- "$cur") $(compgen -c -- "$cur"))
                    fi ;;
            esac ;;
    esac

    # Bash replaces only the part after the last ":" or "=" of the word.
    if [[ $cur == *[:=]* ]]; then
        local typed=${cur%"${cur##*[:=]}"}
        for i in "${!COMPREPLY[@]}"; do COMPREPLY[i]=${COMPREPLY[i]#"$typed"}; done
    fi
    return 0
}

complete -F _veltrimctl veltrimctl
