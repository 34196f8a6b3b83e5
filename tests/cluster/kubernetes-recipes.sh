#!/usr/bin/env bash
# kubernetes-recipes.sh PROGRAM README FILES: the command of the README's
# Kubernetes indexed Job, as written but for its paths and 3 completions,
# run for each completion index as the pods run it (sh -c with
# JOB_COMPLETION_INDEX set), then the check the recipe ends with. No
# cluster: this holds the command, its quoting and its exit status to
# account, over an archive of about FILES bitmaps with awkward names.
convert=$(realpath "$1") readme=$(realpath "$2") files=$3
source "$(dirname "$0")/lib.sh"
work=$(mktemp -d /tmp/ruvelt-cluster.XXXXXX)
pids=()
trap teardown EXIT
export PATH="$(dirname "$convert"):$PATH"
shared="$work/shared"
make_archive "$shared/Scans 2024" "$files"
single_run "$shared/Scans 2024" "$work/single"

recipe_edits='s|/16"|/3"|'
command=$(recipe kubernetes | sed -n '/^ *args:/{n;s/^ *- //;p;q}')
[ -n "$command" ] || fail "the README's Job has no command"
echo "--- the pods' command: $command"
for index in 0 1 2; do
    JOB_COMPLETION_INDEX=$index /bin/sh -c "$command" || fail "pod $index failed"
done
# The check that follows the Job.
cd "$work"
awk '/<!-- recipe: kubernetes -->/ { found = 1 } found && /^```sh/ { inside = 1; next } inside && /^```/ { exit } inside' \
    "$readme" | sed "s|/shared|$shared|g" > check.sh
grep -q -- --check-reports check.sh || fail "no check after the Job"
sh check.sh || fail "the report check failed"
same_outputs "$work/single" "$shared/JPEG 2024"
echo "PASSED"
