#!/bin/bash
# `brivola --help` and `--version` print and end with 0 where there is no display at all: no
# X or Wayland display and no Qt platform named.
set -u
program=$1
version=$2
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
failed=0
for option in --version -v; do
    printed=$("$program" "$option" 2>&1)
    status=$?
    if [ "$status" -ne 0 ] || [ "$printed" != "Brivola $version" ]; then
        echo "$option: exit $status, printed: $printed"
        failed=1
    fi
done
for option in --help -h; do
    printed=$("$program" "$option" 2>&1)
    status=$?
    for word in "Usage: brivola" --version --check; do
        if [ "$status" -ne 0 ] || [[ "$printed" != *"$word"* ]]; then
            echo "$option: exit $status, no \"$word\" in: $printed"
            failed=1
        fi
    done
done
exit $failed
