# Bash completion for keyindex, linepack, xv2tool, Tabulo and xv2view.
# Installed once under each program's name in bash-completion's folder, which
# loads it the first time one of them is completed.

# Sets _xv_pos to the number of arguments before the current word that are
# not options (every word after "--" counts), and _xv_optend to 1 when "--"
# came before the current word. $1: index of the first argument; the rest:
# the options that take the next word as their value.
_xv_positionals() {
    local i first=$1
    shift
    _xv_pos=0 _xv_optend=0
    for ((i = first; i < cword; i++)); do
        if ((_xv_optend)) || [[ ${words[i]} != -* ]]; then
            ((_xv_pos++))
        elif [[ ${words[i]} == -- ]]; then
            _xv_optend=1
        elif [[ " $* " == *" ${words[i]} "* ]]; then
            ((i++))
        fi
    done
}

# Offers directories and the files named like *.EXT for each EXT given.
_xv_files() {
    local ext pattern=
    for ext in "$@"; do pattern+="${pattern:+|}$ext"; done
    _filedir "@($pattern)"
}

# keyindex [--no-sync] [--] LABEL BASENAME ...: a base name is the path of a
# .xv1 file without its extension; keyindex cuts the file name at its first
# dot (a dot that starts it does not count), so only NAME.xv1 files with no
# other dot in NAME are offered.
_keyindex() {
    local cur prev words cword
    _init_completion || return
    _xv_positionals 1
    if ((!_xv_optend && _xv_pos == 0)) && [[ $cur == -* ]]; then
        local opts="--no-sync --"
        ((cword == 1)) && opts+=" --help --version"
        COMPREPLY=($(compgen -W "$opts" -- "$cur"))
        return
    fi
    ((_xv_pos % 2 == 0)) && return  # a label: free text
    local IFS=$'\n' f name
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -d -- "$cur"))
    for f in $(compgen -f -X '!*.xv1' -- "$cur"); do
        name=${f##*/}
        name=${name%.xv1}
        name=${name#.}
        [[ -n $name && $name != *.* && ! -d $f ]] && COMPREPLY+=("${f%.xv1}")
    done
}

# linepack [--from-utf8] [--no-sync] [--] [INPUT [OUTPUT]]
_linepack() {
    local cur prev words cword
    _init_completion || return
    _xv_positionals 1
    if ((!_xv_optend && _xv_pos == 0)) && [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--from-utf8 --no-sync --help --version --" -- "$cur"))
        return
    fi
    case $_xv_pos in
        0) _filedir ;;            # the text dictionary: any name
        1) _xv_files xv1 ;;
    esac
}

# xv2tool COMMAND [OPTIONS] FILE.xv2 ...
_xv2tool() {
    local cur prev words cword
    _init_completion || return
    if ((cword == 1)); then
        COMPREPLY=($(compgen -W "info verify lookup unpack diff --help --version" -- "$cur"))
        return
    fi
    local command=${words[1]}
    [[ $command == lookup && $prev == --word ]] && return
    _xv_positionals 2 --word
    if ((!_xv_optend)) && [[ $cur == -* ]]; then
        local opts="--help --"
        [[ $command == lookup ]] && opts+=" --word --prefix --raw"
        [[ $command == diff ]] && opts+=" --summary --keys --raw"
        COMPREPLY=($(compgen -W "$opts" -- "$cur"))
        return
    fi
    case $command:$_xv_pos in
        diff:0 | diff:1) _xv_files xv2 xv1 ;;
        *:0) _xv_files xv2 ;;
        unpack:1) _xv_files xv1 ;;
    esac
}

# The dictionary sources Tabulo exports and xv2view opens.
_xv_sources="mdb accdb sqlite sqlite3 db csv tsv ods xlsx index ifo"

# Tabulo [DATABASE [FILE]] | Tabulo --db DATABASE --out FILE
_Tabulo() {
    local cur prev words cword
    _init_completion || return
    local sources=$_xv_sources
    case $prev in
        --db) _xv_files $sources; return ;;
        --out) _xv_files xv1; return ;;
        --sort) COMPREPLY=($(compgen -W "general polish" -- "$cur")); return ;;
    esac
    _xv_positionals 1 --db --out --sort
    if ((!_xv_optend)) && [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--db --out --sort --verbose --help --version --" -- "$cur"))
        return
    fi
    case $_xv_pos in
        0) _xv_files $sources ;;
        1) _xv_files xv1 ;;
    esac
}

# xv2view [FILE]: a key index file, a packed or text dictionary, or a
# dictionary source
_xv2view() {
    local cur prev words cword
    _init_completion || return
    _xv_positionals 1
    if ((!_xv_optend && _xv_pos == 0)) && [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--help --version --" -- "$cur"))
        return
    fi
    ((_xv_pos == 0)) && _xv_files xv2 xv1 xv0 txt $_xv_sources
}

complete -F _keyindex keyindex
complete -F _linepack linepack
complete -F _xv2tool xv2tool
complete -F _Tabulo Tabulo
complete -F _xv2view xv2view
