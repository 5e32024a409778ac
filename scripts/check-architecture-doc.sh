#!/usr/bin/env bash
# Fails when docs/architecture.md names a folder, file, class or member that the tree no longer
# has, so the description cannot fall behind the code unseen. It checks:
#   `folder/` and `folder/Name` (with or without its extension): the folder or file exists;
#   `Class::member`: a header declares the class, and that header names the member;
#   `name`: a folder of that name, or a header or CMakeLists.txt that names it as a word;
#   in the layer diagram: each line's folder and every CamelCase name.
# Spans with blanks, quotes or other signs are prose and are not checked.
# Usage: check-architecture-doc.sh [source folder] [document]
set -euo pipefail
root=${1:-.}
doc=${2:-$root/docs/architecture.md}

headers=()
for folder in util tally io geo journal session app tools bench tests/support; do
    [ -d "$root/$folder" ] || continue
    while IFS= read -r file; do headers+=("$file"); done \
        < <(find "$root/$folder" -type f \( -name '*.h' -o -name '*.h.in' \) | sort)
done

# Targets and test names live in the build files.
buildfiles=()
while IFS= read -r file; do buildfiles+=("$file"); done \
    < <(find "$root" -path "$root/build*" -prune -o -name CMakeLists.txt -print | sort)

status=0
checked=0
missing() {
    echo "docs: $1"
    status=1
}

names_word() { # any header or build file names $1 as a word
    grep -qw -- "$1" "${headers[@]}" "${buildfiles[@]}" /dev/null
}

check_path() {
    local path=${1%/}
    [ -e "$root/$path" ] && return
    compgen -G "$root/$path.*" >/dev/null || missing "$1 does not exist"
}

check_member() {
    local class=${1%%::*} member=${1##*::} declaring
    declaring=$(grep -lE "^[[:space:]]*(class|struct)[[:space:]]+$class\b[^;]*$" "${headers[@]}" || true)
    if [ -z "$declaring" ]; then
        missing "$1: no header declares $class"
    elif ! grep -qw -- "$member" $declaring; then
        missing "$1: $class has no $member"
    fi
}

check_name() {
    local name=$1
    checked=$((checked + 1))
    if [[ $name =~ ^[a-z][a-z0-9_]*/ ]]; then
        check_path "$name"
    elif [[ $name =~ ^[A-Za-z_][A-Za-z0-9_]*::[A-Za-z_][A-Za-z0-9_]*$ ]]; then
        check_member "$name"
    elif [[ $name =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]]; then
        [ -d "$root/$name" ] || names_word "$name" || missing "$name is named nowhere in the code"
    else
        checked=$((checked - 1))
    fi
}

# Spans in backticks outside the fenced blocks.
while IFS= read -r span; do
    check_name "${span//\`/}"
done < <(awk '/^```/ { fenced = !fenced; next } !fenced' "$doc" | grep -o '`[^`]*`' || true)

# The diagram: a folder at the start of a line, CamelCase names after it.
while IFS= read -r line; do
    if [[ $line =~ ^([a-z]+)/ ]]; then
        check_name "${BASH_REMATCH[1]}/"
    fi
    while IFS= read -r name; do
        check_name "$name"
    done < <(grep -oE '\b[A-Z][a-z0-9]+[A-Z][A-Za-z0-9]*\b' <<<"$line" || true)
done < <(awk '/^```/ { fenced = !fenced; next } fenced' "$doc")

if [ "$status" -eq 0 ]; then
    echo "docs: all $checked names in ${doc#"$root"/} exist"
fi
exit "$status"
