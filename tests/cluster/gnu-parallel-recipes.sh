#!/usr/bin/env bash
# gnu-parallel-recipes.sh PROGRAM README FILES: the README's GNU parallel
# recipes, as written, over ssh to hosts of an sshd the test starts on
# loopback addresses (host1 and host2 answer, host3 does not), on an
# archive of about FILES bitmaps with awkward names. Each passes the report
# check and gives the files one machine gives; the check names a shard that
# did not run, shards that saw different trees, and a shard run twice.
convert=$(realpath "$1") readme=$(realpath "$2") files=$3
source "$(dirname "$0")/lib.sh"
command -v parallel > /dev/null || skip "GNU parallel (package parallel) is missing"
[ -x /usr/sbin/sshd ] || skip "sshd (package openssh-server) is missing"
command -v rsync > /dev/null || skip "rsync is missing"
setup
export PATH="$(dirname "$convert"):$PATH"
shared="$work/shared"
make_archive "$shared/Scans 2024" "$files"
single_run "$shared/Scans 2024" "$work/single"
start_sshd 127.0.0.2 127.0.0.3
dead_host host3 127.0.0.4

echo "=== a shared folder, host3 down"
cd "$work"
run_recipe shared-folder || fail "the recipe's check failed"
same_outputs "$work/single" "$shared/JPEG 2024"
grep -q host3 "$shared/parts.log" && fail "host3, which is down, was given a part"
[ "$(tail -n +2 "$shared/parts.log" | wc -l)" = 3 ] || fail "the job log has not 3 parts"

echo "=== a part that could not write its report, then the parts that failed again"
rm -rf "$shared/JPEG 2024" "$shared/reports" "$shared/parts.log"
mkdir -p "$shared/reports/part2.jsonl"
status=0
run_recipe shared-folder > "$work/first.out" 2>&1 || status=$?
cat "$work/first.out"
[ "$status" = 1 ] || fail "the check of a job without part 2 exited $status"
grep -q '^ruvelt-convert: shard 2/3 is in no report$' "$work/first.out" || fail "the check did not name part 2"
rmdir "$shared/reports/part2.jsonl"
run_recipe shared-folder-again || fail "the check after the parts ran again failed"
same_outputs "$work/single" "$shared/JPEG 2024"

echo "=== no shared folder: the archive copied to each host"
mkdir -p "$work/local"
cp -r "$shared/Scans 2024" "$work/local/"
cd "$work/local"
run_recipe no-shared-folder || fail "the recipe's check failed"
same_outputs "$work/single" "$work/local/JPEG 2024"

# Two parts over ssh, through the same script the recipe writes.
part() {
    ssh "$1" "$shared/convert-part" "$2" || [ $? = 1 ]
}
echo "=== a tree that changed between the parts' starts"
rm -rf "$shared/JPEG 2024" "$shared/reports"
part host1 1
cp "$shared/Scans 2024/plain/broken cut.bmp" "$shared/Scans 2024/with space/added late.bmp"
part host2 2
part host1 3
expect_check_failure "part1.jsonl: shard 1/3 saw [0-9]+ sources \(sha256:[0-9a-f]+\), not the [0-9]+ sources" \
    "$shared"/reports/part*.jsonl
rm "$shared/Scans 2024/with space/added late.bmp"

echo "=== the same part run twice, as a retried task beside a slow one"
rm -rf "$shared/JPEG 2024" "$shared/reports"
part host1 1
part host2 2
part host1 3
cp "$shared/reports/part2.jsonl" "$work/part2-first.jsonl"
part host2 2
expect_check_failure "^ruvelt-convert: shard 2/3 is in more than one report: " \
    "$shared"/reports/part*.jsonl "$work/part2-first.jsonl"
echo "PASSED"
