#!/bin/bash
# `brivola --help` and `--version` print and end with 0 where there is no display at all: no
# X or Wayland display and no Qt platform named. (The command line's mistakes and its files are
# in tst_evaluationreport.)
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
# The help is the program's own, in German, on the standard output alone.
for option in --help -h; do
    complaint=$("$program" "$option" 2>&1 >/dev/null)
    printed=$("$program" "$option" 2>/dev/null)
    status=$?
    for word in "Aufruf: brivola" --version --check --from --to "(„Alles“)"; do
        if [ "$status" -ne 0 ] || [[ "$printed" != *"$word"* ]]; then
            echo "$option: exit $status, no \"$word\" in: $printed"
            failed=1
        fi
    done
    if [ -n "$complaint" ]; then
        echo "$option: said on the error output: $complaint"
        failed=1
    fi
done
exit $failed
