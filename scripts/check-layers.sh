#!/usr/bin/env bash
# Fails when a file includes a folder above its own layer. The layers, lowest first:
#   util <- tally <- io, geo, journal <- session <- app
# io, geo and journal stand side by side: none includes another. tools/ (build-time programs) may
# use util/ only. Tests and benchmarks may include anything and are not checked.
# Usage: check-layers.sh [source folder]
set -euo pipefail
root=${1:-.}

declare -A allowed=(
    [util]="util"
    [tally]="util tally"
    [io]="util tally io"
    [geo]="util tally geo"
    [journal]="util tally journal"
    [session]="util tally io geo journal session"
    [app]="util tally io geo journal session app"
    [tools]="util tools"
)

status=0
checked=0
for folder in util tally io geo journal session app tools; do
    [ -d "$root/$folder" ] || continue
    while IFS= read -r file; do
        checked=$((checked + 1))
        number=0
        while IFS= read -r line; do
            number=$((number + 1))
            # Only includes in quotes that name a folder: #include "folder/File.h".
            [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"/]+)/ ]] || continue
            target=${BASH_REMATCH[1]}
            case " ${allowed[$folder]} " in
            *" $target "*) ;;
            *)
                echo "${file#"$root"/}:$number: $folder/ may not include $target/ ($line)"
                status=1
                ;;
            esac
        done <"$file"
    done < <(find "$root/$folder" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) | sort)
done
if [ "$status" -eq 0 ]; then
    echo "layers: $checked files checked, every include goes down or stays in its folder"
fi
exit "$status"
