# bash completion for tarne_host: subcommands, their options, the values of
# -t, -s and -k (also after a comma), and file names where a file is asked for.

_tarne_host_values()
{
    # Completes the last element of a comma-separated list.
    local cur=$1 values=$2 prefix=
    if [[ $cur == *,* ]]; then
        prefix=${cur%,*},
        cur=${cur##*,}
    fi
    local value
    COMPREPLY=()
    for value in $(compgen -W "$values" -- "$cur"); do
        COMPREPLY+=("$prefix$value")
    done
    compopt -o nospace 2>/dev/null
}

_tarne_host()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local command= i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            run | compare | plot | fleet | reference | check | report)
                command=${COMP_WORDS[i]}
                break
                ;;
        esac
    done

    case $command in
        "")
            COMPREPLY=($(compgen -W "run compare plot fleet reference check report --version --help" -- "$cur"))
            return
            ;;
        run)
            case $prev in
                -t | --tests) _tarne_host_values "$cur" "cpu cache ram lat all"; return ;;
                -s | --sets) _tarne_host_values "$cur" "sse sse2 3dnow all"; return ;;
                -k | --sizes) _tarne_host_values "$cur" "4K 64K 1M 4M 16M 256M 1G 4K..4M all"; return ;;
                --json | --csv | --plot | --module | --latency)
                    compopt -o filenames 2>/dev/null
                    COMPREPLY=($(compgen -f -- "$cur"))
                    return
                    ;;
                --resume)
                    compopt -o filenames 2>/dev/null
                    COMPREPLY=($(compgen -f -X '!*.json' -- "$cur") $(compgen -d -- "$cur"))
                    return
                    ;;
                --keep-reports | --keep-plot-data)
                    compopt -o filenames 2>/dev/null
                    COMPREPLY=($(compgen -d -- "$cur"))
                    return
                    ;;
                --copies) _tarne_host_values "$cur" "1 1,2 1,2,4 1..8 all"; return ;;
                --load) _tarne_host_values "$cur" "0,1 0,1,2,4 0..4"; return ;;
                --load-size) _tarne_host_values "$cur" "64M 256M 1G"; return ;;
                --accept-noise) _tarne_host_values "$cur" "load swap governor boost hypervisor"; return ;;
                -T | --seconds | -r | --repetitions | --until-cv | --max-repetitions | --warmup | --marker | --core | --cores | --grace)
                    return
                    ;;
            esac
            COMPREPLY=($(compgen -W "--tests --sets --sizes --seconds --repetitions --until-cv --max-repetitions
                                     --warmup --module --latency --marker --core --copies --cores --load --load-size --grace --json --resume --csv --plot --keep-plot-data --keep-reports
                                     --require-quiet --accept-noise --quick --help" -- "$cur"))
            ;;
        compare)
            case $prev in
                --threshold | --alpha) return ;;
                --json)
                    compopt -o filenames 2>/dev/null
                    COMPREPLY=($(compgen -f -- "$cur"))
                    return
                    ;;
            esac
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--threshold --alpha --json --same-machine --help" -- "$cur"))
            else
                compopt -o filenames 2>/dev/null
                COMPREPLY=($(compgen -f -X '!*.json' -- "$cur") $(compgen -d -- "$cur"))
            fi
            ;;
        plot)
            case $prev in
                -o | --output)
                    compopt -o filenames 2>/dev/null
                    COMPREPLY=($(compgen -f -- "$cur"))
                    return
                    ;;
                --keep-plot-data)
                    compopt -o filenames 2>/dev/null
                    COMPREPLY=($(compgen -d -- "$cur"))
                    return
                    ;;
            esac
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--output --keep-plot-data --help" -- "$cur"))
            else
                compopt -o filenames 2>/dev/null
                COMPREPLY=($(compgen -f -X '!*.json' -- "$cur") $(compgen -d -- "$cur"))
            fi
            ;;
        fleet)
            case $prev in
                --threshold) return ;;
                --json | --csv | --plot)
                    compopt -o filenames 2>/dev/null
                    COMPREPLY=($(compgen -f -- "$cur"))
                    return
                    ;;
                --keep-plot-data)
                    compopt -o filenames 2>/dev/null
                    COMPREPLY=($(compgen -d -- "$cur"))
                    return
                    ;;
            esac
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--threshold --json --csv --plot --keep-plot-data --help" -- "$cur"))
            else
                compopt -o filenames 2>/dev/null
                COMPREPLY=($(compgen -f -X '!*.json' -- "$cur") $(compgen -d -- "$cur"))
            fi
            ;;
        reference)
            case $prev in
                --kind | --floor | --spread-factor) return ;;
                -o | --output)
                    compopt -o filenames 2>/dev/null
                    COMPREPLY=($(compgen -f -- "$cur"))
                    return
                    ;;
            esac
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--output --kind --floor --spread-factor --help" -- "$cur"))
            else
                compopt -o filenames 2>/dev/null
                COMPREPLY=($(compgen -f -X '!*.json' -- "$cur") $(compgen -d -- "$cur"))
            fi
            ;;
        check)
            case $prev in
                --kind) return ;;
                --reference | --json)
                    compopt -o filenames 2>/dev/null
                    COMPREPLY=($(compgen -f -- "$cur"))
                    return
                    ;;
            esac
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--reference --kind --json --help" -- "$cur"))
            else
                compopt -o filenames 2>/dev/null
                COMPREPLY=($(compgen -f -X '!*.json' -- "$cur") $(compgen -d -- "$cur"))
            fi
            ;;
        report)
            case $prev in
                --threshold | --alpha) return ;;
                -o | --output | --baseline)
                    compopt -o filenames 2>/dev/null
                    COMPREPLY=($(compgen -f -- "$cur"))
                    return
                    ;;
            esac
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--output --baseline --fleet --threshold --alpha --help" -- "$cur"))
            else
                compopt -o filenames 2>/dev/null
                COMPREPLY=($(compgen -f -X '!*.json' -- "$cur") $(compgen -d -- "$cur"))
            fi
            ;;
    esac
}
complete -F _tarne_host tarne_host
