# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for kelvane-cli: commands, each command's options, methods, and files (containers,
# FILE.cry, for decrypt, cat, verify and rekey).

_kelvane_cli_files()
{
    # $1: a glob the names must match (directories always come, to go down into them)
    local IFS=$'\n' name
    compopt -o filenames 2>/dev/null
    COMPREPLY=()
    for name in $(compgen -f -- "$cur"); do
        if [[ -d $name ]] || [[ -z $1 ]] || [[ $name == $1 ]]; then
            COMPREPLY+=("$name")
        fi
    done
}

_kelvane_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local commands="encrypt decrypt cat verify rekey info wipe keys"
    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi
    local command=${COMP_WORDS[1]}

    # The value of an option, given apart (--method des) or attached (--method=des).
    local option=$prev value=$cur
    if [[ $cur == --*=* ]]; then
        option=${cur%%=*}
        value=${cur#*=}
    elif [[ $prev == = ]] && ((COMP_CWORD > 2)); then
        option=${COMP_WORDS[COMP_CWORD-2]}
    fi
    case $option in
    -m | --method)
        COMPREPLY=($(compgen -W "idea des 3xdes 0 1 2 3 4" -- "$value"))
        return
        ;;
    -j | --jobs)
        COMPREPLY=($(compgen -W "1 2 3 4 6 8 12 16" -- "$value"))
        return
        ;;
    -p | --password-file | -P | --new-password-file | -M | --master-password-file | -D | --keyfile | -o | --output)
        local cur=$value
        _kelvane_cli_files ""
        return
        ;;
    esac

    local database="-D --keyfile -M --master-password-file"
    local loudness="-q --quiet -v --verbose"
    local run="-r --recursive -j --jobs --progress --no-progress $loudness"
    local options
    case $command in
    encrypt) options="-m --method -p --password-file -o --output -K --keep -f --force $database $run" ;;
    decrypt) options="-p --password-file -o --output -K --keep -f --force $database $run" ;;
    cat | verify) options="-p --password-file $database $loudness" ;;
    rekey) options="-m --method -p --password-file -P --new-password-file $database $loudness" ;;
    info) options="" ;;
    wipe) options="$loudness" ;;
    keys) options="$database" ;;
    *) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options -h --help" -- "$cur"))
        return
    fi
    case $command in
    decrypt | cat | verify | rekey)
        _kelvane_cli_files "*.[cC][rR][yY]"
        ;;
    keys)
        local word action=""
        for word in "${COMP_WORDS[@]:2:COMP_CWORD-2}"; do
            case $word in list | remove | prune) action=$word ;; esac
        done
        if [[ -z $action ]]; then
            COMPREPLY=($(compgen -W "list remove prune" -- "$cur"))
        elif [[ $action == remove ]]; then
            _kelvane_cli_files ""
        fi
        ;;
    *)
        _kelvane_cli_files ""
        ;;
    esac
}

complete -F _kelvane_cli kelvane-cli
