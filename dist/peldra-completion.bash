# Bash completion for peldra: its options, and file names for the arguments.
# Installed as share/bash-completion/completions/peldra; to try it from the
# source tree: . dist/peldra-completion.bash
#
# One entry per option. An option written NAME=VALUE takes a value, as the
# next argument or after "=" (--find TEXT, --find=TEXT); the value is the
# user's to type, so nothing is offered for it.
_peldra_options=(
    -h
    --help
    -V
    --version
    --list
    --find=TEXT
    --files=DIRECTORY
    --tsv
    --select=YYMMDD
    --check
    --charset=NAME
    --
)

_peldra() {
    local cur=${COMP_WORDS[COMP_CWORD]} entry word i
    local names=() valued=" " options=1
    for entry in "${_peldra_options[@]}"; do
        names+=("${entry%%=*}")
        [[ $entry == *=* ]] && valued+="${entry%%=*} "
    done
    COMPREPLY=()
    # The words before the cursor: an option's value is passed over, and
    # after "--" every argument is a file. Bash splits --find=TEXT at "=".
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((options)) && [[ $valued == *" $word "* ]]; then
            [[ ${COMP_WORDS[i + 1]} == = ]] && ((i++))
            ((i + 1 >= COMP_CWORD)) && return 0  # the cursor is on the value
            ((i++))
        elif ((options)) && [[ $word == -- ]]; then
            options=0
        fi
    done
    if ((options)) && [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "${names[*]}" -- "$cur")
        return 0
    fi
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _peldra peldra
