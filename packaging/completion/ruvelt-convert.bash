# bash completion for ruvelt-convert: its options, folders for --output-dir
# and --base, any file for --files-from, --report and --append-report, and
# bitmaps (.bmp, .dib, any case) and folders for SOURCE. It needs nothing
# of the bash-completion package.

_ruvelt_convert_files()
{
    # $1: -d for folders, -f for files; $2: what is typed so far.
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY+=($(compgen "$1" -- "$2"))
}

_ruvelt_convert_bitmaps()
{
    local IFS=$'\n' name lower
    compopt -o filenames 2>/dev/null
    for name in $(compgen -f -- "$1"); do
        lower=${name,,}
        if [[ -d $name || $lower == *.bmp || $lower == *.dib ]]; then
            COMPREPLY+=("$name")
        fi
    done
}

_ruvelt_convert()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local options='--quality= --output-dir= --jobs= --recursive --files-from= --null --update --shard=
        --report= --append-report= --by-size --base= --check-reports --dry-run --quiet --verbose --no-clobber
        --strict --keep-metadata --help --version'
    COMPREPLY=()
    case $prev in
        -q|--quality)
            COMPREPLY=($(compgen -W '100 95 90 85 80 75 50' -- "$cur")); return ;;
        -j|--jobs|--shard)
            return ;;
        -o|--output-dir|--base)
            _ruvelt_convert_files -d "$cur"; return ;;
        --files-from|--report|--append-report)
            _ruvelt_convert_files -f "$cur"; return ;;
    esac
    case $cur in
        --output-dir=*|--base=*)
            _ruvelt_convert_files -d "${cur#*=}"; return ;;
        --files-from=*|--report=*|--append-report=*)
            _ruvelt_convert_files -f "${cur#*=}"; return ;;
        --*=*)
            return ;;
        -*)
            COMPREPLY=($(compgen -W "$options" -- "$cur"))
            # An option that takes a value goes on after its "=".
            [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
            return ;;
    esac
    _ruvelt_convert_bitmaps "$cur"
}

complete -F _ruvelt_convert ruvelt-convert
