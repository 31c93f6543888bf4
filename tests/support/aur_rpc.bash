# Starting the AUR RPC stand-in (aur_rpc_server) from a test script, sourced. In a network
# namespace of the test's own, bring the loopback up first: ip link set lo up.
#
# aur_rpc_start SERVER DIR [ARG...]: starts SERVER in the background with its port file and
# its request log (DIR/rpc.log, one request target a line) in DIR and the server's own ARGs
# (.SRCINFO files, --requests, --seconds, --raw); sets aur_rpc_pid, and aur_rpc_url to
# http://127.0.0.1:PORT, the value for VELK_AUR_URL. Returns 1 when it does not listen within
# ten seconds. The server ends by itself; `wait "$aur_rpc_pid"` gives its status.
# shellcheck disable=SC2034 # aur_rpc_pid and aur_rpc_url are read by the sourcing script
aur_rpc_start() {
    local server=$1 dir=$2 i port=
    shift 2
    rm -f "$dir/rpc.port"
    "$server" --port-file "$dir/rpc.port" --log "$dir/rpc.log" "$@" &
    aur_rpc_pid=$!
    for ((i = 0; i < 200; i++)); do
        [[ -s $dir/rpc.port ]] && break
        sleep 0.05
    done
    port=$(cat "$dir/rpc.port" 2>/dev/null) || return 1
    aur_rpc_url=http://127.0.0.1:$port
}
