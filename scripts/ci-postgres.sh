#!/bin/sh
# A throwaway PostgreSQL server for the tests, in its own folder, listening on a socket in that folder
# and on 127.0.0.1 with a free port; local connections are trusted.
#
#   scripts/ci-postgres.sh start DIR   starts it; DIR/uri then holds the URI of its "postgres" database
#                                      for LB_TEST_PG (the tests create and drop their own databases)
#   scripts/ci-postgres.sh stop DIR    stops it and removes DIR
#
# initdb refuses root: as root the server runs as the account "postgres" and root gets a role that may
# create databases (the tests run as root). Any other account runs the server itself and owns it.
# It keeps nothing worth a flush: no fsync, commits that do not wait for their log record.
set -eu

usage() {
  echo "usage: $0 start|stop DIR" >&2
  exit 2
}
[ $# -eq 2 ] || usage
ACTION=$1
DIR=$2

bindir() {
  if command -v pg_ctl >/dev/null 2>&1 && command -v initdb >/dev/null 2>&1; then
    dirname "$(readlink -f "$(command -v pg_ctl)")"
    return
  fi
  ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1
}
BIN=$(bindir)

# Runs a server program as the server's account.
as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    if command -v runuser >/dev/null 2>&1; then
      (cd "$DIR" && runuser -u postgres -- "$@")
    else
      cmd=""
      for a in "$@"; do cmd="$cmd '$a'"; done
      (cd "$DIR" && su postgres -s /bin/sh -c "$cmd")
    fi
  else
    (cd "$DIR" && "$@")
  fi
}

case "$ACTION" in
start)
  if [ -z "$BIN" ] || [ ! -x "$BIN/initdb" ]; then
    echo "PostgreSQL ist nicht installiert (initdb fehlt)." >&2
    exit 1
  fi
  mkdir -p "$DIR"
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres "$DIR"
  fi
  chmod 700 "$DIR"
  as_server "$BIN/initdb" -D "$DIR/data" -A trust -E UTF8 --locale=C.UTF-8 >"$DIR/initdb.log" 2>&1 || {
    cat "$DIR/initdb.log" >&2
    exit 1
  }
  # A port taken by someone else only shows when the server binds it: try a few.
  port=$(( 20000 + $$ % 20000 ))
  tries=0
  while :; do
    if as_server "$BIN/pg_ctl" -D "$DIR/data" -l "$DIR/server.log" -w -t 60 \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $DIR -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" start >/dev/null; then
      break
    fi
    tries=$((tries + 1))
    if [ $tries -ge 10 ]; then
      cat "$DIR/server.log" >&2
      exit 1
    fi
    port=$((port + 1))
  done
  if [ "$(id -u)" -eq 0 ]; then
    as_server "$BIN/psql" -q -h "$DIR" -p "$port" -d postgres -c "CREATE ROLE \"$(id -un)\" LOGIN CREATEDB" >/dev/null
  fi
  echo "postgresql:///postgres?host=$DIR&port=$port" >"$DIR/uri"
  ;;
stop)
  [ -d "$DIR" ] || exit 0
  if [ -n "$BIN" ] && [ -f "$DIR/data/postmaster.pid" ]; then
    as_server "$BIN/pg_ctl" -D "$DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$DIR"
  ;;
*)
  usage
  ;;
esac
