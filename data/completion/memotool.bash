# SPDX-License-Identifier: MIT
# bash completion for memotool: the commands come from `memotool --help`, so new commands complete
# without a change here; arguments complete as file names.
_memotool() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    if ((COMP_CWORD == 1)); then
        local commands
        commands=$("${COMP_WORDS[0]}" --help 2>/dev/null | sed -n 's/^  \([a-z][a-z0-9-]*\)\( .*\)\{0,1\}$/\1/p')
        mapfile -t COMPREPLY < <(compgen -W "$commands --help" -- "$cur")
        return
    fi
    if ((COMP_CWORD == 2)) && [[ ${COMP_WORDS[1]} =~ ^[a-z0-9-]+$ ]]; then
        # Commands with actions ("abook list FILE") complete the action first.
        local actions
        actions=$("${COMP_WORDS[0]}" --help 2>/dev/null |
            sed -n "s/^  ${COMP_WORDS[1]} \\([a-z][a-z0-9-]*\\)\\( .*\\)\\{0,1\\}\$/\\1/p")
        if [ -n "$actions" ]; then
            mapfile -t COMPREPLY < <(compgen -W "$actions" -- "$cur")
            return
        fi
    fi
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    compopt -o filenames 2>/dev/null
}
complete -F _memotool memotool
