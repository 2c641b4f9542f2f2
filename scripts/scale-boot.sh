#!/usr/bin/env bash
# Many clients, one server: boots N clients at once against one nginx serving a packed
# release, each client in a network namespace of its own, and reports how many completed,
# p50/p99 of the time to a completed update, the bytes nginx served against N x the release,
# and nginx's CPU time and memory.
#
#   scripts/scale-boot.sh [--clients N] [--workers N] [--payload-kb N] [--signed] [--keep] [BUILD_DIR]
#
# BUILD_DIR (default build/release) holds bin/zorvan and lib/libzorvan_demo_logic.so. The
# script packs the demo content as the build does (release 1 packaged, release 2 on the
# server); --payload-kb adds a bundle of that many random kilobytes to release 2, so the
# transfer weighs more than the process start; --signed signs release 2 with a fresh key and
# packages the public key, so every client also checks the signature. --keep leaves the work
# folder (each client's output, nginx's logs) for a look afterwards.
#
# Network: one namespace holds a bridge, nginx and 10.213.0.1/16; each client namespace has
# one veth on that bridge and one address of 10.213.0.0/16. The host's own namespace is not
# touched: no route, address or rule is added there, so no traffic can leave the machine.
# Everything made here (namespaces, processes, files) is removed on exit, failure included.
# Needs root (network namespaces), nginx and iproute2.
set -euo pipefail

clients=200
workers=1
payload_kb=0
signed=0
keep=0
build=build/release
while [ $# -gt 0 ]; do
    case $1 in
        --clients) clients=$2; shift 2 ;;
        --workers) workers=$2; shift 2 ;;
        --payload-kb) payload_kb=$2; shift 2 ;;
        --signed) signed=1; shift ;;
        --keep) keep=1; shift ;;
        -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "unknown option $1" >&2; exit 2 ;;
        *) build=$1; shift ;;
    esac
done
[[ $clients =~ ^[0-9]+$ && $clients -ge 1 && $clients -le 60000 ]] || { echo "--clients wants 1..60000" >&2; exit 2; }
[[ $workers =~ ^[0-9]+$ && $workers -ge 1 ]] || { echo "--workers wants a positive number" >&2; exit 2; }
[[ $payload_kb =~ ^[0-9]+$ ]] || { echo "--payload-kb wants a number" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "network namespaces need root: sudo $0 $*" >&2; exit 2; }

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
zorvan=$build/bin/zorvan
logic=$build/lib/libzorvan_demo_logic.so
nginx=$(command -v nginx || echo /usr/sbin/nginx)
for f in "$zorvan" "$logic" "$nginx"; do [ -x "$f" ] || [ -f "$f" ] || { echo "missing $f (make scale builds it)" >&2; exit 2; }; done
command -v ip > /dev/null || { echo "missing ip (iproute2)" >&2; exit 2; }

tag=zs$$
hub=$tag-hub
server_ip=10.213.0.1
port=8080
work=$(mktemp -d "${TMPDIR:-/tmp}/zorvan-scale-XXXXXX")
namespaces=()
nginx_pid=

