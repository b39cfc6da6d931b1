#!/usr/bin/env bash
# Throwaway PDF print queues for the test run: `testprinters.sh start DIR` starts the print
# server when it is not running, adds two queues that write each printed job as a PDF into
# DIR/<queue>, and makes the first the default; `testprinters.sh stop DIR` removes them and
# puts the former default back. Needs root (the print server's administration) and the
# cups and printer-driver-cups-pdf packages; prints nothing and fails when they are missing.
set -euo pipefail
cmd="$1"
dir="$2"
queues=(zentavo-test-a zentavo-test-b)
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd
case "$cmd" in
start)
    [ "$(id -u)" -eq 0 ] && command -v lpadmin >/dev/null && [ -e "$ppd" ] || exit 1
    if ! lpstat -r >/dev/null 2>&1; then
        cupsd
        for _ in $(seq 50); do lpstat -r >/dev/null 2>&1 && break; sleep 0.1; done
    fi
    mkdir -p "$dir"
    lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p' > "$dir/former-default"
    for q in "${queues[@]}"; do
        mkdir -p "$dir/$q"
        chmod 0777 "$dir/$q"
        printf 'Out %s\n' "$dir/$q" > "/etc/cups/cups-pdf-$q.conf"
        lpadmin -p "$q" -E -v "cups-pdf:/$q" -P "$ppd" 2>/dev/null
    done
    lpadmin -d "${queues[0]}"
    ;;
stop)
    for q in "${queues[@]}"; do
        lpadmin -x "$q" 2>/dev/null || true
        rm -f "/etc/cups/cups-pdf-$q.conf"
    done
    former="$(cat "$dir/former-default" 2>/dev/null || true)"
    [ -n "$former" ] && lpadmin -d "$former" 2>/dev/null || true
    rm -rf "$dir"
    ;;
esac
