#!/usr/bin/env bash
# slurm-recipes.sh PROGRAM README FILES: the README's Slurm recipe, as
# written but for its paths and a job array of 3 tasks of 1 processor, on
# a one-node cluster the test starts (munged, slurmctld, slurmd on
# loopback), over an archive of about FILES bitmaps with awkward names. It
# passes the report check and gives the files one machine gives; a task run
# again after its targets were lost makes the job whole again.
convert=$(realpath "$1") readme=$(realpath "$2") files=$3
source "$(dirname "$0")/lib.sh"
for program in munged slurmctld slurmd sbatch; do
    command -v "$program" > /dev/null || skip "$program (packages slurm-wlm, munge) is missing"
done
setup
export PATH="$(dirname "$convert"):$PATH"
shared="$work/shared"
make_archive "$shared/Scans 2024" "$files"
single_run "$shared/Scans 2024" "$work/single"
started=$(date +%s)
start_slurm
echo "Slurm came up in $(($(date +%s) - started)) s"

cd "$work"
recipe_edits='s/--array=1-16/--array=1-3/; s/--cpus-per-task=8/--cpus-per-task=1/; s|_ID/16"|_ID/3"|'
run_recipe slurm || fail "the recipe's check failed"
same_outputs "$work/single" "$shared/JPEG 2024"
[ "$(ls "$shared/logs" | wc -l)" = 3 ] || fail "not one log per task"

echo "=== task 2 cut off, its targets lost, and run again as the README says"
python3 - "$shared/reports/part2.jsonl" <<'PY'
import json, os, sys
lines = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8", errors="surrogateescape")]
for line in lines:
    if line.get("outcome") == "converted":
        os.remove(os.fsencode(line["target"]))
PY
sbatch --wait --array=2 convert-parts.sh || true
check_reports "$shared"/reports/part*.jsonl
same_outputs "$work/single" "$shared/JPEG 2024"
echo "PASSED"
