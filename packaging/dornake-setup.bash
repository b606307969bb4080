# bash completion for dornake-setup(1). Installed as
# share/bash-completion/completions/dornake-setup, where bash-completion loads it on first
# use. It needs nothing of bash-completion's own helpers.

_dornake_setup()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD-1]}
    # bash splits --option=value at '=' (it is in COMP_WORDBREAKS).
    if [ "$cur" = "=" ]; then
        cur=
    elif [ "$prev" = "=" ] && [ "$COMP_CWORD" -gt 1 ]; then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    fi
    local options="-C --directory --show --get --check --set --set-from --file --create
        --backup --wait --dry-run --json --format -h --help --version"
    # An abbreviation getopt takes ("--dir") stands for the one option it begins.
    case " $options " in
    *" $prev "*) ;;
    *" $prev"*)
        local IFS=$' \t\n' full
        full=($(compgen -W "$options" -- "$prev"))
        [ "${#full[@]}" -eq 1 ] && prev=${full[0]}
        ;;
    esac
    local names="company_name street_address city state_zip company_phone
        first_invoice_number tax_percent payable_to"
    local IFS=$'\n'
    case $prev in
    -C | --directory)
        COMPREPLY=($(compgen -d -- "$cur"))
        return
        ;;
    --set-from | --file)
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    --get)
        IFS=$' \t\n'
        COMPREPLY=($(compgen -W "$names" -- "$cur"))
        return
        ;;
    --set)
        IFS=$' \t\n'
        COMPREPLY=($(compgen -S = -W "$names" -- "$cur"))
        compopt -o nospace 2>/dev/null
        return
        ;;
    --format)
        IFS=$' \t\n'
        COMPREPLY=($(compgen -W "text json sh" -- "$cur"))
        return
        ;;
    --wait)
        # A number of seconds: nothing to offer.
        COMPREPLY=()
        return
        ;;
    esac
    case $cur in
    -*)
        IFS=$' \t\n'
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        ;;
    *)
        COMPREPLY=()
        ;;
    esac
}
complete -F _dornake_setup dornake-setup