cleanup() {
    set +e
    exec 2> /dev/null  # the shell's notes on each killed job
    # Only what this run started: the processes inside its own namespaces, by id.
    for ns in "${namespaces[@]}"; do
        for pid in $(ip netns pids "$ns" 2> /dev/null); do kill -KILL "$pid" 2> /dev/null; done
    done
    [ -n "$nginx_pid" ] && kill -KILL "$nginx_pid" 2> /dev/null
    wait 2> /dev/null
    for ns in "${namespaces[@]}"; do ip netns del "$ns" 2> /dev/null; done
    if [ "$keep" -eq 1 ]; then echo "work folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "== kernel limits"
sysctl -a -r 'gc_thresh[23]|netdev_max_backlog|max_user_instances' 2> /dev/null | sed 's/^/  /'
gc3=$(sysctl -n net.ipv4.neigh.default.gc_thresh3)
[ "$gc3" -gt $((clients + 16)) ] || echo "  warning: gc_thresh3 $gc3 is below the $clients neighbours nginx's namespace needs"

echo "== packing the demo releases"
content=$source_dir/demo/content
extra=()
if [ "$payload_kb" -gt 0 ]; then
    head -c $((payload_kb * 1024)) /dev/urandom > "$work/payload.bin"
    extra=(--file "payload_p/payload.bytes=$work/payload.bin")
fi
"$zorvan" pack "$content/base" "$work/packaged" --version 1 --file "scripts_p/Assembly-CSharp.bytes=$logic" > /dev/null
"$zorvan" pack "$content/base" "$work/www" --version 2 --overlay "$content/release2" --server 0.1.0 \
    --file "scripts_p/Assembly-CSharp.bytes=$logic" "${extra[@]}" > /dev/null
release=$work/www/download/vrkp/0.1.0/Android
if [ "$signed" -eq 1 ]; then
    openssl genpkey -algorithm ed25519 -out "$work/release-key.pem" 2> /dev/null
    "$zorvan" pack "$content/base" "$work/www" --version 2 --overlay "$content/release2" --server 0.1.0 \
        --file "scripts_p/Assembly-CSharp.bytes=$logic" "${extra[@]}" --sign-key "$work/release-key.pem" > /dev/null
    cp "$release/UpdateManifest.pub" "$work/packaged/"
fi
# What a client may fetch: every bundle, the manifest and its signature (not the public key).
manifest_bytes=$(find "$release" -maxdepth 1 -name 'UpdateManifest.txt*' -printf '%s\n' | awk '{ s += $1 } END { print s }')
release_bytes=$(($(find "$release/AssetBundles" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }') + manifest_bytes))
echo "  release 2: $(find "$release/AssetBundles" -type f | wc -l) bundles, $release_bytes bytes with its manifest"

echo "== network: $clients client namespaces on one bridge"
ip netns add "$hub"
namespaces+=("$hub")
ip -n "$hub" link set lo up
ip -n "$hub" link add br0 type bridge
ip -n "$hub" addr add $server_ip/16 dev br0
ip -n "$hub" link set br0 up
for ((i = 1; i <= clients; i++)); do
    ns=$tag-c$i
    ip netns add "$ns"
    namespaces+=("$ns")
    ip -n "$hub" link add "h$i" type veth peer name eth0 netns "$ns"
    ip -n "$hub" link set "h$i" master br0 up
    ip -n "$ns" addr add "10.213.$(((i + 1) / 250)).$(((i + 1) % 250 + 2))/16" dev eth0
    ip -n "$ns" link set eth0 up
    ip -n "$ns" link set lo up
done

echo "== nginx on $server_ip:$port, $workers worker(s)"
mkdir -p "$work/nginx/logs" "$work/nginx/tmp"
cat > "$work/nginx/nginx.conf" << EOF
user root root;
worker_processes $workers;
daemon off;
pid ngx.pid;
error_log logs/error.log warn;
worker_rlimit_nofile 65536;
events { worker_connections 16384; }
http {
  log_format scale '\$status \$body_bytes_sent \$request_time "\$request"';
  access_log logs/access.log scale;
  sendfile on;
  tcp_nopush on;
  keepalive_timeout 30;
  client_body_temp_path tmp/body;
  proxy_temp_path tmp/proxy;
  fastcgi_temp_path tmp/fastcgi;
  uwsgi_temp_path tmp/uwsgi;
  scgi_temp_path tmp/scgi;
  types { text/plain txt; }
  default_type application/octet-stream;
  server {
    listen $server_ip:$port;
    root $work/www;
    location / { }
  }
}
EOF
ip netns exec "$hub" "$nginx" -p "$work/nginx" -c nginx.conf -e logs/error.log &
nginx_pid=$!
for ((i = 0; i < 100; i++)); do
    ip netns exec "$hub" bash -c "exec 3<>/dev/tcp/$server_ip/$port" 2> /dev/null && break
    sleep 0.05
done

echo "== booting $clients clients at once"
extra_boot=()
# A boot that runs its game logic until it ends is told to stop one second after the start.
"$zorvan" boot --help | grep -q -- --run-seconds && extra_boot=(--run-seconds 1)
for ((i = 1; i <= clients; i++)); do
    dir=$work/c$i
    mkdir -p "$dir"
    # Each client waits for the start file, stamps its start, and stamps every output line, so
    # the time to the completed update is read from the line that reports it.
    ip netns exec "$tag-c$i" bash -c '
        while [ ! -e "$1/go" ]; do sleep 0.005; done
        date +%s.%N > "$2/start"
        stdbuf -oL "$3" boot --update-host '"$server_ip:$port"' --packaged "$1/packaged" --data "$2/data" \
            --auto-retry --timeout 300 "${@:4}" 2> "$2/stderr" |
            perl -MTime::HiRes=time -ne "printf qq(%.6f %s), time, \$_" > "$2/out"
        echo "${PIPESTATUS[0]}" > "$2/exit"
    ' client "$work" "$dir" "$zorvan" "${extra_boot[@]}" &
done
touch "$work/go"
wait_start=$(date +%s)
while [ "$(find "$work" -maxdepth 2 -name exit | wc -l)" -lt "$clients" ]; do
    [ $(($(date +%s) - wait_start)) -lt 330 ] || { echo "  clients did not end within 330 s" >&2; break; }
    sleep 0.2
done

# nginx's figures before it stops: CPU time of all its processes, peak resident memory of each.
ticks=$(getconf CLK_TCK)
nginx_cpu=0
nginx_rss=0
for pid in $(ip netns pids "$hub"); do
    [ -r "/proc/$pid/stat" ] || continue
    cpu=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
    nginx_cpu=$((nginx_cpu + cpu))
    nginx_rss=$((nginx_rss + hwm))
done
kill -QUIT "$nginx_pid"
wait "$nginx_pid" 2> /dev/null || true
nginx_pid=

echo "== results"
completed=0
exit_zero=0
fetched=0
: > "$work/times"
for ((i = 1; i <= clients; i++)); do
    dir=$work/c$i
    [ "$(cat "$dir/exit" 2> /dev/null)" = 0 ] && exit_zero=$((exit_zero + 1))
    grep -q '启动完成 source=remote-update' "$dir/out" 2> /dev/null || continue
    completed=$((completed + 1))
    bytes=$(sed -n 's/.*bytes fetched: \([0-9]*\).*/\1/p' "$dir/out" | tail -1)
    fetched=$((fetched + ${bytes:-0}))
    # The first line showing the finished update (the boot screen's last status).
    done_at=$(awk '/更新完成/ { print $1; exit }' "$dir/out")
    [ -n "$done_at" ] || done_at=$(awk 'END { print $1 }' "$dir/out")
    awk -v a="$(cat "$dir/start")" -v b="$done_at" 'BEGIN { printf "%.3f\n", b - a }' >> "$work/times"
done
sort -n "$work/times" -o "$work/times"
pct() { awk -v p="$1" '{ v[NR] = $1 } END { if (NR == 0) { print "n/a"; exit } i = int((NR - 1) * p / 100) + 1; print v[i] }' "$work/times"; }
served=$(awk '{ s += $2 } END { print s + 0 }' "$work/nginx/logs/access.log")
requests=$(wc -l < "$work/nginx/logs/access.log")
not_ok=$(awk '$1 != 200 { n++ } END { print n + 0 }' "$work/nginx/logs/access.log")

echo "  clients completed:      $completed of $clients (update finished; $exit_zero exited 0)"
echo "  time to updated, p50:   $(pct 50) s"
echo "  time to updated, p99:   $(pct 99) s (max $(tail -1 "$work/times" 2> /dev/null || echo n/a) s)"
echo "  bytes served by nginx:  $served in $requests requests ($not_ok not 200)"
echo "  $clients x release size:    $((clients * release_bytes)) (release $release_bytes bytes)"
echo "  $clients x what one needs:  $((fetched + completed * manifest_bytes)) (bundles the clients reported fetched + manifests)"
echo "  nginx CPU time:         $(awk -v t="$nginx_cpu" -v k="$ticks" 'BEGIN { printf "%.2f", t / k }') s (user+system, all processes)"
echo "  nginx peak memory:      $((nginx_rss / 1024)) MiB (VmHWM summed over master and workers)"
if [ "$completed" -ne "$clients" ]; then
    for ((i = 1; i <= clients; i++)); do
        grep -q '启动完成 source=remote-update' "$work/c$i/out" 2> /dev/null && continue
        echo "  client $i did not complete:"; tail -5 "$work/c$i/out" "$work/c$i/stderr" 2> /dev/null | sed 's/^/    /'
        break
    done
    exit 1
fi
