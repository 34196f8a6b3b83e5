# Shared by the cluster tests: an archive with awkward names, servers of our
# own on loopback addresses (sshd, munged, slurmctld, slurmd), and the checks
# every recipe ends with. Sourced by a test script, which sets $convert (the
# program under test) and calls setup first.

set -euo pipefail

# CTest's SKIP_RETURN_CODE.
skip() {
    echo "SKIPPED: $*"
    exit 77
}

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# $work: the test's folder, removed at the end with every server it started.
setup() {
    [ "$(id -u)" = 0 ] || skip "the servers run as root"
    work=$(mktemp -d /tmp/ruvelt-cluster.XXXXXX)
    pids=()
    trap teardown EXIT
    # Nothing of the machine's own setup reaches parallel or ssh.
    export HOME="$work/home"
    mkdir -p "$HOME"
}

teardown() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}

# A port nothing listens on at the address $1 now.
free_port() {
    python3 -c 'import socket,sys
s = socket.socket(); s.bind((sys.argv[1], 0)); print(s.getsockname()[1])' "$1"
}

# Waits up to $2 seconds for the command $1 to succeed.
wait_for() {
    local tries=$(($2 * 10))
    until eval "$1" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

# make_archive DIR COUNT: COUNT files below DIR in folders with spaces,
# non-ASCII and shell characters, upper-case .BMP and .DIB names, a name
# with a newline, a few broken files, and files that are no bitmaps.
make_archive() {
    python3 "$(dirname "${BASH_SOURCE[0]}")/make-archive.py" "$1" "$2"
}

# start_sshd ADDRESS...: one sshd of the test's own listening on each
# address, with its own host key and config, letting in one key of the
# test's, which the ssh config $work/ssh/config names for the hosts
# host1, host2... (one per address, in order). The remote shell finds
# ruvelt-convert on its PATH.
start_sshd() {
    local ssh="$work/ssh" address port n=0
    mkdir -p "$ssh"
    ssh-keygen -q -t ed25519 -N '' -f "$ssh/host_key"
    ssh-keygen -q -t ed25519 -N '' -f "$ssh/client_key"
    cp "$ssh/client_key.pub" "$ssh/authorized_keys"
    # sshd wants its privilege separation folder, which a machine that never
    # started the service lacks.
    mkdir -p /run/sshd
    : > "$ssh/config"
    {
        echo "HostKey $ssh/host_key"
        echo "AuthorizedKeysFile $ssh/authorized_keys"
        echo "PidFile none"
        echo "StrictModes no"
        echo "PermitRootLogin prohibit-password"
        echo "PasswordAuthentication no"
        echo "KbdInteractiveAuthentication no"
        echo "UsePAM no"
        echo "MaxStartups 100"
        echo "MaxSessions 100"
        echo "SetEnv PATH=$(dirname "$convert"):/usr/local/bin:/usr/bin:/bin"
    } > "$ssh/sshd_config"
    for address in "$@"; do
        n=$((n + 1))
        port=$(free_port "$address")
        echo "ListenAddress $address:$port" >> "$ssh/sshd_config"
        {
            echo "Host host$n"
            echo "  HostName $address"
            echo "  Port $port"
        } >> "$ssh/config"
    done
    {
        echo "Host *"
        echo "  User root"
        echo "  IdentityFile $ssh/client_key"
        echo "  IdentitiesOnly yes"
        echo "  UserKnownHostsFile $ssh/known_hosts"
        echo "  StrictHostKeyChecking accept-new"
        echo "  BatchMode yes"
        echo "  LogLevel ERROR"
    } >> "$ssh/config"
    /usr/sbin/sshd -D -e -f "$ssh/sshd_config" 2> "$ssh/sshd.log" &
    pids+=($!)
    # GNU parallel reaches the hosts through this ssh, as ~/.ssh/config would
    # (ssh reads the home folder of the passwd entry, not $HOME).
    mkdir -p "$work/bin"
    printf '#!/bin/sh\nexec /usr/bin/ssh -F "%s" "$@"\n' "$ssh/config" > "$work/bin/ssh"
    chmod +x "$work/bin/ssh"
    export PATH="$work/bin:$PATH"
    for ((k = 1; k <= n; k++)); do
        wait_for "ssh -F '$ssh/config' host$k true" 20 || { cat "$ssh/sshd.log" >&2; fail "sshd did not let host$k in"; }
    done
}

# single_run SCANS OUT: the reference, one machine converting all of SCANS.
single_run() {
    "$convert" -r -o "$2" "$1" 2> /dev/null || [ $? = 1 ]
}

# same_outputs REFERENCE OUT: the same files with the same bytes.
same_outputs() {
    diff -r "$1" "$2" > "$work/diff.txt" || { head -20 "$work/diff.txt" >&2; fail "outputs differ from one machine's"; }
    [ "$(find "$2" -type f | wc -l)" -gt 0 ] || fail "no outputs in $2"
}

# check_reports REPORT...: the check every recipe ends with.
check_reports() {
    "$convert" --check-reports "$@" || fail "the report check failed"
}

# expect_check_failure PATTERN REPORT...: the check fails and one of its
# lines matches PATTERN (grep -E).
expect_check_failure() {
    local pattern=$1 status=0
    shift
    "$convert" --check-reports "$@" > "$work/check.out" 2> "$work/check.err" || status=$?
    cat "$work/check.err"
    [ "$status" = 1 ] || fail "the check exited $status, not 1"
    grep -Eq -- "$pattern" "$work/check.err" || fail "no line of the check matches '$pattern'"
}

# start_slurm: a one-node Slurm cluster of the test's own (munged,
# slurmctld, slurmd) with its config, state and spool folders in $work,
# on ports of its own; sbatch and squeue find it through $SLURM_CONF. The
# node has up to 2 processors.
start_slurm() {
    local s="$work/slurm" m="$work/munge" node cpus ctld_port slurmd_port
    mkdir -p "$s/state" "$s/spool" "$m"
    chmod 700 "$m"
    node=$(hostname -s)
    cpus=$(nproc)
    [ "$cpus" -le 2 ] || cpus=2
    dd if=/dev/urandom of="$m/key" bs=1024 count=1 status=none
    chmod 400 "$m/key"
    munged -F --force --socket="$m/socket" --key-file="$m/key" --log-file="$m/log" \
        --pid-file="$m/pid" --seed-file="$m/seed" &
    pids+=($!)
    wait_for "[ -S '$m/socket' ]" 10 || fail "munged did not start: $(cat "$m/log")"
    ctld_port=$(free_port 127.0.0.1)
    slurmd_port=$(free_port 127.0.0.1)
    : > "$s/plugstack.conf"
    cat > "$s/slurm.conf" <<CONF
ClusterName=ruvelt-test
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$m/socket
StateSaveLocation=$s/state
SlurmdSpoolDir=$s/spool
SlurmctldPidFile=$s/slurmctld.pid
SlurmdPidFile=$s/slurmd.pid
SlurmctldLogFile=$s/slurmctld.log
SlurmdLogFile=$s/slurmd.log
PlugStackConfig=$s/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
SlurmdParameters=config_overrides
MpiDefault=none
ReturnToService=2
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
SwitchType=switch/none
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
    export SLURM_CONF="$s/slurm.conf"
    slurmctld -D -i -f "$SLURM_CONF" 2> "$s/slurmctld.err" &
    pids+=($!)
    slurmd -D -f "$SLURM_CONF" 2> "$s/slurmd.err" &
    pids+=($!)
    wait_for "sinfo -h -o %T | grep -Eq '^(idle|mixed)'" 60 ||
        { tail -20 "$s/slurmctld.log" "$s/slurmd.log" "$s"/*.err >&2; fail "the Slurm node did not come up"; }
}

# recipe NAME: the README's block marked "<!-- recipe: NAME -->", with the
# shared folder as $shared and the scratch folder as $work/scratch: only
# paths change, and whatever $recipe_edits (sed commands) changes.
recipe() {
    awk -v mark="<!-- recipe: $1 -->" '
        $0 == mark { found = 1; next }
        found && /^```/ { if (inside) exit; inside = 1; next }
        inside { print }' "$readme" |
        sed -e "s|/shared|$shared|g" -e "s|/var/tmp/ruvelt|$work/scratch|g" ${recipe_edits:+-e "$recipe_edits"}
}

# run_recipe NAME: runs it in the current folder as a user would, command
# after command; its status is its last command's, the report check.
run_recipe() {
    local script="$work/recipe-$1.sh"
    recipe "$1" > "$script"
    [ -s "$script" ] || fail "the README has no recipe $1"
    local started status=0
    echo "--- recipe $1:"
    cat "$script"
    started=$(date +%s.%N)
    sh "$script" 2>&1 | tee "$work/recipe-$1.out" || status=$?
    # GNU parallel 20221122's --filter-hosts can trip over its own host
    # check on a loaded machine ("This should not happen. You have found a
    # bug", "host check too many col0"); a user runs the recipe again, which
    # --update makes safe, and so does the test, once.
    if [ "$status" -ne 0 ] && grep -q "This should not happen. You have found a bug" "$work/recipe-$1.out"; then
        echo "--- GNU parallel failed in its own host check; the recipe runs again"
        status=0
        sh "$script" || status=$?
    fi
    echo "--- recipe $1 took $(python3 -c "import sys; print(round(float(sys.argv[2]) - float(sys.argv[1]), 1))" "$started" "$(date +%s.%N)") s"
    return "$status"
}

# dead_host NAME ADDRESS: a host of the ssh config that nothing answers.
dead_host() {
    {
        echo "Host $1"
        echo "  HostName $2"
        echo "  Port $(free_port "$2")"
        echo "  ConnectTimeout 5"
    } >> "$work/ssh/config"
}
