# Sourced by .ci/run and .ci/reproducible: runs named stages, several at once, each with its
# output in a log of its own, and shows them as if they had run one after another.
#
#   stage NAME COMMAND [ARGUMENT...]
#       queues a stage: COMMAND (a function of the script, or a program) runs in a subshell
#       of its own with errexit, from the current directory, with no standard input, its
#       output in $stage_logs/NAME.log.
#   run_stages
#       runs the queued stages, at most $stage_jobs at once, started in the order queued.
#       Each stage's log is printed in that order, the first unfinished one's as it is
#       written and the others' once their turn comes, then a line with its result and
#       duration. When all have ended, stages_failed holds the names of those that failed.
#   stage_table
#       prints every stage run so far with its duration and result.
#
# run_stages must not be called where bash ignores errexit (in the condition of an if or a
# while, or before || or &&): the stages' subshells would then not stop at a failing command.
# It returns 0; the caller looks at stages_failed.

: "${stage_logs:?the caller sets stage_logs, the directory for the logs of the stages}"
: "${stage_jobs:=1}"
stage_queue=()
stages_failed=()
stage_table_rows=()

stage() { # NAME COMMAND [ARGUMENT...]
    local name=$1 command
    shift
    printf -v command '%q ' "$@"
    stage_queue+=("$name" "$command")
}

# Seconds as minutes and seconds: 83 -> 1:23.
stage_minutes() {
    printf '%d:%02d' $(($1 / 60)) $(($1 % 60))
}

run_stages() {
    local names=() commands=() i
    for ((i = 0; i < ${#stage_queue[@]}; i += 2)); do
        names+=("${stage_queue[i]}")
        commands+=("${stage_queue[i + 1]}")
    done
    stage_queue=()
    stages_failed=()
    mkdir -p "$stage_logs"

    local count=${#names[@]} next=0 head=0 shown=0 pids=() running ended size status seconds log
    local result
    while [ "$head" -lt "$count" ]; do
        # Start stages while there are free slots: a stage runs until its .status exists.
        running=0
        for ((i = head; i < next; ++i)); do
            [ -e "$stage_logs/${names[i]}.status" ] || running=$((running + 1))
        done
        while [ "$next" -lt "$count" ] && [ "$running" -lt "$stage_jobs" ]; do
            log=$stage_logs/${names[next]}.log
            rm -f "$stage_logs/${names[next]}.status"
            (
                set +e
                began=$EPOCHSECONDS
                (
                    set -e
                    echo "== ${names[next]}"
                    eval "${commands[next]}"
                ) </dev/null
                echo "$? $((EPOCHSECONDS - began))" >"$stage_logs/${names[next]}.status.new"
                mv "$stage_logs/${names[next]}.status.new" "$stage_logs/${names[next]}.status"
            ) >"$log" 2>&1 &
            pids[next]=$!
            next=$((next + 1))
            running=$((running + 1))
        done

        # Print what the first unfinished stage has written since the last look.
        log=$stage_logs/${names[head]}.log
        status=$stage_logs/${names[head]}.status
        ended=false
        if [ -e "$status" ]; then
            ended=true
        elif ! kill -0 "${pids[head]}" 2>/dev/null; then
            sleep 1 # it may have ended since the look at its status
            [ -e "$status" ] || echo "255 0" >"$status" # killed before it could write it
            ended=true
        fi
        size=$(stat -c %s "$log")
        if [ "$size" -gt "$shown" ]; then
            dd if="$log" iflag=skip_bytes,count_bytes skip="$shown" count=$((size - shown)) \
                status=none
            shown=$size
        fi
        if ! $ended; then
            sleep 1
            continue
        fi
        read -r result seconds <"$status"
        if [ "$result" -eq 0 ]; then
            result=passed
        else
            result="FAILED (status $result)"
            stages_failed+=("${names[head]}")
        fi
        echo "== ${names[head]}: $result in $(stage_minutes "$seconds")"
        stage_table_rows+=("${names[head]} $seconds $result")
        head=$((head + 1))
        shown=0
    done
    wait
}

stage_table() {
    local row name seconds result
    printf '%-32s %8s  %s\n' stage "m:ss" result
    for row in "${stage_table_rows[@]}"; do
        read -r name seconds result <<<"$row"
        printf '%-32s %8s  %s\n' "$name" "$(stage_minutes "$seconds")" "$result"
    done
}
